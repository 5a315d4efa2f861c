#pragma once

#include "gui/core/KmRect.h"
#include "gui/core/KmRectF.h"

#include <ostream>

// Lets GoogleTest print the library's geometry types by value, in failure messages and in
// the parameters of table rows. Header-only, so that the library's tests use it without
// linking anything of the engine.
inline void PrintTo(const KmRect& rect, std::ostream* os)
{
    *os << "KmRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}

inline void PrintTo(const KmRectF& rect, std::ostream* os)
{
    *os << "KmRectF(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height() << ")";
}
