#include "gui/core/KmFileEngine.h"

#include "gui/core/KmDebugMessage.h"
#include "gui/core/KmNativeFileEngine.h"
#include "gui/core/KmResourceFileEngine.h"

namespace {

// The list is built by static constructors and only read afterwards; its head is
// constant-initialised, so a handler constructed in any unit finds it ready.
KmFileEngineHandler* s_firstHandler = nullptr;

} // namespace

KmFileEngine::~KmFileEngine() = default;

KmFileEngine* KmFileEngine::create(const KmString& name)
{
    for (const KmFileEngineHandler* handler = KmFileEngineHandler::first(); handler; handler = handler->next()) {
        if (KmFileEngine* engine = handler->create(name))
            return engine;
    }
    KmDebugMessage(0) << "no file engine for file" << name;
    return nullptr;
}

KmFileEngineHandler::KmFileEngineHandler()
    : m_next(s_firstHandler)
{
    s_firstHandler = this;
}

KmFileEngineHandler::~KmFileEngineHandler()
{
    for (KmFileEngineHandler** link = &s_firstHandler; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

const KmFileEngineHandler* KmFileEngineHandler::first()
{
    return s_firstHandler;
}

namespace {

// Both handlers live in this unit so that their order is fixed: static objects of one unit
// are constructed in the order they are defined. The resource handler, constructed last,
// is asked first.
KmNativeFileEngineHandler s_nativeHandler;
KmResourceFileEngineHandler s_resourceHandler;

} // namespace
