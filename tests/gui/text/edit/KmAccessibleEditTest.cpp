/*
 * Drives edit boxes through their accessible side and compares what it reports with the edits' own
 * state. Cases set up the edits in m_window before showAndSettle, then read value, role and state
 * by item name through item(), or write a value with accessprobe::putValue. A write is judged
 * twice: by the HRESULT it returns and by the text the edit holds afterwards. The focus case needs
 * real mouse input as well.
 */
#include "gui/text/edit/KmAccessibleEdit.h"

#include <string>

#include "EditTestSupport.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

using edittest::textOf;

// A screen reader's view from another process (kmaccess) of real windows on the desktop.
class KmAccessibleEditTest : public edittest::EditTest {};
QX_SUITE(KmAccessibleEditTest, DISPLAY);

TEST_F(KmAccessibleEditTest, TheValueIsTheTextAndTheRoleEditableText)
{
    m_window->plain->setText(KmString(L"读 me"));
    showAndSettle(m_window);
    const accessprobe::Item plain = item(L"plainEdit");
    EXPECT_EQ(plain.value, L"读 me");
    EXPECT_EQ(plain.role, 42);
    EXPECT_EQ(item(L"readOnlyEdit").value, L"fixed text");
}

TEST_F(KmAccessibleEditTest, SettingTheValueReplacesTheTextWithOneEditEvent)
{
    m_window->plain->setText(KmString(L"old text"));
    showAndSettle(m_window);
    // Both counters are read after setText, which may raise events of its own, so the differences
    // below cover just the write through putValue.
    const int before = m_window->plainEvents;
    const int kindZeroBefore = m_window->plainKindZeroEvents;
    const long hr = accessprobe::putValue(GetCurrentProcessId(), L"plainEdit", L"新的 value");
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(textOf(m_window->plain), L"新的 value");
    EXPECT_EQ(m_window->plainEvents - before, 1);
    EXPECT_EQ(m_window->plainKindZeroEvents - kindZeroBefore, 1);
    // And it reads back as the text, also after the user changes it.
    EXPECT_EQ(item(L"plainEdit").value, L"新的 value");
    m_window->plain->setText(KmString(L"typed"));
    EXPECT_EQ(item(L"plainEdit").value, L"typed");
}

TEST_F(KmAccessibleEditTest, ASetValueKeepsToOneLineAndTheLimit)
{
    showAndSettle(m_window);
    // The tab, CR and LF are dropped, not turned into spaces: six units become "abc", and the call
    // still returns S_OK.
    EXPECT_EQ(accessprobe::putValue(GetCurrentProcessId(), L"plainEdit", L"a\tb\r\nc"), S_OK);
    EXPECT_EQ(textOf(m_window->plain), L"abc");
    const std::wstring big(2000, L'w');
    EXPECT_EQ(accessprobe::putValue(GetCurrentProcessId(), L"shortEdit", big), S_OK);
    EXPECT_EQ(textOf(m_window->shortEdit), big.substr(0, 257));
}

TEST_F(KmAccessibleEditTest, ReadOnlyAndDisabledEditsRefuseANewValue)
{
    m_window->plain->setText(KmString(L"mine"));
    m_window->plain->setEnabled(false);
    showAndSettle(m_window);
    // Counted after the setup, so that a refused write which still raised an edit event would show
    // at the end.
    const int events = m_window->plainEvents;
    EXPECT_EQ(accessprobe::putValue(GetCurrentProcessId(), L"readOnlyEdit", L"forged"), E_ACCESSDENIED);
    EXPECT_EQ(accessprobe::putValue(GetCurrentProcessId(), L"plainEdit", L"forged"), E_ACCESSDENIED);
    EXPECT_EQ(textOf(m_window->readOnly), L"fixed text");
    EXPECT_EQ(textOf(m_window->plain), L"mine");
    EXPECT_EQ(item(L"readOnlyEdit").value, L"fixed text");
    EXPECT_EQ(m_window->plainEvents, events);
}

TEST_F(KmAccessibleEditTest, FocusFollowsClicks)
{
    REQUIRE_REAL_INPUT();
    showAndFocus(m_window->plain);
    // Bit 0x4 has to be set on the clicked edit and clear on the other; testing both shows that it
    // moves with the click.
    EXPECT_NE(item(L"plainEdit").state & 0x4, 0u);
    EXPECT_EQ(item(L"readOnlyEdit").state & 0x4, 0u);
    const accessprobe::Item other = item(L"readOnlyEdit");
    ASSERT_TRUE(realinput::click(other.centreX(), other.centreY()));
    ASSERT_TRUE(waitFor([&] { return m_window->readOnly->hasFocus(); }));
    EXPECT_NE(item(L"readOnlyEdit").state & 0x4, 0u);
    EXPECT_EQ(item(L"plainEdit").state & 0x4, 0u);
}

} // namespace
