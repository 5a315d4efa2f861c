#pragma once

#include <windows.h>

#include "gui/core/KmRttiObject.h"
#include "gui/window/KmCursorManager.h"

// A cursor by shape number (KmCursorManager::Shape): the manager's record of that shape.
// Copies refer to the same record; the system cursor behind it is shared and never
// destroyed. Made by name it is the arrow.
class KmCursor : public KmRttiObject {
    KM_OBJECT(KmCursor)

public:
    explicit KmCursor(int shape = KmCursorManager::Arrow);
    ~KmCursor() override;

    // The shape asked for.
    int shape() const { return m_shapeNumber; }
    // The system cursor, or null (image shapes, or a cursor that could not be loaded).
    HCURSOR handle() const { return m_shape ? m_shape->handle : nullptr; }
    // Makes this the current cursor.
    void apply() const;

private:
    int m_shapeNumber;
    KmCursorManager::Record* m_shape;
};
