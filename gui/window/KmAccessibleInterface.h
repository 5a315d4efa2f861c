#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmRect.h"
#include "gui/core/KmString.h"
#include "gui/core/KmWeakPtr.h"

class KmAccessibleInterface;
class KmMetaClass;

// An interface and its owner: interfaces are made per request, and whoever asked owns the
// answer (pool memory: the class's own operator delete returns it).
using KmAccessiblePtr = std::unique_ptr<KmAccessibleInterface>;

// What a screen reader (Microsoft Active Accessibility) learns about one library object:
// role, state, texts, screen rectangle, children, relations, navigation and actions. Roles,
// state bits, relations and actions use the MSAA numbering. The COM side (IAccessible) is
// KmAccessibleObject, which forwards each call here.
//
// Children are numbered from 1 (0 is the object itself), as MSAA numbers them; a request for
// a child is answered by the child's own interface.
//
// An interface holds its object weakly: once the object is gone it is invalid, and the COM
// side fails every call with E_FAIL. Interfaces are made per request (accessibleFor) and
// owned by whoever asked.
class KmAccessibleInterface : public KmPoolAllocated {
public:
    enum Text { Name = 0, Description = 1, Value = 2, Help = 3, KeyboardShortcut = 4, TextKindCount = 5 };

    enum Role {
        RoleTitleBar = 1,
        RoleScrollBar = 3,
        RoleClient = 10,
        RoleApplication = 14,
        RoleStaticText = 41,
        RoleEditableText = 42,
        RolePushButton = 43,
        RoleProgressBar = 48,
        RoleImage = 53,
    };

    enum State : std::uint32_t {
        Unavailable = 0x1,
        Selected = 0x2,
        Focused = 0x4,
        Invisible = 0x8000,
        Sizeable = 0x20000,
        Movable = 0x40000,
        Focusable = 0x100000,
    };

    enum Relation : std::uint32_t {
        Self = 0x1,
        Ancestor = 0x2,
        Child = 0x4,
        Descendant = 0x8,
        Sibling = 0x10,
        Up = 0x100,
        Down = 0x200,
        Left = 0x400,
        Right = 0x800,
        Covers = 0x1000,
        Covered = 0x2000,
        FocusChild = 0x10000,
    };

    // The standard actions; 0 is the default action.
    enum Action {
        DefaultAction = 0,
        Press = -1,
        SetFocus = -2,
        Increase = -3,
        Decrease = -4,
        Accept = -5,
        Cancel = -6,
        Select = -7,
        ClearSelection = -8,
        RemoveSelection = -9,
        ExtendSelection = -10,
        AddToSelection = -11,
    };

    explicit KmAccessibleInterface(KmRttiObject* object);
    virtual ~KmAccessibleInterface();

    // The object still exists.
    virtual bool isValid() const;
    virtual KmRttiObject* object() const;

    virtual int childCount() const = 0;
    // The 1-based index of `child`'s object among the children, or -1.
    virtual int indexOfChild(const KmAccessibleInterface* child) const = 0;
    // The relation bits from (this, `child`) to (`other`, `otherChild`).
    virtual std::uint32_t relationTo(int child, const KmAccessibleInterface* other, int otherChild) const;
    // The child at screen point (x, y): its 1-based index, 0 for the object itself, -1 when
    // the point is outside or the object is invisible.
    virtual int childAt(int x, int y) const = 0;
    // The interface reached by `relation` (Self, Child with a 1-based `entry`, Ancestor,
    // FocusChild); null when there is none.
    virtual KmAccessiblePtr navigate(std::uint32_t relation, int entry) const = 0;
    // The interface of the `index`th child (1-based), or null.
    virtual KmAccessiblePtr child(int index) const = 0;

    virtual KmString text(int kind, int child) const = 0;
    // Reserved: does nothing in this library.
    virtual void reserved() {}
    // The screen rectangle; the null rectangle for an invisible object.
    virtual KmRect rect(int child) const = 0;
    virtual int role(int child) const = 0;
    virtual std::uint32_t state(int child) const = 0;
    // Stores `text` as the override of `kind` (the value: what put_accValue writes). False
    // when the object refuses it (an edit box that is read-only or disabled); put_accValue
    // then answers E_ACCESSDENIED.
    virtual bool setText(int kind, int child, const KmString& text) = 0;
    virtual int userActionCount(int child) const;
    // The name (kind 0), description (1) or keyboard shortcut (4) of `action`.
    virtual KmString actionText(int action, int kind, int child) const;
    // Runs `action`, or queues it to run after the current message; false when the object
    // does not do it.
    virtual bool doAction(int action, int child) = 0;
    // Runs a queued action now; nothing by default. May delete anything.
    virtual void performAction(int action);

    // Spatial navigation among siblings placed at `places` (screen rectangles, null for one
    // not shown): the index of the nearest place whose centre lies strictly in `direction`
    // (Up, Down, Left or Right) from the centre of places[from], by the distance between
    // the centres (the lower index on a tie); -1 when there is none. places[from] itself
    // and places not shown are never the answer.
    static int nearestInDirection(const std::vector<KmRect>& places, int from, std::uint32_t direction);

    // The text of a standard action in the table every interface shares (the default
    // action counts as SetFocus); empty for anything else.
    static KmString standardActionText(int action, int kind);

protected:
    KmWeakPtr<KmRttiObject> m_object;

private:
    KmAccessibleInterface(const KmAccessibleInterface&) = delete;
    KmAccessibleInterface& operator=(const KmAccessibleInterface&) = delete;
};
