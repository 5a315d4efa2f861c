// Edit boxes: empty, with text, read-only, one whose text is longer than the box (it scrolls
// to keep the caret inside: it shows the end of its text), and one in Chinese.

#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "tools/gallery/GalleryRegistry.h"
#include "tools/gallery/GalleryWindow.h"

namespace {

constexpr double kGap = 16;
constexpr double kEditWidth = 130;
constexpr double kEditHeight = 23;

KmSizeF build(GalleryWindow*, KmGraphicsItem* area)
{
    const struct {
        const wchar_t* name;
        const wchar_t* text;
        bool readOnly;
        // Where the caret starts: the end shows how a long text scrolls, the start shows the
        // beginning of a read-only one.
        bool caretAtEnd;
    } edits[] = {
        {L"emptyEdit", L"", false, true},
        {L"textEdit", L"Some text", false, true},
        {L"readOnlyEdit", L"Read-only: select and copy it", true, false},
        {L"longEdit", L"A line far longer than its box, which scrolls to keep the caret in sight", false, true},
        {L"chineseEdit", L"卸载语音聊天软件", false, true},
    };
    double x = 0;
    for (const auto& entry : edits) {
        KmSimpleEdit* edit = new KmSimpleEdit(area);
        edit->setObjectName(KmString(entry.name));
        edit->resize(kEditWidth, kEditHeight);
        edit->setText(KmString(entry.text));
        edit->setReadOnly(entry.readOnly);
        if (!entry.caretAtEnd) {
            edit->document()->cursor().setPosition(0);
            edit->document()->anchor().setPosition(0);
            edit->caretChanged();
        }
        edit->setPos(x, 0);
        x += kEditWidth + kGap;
    }
    return KmSizeF(x - kGap, kEditHeight);
}

const GalleryRegistry::Registration g_section(
    GalleryRegistry::Section{"edits", L"Edit boxes: empty, with text, read-only, long (scrolls), Chinese", 55, &build});

} // namespace
