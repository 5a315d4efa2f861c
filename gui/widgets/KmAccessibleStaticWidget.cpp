#include "gui/widgets/KmAccessibleStaticWidget.h"

#include "gui/widgets/KmImageWidget.h"
#include "gui/widgets/KmLabel.h"
#include "gui/widgets/KmTitleBar.h"
#include "gui/window/KmAccessible.h"

namespace {

KmAccessiblePtr makeLabelInterface(KmRttiObject* object)
{
    KmLabel* label = kmCast<KmLabel>(object);
    return KmAccessiblePtr(label ? new KmAccessibleStaticWidget(label, KmAccessibleInterface::RoleStaticText)
                                 : nullptr);
}

KmAccessiblePtr makeImageWidgetInterface(KmRttiObject* object)
{
    KmImageWidget* image = kmCast<KmImageWidget>(object);
    return KmAccessiblePtr(image ? new KmAccessibleStaticWidget(image, KmAccessibleInterface::RoleImage)
                                 : nullptr);
}

KmAccessiblePtr makeTitleBarInterface(KmRttiObject* object)
{
    KmTitleBar* bar = kmCast<KmTitleBar>(object);
    return KmAccessiblePtr(bar ? new KmAccessibleStaticWidget(bar, KmAccessibleInterface::RoleTitleBar)
                               : nullptr);
}

bool install()
{
    KmAccessible::installAccessibleFactory(KmLabel::staticMetaObject(), &makeLabelInterface);
    KmAccessible::installAccessibleFactory(KmImageWidget::staticMetaObject(), &makeImageWidgetInterface);
    KmAccessible::installAccessibleFactory(KmTitleBar::staticMetaObject(), &makeTitleBarInterface);
    return true;
}

[[maybe_unused]] const bool g_installed = install();

} // namespace

KmAccessibleStaticWidget::KmAccessibleStaticWidget(KmGraphicsItem* item, int role)
    : KmAccessibleItem(item, role)
{
}

KmAccessibleStaticWidget::~KmAccessibleStaticWidget() = default;

KmString KmAccessibleStaticWidget::valueText() const
{
    KmGraphicsItem* own = item();
    if (KmLabel* label = kmCast<KmLabel>(own))
        return label->text();
    if (KmImageWidget* image = kmCast<KmImageWidget>(own))
        return image->hasImage() ? image->imageKey() : KmString();
    if (KmTitleBar* bar = kmCast<KmTitleBar>(own)) {
        KmLabel* caption = bar->caption();
        return caption ? caption->text() : KmString();
    }
    return KmString();
}

KmString KmAccessibleStaticWidget::fallbackName() const
{
    const KmString shown = valueText();
    return shown.isEmpty() ? KmAccessibleItem::fallbackName() : shown;
}

bool KmAccessibleStaticWidget::canPerform(int) const
{
    return false;
}

KmString KmAccessibleStaticWidget::actionText(int, int, int) const
{
    return KmString();
}
