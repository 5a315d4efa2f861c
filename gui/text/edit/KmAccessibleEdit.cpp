#include "gui/text/edit/KmAccessibleEdit.h"

#include "gui/text/edit/KmSimpleEdit.h"
#include "gui/window/KmAccessible.h"

namespace {

KmAccessiblePtr makeEditInterface(KmRttiObject* object)
{
    KmSimpleEdit* edit = kmCast<KmSimpleEdit>(object);
    return KmAccessiblePtr(edit ? new KmAccessibleEdit(edit) : nullptr);
}

bool install()
{
    KmAccessible::installAccessibleFactory(KmSimpleEdit::staticMetaObject(), &makeEditInterface);
    return true;
}

[[maybe_unused]] const bool g_installed = install();

} // namespace

KmAccessibleEdit::KmAccessibleEdit(KmSimpleEdit* edit)
    : KmAccessibleItem(edit, RoleEditableText, KmString())
{
}

KmAccessibleEdit::~KmAccessibleEdit() = default;

KmString KmAccessibleEdit::valueText() const
{
    KmSimpleEdit* edit = kmCast<KmSimpleEdit>(item());
    return edit ? edit->text() : KmString();
}

bool KmAccessibleEdit::setText(int kind, int child, const KmString& text)
{
    if (kind != Value)
        return KmAccessibleItem::setText(kind, child, text);
    KmSimpleEdit* edit = kmCast<KmSimpleEdit>(item());
    // A screen reader (or any program of the user) must not rewrite a box the user cannot.
    if (child != 0 || !edit || edit->readOnly() || !edit->isEnabled())
        return false;
    edit->setText(text);
    return true;
}
