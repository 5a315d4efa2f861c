// The title bar without a native window: its parts, its button row for each kind of window,
// the caption it follows, attaching, and its close button going through closeRequest.

#include "gui/widgets/KmTitleBar.h"

#include <cmath>
#include <string>
#include <vector>

#include "WidgetTestSupport.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmTransform.h"
#include "gui/scene/KmGraphicsScene.h"
#include "gui/app/KmUrl.h"
#include "gui/widgets/KmFrameWindow.h"

using namespace widgettest;

namespace {

// Each test starts with GDI+ ensured and ends with the deferred deletions flushed, both done by
// WidgetTest, so an object left for later deletion in one test is gone before the next.
class KmTitleBarTest : public WidgetTest {};

// A window that counts the requests to close it and refuses them unless told otherwise.
class RefusingWindow : public KmFrameWindow {
public:
    // Counts refused and granted requests alike.
    int closeRequests = 0;
    bool closable = false;
    // The count comes first so that a refused request is counted too. The base class is reached
    // only when closable is set; otherwise nothing of the normal closing runs.
    void closeRequest() override
    {
        ++closeRequests;
        if (closable)
            KmFrameWindow::closeRequest();
    }
};

// Gives the names of the row's children in order, hidden ones included. A bar without a row gives
// an empty list, so a caller needs no null check of its own.
std::vector<std::wstring> buttonNames(KmTitleBar* bar)
{
    std::vector<std::wstring> names;
    if (!bar->buttonList())
        return names;
    // Sorted before reading, so that the names come in the settled child order the tests compare
    // with.
    bar->buttonList()->ensureChildrenSorted();
    // Each name is copied into a std::wstring within its own statement, so the result holds
    // nothing that points into the items.
    for (KmGraphicsItem* child : bar->buttonList()->childItems())
        names.push_back(child->name().constData());
    return names;
}

// The natural size of an image, placed at the origin. Comparing a button with it keeps the
// expectation right when the artwork changes size.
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
    // The bar is the window's child and goes with it, so it is made with new and not deleted here.
    KmTitleBar* bar = new KmTitleBar(&window, &window);
    EXPECT_EQ(bar->name(), KmString("titlebar"));
    EXPECT_EQ(bar->frameWindow(), &window);
    EXPECT_EQ(bar->rect().height(), 50);
    EXPECT_EQ(buttonNames(bar), (std::vector<std::wstring>{L"minimum", L"restore", L"maximum", L"closed"}));
    // The name list takes in hidden buttons, so visibility has to be checked apart: restore is in
    // the row from the start but not shown.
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
    // dragsWindow() goes up the parents until a widget decides. The button sits below a bar that
    // drags, so false here means that the decision against dragging fell before the search reached
    // the bar.
    EXPECT_FALSE(KmWidgetItem::dragsWindow(bar->closeButton()));
    EXPECT_FALSE(KmWidgetItem::dragsWindow(bar->minimizeButton()));
    // Dragging rests on windowDrag() alone: the item is not moved within the scene, takes no mouse
    // button itself and does not end the search for the item under the mouse.
    EXPECT_FALSE(bar->testFlag(KmGraphicsItem::Movable));
    EXPECT_FALSE(bar->testFlag(KmGraphicsItem::StopsMouseSearch));
    EXPECT_EQ(bar->acceptedMouseButtons(), 0u);

    // Across the top of the window, the buttons at its right edge and the caption after the
    // icon.
    window.setGeometry(0, 0, 500, 300);
    // The base class is named so that the item's own rect() is the one called.
    const KmRectF area = window.KmGraphicsItem::rect();
    EXPECT_EQ(bar->geometry(), KmRectF(0, 0, area.width(), 50));
    // The button is nested in the row, so its pos() cannot be compared with the bar's. Scene
    // rectangles put both in one coordinate system.
    const KmRectF close = bar->closeButton()->sceneBoundingRect();
    const KmRectF placed = bar->sceneBoundingRect();
    EXPECT_DOUBLE_EQ(close.x() + close.width(), placed.x() + placed.width());
    EXPECT_DOUBLE_EQ(close.y(), placed.y() + 1);
    EXPECT_DOUBLE_EQ(bar->icon()->pos().x(), 3);
    // The icon starts at 3 and a gap of 2 follows it: an icon 20 wide would put the caption at 3 +
    // 20 + 2 = 25.
    EXPECT_DOUBLE_EQ(bar->caption()->pos().x(), 3 + bar->icon()->rect().width() + 2);
    // The middle of the 50 high bar is 25. Rounding to a whole pixel can move the caption by half
    // a unit: one 23 high belongs at 13.5, and at 13 or 14 its middle is 24.5 or 25.5, which the
    // tolerance just allows.
    EXPECT_NEAR(bar->caption()->pos().y() + bar->caption()->rect().height() / 2, 25, 0.5)
        << "centred, on a whole pixel";
}

TEST_F(KmTitleBarTest, AWindowThatIsNotResizableGetsOnlyClose)
{
    KmFrameWindow window;
    // Set before the bar is made, so that it already holds when the bar attaches and builds its
    // row.
    window.setAttribute(KmFrameWindow::AttrResizable, false);
    KmTitleBar* bar = new KmTitleBar(&window, &window);
    EXPECT_EQ(buttonNames(bar), std::vector<std::wstring>{L"closed"});
    // The buttons are absent and not merely hidden, so code that uses these accessors has to
    // expect null for such a window.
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
    // A hex escape in a literal goes on for as long as hex digits follow. Here a backslash, the Q
    // and a space end them; a letter from a to f in those places would be read as part of the
    // number.
    window.setCaption(KmString(L"\x5378\x8F7DQX\x8BED\x97F3 and more"));
    EXPECT_EQ(bar->caption()->text(), KmString(L"\x5378\x8F7DQX\x8BED\x97F3 and more"));
    EXPECT_GT(bar->caption()->rect().width(), before) << "the caption label follows its text";
}

TEST_F(KmTitleBarTest, AttachingToAnotherWindowReplacesTheRowAndFollowsOnlyTheNewCaption)
{
    // Locals are destroyed in reverse order, so fixed goes first, while the bar still lives as a
    // child of resizable. By then the bar no longer follows fixed.
    KmFrameWindow resizable;
    resizable.setCaption(KmString("resizable"));
    KmFrameWindow fixed;
    fixed.setAttribute(KmFrameWindow::AttrResizable, false);
    fixed.setCaption(KmString("fixed"));
    KmTitleBar* bar = new KmTitleBar(&resizable, &resizable);
    // Taken before attach(), because a weak pointer can tell afterwards that the row was deleted,
    // which a plain pointer cannot.
    KmWeakPtr<KmRowPositioner> oldRow(bar->buttonList());
    bar->attach(&fixed);
    EXPECT_TRUE(oldRow.isNull()) << "the old row is deleted";
    EXPECT_EQ(buttonNames(bar), std::vector<std::wstring>{L"closed"});
    EXPECT_EQ(bar->caption()->text(), KmString("fixed"));
    // A change on each side: the old window's caption must no longer arrive, the new one's must.
    resizable.setCaption(KmString("not shown"));
    EXPECT_EQ(bar->caption()->text(), KmString("fixed"));
    fixed.setCaption(KmString("shown"));
    EXPECT_EQ(bar->caption()->text(), KmString("shown"));

    // Null forgets the window and keeps the row.
    bar->attach(nullptr);
    EXPECT_EQ(bar->frameWindow(), nullptr);
    EXPECT_EQ(buttonNames(bar), std::vector<std::wstring>{L"closed"});
    // The caption text is kept as it last was, and later changes of the window no longer reach it.
    fixed.setCaption(KmString("forgotten"));
    EXPECT_EQ(bar->caption()->text(), KmString("shown"));
    // The bar is the resizable window's child and goes with it.
}

TEST_F(KmTitleBarTest, PutIntoAFrameWindowItAttachesItself)
{
    KmFrameWindow window;
    window.setCaption(KmString("by parent"));
    // Without a parent or a window there is no row at all, so buttonList() is null until the bar
    // is attached.
    KmTitleBar* bar = new KmTitleBar;
    EXPECT_EQ(bar->frameWindow(), nullptr);
    EXPECT_EQ(bar->buttonList(), nullptr);
    // Setting the parent alone must lead to the same state as the constructor that is given the
    // window: attached, with the row built and the caption taken over.
    bar->setParentItem(&window);
    EXPECT_EQ(bar->frameWindow(), &window);
    EXPECT_EQ(buttonNames(bar), (std::vector<std::wstring>{L"minimum", L"restore", L"maximum", L"closed"}));
    EXPECT_EQ(bar->caption()->text(), KmString("by parent"));
}

TEST_F(KmTitleBarTest, TheCloseButtonAsksTheWindowThroughCloseRequest)
{
    RefusingWindow* window = new RefusingWindow;
    KmTitleBar* bar = new KmTitleBar(window, window);
    // Asserted, since the count and the visibility below mean nothing if the click did not arrive.
    ASSERT_TRUE(window->click(bar->closeButton()));
    EXPECT_EQ(window->closeRequests, 1);
    EXPECT_TRUE(window->isVisible()) << "a window that refuses stays open";

    window->closable = true;
    ASSERT_TRUE(window->click(bar->closeButton()));
    EXPECT_EQ(window->closeRequests, 2);
    // Closing hides the window but does not delete it: it is still asked for its visibility here
    // and deleted by hand below.
    EXPECT_FALSE(window->isVisible()) << "closed as close() does";
    delete window;
}

TEST_F(KmTitleBarTest, ABarOutlivedByItsWindowOrOutlivingItIsSafe)
{
    KmFrameWindow* window = new KmFrameWindow;
    // Made without a parent, so that deleting the window does not delete the bar. Only attach()
    // links the two, and the bar has to drop its pointer when the window goes.
    KmTitleBar* bar = new KmTitleBar(nullptr, nullptr);
    bar->attach(window);
    delete window;
    EXPECT_EQ(bar->frameWindow(), nullptr);
    delete bar;

    KmFrameWindow other;
    KmTitleBar* child = new KmTitleBar(&other, &other);
    delete child;
    // The opposite order: the caption change would call into the deleted bar if the bar's
    // connection to the window had outlived it.
    other.setCaption(KmString("after the bar went"));
    EXPECT_EQ(other.caption(), KmString("after the bar went"));
}

namespace {

// A window that deletes itself when asked to close: its title bar goes with it, from inside
// the bar's own click.
class SelfDeletingWindow : public KmFrameWindow {
public:
    // Points outside the window, because the window itself cannot be asked once it is gone. Null
    // means that nobody wants to know.
    bool* deleted = nullptr;
    ~SelfDeletingWindow() override
    {
        if (deleted)
            *deleted = true;
    }
    // Needs a window made with new, and nothing of it may be touched after this statement.
    void closeRequest() override { delete this; }
};

} // namespace

TEST_F(KmTitleBarTest, AWindowDeletedByItsOwnCloseButtonTakesTheBarSafely)
{
    bool deleted = false;
    SelfDeletingWindow* window = new SelfDeletingWindow;
    window->deleted = &deleted;
    KmTitleBar* bar = new KmTitleBar(window, window);
    KmWeakPtr<KmTitleBar> barAlive(bar);
    // click() is a member of the very window that it causes to be deleted, so on the way back
    // neither the window nor the button may be used. closeRequest() has done the deleting, so no
    // delete follows in this test.
    window->click(bar->closeButton());
    EXPECT_TRUE(deleted);
    EXPECT_TRUE(barAlive.isNull());
}

namespace {

// One scale to draw at; the name becomes the test's suffix.
struct BarScaleCase {
    const char* name;
    double scale;
};

// GoogleTest finds this by the argument's namespace, so it has to stay beside the struct. Without
// it a failure would print the bytes of the struct.
void PrintTo(const BarScaleCase& c, std::ostream* os)
{
    *os << c.name << " (scale " << c.scale << ")";
}

class KmTitleBarScaleTest : public WidgetTest, public ::testing::WithParamInterface<BarScaleCase> {};

} // namespace

// The close button drawn at the scale is its skin image taken by name at that scale: at 1 the
// image itself, above 1 the image rendered at twice the size (filtered to the scale below 2),
// on whole device pixels either way.
TEST_P(KmTitleBarScaleTest, CloseButtonIsItsImageAtTheScale)
{
    const double s = GetParam().scale;
    KmFrameWindow window;
    window.setGeometry(0, 0, 400, 120);
    window.setBackgroundColor(KmColor(40, 40, 40, 255));
    KmTitleBar* bar = new KmTitleBar(&window, &window);
    const KmRectF close = bar->closeButton()->sceneBoundingRect();
    // Logical size times scale: at 1.5 the surface is 600 x 180.
    KmImageSurface surface(int(400 * s), int(120 * s));
    surface.begin();
    {
        // The inner block ends the painter before the surface's pixels are read.
        KmPainter painter(&surface);
        KmTransform transform;
        transform.scale(s, s);
        // The area stays in logical units; the transform alone carries the scale.
        window.KmGraphicsItem::scene()->drawItems(&painter, transform, KmRectF(0, 0, 400, 120));
    }
    // Rounds halves up: at 1.5 a logical 7 is 10.5 and becomes 11.
    auto device = [s](double logical) { return int(std::floor(logical * s + 0.5)); };
    const int left = device(close.x()), top = device(close.y());
    // Taken between rounded edges, so that the rectangle covers the pixels from edge to edge.
    const int width = device(close.x() + close.width()) - left,
              height = device(close.y() + close.height()) - top;
    // Rounding edges and rounding the width can differ by one: at 1.5, x 355 and width 45 give 600
    // - 533 = 67 against 68. The reference is only comparable when both agree.
    ASSERT_EQ(width, device(close.width()));
    KmImage one{KmUrl("kmgui:close_normal.png")};
    ASSERT_FALSE(one.isNull());
    // The reference: the image at the scale as the painter's own filtered copy would be made,
    // drawn alone into a surface of the button's device size.
    KmImage reference = s == 1.0 ? one
                                 : KmImage(KmUrl(KmImage::doubleSizeKey(KmString("kmgui:close_normal.png"))));
    ASSERT_FALSE(reference.isNull()) << "a 2x render of the close image";
    KmImageSurface expected(width, height);
    expected.begin();
    {
        KmPainter painter(&expected);
        // The same colour as the window's background, so that see-through parts of the image blend
        // to the same result on both sides.
        painter.fillRect(KmRectF(0, 0, width, height), KmColor(40, 40, 40, 255));
        painter.drawImage(0, 0, width, height, reference);
    }
    // The image over the window's opaque fill, the same colours within the filtering's
    // rounding; the window's rounded top-right corner, which cuts the button's corner, is
    // left out.
    const int corner = device(window.cornerRadius() + 1);
    int compared = 0;
    int inked = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (x >= width - corner && y < corner)
                continue;
            const KmColor want = pixelAt(expected, x, y);
            const KmColor got = pixelAt(surface, left + x, top + y);
            ++compared;
            // Counts where the reference differs from the bare fill, that is where the image
            // really shows.
            if (want != KmColor(40, 40, 40, 255))
                ++inked;
            // ASSERT ends the test at the first wrong pixel, so a mismatch gives one message and
            // not one for each pixel.
            ASSERT_NEAR(got.red(), want.red(), 8) << x << "," << y;
            ASSERT_NEAR(got.green(), want.green(), 8) << x << "," << y;
            ASSERT_NEAR(got.blue(), want.blue(), 8) << x << "," << y;
        }
    }
    // These two keep the loop from passing on nothing: an image that draws no ink, or a corner
    // that swallows most of the button, would fail here.
    EXPECT_GT(inked, 10) << "the glyph is compared, not only the fill";
    EXPECT_GT(compared, width * height / 2);
}

INSTANTIATE_TEST_SUITE_P(Scales, KmTitleBarScaleTest,
                         ::testing::Values(BarScaleCase{"dpi96", 1.0}, BarScaleCase{"dpi144", 1.5},
                                           BarScaleCase{"dpi192", 2.0}),
                         [](const ::testing::TestParamInfo<BarScaleCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in this
                             // suffix, and each must be unique.
                             return std::string(info.param.name);
                         });
