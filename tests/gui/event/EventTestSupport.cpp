#include "EventTestSupport.h"

#include "gui/core/KmByteArray.h"
#include "gui/core/KmWeakPtr.h"
#include "gui/event/KmDefaultSceneEventHandler.h"
#include "gui/event/KmDefaultViewEventHandler.h"
#include "gui/scene/KmSceneEvent.h"

namespace {

std::set<const HandlerScript*>& liveScripts()
{
    static std::set<const HandlerScript*> scripts;
    return scripts;
}

} // namespace

std::string toUtf8(const KmString& text)
{
    const KmByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

std::string eventName(const KmMetaClass* type)
{
    std::string name = type ? toUtf8(type->name()) : std::string("?");
    if (name.rfind("Km", 0) == 0)
        name = name.substr(2);
    const std::string suffix = "Event";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name = name.substr(0, name.size() - suffix.size());
    return name;
}

EventLog& EventLog::instance()
{
    static EventLog log;
    return log;
}

std::vector<std::string> EventLog::take()
{
    std::vector<std::string> entries;
    entries.swap(m_entries);
    return entries;
}

bool EventLog::passes(const KmMetaClass* type) const
{
    if (filter.empty())
        return true;
    for (const KmMetaClass* allowed : filter) {
        if (type && type->inheritsFrom(allowed))
            return true;
    }
    return false;
}

HandlerScript::HandlerScript(std::string scriptName)
    : name(std::move(scriptName))
{
    liveScripts().insert(this);
}

HandlerScript::~HandlerScript()
{
    liveScripts().erase(this);
}

bool HandlerScript::isLive(const HandlerScript* script)
{
    return liveScripts().count(script) != 0;
}

bool HandlerScript::run(KmRttiObject* handler, KmSceneEvent* event)
{
    const KmMetaClass* type = event->eventType();
    if (!isLive(this)) {
        ADD_FAILURE() << "an event reached a destroyed handler: " << eventName(type);
        EventLog::instance().add("DEAD:" + eventName(type));
        return false;
    }
    if (EventLog::instance().passes(type))
        EventLog::instance().add(name + ":" + eventName(type));
    auto action = actions.find(type);
    if (action != actions.end()) {
        KmWeakPtr<KmRttiObject> self(handler);
        // A copy: the action may delete this handler and its map with it.
        const Action run = action->second;
        run(event);
        if (!self)
            return false;
    }
    if (accepts.count(type)) {
        event->accept();
        return false;
    }
    return !event->isAccepted();
}

LoggingItemHandler::LoggingItemHandler(KmGraphicsItem* owner, const std::string& scriptName)
    : KmDefaultItemEventHandler(owner)
    , HandlerScript(scriptName)
{
}

LoggingItemHandler::~LoggingItemHandler() = default;

void LoggingItemHandler::handleEvent(KmSceneEvent* event)
{
    if (run(this, event))
        KmDefaultItemEventHandler::handleEvent(event);
}

LoggingWidgetHandler::LoggingWidgetHandler(KmGraphicsItem* owner, const std::string& scriptName)
    : KmWidgetEventHandler(owner)
    , HandlerScript(scriptName)
{
    setFrameItem(owner, &frame);
}

LoggingWidgetHandler::~LoggingWidgetHandler() = default;

void LoggingWidgetHandler::handleEvent(KmSceneEvent* event)
{
    if (run(this, event))
        KmWidgetEventHandler::handleEvent(event);
}

void DispatchTest::SetUp()
{
    EventLog::instance().clear();
    EventLog::instance().filter.clear();
    KmObject* owner = new KmObject;
    ASSERT_NE(owner, nullptr);
    m_owner.reset(owner);
    scene = new KmGraphicsScene(owner);
    scene->setFlag(KmGraphicsScene::DeletesTopLevelItems);
    view = new KmGraphicsView(scene, owner);
    m_viewGuard.reset(view);
    view->setEventHandler(new KmDefaultViewEventHandler(view));
    scene->setEventHandler(new KmDefaultSceneEventHandler(scene));
    translator = new KmMessageTranslator(view);
}

void DispatchTest::TearDown()
{
    delete translator;
    translator = nullptr;
    delete m_owner.data();
    EventLog::instance().filter.clear();
    for (const std::string& entry : EventLog::instance().entries())
        EXPECT_NE(entry.rfind("DEAD:", 0), 0u) << entry;
}

KmGraphicsItem* DispatchTest::item(const std::string& name, KmGraphicsItem* parent, const ItemSpec& spec, KmGraphicsItem* made)
{
    KmGraphicsItem* result = made ? made : new PoisonedItem;
    result->setObjectName(KmString(std::wstring(name.begin(), name.end()).c_str()));
    result->setGeometry(KmRectF(spec.x, spec.y, spec.width, spec.height));
    result->setFlags(spec.flags);
    result->setAcceptedMouseButtons(spec.buttons);
    result->setFocusPolicy(spec.focusPolicy);
    if (spec.handler == PlainHandler)
        result->setEventHandler(new LoggingItemHandler(result, name));
    else if (spec.handler == WidgetHandler)
        result->setEventHandler(new LoggingWidgetHandler(result, name));
    if (parent)
        result->setParentItem(parent);
    else
        scene->addItem(result);
    return result;
}

KmGraphicsItem* DispatchTest::widget(const std::string& name, KmGraphicsItem* parent, double x, double y, double w,
                                     double h, std::uint32_t extraFlags)
{
    ItemSpec spec;
    spec.x = x;
    spec.y = y;
    spec.width = w;
    spec.height = h;
    spec.flags = KmGraphicsItem::AcceptsHover | KmGraphicsItem::Focusable | KmGraphicsItem::StopsFocusSearch
        | KmGraphicsItem::StopsMouseSearch | extraFlags;
    spec.focusPolicy = KmGraphicsItem::ClickFocus;
    spec.handler = WidgetHandler;
    return item(name, parent, spec);
}

HandlerScript* DispatchTest::script(KmGraphicsItem* target)
{
    KmItemEventHandler* handler = target ? target->eventHandler() : nullptr;
    if (auto* plain = kmCast<KmDefaultItemEventHandler>(handler)) {
        if (auto* logging = dynamic_cast<LoggingItemHandler*>(plain))
            return logging;
        if (auto* widgetHandler = dynamic_cast<LoggingWidgetHandler*>(plain))
            return widgetHandler;
    }
    return nullptr;
}

FakeFrame* DispatchTest::frameOf(KmGraphicsItem* target)
{
    auto* handler = dynamic_cast<LoggingWidgetHandler*>(target ? target->eventHandler() : nullptr);
    return handler ? &handler->frame : nullptr;
}

KmMessageTranslator::Outcome DispatchTest::send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return translator->translate(message, wParam, lParam);
}

void DispatchTest::move(int x, int y)
{
    send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

void DispatchTest::press(int x, int y, int button)
{
    const UINT message = button == 2 ? WM_RBUTTONDOWN : button == 4 ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
    send(message, button == 2 ? MK_RBUTTON : button == 4 ? MK_MBUTTON : MK_LBUTTON, MAKELPARAM(x, y));
}

void DispatchTest::release(int x, int y, int button)
{
    const UINT message = button == 2 ? WM_RBUTTONUP : button == 4 ? WM_MBUTTONUP : WM_LBUTTONUP;
    send(message, 0, MAKELPARAM(x, y));
}

void DispatchTest::key(UINT virtualKey, bool shift, bool ctrl)
{
    // The key event samples the modifiers from the thread's key state, as it does for real
    // input.
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE saved[256];
    memcpy(saved, keys, sizeof keys);
    keys[VK_SHIFT] = shift ? 0x80 : 0;
    keys[VK_CONTROL] = ctrl ? 0x80 : 0;
    keys[VK_MENU] = 0;
    SetKeyboardState(keys);
    send(WM_KEYDOWN, virtualKey, 1);
    send(WM_KEYUP, virtualKey, 0xC0000001);
    SetKeyboardState(saved);
}
