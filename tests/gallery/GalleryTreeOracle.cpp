#include "GalleryTreeOracle.h"

#include <windows.h>

#include <cmath>

#include "gui/scene/KmGraphicsItem.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"

namespace gallerytest {

namespace {

std::wstring wide(const KmString& text)
{
    return std::wstring(text.constData(), std::size_t(text.length()));
}

void appendShownChildren(KmGraphicsItem* parent, std::vector<KmGraphicsItem*>* out)
{
    if (!parent)
        return;
    parent->ensureChildrenSorted();
    for (KmGraphicsItem* child : parent->childItems()) {
        if (child->isVisible() && !kmCast<KmFrameWindow>(child))
            out->push_back(child);
    }
}

// A reader sees a frame window's background's children first, then its own, then those of
// its popup layer; any other item's visible children in drawing order. Other frame windows
// are windows of their own.
std::vector<KmGraphicsItem*> readerChildren(KmGraphicsItem* item, KmFrameWindow* window)
{
    std::vector<KmGraphicsItem*> out;
    if (item == window) {
        appendShownChildren(window->background(), &out);
        appendShownChildren(window, &out);
        appendShownChildren(window->popupLayer(), &out);
    } else {
        appendShownChildren(item, &out);
    }
    return out;
}

int roleOf(KmGraphicsItem* item)
{
    if (kmCast<KmPushButton>(item))
        return 43;
    if (kmCast<KmProgressBar>(item))
        return 48;
    return 10;
}

std::wstring valueOf(KmGraphicsItem* item)
{
    if (KmPushButton* button = kmCast<KmPushButton>(item))
        return wide(button->text());
    if (KmProgressBar* bar = kmCast<KmProgressBar>(item))
        return std::to_wstring(static_cast<long long>(std::floor(bar->value() * 100 + 0.5)));
    if (KmGraphicsSimpleTextItem* text = kmCast<KmGraphicsSimpleTextItem>(item))
        return wide(text->text());
    return std::wstring();
}

unsigned stateOf(KmGraphicsItem* item, KmFrameWindow* window)
{
    unsigned bits = 0;
    if (!item->isEnabled())
        bits |= 0x1;
    if (item->hasFocus())
        bits |= 0x4;
    if (item->focusPolicy() != 0)
        bits |= 0x100000;
    if (item == window) {
        if (item->testFlag(KmGraphicsItem::Movable))
            bits |= 0x40000;
        if (window->testAttribute(KmFrameWindow::AttrResizable))
            bits |= 0x20000;
    }
    return bits;
}

// The item's own rectangle on the screen: its scene place (the window's scene starts at the
// native window's top-left) in device pixels.
KmRect screenRectOf(KmGraphicsItem* item, KmFrameWindow* window)
{
    RECT native = {};
    GetWindowRect(window->nativeHandle(), &native);
    const double scale = window->scale();
    const KmRectF own = item->rect();
    const KmPointF topLeft = item->mapToScene(KmPointF(own.x(), own.y()));
    const auto round = [](double value) { return static_cast<int>(std::floor(value + 0.5)); };
    return KmRect(native.left + round(topLeft.x() * scale), native.top + round(topLeft.y() * scale),
                  round(own.width() * scale), round(own.height() * scale));
}

} // namespace

std::vector<ExpectedItem> expectedTree(KmFrameWindow* window)
{
    std::vector<ExpectedItem> out;
    struct Step {
        KmGraphicsItem* item;
        std::string path;
        int depth;
    };
    std::vector<Step> work{{window, "", 0}};
    while (!work.empty()) {
        const Step step = work.back();
        work.pop_back();
        ExpectedItem expected;
        expected.path = step.path;
        expected.depth = step.depth;
        expected.item = step.item;
        const KmString objectName = step.item->objectName();
        expected.name = objectName.isEmpty() ? std::wstring(L"NoNameWidget") : wide(objectName);
        expected.role = roleOf(step.item);
        expected.state = stateOf(step.item, window);
        expected.value = valueOf(step.item);
        expected.location = screenRectOf(step.item, window);
        const std::vector<KmGraphicsItem*> children = readerChildren(step.item, window);
        expected.children = int(children.size());
        out.push_back(expected);
        for (std::size_t i = children.size(); i-- > 0;) {
            const std::string index = std::to_string(i + 1);
            work.push_back({children[i], step.path.empty() ? index : step.path + "." + index, step.depth + 1});
        }
    }
    return out;
}

KmGraphicsItem* findItem(KmFrameWindow* window, const std::wstring& name)
{
    // The window's layers are not all below the window item.
    std::vector<KmGraphicsItem*> work{window, window->fullContentLayer(), window->popupLayer(), window->background()};
    while (!work.empty()) {
        KmGraphicsItem* item = work.back();
        work.pop_back();
        if (!item)
            continue;
        if (wide(item->objectName()) == name)
            return item;
        for (KmGraphicsItem* child : item->childItems())
            work.push_back(child);
    }
    return nullptr;
}

} // namespace gallerytest
