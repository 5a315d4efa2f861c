#include "gui/scene/KmEventRouter.h"

namespace {
// Set once at start-up by the event layer (or by a test); read on the GUI thread.
KmEventRouter::Provider g_provider = nullptr;
} // namespace

KmEventRouter::Provider KmEventRouter::setProvider(Provider provider)
{
    const Provider previous = g_provider;
    g_provider = provider;
    return previous;
}

KmEventRouter* KmEventRouter::instance()
{
    return g_provider ? g_provider() : nullptr;
}
