#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "gui/core/KmEvent.h"
#include "gui/core/KmObject.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/core/KmTrackedPtr.h"
#include "gui/event/KmDefaultItemEventHandler.h"
#include "gui/event/KmPropertyAnimation.h"
#include "gui/event/KmMessageTranslator.h"
#include "gui/event/KmWidgetEventHandler.h"
#include "gui/event/KmWidgetStates.h"
#include "gui/scene/KmGraphicsItem.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/scene/KmGraphicsView.h"

#include <gtest/gtest.h>

// Shared by the dispatch tests: items with logging handlers, a scene shown by a view with
// the default handlers, and synthesised native messages through a translator.

// "MouseDown" for KmMouseDownEvent.
std::string eventName(const KmMetaClass* type);
std::string toUtf8(const KmString& text);

// Every event an item handler was offered, as "item:Event", in order. A delivery to a
// handler that was already destroyed is logged as "DEAD:Event" (and fails the test).
class EventLog {
public:
    static EventLog& instance();

    void clear() { m_entries.clear(); }
    // The entries so far, then forgets them.
    std::vector<std::string> take();
    const std::vector<std::string>& entries() const { return m_entries; }
    void add(const std::string& entry) { m_entries.push_back(entry); }

    // Only classes deriving from one of these are logged (all when empty).
    std::vector<const KmMetaClass*> filter;
    bool passes(const KmMetaClass* type) const;

private:
    std::vector<std::string> m_entries;
};

// The logging and scripting part of the test handlers.
class HandlerScript {
public:
    using Action = std::function<void(KmSceneEvent*)>;

    explicit HandlerScript(std::string name);
    virtual ~HandlerScript();

    // Runs before the handler's own handling of that exact class; may delete anything.
    std::map<const KmMetaClass*, Action> actions;
    // Classes accepted by the script itself (before the handler's own handling).
    std::set<const KmMetaClass*> accepts;
    std::string name;

    // Logs, runs the action, accepts; false when the handling must stop there (accepted,
    // or the handler is gone).
    bool run(KmRttiObject* handler, KmSceneEvent* event);
    static bool isLive(const HandlerScript* script);
};

// A plain item handler (hover and focus repaint, nothing accepts by itself).
class LoggingItemHandler : public KmDefaultItemEventHandler, public HandlerScript {
public:
    LoggingItemHandler(KmGraphicsItem* item, const std::string& name);
    ~LoggingItemHandler() override;
    void handleEvent(KmSceneEvent* event) override;
    // On guarded pages, as the test items are.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
};

// A widget handler: presses, hovers and drags are taken; its look goes to `states`.
class FakeFrame : public KmWidgetStates {
public:
    void setHovered(bool on) override { hovered = on; }
    void setPressed(bool on) override { pressed = on; }
    void setFocused(bool on) override { focused = on; }
    bool isHovered() const override { return hovered; }
    bool isPressed() const override { return pressed; }
    bool isFocused() const override { return focused; }
    bool isDisabled() const override { return disabled; }
    bool disabled = false;
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
};

class LoggingWidgetHandler : public KmWidgetEventHandler, public HandlerScript {
public:
    LoggingWidgetHandler(KmGraphicsItem* item, const std::string& name);
    ~LoggingWidgetHandler() override;
    void handleEvent(KmSceneEvent* event) override;
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
    FakeFrame frame;
};

// An item on pages of its own that are decommitted when it is freed
// (tests/support/GuardedHeap.h), so that any use of a deleted item crashes the test instead of
// reading its last values or garbage.
class PoisonedItem : public KmGraphicsItem {
public:
    using KmGraphicsItem::KmGraphicsItem;
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
};

// A property animation on guarded pages, as the test items are.
class PoisonedAnimation : public KmPropertyAnimation {
public:
    using KmPropertyAnimation::KmPropertyAnimation;
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* memory) noexcept;
};

// An item whose focus chain can be set by the test.
class ChainItem : public PoisonedItem {
public:
    using PoisonedItem::PoisonedItem;
    KmGraphicsItem* next = nullptr;
    KmGraphicsItem* previous = nullptr;
    KmGraphicsItem* nextInFocusChain() override { return next ? next : this; }
    KmGraphicsItem* previousInFocusChain() override { return previous ? previous : this; }
};

// A receiver for widget signals.
class SlotReceiver : public KmSlotReceiver {
public:
    std::function<void(KmGraphicsItem*, KmEvent*)> onEvent;
    void slot(KmGraphicsItem* item, KmEvent* event)
    {
        if (onEvent)
            onEvent(item, event);
    }
};

// A scene owned by `owner` (with its view), shown by a view with the default handlers,
// deleting its top-level items when it goes. Items are made by `item` and `widget`.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    enum HandlerKind { NoHandler, PlainHandler, WidgetHandler };
    struct ItemSpec {
        double x = 0, y = 0, width = 0, height = 0;
        std::uint32_t flags = 0;
        std::uint32_t buttons = 1;
        std::uint32_t focusPolicy = 0;
        HandlerKind handler = PlainHandler;
    };
    // An item named `name` at `geometry` (in its parent's coordinates), child of `parent` or
    // top-level in the scene.
    KmGraphicsItem* item(const std::string& name, KmGraphicsItem* parent, const ItemSpec& spec, KmGraphicsItem* made = nullptr);
    // A widget-like item: AcceptsHover, Focusable, StopsFocusSearch, StopsMouseSearch, click
    // focus, left button, a widget handler.
    KmGraphicsItem* widget(const std::string& name, KmGraphicsItem* parent, double x, double y, double w, double h,
                           std::uint32_t extraFlags = 0);
    static HandlerScript* script(KmGraphicsItem* item);
    static FakeFrame* frameOf(KmGraphicsItem* item);

    // Native messages through the view's translator.
    KmMessageTranslator::Outcome send(UINT message, WPARAM wParam, LPARAM lParam);
    void move(int x, int y);
    void press(int x, int y, int button = 1);
    void release(int x, int y, int button = 1);
    void key(UINT virtualKey, bool shift = false, bool ctrl = false);
    std::vector<std::string> log() { return EventLog::instance().take(); }
    bool viewAlive() const { return bool(m_owner) && !m_viewGuard.isNull(); }

    KmObject* owner() { return m_owner.data(); }
    KmGraphicsScene* scene = nullptr;
    KmGraphicsView* view = nullptr;
    KmMessageTranslator* translator = nullptr;

private:
    KmTrackedPtr<KmObject> m_owner;
    KmWeakPtr<KmRttiObject> m_viewGuard;
};

// Vectors of strings print one per line on failure.
using Lines = std::vector<std::string>;
