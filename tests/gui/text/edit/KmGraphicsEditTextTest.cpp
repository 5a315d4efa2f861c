#include "gui/text/edit/KmGraphicsEditText.h"

#include <climits>
#include <memory>

#include "gui/app/KmApplication.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "tests/support/PaintTestSupport.h"
#include "tests/support/TestSuites.h"

#include <gtest/gtest.h>

namespace {

// The edit text painted off screen, without a window.
class KmGraphicsEditTextTest : public ::testing::Test {
protected:
    void SetUp() override { m_app = std::make_unique<KmApplication>(); }
    void TearDown() override
    {
        KmGraphicsEditText::setSliceThreshold(1024);
        m_app.reset();
    }

    // The text item of `edit` painted into a new surface of its size, on black.
    std::unique_ptr<KmImageSurface> paint(KmSimpleEdit& edit)
    {
        KmGraphicsEditText* text = edit.editText();
        auto surface = std::make_unique<KmImageSurface>(int(text->width()), int(text->height()));
        surface->begin();
        {
            KmPainter painter(surface.get());
            painter.fillRect(KmRectF(0, 0, text->width(), text->height()), KmColor(0, 0, 0, 255));
            text->paint(&painter, nullptr);
        }
        surface->end();
        return surface;
    }

    std::unique_ptr<KmApplication> m_app;
};
QX_SUITE(KmGraphicsEditTextTest, PREFIX_FREE);

TEST_F(KmGraphicsEditTextTest, TheScrollOffsetKeepsTheCaretInsideAndIsZeroAtTheStart)
{
    KmSimpleEdit edit;
    edit.resize(120, 23);
    KmGraphicsEditText* text = edit.editText();
    text->setScrollX(5);
    EXPECT_EQ(text->scrollOffset().x(), 0);
    edit.setText(KmString(L"a line far longer than the hundred and twenty pixels of this box"));
    text->ensureCaretVisible();
    EXPECT_LT(text->scrollOffset().x(), 0);
    KmPointF top;
    KmPointF bottom;
    text->caretLine(&top, &bottom);
    EXPECT_GE(top.x(), 0);
    EXPECT_LT(top.x(), text->width());
    EXPECT_EQ(text->scrollOffset().x(), double(long(text->scrollOffset().x()))) << "not on a whole pixel";
    edit.document()->cursor().moveToStart();
    text->ensureCaretVisible();
    EXPECT_EQ(text->scrollOffset().x(), 0);
}

struct SliceCase {
    int length;
    int caret;
};
void PrintTo(const SliceCase& row, std::ostream* out)
{
    *out << row.length << " units, caret at " << row.caret;
}

class KmGraphicsEditTextSliceTest : public KmGraphicsEditTextTest, public ::testing::WithParamInterface<SliceCase> {};
QX_SUITE(KmGraphicsEditTextSliceTest, PREFIX_FREE);

// A long line drawn from its visible part looks as the whole line drawn does.
TEST_P(KmGraphicsEditTextSliceTest, TheVisiblePartOfALongLineLooksAsTheWholeLine)
{
    KmSimpleEdit edit;
    edit.resize(200, 23);
    KmString text;
    for (int i = 0; i < GetParam().length; ++i)
        text.append(static_cast<wchar_t>(i % 7 == 6 ? L' ' : L'a' + (i * 5) % 26));
    edit.setText(text);
    edit.document()->cursor().setPosition(GetParam().caret);
    edit.document()->anchor().setPosition(GetParam().caret);
    edit.editText()->ensureCaretVisible();
    ASSERT_GT(edit.editText()->width(), 100);

    KmGraphicsEditText::setSliceThreshold(INT_MAX);
    const std::unique_ptr<KmImageSurface> whole = paint(edit);
    KmGraphicsEditText::setSliceThreshold(16);
    const std::unique_ptr<KmImageSurface> slice = paint(edit);
    int inked = 0;
    int different = 0;
    for (int y = 0; y < int(edit.editText()->height()); ++y) {
        for (int x = 0; x < int(edit.editText()->width()); ++x) {
            const KmColor a = pixelAt(*whole, x, y);
            const KmColor b = pixelAt(*slice, x, y);
            if (a.red() > 60)
                ++inked;
            if (!isNear(a, b, 40))
                ++different;
        }
    }
    EXPECT_GT(inked, 100) << "nothing of the text was drawn";
    EXPECT_LE(different, inked / 50) << different << " of " << inked << " inked pixels differ";
}

INSTANTIATE_TEST_SUITE_P(Rows, KmGraphicsEditTextSliceTest,
                         ::testing::Values(SliceCase{3000, 3000}, SliceCase{3000, 1500}, SliceCase{3000, 0},
                                           SliceCase{3000, 40}));

} // namespace
