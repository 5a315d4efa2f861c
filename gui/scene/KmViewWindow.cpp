#include "gui/scene/KmViewWindow.h"

namespace {
// Installed once at start-up by the window layer (or by a test).
KmViewWindow::Factory g_factory = nullptr;
} // namespace

KmViewWindow::~KmViewWindow() = default;

KmViewWindow::Factory KmViewWindow::setFactory(Factory factory)
{
    const Factory previous = g_factory;
    g_factory = factory;
    return previous;
}

KmViewWindow* KmViewWindow::create()
{
    return g_factory ? g_factory() : nullptr;
}

bool KmViewWindow::movePixels(const KmRect&, const KmPoint&)
{
    return false;
}
