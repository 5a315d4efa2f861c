#include "gui/window/KmAccessibleItem.h"

#include <cmath>

#include "gui/event/KmEventTargetSearch.h"
#include "gui/scene/KmFocusEvent.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/window/KmAccessible.h"
#include "gui/window/KmWindow.h"
#include "gui/window/KmWindowAdapter.h"
#include "gui/window/KmHostWindow.h"
#include "gui/window/KmItemClick.h"

namespace {

int roundToInt(double value)
{
    return static_cast<int>(std::floor(value + 0.5));
}

// The item's rectangle in scene coordinates (its own top-left mapped, its own size).
KmRectF sceneRectOf(const KmGraphicsItem* item)
{
    const KmRectF own = item->rect();
    const KmPointF topLeft = item->mapToScene(KmPointF(own.x(), own.y()));
    return KmRectF(topLeft.x(), topLeft.y(), own.width(), own.height());
}

// The part of the item's scene rectangle that its clipping ancestors let show: an item
// scrolled (partly) out of an area is reported, hit and clicked only where it is drawn.
// Empty when nothing of it shows.
KmRectF shownSceneRectOf(const KmGraphicsItem* item)
{
    KmRectF shown = sceneRectOf(item);
    for (const KmGraphicsItem* above = item->parentItem(); above; above = above->parentItem()) {
        if (!above->testFlag(KmGraphicsItem::ClipsChildren))
            continue;
        shown = shown.intersected(above->sceneTransform().map(above->boundingRect()));
        if (shown.isEmpty())
            return KmRectF();
    }
    return shown;
}

KmPointF centreOf(const KmRectF& rect)
{
    return KmPointF(rect.x() + rect.width() / 2, rect.y() + rect.height() / 2);
}

} // namespace

KmAccessibleItem::KmAccessibleItem(KmGraphicsItem* item, int role, const KmString& name)
    : KmAccessibleInterface(item)
    , m_role(role)
{
    m_overrides[Name] = name;
}

KmAccessibleItem::~KmAccessibleItem() = default;

KmGraphicsItem* KmAccessibleItem::item() const
{
    return static_cast<KmGraphicsItem*>(m_object.object());
}

KmGraphicsView* KmAccessibleItem::view() const
{
    KmGraphicsItem* own = item();
    KmGraphicsScene* scene = own ? own->scene() : nullptr;
    if (!scene || scene->views().empty())
        return nullptr;
    return scene->views().front();
}

KmWindow* KmAccessibleItem::window() const
{
    KmGraphicsView* shownIn = view();
    return shownIn ? KmWindow::fromViewWindow(shownIn->window()) : nullptr;
}

bool KmAccessibleItem::isShown() const
{
    KmGraphicsItem* own = item();
    if (!own || !own->isVisibleTo(nullptr))
        return false;
    KmWindow* host = window();
    const HWND hwnd = host ? host->nativeHandle() : nullptr;
    return !hwnd || IsWindowVisible(hwnd);
}

KmGraphicsItem::ItemList KmAccessibleItem::children() const
{
    KmGraphicsItem::ItemList result;
    KmGraphicsItem* own = item();
    if (!own)
        return result;
    own->ensureChildrenSorted();
    for (KmGraphicsItem* child : own->childItems()) {
        if (child->isVisible() && !child->isWindowRoot())
            result.push_back(child);
    }
    return result;
}

int KmAccessibleItem::childCount() const
{
    return isValid() ? int(children().size()) : 0;
}

int KmAccessibleItem::indexOfChild(const KmAccessibleInterface* child) const
{
    if (!child || !isValid())
        return -1;
    const KmRttiObject* object = child->object();
    const KmGraphicsItem::ItemList list = children();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == object)
            return int(i) + 1;
    }
    return -1;
}

KmAccessiblePtr KmAccessibleItem::child(int index) const
{
    const KmGraphicsItem::ItemList list = children();
    if (index < 1 || index > int(list.size()))
        return nullptr;
    return KmAccessible::accessibleFor(list[std::size_t(index - 1)]);
}

std::uint32_t KmAccessibleItem::relationTo(int child, const KmAccessibleInterface* other, int otherChild) const
{
    KmGraphicsItem* self = item();
    const KmAccessibleItem* otherItem = dynamic_cast<const KmAccessibleItem*>(other);
    KmGraphicsItem* that = otherItem ? otherItem->item() : nullptr;
    if (!self || !that)
        return 0;
    if (child > 0) {
        const KmAccessiblePtr own = this->child(child);
        const std::uint32_t relation = own ? own->relationTo(0, other, otherChild) : 0;
        return relation;
    }
    if (otherChild > 0) {
        const KmAccessiblePtr theirs = other->child(otherChild);
        const std::uint32_t relation = theirs ? relationTo(0, theirs.get(), 0) : 0;
        return relation;
    }
    if (self == that)
        return Self;
    std::uint32_t relation = 0;
    if (that->isAncestorOf(self))
        relation |= Ancestor;
    if (self->isAncestorOf(that))
        relation |= that->parentItem() == self ? Child : Descendant;
    if (self->scene() && self->scene()->hasFocus() && self->scene()->focusItem() == that && self->isAncestorOf(that))
        relation |= FocusChild;
    if (self->parentItem() == that->parentItem()) {
        relation |= Sibling;
        const KmRectF mine = sceneRectOf(self);
        const KmRectF theirs = sceneRectOf(that);
        const KmPointF a = centreOf(mine);
        const KmPointF b = centreOf(theirs);
        if (b.x() < a.x())
            relation |= Left;
        if (b.x() > a.x())
            relation |= Right;
        if (b.y() < a.y())
            relation |= Up;
        if (b.y() > a.y())
            relation |= Down;
        if (!mine.intersected(theirs).isEmpty())
            relation |= KmGraphicsItem::stackingLess(self, that) ? Covers : Covered;
    }
    return relation;
}

int KmAccessibleItem::childAt(int x, int y) const
{
    KmGraphicsItem* own = item();
    KmGraphicsView* shownIn = view();
    if (!own || !shownIn || !isShown())
        return -1;
    const KmRect area = rect(0);
    if (!area.contains(KmPoint(x, y)))
        return -1;
    KmPoint viewport(x, y);
    if (!shownIn->mapScreenToViewport(&viewport))
        return 0;
    // A screen point names a whole device pixel; its centre decides which item it lies in, as
    // the drawing does. Its corner would lie on the right or bottom edge of the neighbour
    // before it (a bar's fill ending there), which holds none of that pixel.
    const KmPointF scenePoint = shownIn->mapViewportToScene(KmPointF(viewport.x() + 0.5, viewport.y() + 0.5));
    KmGraphicsScene* scene = own->scene();
    const KmGraphicsItem::ItemList list = children();
    // Topmost first: the first item at the point that lies under this item decides which
    // child holds the point (or that the item itself does).
    for (KmGraphicsItem* hit : scene->itemsAt(scenePoint)) {
        for (KmGraphicsItem* step = hit; step; step = step->parentItem()) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (list[i] == step)
                    return int(i) + 1;
            }
            if (step == own)
                return 0;
        }
    }
    return 0;
}

KmAccessiblePtr KmAccessibleItem::navigate(std::uint32_t relation, int entry) const
{
    KmGraphicsItem* own = item();
    if (!own)
        return nullptr;
    switch (relation) {
    case Self:
        return KmAccessible::accessibleFor(own);
    case Child:
        return child(entry);
    case Ancestor:
        return own->parentItem() ? KmAccessible::accessibleFor(own->parentItem()) : nullptr;
    case FocusChild: {
        KmGraphicsScene* scene = own->scene();
        KmGraphicsItem* focus = scene && scene->hasFocus() ? scene->focusItem() : nullptr;
        if (!focus || !own->isAncestorOf(focus))
            return nullptr;
        return KmAccessible::accessibleFor(focus);
    }
    default:
        return nullptr;
    }
}

int KmAccessibleItem::role(int child) const
{
    if (child > 0) {
        const KmAccessiblePtr own = this->child(child);
        const int result = own ? own->role(0) : 0;
        return result;
    }
    return item() ? m_role : 0;
}

KmString KmAccessibleItem::valueText() const
{
    return KmString();
}

KmString KmAccessibleItem::fallbackName() const
{
    return KmString(L"NoNameWidget");
}

std::uint32_t KmAccessibleItem::extraState() const
{
    return 0;
}

KmString KmAccessibleItem::text(int kind, int child) const
{
    if (kind < 0 || kind >= TextKindCount)
        return KmString();
    if (child > 0) {
        const KmAccessiblePtr own = this->child(child);
        const KmString result = own ? own->text(kind, 0) : KmString();
        return result;
    }
    KmGraphicsItem* own = item();
    if (!own)
        return KmString();
    switch (kind) {
    case Name: {
        const KmString objectName = own->objectName();
        if (!objectName.isEmpty())
            return objectName;
        if (!m_overrides[Name].isEmpty())
            return m_overrides[Name];
        return fallbackName();
    }
    case Description:
        return !m_overrides[Description].isEmpty() ? m_overrides[Description] : own->accessibleDescription();
    case Help:
        return !m_overrides[Help].isEmpty() ? m_overrides[Help] : own->accessibleHelp();
    case Value:
        return !m_overrides[Value].isEmpty() ? m_overrides[Value] : valueText();
    default:
        return m_overrides[kind];
    }
}

KmRect KmAccessibleItem::rect(int child) const
{
    if (child > 0) {
        const KmAccessiblePtr own = this->child(child);
        const KmRect result = own ? own->rect(0) : KmRect();
        return result;
    }
    KmGraphicsItem* own = item();
    KmGraphicsView* shownIn = view();
    if (!own || !shownIn || !isShown())
        return KmRect();
    // The location is in screen pixels, so the size is mapped as the place is: at a display
    // scale above 1 the item covers more device pixels than its logical size.
    const KmRectF shown = shownSceneRectOf(own);
    if (shown.isEmpty())
        return KmRect();
    const KmRectF inViewport = shownIn->mapSceneToViewport(shown);
    const int left = roundToInt(inViewport.x());
    const int top = roundToInt(inViewport.y());
    KmPoint topLeft(left, top);
    if (!shownIn->mapViewportToScreen(&topLeft))
        return KmRect();
    return KmRect(topLeft.x(), topLeft.y(), roundToInt(inViewport.width()), roundToInt(inViewport.height()));
}

std::uint32_t KmAccessibleItem::state(int child) const
{
    if (child > 0) {
        const KmAccessiblePtr own = this->child(child);
        const std::uint32_t result = own ? own->state(0) : 0;
        return result;
    }
    KmGraphicsItem* own = item();
    if (!own)
        return 0;
    std::uint32_t bits = 0;
    if (!own->isEnabled())
        bits |= Unavailable;
    if (own->hasFocus())
        bits |= Focused;
    if (!isShown())
        bits |= Invisible;
    if (own->focusPolicy() != 0)
        bits |= Focusable;
    return bits | extraState();
}

bool KmAccessibleItem::setText(int kind, int child, const KmString& text)
{
    if (child != 0 || kind < 0 || kind >= TextKindCount)
        return false;
    m_overrides[kind] = text;
    return true;
}

bool KmAccessibleItem::canPerform(int action) const
{
    KmGraphicsItem* own = item();
    if (!own || (action != DefaultAction && action != SetFocus))
        return false;
    // While a key grabber (a modal panel) holds the scene, only what lies inside it acts.
    KmGraphicsScene* scene = own->scene();
    KmGraphicsItem* grabber = scene ? scene->role(KmGraphicsScene::KeyGrabberRole) : nullptr;
    if (grabber && grabber != own && !grabber->isAncestorOf(own))
        return false;
    return own->isEnabled() && isShown();
}

bool KmAccessibleItem::doAction(int action, int child)
{
    if (child != 0 || !canPerform(action))
        return false;
    KmWindow* host = window();
    KmHostWindow* native = host ? host->host() : nullptr;
    if (!native || !native->isAlive()) {
        // No native window, so no client call is on the stack: the action runs now.
        performAction(action);
        return true;
    }
    native->adapter().postAction(item(), action);
    return true;
}

void KmAccessibleItem::performAction(int action)
{
    if (!canPerform(action))
        return;
    KmWeakPtr<KmGraphicsItem> own(item());
    KmGraphicsScene* scene = own->scene();
    if (own->focusPolicy() != 0 && scene && !own->hasFocus()) {
        // Focus handlers may delete the item.
        scene->setFocusItem(own.data(), KmFocusEvent::OtherFocusReason);
        if (!own)
            return;
    }
    if (action == DefaultAction && own->focusPolicy() != 0)
        KmItemClick::send(own.data());
}
