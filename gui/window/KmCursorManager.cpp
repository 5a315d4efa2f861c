#include "gui/window/KmCursorManager.h"

#include "gui/core/KmSingleton.h"
#include "gui/event/KmWidgetEventHandler.h"

namespace {

void pushAndSet(int shape)
{
    if (KmCursorManager* manager = KmCursorManager::instance()) {
        manager->pushCursor();
        manager->setCursor(shape);
    }
}

void pop()
{
    if (KmCursorManager* manager = KmCursorManager::existing())
        manager->popCursor();
}

// The widget handler shows the move cursor over hovered Movable widgets through these.
[[maybe_unused]] const bool g_hooksInstalled = (KmWidgetEventHandler::setCursorHooks(&pushAndSet, &pop), true);

} // namespace

KmCursorManager* KmCursorManager::instance()
{
    return KmSingleton<KmCursorManager>::instance();
}

KmCursorManager* KmCursorManager::existing()
{
    return KmSingleton<KmCursorManager>::existing();
}

KmCursorManager::KmCursorManager()
{
    m_defaultCursor = record(Arrow);
}

KmCursorManager::~KmCursorManager()
{
    // The handles are shared system cursors: the records go, the cursors stay the system's.
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
        delete it.value();
}

const wchar_t* KmCursorManager::systemCursorId(int shape)
{
    switch (shape) {
    case UpArrow:
        return IDC_UPARROW;
    case Cross:
        return IDC_CROSS;
    case Wait:
        return IDC_WAIT;
    case IBeam:
        return IDC_IBEAM;
    case SizeVertical:
        return IDC_SIZENS;
    case SizeHorizontal:
        return IDC_SIZEWE;
    case SizeBDiagonal:
        return IDC_SIZENESW;
    case SizeFDiagonal:
        return IDC_SIZENWSE;
    case SizeAll:
        return IDC_SIZEALL;
    case PointingHand:
        return IDC_HAND;
    case Forbidden:
        return IDC_NO;
    case WhatsThis:
        return IDC_HELP;
    case Busy:
        return IDC_APPSTARTING;
    case FirstImageCursor:
    case LastImageCursor:
        return nullptr;
    default:
        return IDC_ARROW;
    }
}

KmCursorManager::Record* KmCursorManager::record(int shape)
{
    const wchar_t* id = systemCursorId(shape);
    if (!id)
        return nullptr;
    if (Record** found = m_cache.find(shape))
        return *found;
    Record* fresh = new Record;
    if (!fresh)
        return nullptr;
    fresh->shape = shape;
    fresh->handle = static_cast<HCURSOR>(
        LoadImageW(nullptr, id, IMAGE_CURSOR, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
    if (!m_cache.insert(shape, fresh)) {
        delete fresh;
        return nullptr;
    }
    return fresh;
}

void KmCursorManager::apply(Record* record)
{
    const HCURSOR shown = GetCursor();
    if (record == m_current && (!record || record->handle == shown))
        return;
    m_current = record;
    if (record && record->handle && record->handle != shown)
        SetCursor(record->handle);
}

void KmCursorManager::setCursor(int shape)
{
    apply(record(shape));
}

void KmCursorManager::pushCursor()
{
    m_stack.push_back(m_current);
}

void KmCursorManager::popCursor()
{
    if (m_stack.empty())
        return;
    Record* top = m_stack.back();
    m_stack.pop_back();
    apply(top);
}
