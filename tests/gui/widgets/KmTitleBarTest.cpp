// The title bar without a native window: its parts, its button row for each kind of window,
// the caption it follows, attaching, and its close button going through closeRequest.

#include "gui/widgets/KmTitleBar.h"

#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmUrl.h"
#include "gui/widgets/KmFrameWindow.h"

using namespace widgettest;

namespace {

class KmTitleBarTest : public WidgetTest {};

// A window that counts the requests to close it and refuses them unless told otherwise.
class RefusingWindow : public KmFrameWindow {
public:
    int closeRequests = 0;
    bool closable = false;
    void closeRequest() override
    {
        ++closeRequests;
        if (closable)
            KmFrameWindow::closeRequest();
    }
};

std::vector<std::wstring> buttonNames(KmTitleBar* bar)
{
    std::vector<std::wstring> names;
    if (!bar->buttonList())
        return names;
    bar->buttonList()->ensureChildrenSorted();
    for (KmGraphicsItem* child : bar->buttonList()->childItems())
        names.push_back(child->name().constData());
    return names;
}

KmRectF imageRect(const char* key)
{
    KmImage image{KmUrl(key)};
    return KmRectF(0, 0, image.width(), image.height());
}

} // namespace

TEST_F(KmTitleBarTest, AResizableWindowGetsMinimiseHiddenRestoreMaximiseAndClose)
{
    KmFrameWindow window;
    window.setCaption(KmString("Vornak"));
    KmTitleBar* bar = new KmTitleBar(&window, &window);
    EXPECT_EQ(bar->name(), KmString("titlebar"));
    EXPECT_EQ(bar->frameWindow(), &window);
    EXPECT_EQ(bar->rect().height(), 50);
    EXPECT_EQ(buttonNames(bar), (std::vector<std::wstring>{L"minimum", L"restore", L"maximum", L"closed"}));
    EXPECT_FALSE(bar->restoreButton()->isVisible());
    EXPECT_TRUE(bar->minimizeButton()->isVisible());
    EXPECT_TRUE(bar->maximizeButton()->isVisible());
    EXPECT_EQ(bar->closeButton()->rect(), imageRect("kmgui:close_normal.png"));
    EXPECT_EQ(bar->minimizeButton()->rect(), imageRect("kmgui:min_normal.png"));
    EXPECT_EQ(bar->caption()->text(), KmString("Vornak"));
    EXPECT_EQ(bar->caption()->textItem()->pixelSize(), 18);
    EXPECT_EQ(bar->icon()->imageKey(), KmString("kmgui:head.png"));
    EXPECT_TRUE(bar->icon()->hasImage());

    // What drags and what clicks.
    EXPECT_EQ(bar->windowDrag(), KmWidgetItem::DragsWindow);
    EXPECT_EQ(bar->icon()->windowDrag(), KmWidgetItem::DragsWindow);
    EXPECT_EQ(bar->caption()->windowDrag(), KmWidgetItem::DragsWindow);
    EXPECT_FALSE(KmWidgetItem::dragsWindow(bar->closeButton()));
    EXPECT_FALSE(KmWidgetItem::dragsWindow(bar->minimizeButton()));
    EXPECT_FALSE(bar->testFlag(KmGraphicsItem::Movable));
    EXPECT_FALSE(bar->testFlag(KmGraphicsItem::StopsMouseSearch));
    EXPECT_EQ(bar->acceptedMouseButtons(), 0u);

    // Across the top of the window, the buttons at its right edge and the caption after the
    // icon.
    window.setGeometry(0, 0, 500, 300);
    const KmRectF area = window.KmGraphicsItem::rect();
    EXPECT_EQ(bar->geometry(), KmRectF(0, 0, area.width(), 50));
    const KmRectF close = bar->closeButton()->sceneBoundingRect();
    const KmRectF placed = bar->sceneBoundingRect();
    EXPECT_DOUBLE_EQ(close.x() + close.width(), placed.x() + placed.width());
    EXPECT_DOUBLE_EQ(close.y(), placed.y() + 1);
    EXPECT_DOUBLE_EQ(bar->icon()->pos().x(), 3);
    EXPECT_DOUBLE_EQ(bar->caption()->pos().x(), 3 + bar->icon()->rect().width() + 2);
    EXPECT_NEAR(bar->caption()->pos().y() + bar->caption()->rect().height() / 2, 25, 0.5)
        << "centred, on a whole pixel";
}

TEST_F(KmTitleBarTest, AWindowThatIsNotResizableGetsOnlyClose)
{
    KmFrameWindow window;
    window.setAttribute(KmFrameWindow::AttrResizable, false);
    KmTitleBar* bar = new KmTitleBar(&window, &window);
    EXPECT_EQ(buttonNames(bar), std::vector<std::wstring>{L"closed"});
    EXPECT_EQ(bar->minimizeButton(), nullptr);
    EXPECT_EQ(bar->maximizeButton(), nullptr);
    EXPECT_EQ(bar->restoreButton(), nullptr);
}

TEST_F(KmTitleBarTest, ShowsTheCurrentCaptionAlsoOneSetAfterItWasAttached)
{
    KmFrameWindow window;
    window.setCaption(KmString("first"));
    KmTitleBar* bar = new KmTitleBar(&window, &window);
    const double before = bar->caption()->rect().width();
    window.setCaption(KmString(L"\x5378\x8F7DQX\x8BED\x97F3 and more"));
    EXPECT_EQ(bar->caption()->text(), KmString(L"\x5378\x8F7DQX\x8BED\x97F3 and more"));
    EXPECT_GT(bar->caption()->rect().width(), before) << "the caption label follows its text";
}

TEST_F(KmTitleBarTest, AttachingToAnotherWindowReplacesTheRowAndFollowsOnlyTheNewCaption)
{
    KmFrameWindow resizable;
    resizable.setCaption(KmString("resizable"));
    KmFrameWindow fixed;
    fixed.setAttribute(KmFrameWindow::AttrResizable, false);
    fixed.setCaption(KmString("fixed"));
    KmTitleBar* bar = new KmTitleBar(&resizable, &resizable);
    KmWeakPtr<KmRowPositioner> oldRow(bar->buttonList());
    bar->attach(&fixed);
    EXPECT_TRUE(oldRow.isNull()) << "the old row is deleted";
    EXPECT_EQ(buttonNames(bar), std::vector<std::wstring>{L"closed"});
    EXPECT_EQ(bar->caption()->text(), KmString("fixed"));
    resizable.setCaption(KmString("not shown"));
    EXPECT_EQ(bar->caption()->text(), KmString("fixed"));
    fixed.setCaption(KmString("shown"));
    EXPECT_EQ(bar->caption()->text(), KmString("shown"));

    // Null forgets the window and keeps the row.
    bar->attach(nullptr);
    EXPECT_EQ(bar->frameWindow(), nullptr);
    EXPECT_EQ(buttonNames(bar), std::vector<std::wstring>{L"closed"});
    fixed.setCaption(KmString("forgotten"));
    EXPECT_EQ(bar->caption()->text(), KmString("shown"));
    // The bar is the resizable window's child and goes with it.
}

TEST_F(KmTitleBarTest, PutIntoAFrameWindowItAttachesItself)
{
    KmFrameWindow window;
    window.setCaption(KmString("by parent"));
    KmTitleBar* bar = new KmTitleBar;
    EXPECT_EQ(bar->frameWindow(), nullptr);
    EXPECT_EQ(bar->buttonList(), nullptr);
    bar->setParentItem(&window);
    EXPECT_EQ(bar->frameWindow(), &window);
    EXPECT_EQ(buttonNames(bar), (std::vector<std::wstring>{L"minimum", L"restore", L"maximum", L"closed"}));
    EXPECT_EQ(bar->caption()->text(), KmString("by parent"));
}

TEST_F(KmTitleBarTest, TheCloseButtonAsksTheWindowThroughCloseRequest)
{
    RefusingWindow* window = new RefusingWindow;
    KmTitleBar* bar = new KmTitleBar(window, window);
    ASSERT_TRUE(window->click(bar->closeButton()));
    EXPECT_EQ(window->closeRequests, 1);
    EXPECT_TRUE(window->isVisible()) << "a window that refuses stays open";

    window->closable = true;
    ASSERT_TRUE(window->click(bar->closeButton()));
    EXPECT_EQ(window->closeRequests, 2);
    EXPECT_FALSE(window->isVisible()) << "closed as close() does";
    delete window;
}

TEST_F(KmTitleBarTest, ABarOutlivedByItsWindowOrOutlivingItIsSafe)
{
    KmFrameWindow* window = new KmFrameWindow;
    KmTitleBar* bar = new KmTitleBar(nullptr, nullptr);
    bar->attach(window);
    delete window;
    EXPECT_EQ(bar->frameWindow(), nullptr);
    delete bar;

    KmFrameWindow other;
    KmTitleBar* child = new KmTitleBar(&other, &other);
    delete child;
    other.setCaption(KmString("after the bar went"));
    EXPECT_EQ(other.caption(), KmString("after the bar went"));
}
