#pragma once

#include "gui/core/KmRttiObject.h"

// The format of a whole document: whether its lines wrap, and one number stored beside the
// flag for formats that need one (the model itself never reads it).
class KmTextFormat : public KmRttiObject {
    KM_OBJECT(KmTextFormat)
public:
    KmTextFormat() = default;

    bool wrap() const { return m_wrap; }
    void setWrap(bool wrap) { m_wrap = wrap; }
    int value() const { return m_value; }
    void setValue(int value) { m_value = value; }

private:
    bool m_wrap = false;
    int m_value = 0;
};
