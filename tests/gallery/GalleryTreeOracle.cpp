#include "GalleryTreeOracle.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "gui/scene/KmGraphicsItem.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "gui/widgets/KmFrameWindow.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmCheckBox.h"
#include "gui/widgets/KmImageWidget.h"
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/widgets/KmScrollBar.h"
#include "gui/widgets/KmTitleBar.h"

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

// The MSAA role a reader is told for each kind of widget.
int roleOf(KmGraphicsItem* item)
{
    if (kmCast<KmSimpleEdit>(item))
        return 42;
    if (kmCast<KmPushButton>(item)) // a check box is a push button too
        return 43;
    if (kmCast<KmProgressBar>(item))
        return 48;
    if (kmCast<KmLabel>(item))
        return 41;
    if (kmCast<KmImageWidget>(item))
        return 53;
    if (kmCast<KmTitleBar>(item))
        return 1;
    if (kmCast<KmScrollBar>(item))
        return 3;
    return 10;
}

long long percent(double fraction)
{
    return static_cast<long long>(std::floor(fraction * 100 + 0.5));
}

// What the widget shows, as its value text.
std::wstring valueOf(KmGraphicsItem* item)
{
    if (KmSimpleEdit* edit = kmCast<KmSimpleEdit>(item))
        return wide(edit->text());
    if (KmCheckBox* box = kmCast<KmCheckBox>(item))
        return std::wstring(box->isChecked() ? L"$Checked" : L"Unchecked") + wide(box->text());
    if (KmPushButton* button = kmCast<KmPushButton>(item))
        return wide(button->text());
    if (KmProgressBar* bar = kmCast<KmProgressBar>(item))
        return std::to_wstring(percent(bar->value()));
    if (KmScrollBar* bar = kmCast<KmScrollBar>(item))
        return std::to_wstring(percent((bar->value() - bar->minimum()) / (bar->maximum() - bar->minimum())));
    if (KmLabel* label = kmCast<KmLabel>(item))
        return wide(label->text());
    if (KmImageWidget* image = kmCast<KmImageWidget>(item))
        return image->hasImage() ? wide(image->imageKey()) : std::wstring();
    if (KmTitleBar* bar = kmCast<KmTitleBar>(item))
        return bar->caption() ? wide(bar->caption()->text()) : std::wstring();
    if (KmGraphicsSimpleTextItem* text = kmCast<KmGraphicsSimpleTextItem>(item))
        return wide(text->text());
    return std::wstring();
}

// The name: the object name; a static widget without one is called by what it shows.
std::wstring nameOf(KmGraphicsItem* item)
{
    const KmString objectName = item->objectName();
    if (!objectName.isEmpty())
        return wide(objectName);
    if (kmCast<KmLabel>(item) || kmCast<KmImageWidget>(item) || kmCast<KmTitleBar>(item)) {
        const std::wstring shown = valueOf(item);
        if (!shown.empty())
            return shown;
    }
    return L"NoNameWidget";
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
    if (KmCheckBox* box = kmCast<KmCheckBox>(item)) {
        if (box->isChecked())
            bits |= 0x10;
    }
    if (item == window) {
        if (item->testFlag(KmGraphicsItem::Movable))
            bits |= 0x40000;
        if (window->testAttribute(KmFrameWindow::AttrResizable))
            bits |= 0x20000;
    }
    return bits;
}

// The part of the item's own rectangle that shows on the screen: its scene place (the
// window's scene starts at the native window's top-left) cut to every ancestor that clips its
// children, in device pixels; null when nothing of it shows.
KmRect screenRectOf(KmGraphicsItem* item, KmFrameWindow* window)
{
    RECT native = {};
    GetWindowRect(window->nativeHandle(), &native);
    const double scale = window->scale();
    const auto sceneRect = [](KmGraphicsItem* of) {
        const KmRectF own = of->rect();
        const KmPointF topLeft = of->mapToScene(KmPointF(own.x(), own.y()));
        return KmRectF(topLeft.x(), topLeft.y(), own.width(), own.height());
    };
    double left = 0, top = 0, right = 0, bottom = 0;
    {
        const KmRectF r = sceneRect(item);
        left = r.x();
        top = r.y();
        right = r.x() + r.width();
        bottom = r.y() + r.height();
    }
    for (KmGraphicsItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->testFlag(KmGraphicsItem::ClipsChildren))
            continue;
        const KmRectF clip = sceneRect(above);
        left = std::max(left, clip.x());
        top = std::max(top, clip.y());
        right = std::min(right, clip.x() + clip.width());
        bottom = std::min(bottom, clip.y() + clip.height());
    }
    if (right <= left || bottom <= top)
        return KmRect();
    const auto round = [](double value) { return static_cast<int>(std::floor(value + 0.5)); };
    return KmRect(native.left + round(left * scale), native.top + round(top * scale), round((right - left) * scale),
                  round((bottom - top) * scale));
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
        expected.name = nameOf(step.item);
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
