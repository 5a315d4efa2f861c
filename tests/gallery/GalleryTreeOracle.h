#pragma once

// What a screen reader should read from the gallery, worked out from the item tree itself
// (the items' classes, flags, geometry and texts), independently of the accessibility code:
// the tests compare it with what kmaccess reads from another process.

#include <string>
#include <vector>

#include "gui/core/KmRect.h"

class KmFrameWindow;
class KmGraphicsItem;

namespace gallerytest {

struct ExpectedItem {
    std::string path; // child indexes from the window, "1.2"; "" for the window
    int depth = 0;
    std::wstring name;
    int role = 0;
    unsigned state = 0;
    std::wstring value;
    KmRect location; // screen pixels; null for an item not shown
    int children = 0;
    KmGraphicsItem* item = nullptr;
};

// Every item a reader reaches in `window`, depth first, children in drawing order.
std::vector<ExpectedItem> expectedTree(KmFrameWindow* window);

// The first item named `name` in any layer of `window`, or null.
KmGraphicsItem* findItem(KmFrameWindow* window, const std::wstring& name);

} // namespace gallerytest
