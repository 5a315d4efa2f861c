#include "gui/widgets/KmAccessibleScrollBar.h"

#include <cmath>

#include "gui/widgets/KmScrollBar.h"
#include "gui/window/KmAccessible.h"

namespace {

KmAccessiblePtr makeScrollBarInterface(KmRttiObject* object)
{
    KmScrollBar* bar = kmCast<KmScrollBar>(object);
    return KmAccessiblePtr(bar ? new KmAccessibleScrollBar(bar) : nullptr);
}

[[maybe_unused]] const bool g_installed =
    (KmAccessible::installAccessibleFactory(KmScrollBar::staticMetaObject(), &makeScrollBarInterface), true);

} // namespace

KmAccessibleScrollBar::KmAccessibleScrollBar(KmScrollBar* bar)
    : KmAccessibleItem(bar, RoleScrollBar, KmString())
{
}

KmAccessibleScrollBar::~KmAccessibleScrollBar() = default;

int KmAccessibleScrollBar::role(int child) const
{
    return child > 0 ? KmAccessibleItem::role(child) : RoleScrollBar;
}

KmString KmAccessibleScrollBar::valueText() const
{
    KmScrollBar* bar = kmCast<KmScrollBar>(item());
    if (!bar)
        return KmString();
    const double range = bar->maximum() - bar->minimum();
    if (!(range > 0) || !std::isfinite(bar->value()))
        return KmString();
    const double percent = (bar->value() - bar->minimum()) / range * 100;
    return KmString::number(static_cast<long long>(std::floor(percent + 0.5)));
}
