#pragma once

#include "gui/scene/KmBasePositioner.h"

// Places its visible children top to bottom, `spacing` apart, and takes the column's size.
class KmColumnPositioner : public KmBasePositioner {
    KM_OBJECT(KmColumnPositioner)

public:
    explicit KmColumnPositioner(KmGraphicsItem* parent = nullptr, KmGraphicsScene* scene = nullptr);
    ~KmColumnPositioner() override;

protected:
    KmSizeF doPositioning() override;
};
