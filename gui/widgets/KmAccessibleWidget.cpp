#include "gui/widgets/KmAccessibleWidget.h"

#include <cmath>

#include "gui/widgets/KmCheckBox.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"
#include "gui/widgets/KmGraphicsPixmapItem.h"
#include "gui/widgets/KmGraphicsSimpleTextItem.h"
#include "gui/widgets/KmProgressBar.h"
#include "gui/widgets/KmPushButton.h"
#include "gui/window/KmAccessible.h"

namespace {

// MSAA's STATE_SYSTEM_CHECKED.
constexpr std::uint32_t kCheckedState = 0x10;

KmAccessiblePtr makePushButtonInterface(KmRttiObject* object)
{
    KmPushButton* button = kmCast<KmPushButton>(object);
    return KmAccessiblePtr(
        button ? new KmAccessibleWidget(button, KmAccessibleInterface::RolePushButton, button->text()) : nullptr);
}

KmAccessiblePtr makeProgressBarInterface(KmRttiObject* object)
{
    KmProgressBar* bar = kmCast<KmProgressBar>(object);
    return KmAccessiblePtr(bar ? new KmAccessibleWidget(bar, KmAccessibleInterface::RoleProgressBar, KmString()) : nullptr);
}

KmAccessiblePtr makeValueInterface(KmRttiObject* object)
{
    KmGraphicsItem* item = kmCast<KmGraphicsItem>(object);
    return KmAccessiblePtr(item ? new KmAccessibleWidget(item, KmAccessibleInterface::RoleClient, KmString()) : nullptr);
}

KmAccessiblePtr makeCheckBoxInterface(KmRttiObject* object)
{
    KmCheckBox* box = kmCast<KmCheckBox>(object);
    return KmAccessiblePtr(
        box ? new KmAccessibleWidget(box, KmAccessibleInterface::RolePushButton, box->text()) : nullptr);
}

bool install()
{
    KmAccessible::installAccessibleFactory(KmPushButton::staticMetaObject(), &makePushButtonInterface);
    KmAccessible::installAccessibleFactory(KmCheckBox::staticMetaObject(), &makeCheckBoxInterface);
    KmAccessible::installAccessibleFactory(KmProgressBar::staticMetaObject(), &makeProgressBarInterface);
    KmAccessible::installAccessibleFactory(KmGraphicsSimpleTextItem::staticMetaObject(), &makeValueInterface);
    return true;
}

[[maybe_unused]] const bool g_installed = install();

} // namespace

KmAccessibleWidget::KmAccessibleWidget(KmGraphicsItem* item, int role, const KmString& name)
    : KmAccessibleItem(item, role, name)
{
}

KmAccessibleWidget::~KmAccessibleWidget() = default;

KmString KmAccessibleWidget::valueText() const
{
    KmGraphicsItem* own = item();
    if (KmCheckBox* box = kmCast<KmCheckBox>(own))
        return KmString(box->isChecked() ? L"$Checked" : L"Unchecked") + box->text();
    if (KmPushButton* button = kmCast<KmPushButton>(own))
        return button->text();
    if (KmProgressBar* bar = kmCast<KmProgressBar>(own))
        return KmString::number(static_cast<long long>(std::floor(bar->value() * 100 + 0.5)));
    if (KmGraphicsSimpleTextItem* text = kmCast<KmGraphicsSimpleTextItem>(own))
        return text->text();
    return KmString();
}

std::uint32_t KmAccessibleWidget::extraState() const
{
    KmCheckBox* box = kmCast<KmCheckBox>(item());
    return box && box->isChecked() ? kCheckedState : 0;
}
