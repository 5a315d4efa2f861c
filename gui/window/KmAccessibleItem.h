#pragma once

#include "gui/scene/KmGraphicsItem.h"
#include "gui/window/KmAccessibleInterface.h"

class KmGraphicsView;
class KmWindow;

// The accessible interface of a graphics item: a role, five override texts (one per text
// kind) and the item's own state, geometry and children.
//
// Texts: the name is the item's objectName, else the name override, else the fallback name
// ("NoNameWidget"; a frame window uses its caption); the value is the value override, else
// what the item's class shows (valueText). The role is the one the interface was made with:
// each widget class's accessible factory gives its own (a push button 43, a progress bar 48),
// so this layer names no widget class.
//
// Children: the item's visible children in child order, frame windows left out (they are
// windows of their own).
//
// Hit testing goes topmost first, as the scene does: the child at a point is the one whose
// subtree holds the topmost item there, so a full-window background below the buttons never
// hides them.
//
// Actions: the default action (0) and SetFocus (-2) on the item itself, while it is enabled,
// shown, in a shown window, and not outside the scene's key grabber (a modal panel). They run after the current message, from the window's own
// queue: doAction only queues them and returns, so a client's call never waits on, or
// closes the window under, what the action triggers (a click handler that closes the window).
class KmAccessibleItem : public KmAccessibleInterface {
public:
    KmAccessibleItem(KmGraphicsItem* item, int role = RoleClient, const KmString& name = KmString());
    ~KmAccessibleItem() override;

    KmGraphicsItem* item() const;

    // The items this interface lists as children (the item's visible children by default).
    virtual KmGraphicsItem::ItemList children() const;

    int childCount() const override;
    int indexOfChild(const KmAccessibleInterface* child) const override;
    std::uint32_t relationTo(int child, const KmAccessibleInterface* other, int otherChild) const override;
    int childAt(int x, int y) const override;
    KmAccessiblePtr navigate(std::uint32_t relation, int entry) const override;
    KmAccessiblePtr child(int index) const override;
    KmString text(int kind, int child) const override;
    KmRect rect(int child) const override;
    int role(int child) const override;
    std::uint32_t state(int child) const override;
    bool setText(int kind, int child, const KmString& text) override;
    bool doAction(int action, int child) override;

    // Runs a queued action now (the window's queue calls it): the checks of doAction again,
    // since anything may have changed meanwhile, then SetFocus, then for the default action
    // a click synthesised through the scene. May delete anything, this interface's item
    // included.
    void performAction(int action) override;

    // The view the item is shown in (its scene's first view), and that view's window.
    KmGraphicsView* view() const;
    KmWindow* window() const;
    // The item and everything above it are visible, and so is its native window (an item
    // of a window that has no native window counts as shown).
    bool isShown() const;

protected:
    // What the item shows as its value; empty for a plain item.
    virtual KmString valueText() const;
    // The name when the item has no objectName and no name override.
    virtual KmString fallbackName() const;
    // State bits the item's class adds (a frame window's movable and sizeable).
    virtual std::uint32_t extraState() const;
    // Whether the action may run now (enabled, shown, an action this item has).
    virtual bool canPerform(int action) const;

private:
    int m_role;
    KmString m_overrides[TextKindCount];
};
