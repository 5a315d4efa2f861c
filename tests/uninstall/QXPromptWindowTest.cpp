// The prompt window in this process, shown for real, driven the way the engine drives it
// (through a real UI adapter and its posted messages) and clicked through its own click
// operation; real input and accessibility from another process are the end-to-end tests'.
#include "uninstall/QXPromptWindow.h"
#include "gui/app/KmImage.h"
#include "gui/widgets/KmGraphicsFrameItem.h"
#include "gui/widgets/KmGraphicsMarginsPixmapItem.h"

#include "tests/uninstall/QXWindowFixture.h"
#include "gui/core/KmClassRegistry.h"
#include "gui/scene/KmAnchors.h"
#include "uninstall/QXMainWindow.h"
#include "tests/support/TestSuites.h"

namespace {

using qxwindowtest::CountingControl;
using qxwindowtest::pump;
using qxwindowtest::pumpUntil;

QX_SUITE(QXPromptWindowTest, DISPLAY);

class QXPromptWindowTest : public qxwindowtest::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        m_ui->setControl(&m_control);
        ASSERT_NE(nullptr, showPromptAndWait());
    }

    QXPromptWindow* prompt() const { return m_ui->prompt(); }
    HWND hwnd() const { return prompt()->nativeHandle(); }
    bool isShown() const { return hwnd() && IsWindowVisible(hwnd()); }
    RECT windowRect() const
    {
        RECT rect = {};
        GetWindowRect(hwnd(), &rect);
        return rect;
    }
    KmPushButton* button(const char* name) const { return findButton(prompt(), KmString(name)); }
    static KmPushButton* findButton(KmGraphicsItem* item, const KmString& name)
    {
        for (KmGraphicsItem* child : item->childItems()) {
            if (child->objectName() == name)
                return kmCast<KmPushButton>(child);
            if (KmPushButton* found = findButton(child, name))
                return found;
        }
        return nullptr;
    }

    CountingControl m_control;
};

TEST_F(QXPromptWindowTest, IsBuiltAsItsTableSays)
{
    QXPromptWindow* window = prompt();
    EXPECT_EQ(KmString("UninstPromptWindow"), window->objectName());
    EXPECT_EQ(KmString(L"QX9 卸载"), window->caption());
    EXPECT_EQ(101, window->iconId());
    EXPECT_FALSE(window->testAttribute(KmFrameWindow::AttrResizable));
    const RECT rect = windowRect();
    EXPECT_EQ(297, rect.right - rect.left);
    EXPECT_EQ(187, rect.bottom - rect.top);
    wchar_t title[64] = {};
    GetWindowTextW(hwnd(), title, 64);
    EXPECT_STREQ(L"QX9 卸载", title);

    KmPushButton* ok = button("okButton");
    KmPushButton* cancel = button("cancelButton");
    ASSERT_TRUE(ok && cancel && button("closeButton") && button("minimumButton"));
    EXPECT_EQ(KmString(L"确定"), ok->text());
    EXPECT_EQ(KmString(L"取消"), cancel->text());
    EXPECT_DOUBLE_EQ(67, ok->width());
    EXPECT_DOUBLE_EQ(30, ok->height());
    EXPECT_DOUBLE_EQ(67, cancel->width());
    EXPECT_DOUBLE_EQ(29, cancel->height());
    // Cancel sits 54 from the right and 33 from the bottom of the window item; OK 39 left
    // of it, on its middle line.
    EXPECT_DOUBLE_EQ(window->width() - 54, cancel->x() + cancel->width());
    EXPECT_DOUBLE_EQ(window->height() - 33, cancel->y() + cancel->height());
    EXPECT_DOUBLE_EQ(cancel->x() - 39, ok->x() + ok->width());
    // Anchors place items on whole pixels, so 30 and 29 pixels high share their middle
    // within half a pixel.
    EXPECT_NEAR(cancel->y() + cancel->height() / 2, ok->y() + ok->height() / 2, 0.5);
    EXPECT_EQ(QXPromptWindow::ConfirmState, window->state());
    EXPECT_EQ(ok, window->defaultButton());
    EXPECT_EQ(cancel, window->cancelButton());
    // Its opaque background fills it, so the shadow's centre is left out.
    EXPECT_TRUE(window->isContentOpaque());
    ASSERT_NE(nullptr, window->border());
    EXPECT_FALSE(window->border()->drawCenter());
}

TEST_F(QXPromptWindowTest, OkHidesTheWindowAndChecksOnce)
{
    ASSERT_TRUE(prompt()->click(button("okButton")));
    EXPECT_EQ(1, m_control.checks);
    EXPECT_FALSE(IsWindowVisible(hwnd()));
    // Hidden, the button can still be reached (an accessibility client presses it): nothing.
    prompt()->click(button("okButton"));
    pump(50);
    EXPECT_EQ(1, m_control.checks);
}

TEST_F(QXPromptWindowTest, RetryFromTheEngineShowsTheRetryStateAtTheSameSize)
{
    const RECT before = windowRect();
    ASSERT_TRUE(prompt()->click(button("okButton")));
    m_ui->promptRetry(L"请退出QX，再进行卸载");
    ASSERT_TRUE(pumpUntil([this] { return isShown(); }));
    pump(50);
    EXPECT_EQ(QXPromptWindow::RetryState, prompt()->state());
    EXPECT_EQ(KmString(L"重试"), button("okButton")->text());
    const RECT after = windowRect();
    EXPECT_EQ(297, after.right - after.left);
    EXPECT_EQ(187, after.bottom - after.top);
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
    // Retry checks again, once.
    ASSERT_TRUE(prompt()->click(button("okButton")));
    EXPECT_EQ(2, m_control.checks);
}

TEST_F(QXPromptWindowTest, RetryAndCloseNotPostedByTheEngineAreIgnored)
{
    ASSERT_TRUE(PostMessageW(hwnd(), WM_UNINST_RETRY, 0, 0));
    ASSERT_TRUE(PostMessageW(hwnd(), WM_UNINST_CLOSE, 0, 0));
    pump(200);
    EXPECT_TRUE(isShown());
    EXPECT_EQ(QXPromptWindow::ConfirmState, prompt()->state());
}

TEST_F(QXPromptWindowTest, NothingChecksOnceTheEngineHasAskedToClose)
{
    // The check found the product gone and is relocating; the close message is on its way.
    // A retry state shown meanwhile (a second report, say) must not start another check.
    m_ui->promptRetry(L"x");
    pump(100);
    m_ui->promptClose();
    ASSERT_TRUE(isShown());
    prompt()->click(button("okButton"));
    EXPECT_EQ(0, m_control.checks);
    ASSERT_TRUE(pumpUntil([this] { return hwnd() == nullptr; }));
    EXPECT_EQ(nullptr, m_ui->promptWindow()) << "the workers would post to a dead handle";
}

struct CloseCase {
    const char* name;
    enum How { CancelButton, CloseButton, CloseMessage, CloseFromEngine } how;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

QX_SUITE(QXPromptWindowClosingTest, DISPLAY);

class QXPromptWindowClosingTest : public QXPromptWindowTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(QXPromptWindowClosingTest, ClosesWithoutCheckingAndEndsTheLoop)
{
    switch (GetParam().how) {
    case CloseCase::CancelButton:
        ASSERT_TRUE(prompt()->click(button("cancelButton")));
        break;
    case CloseCase::CloseButton:
        ASSERT_TRUE(prompt()->click(button("closeButton")));
        break;
    case CloseCase::CloseMessage:
        // Alt+F4, the taskbar or another program: Cancel.
        ASSERT_TRUE(PostMessageW(hwnd(), WM_CLOSE, 0, 0));
        break;
    case CloseCase::CloseFromEngine:
        m_ui->promptClose();
        break;
    }
    ASSERT_TRUE(pumpUntil([this] { return hwnd() == nullptr; }));
    EXPECT_EQ(0, m_control.checks);
    EXPECT_EQ(0, m_app->windowCount());
    EXPECT_TRUE(qxwindowtest::quitPosted()) << "the last window went";
}

INSTANTIATE_TEST_SUITE_P(Ways, QXPromptWindowClosingTest, ::testing::Values(
    CloseCase{"CancelButton", CloseCase::CancelButton},
    CloseCase{"CloseButton", CloseCase::CloseButton},
    CloseCase{"CloseMessage", CloseCase::CloseMessage},
    CloseCase{"CloseFromEngine", CloseCase::CloseFromEngine}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(QXPromptWindowTest, KeepsItsSizeWhenAskedForAnother)
{
    prompt()->setGeometry(0, 0, 400, 300);
    pump(50);
    const RECT rect = windowRect();
    EXPECT_EQ(297, rect.right - rect.left);
    EXPECT_EQ(187, rect.bottom - rect.top);
}

TEST_F(QXPromptWindowTest, MinimiseAndRestoreComeBackAtTheSamePlaceAndSize)
{
    const RECT before = windowRect();
    ASSERT_TRUE(prompt()->click(button("minimumButton")));
    ASSERT_TRUE(pumpUntil([this] { return IsIconic(hwnd()) != FALSE; }));
    ShowWindow(hwnd(), SW_RESTORE);
    ASSERT_TRUE(pumpUntil([this] { return !IsIconic(hwnd()); }));
    pump(50);
    const RECT after = windowRect();
    EXPECT_EQ(before.left, after.left);
    EXPECT_EQ(before.top, after.top);
    EXPECT_EQ(297, after.right - after.left);
    EXPECT_EQ(187, after.bottom - after.top);
    EXPECT_EQ(297, prompt()->geometry().width());
    EXPECT_EQ(187, prompt()->geometry().height());
}

QX_SUITE(QXPromptWindowClassesTest, PREFIX_FREE);

// Both windows share the class tag "QCWW"; the registry enters only the first class with a
// given tag, so each is made from its own record.
TEST(QXPromptWindowClassesTest, BothWindowsAreMadeThroughTheirOwnRecords)
{
    KmApplication app;
    const KmMetaClass* promptClass = QXPromptWindow::staticMetaObject();
    const KmMetaClass* mainClass = QXMainWindow::staticMetaObject();
    ASSERT_TRUE(promptClass && mainClass);
    EXPECT_EQ(kmTag("QCWW"), promptClass->tag());
    EXPECT_EQ(kmTag("QCWW"), mainClass->tag());
    EXPECT_EQ(KmString("QXPromptWindow"), promptClass->name());
    EXPECT_EQ(KmString("QXMainWindow"), mainClass->name());
    const KmMetaClass* byTag = KmClassRegistry::instance()->findClassByTag(kmTag("QCWW"));
    EXPECT_TRUE(byTag == promptClass || byTag == mainClass) << "one of them holds the tag";

    std::unique_ptr<KmRttiObject> first(promptClass->create());
    std::unique_ptr<KmRttiObject> second(mainClass->create());
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(first->isA(promptClass));
    EXPECT_FALSE(first->isA(mainClass));
    EXPECT_TRUE(second->isA(mainClass));
    EXPECT_FALSE(second->isA(promptClass));
    EXPECT_TRUE(first->isA(KmFrameWindow::staticMetaObject()));
    EXPECT_TRUE(second->isA(KmFrameWindow::staticMetaObject()));
    EXPECT_NE(nullptr, kmCast<QXPromptWindow>(first.get()));
    EXPECT_EQ(nullptr, kmCast<QXPromptWindow>(second.get()));
    EXPECT_EQ(KmString("UninstPromptWindow"), kmCast<QXPromptWindow>(first.get())->objectName());
    EXPECT_EQ(KmString("UninstMainWindow"), kmCast<QXMainWindow>(second.get())->objectName());
}

} // namespace

// The shown prompt has decoded only what it drew: the skins it replaced before its first
// frame never, the hover and pressed images not before the first hover, and then only the
// hover image.
TEST_F(QXPromptWindowTest, DecodesOnlyTheImagesItHasDrawn)
{
    const auto decoded = [](const char* key) {
        const KmImage image(key);
        return image.data() && image.data()->isDecoded();
    };
    EXPECT_TRUE(decoded("uninstall:prompt_bk.png"));
    EXPECT_TRUE(decoded("uninstall:button_normal.png"));
    EXPECT_FALSE(decoded("kmgui:btn_4word_normal.png")) << "the push button's default skin, replaced";
    EXPECT_FALSE(decoded("kmgui:btn_4word_hover.png"));
    EXPECT_FALSE(decoded("uninstall:button_hover.png"));
    EXPECT_FALSE(decoded("uninstall:button_click.png"));

    KmPushButton* ok = button("okButton");
    ASSERT_NE(nullptr, ok);
    ok->background()->setHovered(true);
    EXPECT_TRUE(pumpUntil([&] { return decoded("uninstall:button_hover.png"); }));
    EXPECT_FALSE(decoded("uninstall:button_click.png"));
    EXPECT_FALSE(decoded("kmgui:btn_4word_hover.png"));
}
