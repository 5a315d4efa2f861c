// Check boxes off, on, and disabled in both states. Each change of a box shows in the
// last-action text.

#include "gui/app/KmColor.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/widgets/KmCheckBox.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

#include <algorithm>

namespace {

// Lays four check boxes in a row and returns the row's size, from which the window sizes the
// section and places the next one. The table in build drives it: one row gives a box its name,
// text, checked and enabled state. The static registration at the end hands build to the registry,
// and the window calls it from its constructor.
constexpr double kGap = 28;
const KmColor kTextColor(230, 230, 230, 255);

KmSizeF build(GalleryWindow* gallery, KmGraphicsItem* area)
{
    const struct {
        const wchar_t* name;
        const wchar_t* text;
        bool checked;
        bool enabled;
    } boxes[] = {
        {L"checkBoxOff", L"Off", false, true},
        {L"checkBoxOn", L"On", true, true},
        {L"checkBoxDisabled", L"Disabled", false, false},
        {L"checkBoxDisabledOn", L"Disabled, on", true, false},
    };
    double x = 0;
    double height = 0;
    for (const auto& entry : boxes) {
        KmCheckBox* box = new KmCheckBox(area);
        box->setObjectName(KmString(entry.name));
        box->setText(KmString(entry.text));
        if (KmGraphicsSimpleTextItem* label = box->label())
            label->setColor(kTextColor);
        box->setChecked(entry.checked);
        box->setEnabled(entry.enabled);
        box->setPos(x, 0);
        // Listening starts after setChecked, so giving a box its starting state cannot replace the
        // last-action text.
        gallery->listen(box, KmCheckBoxEvent::staticMetaObject(), [gallery](KmGraphicsItem* sender, KmEvent* event) {
            KmCheckBoxEvent* change = kmCast<KmCheckBoxEvent>(event);
            if (!sender || !change)
                return;
            gallery->noteAction(sender->objectName() + KmString(change->isChecked() ? L" checked" : L" unchecked"));
        });
        // Read after setText, so the width reported is that of the box with its final text.
        x += box->rect().width() + kGap;
        height = std::max(height, box->rect().height());
    }
    return KmSizeF(x - kGap, height);
}

const GalleryRegistry::Registration g_section(
    GalleryRegistry::Section{"checkBoxes", L"Check boxes: off, on, disabled", 50, &build});

} // namespace
