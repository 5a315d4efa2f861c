#pragma once

#include "gui/scene/KmBasePositioner.h"

// Places its visible children left to right, `spacing` apart, and takes the row's size.
class KmRowPositioner : public KmBasePositioner {
    KM_OBJECT(KmRowPositioner)

public:
    explicit KmRowPositioner(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    ~KmRowPositioner() override;

protected:
    KmSizeF doPositioning() override;
};
