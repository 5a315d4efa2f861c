#include "gui/text/edit/KmSimpleEdit.h"

#include <memory>
#include <string>

#include "ClipboardPeer.h"
#include "gui/app/KmApplication.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/core/KmSlotReceiver.h"
#include "gui/event/KmWidgetEvent.h"
#include "EditTestSupport.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmGraphicsEditText.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

using edittest::anchorOf;
using edittest::caretOf;
using edittest::textOf;

// Real windows on the desktop, real keys and mouse, the session's clipboard.
class KmSimpleEditTest : public edittest::EditTest {};
QX_SUITE(KmSimpleEditTest, DISPLAY);

TEST_F(KmSimpleEditTest, TypingAsciiChineseAndAnEmojiThenBackspaceRemovesTheEmojiWhole)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(edittest::typeText("abc"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit) == L"abc"; })) << accessprobe::toUtf8(textOf(edit));
    EXPECT_EQ(caretOf(edit), 3);
    ASSERT_TRUE(edittest::typeText("卸载"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit) == L"abc卸载"; })) << accessprobe::toUtf8(textOf(edit));
    ASSERT_TRUE(edittest::typeText("😀"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit) == L"abc卸载\U0001F600"; })) << accessprobe::toUtf8(textOf(edit));
    EXPECT_EQ(caretOf(edit), 7);
    ASSERT_TRUE(realinput::key("BackSpace"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit).size() != 7; }));
    EXPECT_EQ(textOf(edit), L"abc卸载");
    EXPECT_EQ(caretOf(edit), 5);
    EXPECT_EQ(anchorOf(edit), 5);
}

TEST_F(KmSimpleEditTest, ControlCharactersTypedInsertNothing)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(realinput::key("a Tab"));
    // Tab moves the focus on; come back and go on typing.
    showAndFocus(edit);
    ASSERT_TRUE(realinput::key("Escape Return b"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit).find(L'b') != std::wstring::npos; }));
    EXPECT_EQ(textOf(edit), L"ab");
}

TEST_F(KmSimpleEditTest, ShiftArrowsExtendAndAPlainArrowCollapsesToTheSelectionsEnd)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"hello"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(realinput::key("Home shift+Right shift+Right shift+Right"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 3; }));
    EXPECT_EQ(anchorOf(edit), 0);
    ASSERT_TRUE(realinput::key("Left"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 0; }));
    EXPECT_EQ(anchorOf(edit), 0);
    ASSERT_TRUE(realinput::key("End shift+Left shift+Left Right"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 5 && anchorOf(edit) == 5; }));
}

TEST_F(KmSimpleEditTest, ShiftClickSelectsFromTheCaretToThePoint)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"hello world"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(realinput::key("Home"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 0; }));
    // Right of the text's end: the position there is the end.
    const KmPoint end = edittest::screenPoint(m_window, edit, 190, 11);
    realinput::settle(600);
    ASSERT_TRUE(realinput::xdotool("mousemove " + std::to_string(end.x()) + " " + std::to_string(end.y()) +
                                   " keydown shift click 1 keyup shift"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 11; }));
    EXPECT_EQ(anchorOf(edit), 0);
}

TEST_F(KmSimpleEditTest, DragPastTheLeftEdgeSelectsToTheStart)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"hello world"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    realinput::settle(600);
    const KmPoint from = edittest::screenPoint(m_window, edit, 190, 11);
    const KmPoint to = edittest::screenPoint(m_window, edit, -30, 11);
    ASSERT_TRUE(realinput::drag(from.x(), from.y(), to.x(), to.y(), 6));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 0; }));
    EXPECT_EQ(anchorOf(edit), 11);
    EXPECT_EQ(m_window->plain->editText()->scrollOffset().x(), 0);
}

TEST_F(KmSimpleEditTest, DoubleClickSelectsAllAndItsOwnPressKeepsTheSelection)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"hello world"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(realinput::key("Home"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 0; }));
    realinput::settle(600);
    const KmPoint middle = edittest::screenPoint(m_window, edit, 20, 11);
    ASSERT_TRUE(realinput::xdotool("mousemove " + std::to_string(middle.x()) + " " + std::to_string(middle.y()) +
                                   " click --repeat 2 --delay 80 1"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 11 && anchorOf(edit) == 0; }));
    // Typing replaces everything the double-click selected.
    ASSERT_TRUE(edittest::typeText("x"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit) == L"x"; })) << accessprobe::toUtf8(textOf(edit));
}

TEST_F(KmSimpleEditTest, CopyGoesToAnotherProgramWithTheSelectionOrTheWholeText)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"copy 卸载 this"));
    showAndFocus(m_window->plain);
    ASSERT_TRUE(clipboardpeer::write(L"old"));
    ASSERT_TRUE(realinput::key("Home shift+Right shift+Right shift+Right shift+Right ctrl+c"));
    ASSERT_TRUE(waitFor([&] { return clipboardpeer::read() == L"copy"; }, 5000)) << accessprobe::toUtf8(clipboardpeer::read());
    ASSERT_TRUE(realinput::key("End ctrl+c"));
    ASSERT_TRUE(waitFor([&] { return clipboardpeer::read() == L"copy 卸载 this"; }, 5000));
    EXPECT_EQ(textOf(m_window->plain), L"copy 卸载 this");
}

TEST_F(KmSimpleEditTest, CutWhileAnotherProgramHoldsTheClipboardKeepsTheText)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"keep me"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(clipboardpeer::write(L"theirs"));
    {
        clipboardpeer::Holder holder;
        ASSERT_TRUE(holder.isHolding());
        ASSERT_TRUE(realinput::key("ctrl+x shift+Left ctrl+x"));
        // Input is taken in order: once this character is in, both cuts have been tried.
        ASSERT_TRUE(edittest::typeText("Z"));
        ASSERT_TRUE(waitFor([&] { return textOf(edit).find(L'Z') != std::wstring::npos; }));
    }
    EXPECT_EQ(textOf(edit), L"keep mZ");
    EXPECT_EQ(clipboardpeer::read(), L"theirs");
    // Once the other program lets go, the cut works.
    ASSERT_TRUE(realinput::key("shift+Left ctrl+x"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit) == L"keep m"; }, 5000)) << accessprobe::toUtf8(textOf(edit));
    EXPECT_EQ(clipboardpeer::read(), L"Z");
    ASSERT_TRUE(realinput::key("ctrl+x"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit).empty(); }, 5000));
    EXPECT_EQ(clipboardpeer::read(), L"keep m");
    EXPECT_EQ(caretOf(edit), 0);
}

TEST_F(KmSimpleEditTest, PasteFromAnotherProgramDropsLineBreaksAndTabs)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"[]"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(clipboardpeer::write(L"a\r\nb\tc\U0001F600"));
    ASSERT_TRUE(realinput::key("End Left ctrl+v"));
    ASSERT_TRUE(waitFor([&] { return textOf(edit).size() > 2; }, 5000));
    EXPECT_EQ(textOf(edit), L"[abc\U0001F600]");
    EXPECT_EQ(caretOf(edit), 6);
    EXPECT_EQ(anchorOf(edit), 6);
}

TEST_F(KmSimpleEditTest, PasteOfAMegabyteIntoAShortEditTakesWhatFitsWithoutSplittingAPair)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->shortEdit);
    KmSimpleEdit* edit = m_window->shortEdit;
    // Pairs from the start, so the limit falls on one.
    std::wstring big;
    while (big.size() < (1u << 19))
        big += L"\U0001F600";
    ASSERT_TRUE(clipboardpeer::write(big));
    ASSERT_TRUE(realinput::key("ctrl+v"));
    ASSERT_TRUE(waitFor([&] { return !textOf(edit).empty(); }, 5000));
    const std::wstring text = textOf(edit);
    // The limit lets the text reach maxLength + 1 units; 257 would split the last pair.
    EXPECT_EQ(text.size(), 256u);
    EXPECT_EQ(text, big.substr(0, 256));
    EXPECT_EQ(caretOf(edit), 256);
}

TEST_F(KmSimpleEditTest, ReadOnlyRefusesEveryChangeAndStillSelectsAndCopies)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->readOnly);
    KmSimpleEdit* edit = m_window->readOnly;
    ASSERT_TRUE(clipboardpeer::write(L"pasted"));
    ASSERT_TRUE(edittest::typeText("xyz"));
    ASSERT_TRUE(realinput::key("BackSpace Delete ctrl+v Home shift+Right shift+Right ctrl+x"));
    ASSERT_TRUE(realinput::key("shift+Right shift+Right shift+Right ctrl+c"));
    ASSERT_TRUE(waitFor([&] { return clipboardpeer::read() == L"fixed"; }, 5000)) << accessprobe::toUtf8(clipboardpeer::read());
    EXPECT_EQ(textOf(edit), L"fixed text");
    EXPECT_EQ(caretOf(edit), 5);
    EXPECT_EQ(anchorOf(edit), 0);
}

// SendInput of left Ctrl + right Alt, the way Windows delivers AltGr, around one key.
void sendWithAltGr(const INPUT& middleDown, const INPUT& middleUp)
{
    INPUT inputs[6] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_LCONTROL;
    inputs[1].ki.wVk = VK_RMENU;
    inputs[1].ki.dwFlags = KEYEVENTF_EXTENDEDKEY;
    inputs[2] = middleDown;
    inputs[3] = middleUp;
    inputs[4].ki.wVk = VK_RMENU;
    inputs[4].ki.dwFlags = KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP;
    inputs[5].ki.wVk = VK_LCONTROL;
    inputs[5].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(6, inputs, sizeof(INPUT));
}

TEST_F(KmSimpleEditTest, AltGrTypesItsCharacterAndTriggersNoShortcut)
{
    REQUIRE_REAL_INPUT();
    m_window->plain->setText(KmString(L"abc"));
    showAndFocus(m_window->plain);
    KmSimpleEdit* edit = m_window->plain;
    ASSERT_TRUE(clipboardpeer::write(L"clip"));
    ASSERT_TRUE(realinput::key("End"));
    ASSERT_TRUE(waitFor([&] { return caretOf(edit) == 3; }));
    // AltGr+X with nothing selected: no cut (a Polish keyboard types ź with it).
    INPUT down = {};
    down.type = INPUT_KEYBOARD;
    down.ki.wVk = 'X';
    INPUT up = down;
    up.ki.dwFlags = KEYEVENTF_KEYUP;
    sendWithAltGr(down, up);
    INPUT charDown = {};
    charDown.type = INPUT_KEYBOARD;
    charDown.ki.dwFlags = KEYEVENTF_UNICODE;
    INPUT charUp = charDown;
    charUp.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
    // AltGr+V and AltGr+A neither paste nor select.
    down.ki.wVk = 'V';
    up.ki.wVk = 'V';
    sendWithAltGr(down, up);
    down.ki.wVk = 'A';
    up.ki.wVk = 'A';
    sendWithAltGr(down, up);
    // The euro sign, as AltGr+E types it on most European layouts. (Wine 8 ORs the key
    // message's Alt flag 0x2000 into a packet character typed with Alt down, so only
    // characters that have that bit already arrive intact; the euro sign, 0x20AC, does.)
    charDown.ki.wScan = 0x20AC;
    charUp.ki.wScan = 0x20AC;
    sendWithAltGr(charDown, charUp);
    ASSERT_TRUE(waitFor([&] { return textOf(edit).find(L'\u20AC') != std::wstring::npos; }))
        << accessprobe::toUtf8(textOf(edit));
    EXPECT_EQ(textOf(edit), L"abc\u20AC");
    EXPECT_EQ(caretOf(edit), 4);
    EXPECT_EQ(anchorOf(edit), 4);
    EXPECT_EQ(clipboardpeer::read(), L"clip");
}

} // namespace

namespace {

// The system's own single-line EDIT control is the reference for the caret and selection
// keys: the same keys, typed for real, give both the same text and the same selection.
struct ReferenceRow {
    const char* name;
    const wchar_t* text;
    const char* keys;
    // Same: the system control is the reference. Differs: a difference our edit keeps on
    // purpose, and `caret` and `anchor` are what it gives. Unchecked: the reference cannot be
    // taken here (see the row), and only our prescribed `caret` and `anchor` are checked.
    enum Kind { Same, Differs, Unchecked } kind;
    int caret;
    int anchor;
};
void PrintTo(const ReferenceRow& row, std::ostream* out)
{
    *out << row.name << " (keys \"" << row.keys << "\")";
}

struct Reading {
    std::wstring text;
    int from = -1;
    int to = -1;
};

class KmSimpleEditReferenceTest : public edittest::EditTest, public ::testing::WithParamInterface<ReferenceRow> {
protected:
    // The keys typed into a system EDIT control of this process, and what it holds then.
    Reading systemEdit(const ReferenceRow& row)
    {
        Reading reading;
        const HWND edit = CreateWindowExW(WS_EX_TOPMOST, L"EDIT", row.text, WS_POPUP | WS_BORDER | ES_AUTOHSCROLL, 400, 300,
                                          300, 28, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!edit)
            return reading;
        ShowWindow(edit, SW_SHOW);
        realinput::settle(200);
        SetForegroundWindow(edit);
        if (realinput::click(400 + 280, 300 + 14) && realinput::waitFor([&] { return GetFocus() == edit; })) {
            realinput::settle(600);
            realinput::key(row.keys);
            realinput::settle(500);
            wchar_t buffer[256] = {};
            GetWindowTextW(edit, buffer, 256);
            reading.text = buffer;
            DWORD from = 0;
            DWORD to = 0;
            SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            reading.from = static_cast<int>(from);
            reading.to = static_cast<int>(to);
        }
        DestroyWindow(edit);
        realinput::settle(200);
        return reading;
    }
};
QX_SUITE(KmSimpleEditReferenceTest, DISPLAY);

TEST_P(KmSimpleEditReferenceTest, SameKeysGiveTheSameTextAndSelection)
{
    REQUIRE_REAL_INPUT();
    const ReferenceRow& row = GetParam();
    const Reading reference = systemEdit(row);
    ASSERT_GE(reference.from, 0) << "the system edit control took no input";

    m_window->plain->setText(KmString(row.text));
    showAndFocus(m_window->plain);
    realinput::settle(600);
    ASSERT_TRUE(realinput::key(row.keys));
    realinput::settle(500);
    KmSimpleEdit* edit = m_window->plain;
    const int caret = caretOf(edit);
    const int anchor = anchorOf(edit);
    EXPECT_EQ(textOf(edit), reference.text);
    if (row.kind != ReferenceRow::Same) {
        EXPECT_EQ(caret, row.caret);
        EXPECT_EQ(anchor, row.anchor);
        if (row.kind == ReferenceRow::Differs) {
            EXPECT_FALSE(reference.from == (caret < anchor ? caret : anchor) && reference.to == (caret < anchor ? anchor : caret))
            << "the system edit control now agrees; the row is no longer a difference";
        }
        return;
    }
    EXPECT_EQ(caret < anchor ? caret : anchor, reference.from);
    EXPECT_EQ(caret < anchor ? anchor : caret, reference.to);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KmSimpleEditReferenceTest,
    ::testing::Values(
        ReferenceRow{"ShiftLeftFromEnd", L"hello world", "End shift+Left shift+Left shift+Left", ReferenceRow::Same, 0, 0},
        // Left and Right with a selection put the caret at that end of the selection; the
        // system control moves one character on from the caret instead.
        ReferenceRow{"RightCollapsesToTheRightEnd", L"hello world", "Home shift+Right shift+Right Right", ReferenceRow::Differs, 2, 2},
        ReferenceRow{"LeftCollapsesToTheLeftEnd", L"hello world", "Home shift+Right shift+Right Left", ReferenceRow::Differs, 0, 0},
        ReferenceRow{"LeftCollapsesALeftwardSelection", L"hello world", "End shift+Left shift+Left Left", ReferenceRow::Differs, 9, 9},
        ReferenceRow{"CtrlLeftFromEnd", L"hello world", "End ctrl+Left", ReferenceRow::Same, 0, 0},
        ReferenceRow{"CtrlRightFromStart", L"hello world", "Home ctrl+Right", ReferenceRow::Same, 0, 0},
        ReferenceRow{"CtrlRightTwice", L"hello world", "Home ctrl+Right ctrl+Right", ReferenceRow::Same, 0, 0},
        ReferenceRow{"CtrlRightOverSpaces", L"one   two three", "Home ctrl+Right ctrl+Right", ReferenceRow::Same, 0, 0},
        ReferenceRow{"CtrlShiftLeftSelectsAWord", L"hello world", "End ctrl+shift+Left", ReferenceRow::Same, 0, 0},
        ReferenceRow{"DeleteAtTheStart", L"hello world", "Home Delete Delete", ReferenceRow::Same, 0, 0},
        ReferenceRow{"BackspaceAtTheEnd", L"hello world", "End BackSpace BackSpace", ReferenceRow::Same, 0, 0},
        ReferenceRow{"BackspaceAtTheStartDoesNothing", L"hello", "Home BackSpace", ReferenceRow::Same, 0, 0},
        ReferenceRow{"DeleteAtTheEndDoesNothing", L"hello", "End Delete", ReferenceRow::Same, 0, 0},
        ReferenceRow{"ShiftEndSelectsToTheEnd", L"hello world", "Home Right shift+End", ReferenceRow::Same, 0, 0},
        ReferenceRow{"ShiftHomeThenBackspaceEmpties", L"hello world", "End shift+Home BackSpace", ReferenceRow::Same, 0, 0},
        // Ctrl+A selects everything, as the system control of Windows Vista and later does;
        // Wine 8's EDIT control ignores Ctrl+A, so no reference is taken for it.
        ReferenceRow{"CtrlASelectsAll", L"hello world", "Home ctrl+a", ReferenceRow::Unchecked, 11, 0},
        ReferenceRow{"DeleteTheSelection", L"hello world", "Home Right Right shift+Right shift+Right Delete", ReferenceRow::Same, 0, 0},
        ReferenceRow{"TypingReplacesTheSelection", L"hello world", "Home shift+Right shift+Right x", ReferenceRow::Same, 0, 0},
        ReferenceRow{"TypingOverALeftwardSelection", L"hello world", "End shift+Left shift+Left y", ReferenceRow::Same, 0, 0},
        ReferenceRow{"ArrowsAtTheEnds", L"abc", "End Right Right Home Left", ReferenceRow::Same, 0, 0},
        // A single line has no line above or below: Up and Down keep the caret where it is
        // (the line movements count the column from the line's start and end), where the
        // system control moves it like Left and Right.
        ReferenceRow{"UpKeepsTheCaret", L"hello world", "End Left Up", ReferenceRow::Differs, 10, 10},
        ReferenceRow{"DownKeepsTheCaret", L"hello world", "Home Right Down", ReferenceRow::Differs, 1, 1}));

} // namespace

namespace {

// Application code that deletes the edit from inside its own edit event.
class Deleter : public KmSlotReceiver {
public:
    KmSimpleEdit* edit = nullptr;
    int calls = 0;
    void onEdit(KmGraphicsItem*, KmEvent*)
    {
        ++calls;
        KmSimpleEdit* doomed = edit;
        edit = nullptr;
        delete doomed;
    }
};

class KmSimpleEditDeletionTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<KmApplication>(); }
    void TearDown() override { m_app.reset(); }
    std::unique_ptr<KmApplication> m_app;
};
QX_SUITE(KmSimpleEditDeletionTest, PREFIX_FREE);

TEST_F(KmSimpleEditDeletionTest, AnEditDeletedByItsOwnEditEventStopsTheChangeThere)
{
    Deleter deleter;
    deleter.edit = new KmSimpleEdit;
    KmWeakPtr<KmSimpleEdit> watch(deleter.edit);
    deleter.edit->eventSignals()->connect(KmTextEditEvent::staticMetaObject(), &deleter, &Deleter::onEdit);
    EXPECT_FALSE(deleter.edit->insertAtCaret(KmString(L"abc")));
    EXPECT_EQ(deleter.calls, 1);
    EXPECT_FALSE(watch);
}

TEST_F(KmSimpleEditDeletionTest, AnEditDeletedWhileItsSelectionGoesStopsThere)
{
    Deleter deleter;
    KmSimpleEdit* edit = new KmSimpleEdit;
    edit->setText(KmString(L"hello"));
    edit->document()->anchor().setPosition(0);
    deleter.edit = edit;
    KmWeakPtr<KmSimpleEdit> watch(edit);
    edit->eventSignals()->connect(KmTextEditEvent::staticMetaObject(), &deleter, &Deleter::onEdit);
    EXPECT_FALSE(edit->deleteSelection());
    EXPECT_EQ(deleter.calls, 1);
    EXPECT_FALSE(watch);
}

} // namespace
