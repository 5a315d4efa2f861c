/*
 * Builds a window of edits and a button for tests driven by real mouse and keyboard input, and
 * reads back what the edits and the screen show. The fixture creates the window after the base
 * set-up and deletes it before the base tear-down. A test calls showAndFocus before typing, since
 * typed keys go to whatever has the focus. The caret and pixel helpers work in screen coordinates,
 * so they need the window shown and in its place.
 */
#include "EditTestSupport.h"

#include <cstdlib>
#include <sstream>

#include "gui/app/KmTransform.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmWidgetEvent.h"
#include "gui/scene/KmAnchors.h"
#include "gui/scene/KmGraphicsView.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/edit/KmGraphicsEditText.h"
#include "gui/text/edit/KmSimpleEdit.h"
#include "gui/widgets/KmGraphicsRectItem.h"
#include "gui/widgets/KmPushButton.h"

namespace edittest {

EditWindow::EditWindow()
    : KmFrameWindow(nullptr, true)
{
    setObjectName(KmString(L"editWindow"));
    setCaption(KmString(L"Km edit test window"));
    setGeometry(0, 0, 360, 220);
    KmGraphicsRectItem* backdrop = new KmGraphicsRectItem(this);
    backdrop->setObjectName(KmString(L"backdrop"));
    if (KmAnchors* anchors = backdrop->anchors())
        anchors->setFill(this);
    plain = new KmSimpleEdit(this);
    plain->setObjectName(KmString(L"plainEdit"));
    plain->setPos(20, 40);
    plain->resize(200, 23);
    readOnly = new KmSimpleEdit(this);
    readOnly->setObjectName(KmString(L"readOnlyEdit"));
    readOnly->setPos(20, 80);
    readOnly->resize(200, 23);
    readOnly->setText(KmString(L"fixed text"));
    readOnly->setReadOnly(true);
    shortEdit = new KmSimpleEdit(this);
    shortEdit->setObjectName(KmString(L"shortEdit"));
    shortEdit->setPos(20, 120);
    shortEdit->resize(200, 23);
    shortEdit->document()->setMaxLength(256);
    button = new KmPushButton(this);
    button->setObjectName(KmString(L"hoverButton"));
    button->centerText();
    button->setText(KmString(L"Hover"));
    button->setPos(240, 40);
    // Connected last, so nothing done to the edit while the window is built reaches the counters.
    plain->eventSignals()->connect(KmTextEditEvent::staticMetaObject(), this, &EditWindow::plainEdited);
}

EditWindow::~EditWindow() = default;

void EditWindow::plainEdited(KmGraphicsItem*, KmEvent* event)
{
    ++plainEvents;
    // An event of another type still counts in plainEvents but not as a no-change one.
    if (KmTextEditEvent* edit = kmCast<KmTextEditEvent>(event)) {
        if (edit->changeKind() == KmTextEditEvent::NoChange)
            ++plainKindZeroEvents;
    }
}

std::wstring textOf(KmSimpleEdit* edit)
{
    const KmString text = edit->text();
    // The length is passed so that text with a null unit inside is not cut short.
    return std::wstring(text.constData(), static_cast<size_t>(text.length()));
}

int caretOf(KmSimpleEdit* edit)
{
    return edit->document()->cursor().position();
}

int anchorOf(KmSimpleEdit* edit)
{
    return edit->document()->anchor().position();
}

KmPoint screenPoint(KmFrameWindow* window, KmGraphicsItem* item, double x, double y)
{
    // The point goes from item to scene to window client area to screen. Fractions are cut, not
    // rounded, so 20.9 becomes 20.
    const KmPointF device = window->view()->sceneToWindow().map(item->mapToScene(KmPointF(x, y)));
    POINT point{static_cast<LONG>(device.x()), static_cast<LONG>(device.y())};
    ClientToScreen(window->nativeHandle(), &point);
    return KmPoint(point.x, point.y);
}

void caretOnScreen(KmFrameWindow* window, KmSimpleEdit* edit, int* x, int* top, int* bottom)
{
    KmPointF lineTop;
    KmPointF lineBottom;
    edit->editText()->caretLine(&lineTop, &lineBottom);
    const KmPoint a = screenPoint(window, edit->editText(), lineTop.x(), lineTop.y());
    const KmPoint b = screenPoint(window, edit->editText(), lineBottom.x(), lineBottom.y());
    *x = a.x();
    *top = a.y();
    *bottom = b.y();
}

bool typeText(const std::string& utf8)
{
    return realinput::xdotool("type --delay 60 '" + utf8 + "'");
}

std::vector<long> screenPixels(int x, int y, int width, int height)
{
    std::ostringstream command;
    command << "import -window root -crop " << width << "x" << height << "+" << x << "+" << y << " -depth 8 txt:-";
    const realinput::Result result = realinput::runUnix(command.str());
    std::vector<long> pixels;
    if (!result.finished || result.exitCode != 0)
        return pixels;
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        // In ImageMagick's text format a line starting with # is the header. A pixel line carries
        // its colour as # and hex digits further on; at depth 8 the first six are red, green and
        // blue, so #FF8000 becomes 0xFF8000.
        if (line.empty() || line[0] == '#')
            continue;
        const size_t hash = line.find('#');
        if (hash == std::string::npos)
            continue;
        pixels.push_back(std::strtol(line.substr(hash + 1, 6).c_str(), nullptr, 16));
    }
    return pixels;
}

void EditTest::SetUp()
{
    WindowTest::SetUp();
    m_window = new EditWindow;
}

void EditTest::TearDown()
{
    delete m_window;
    m_window = nullptr;
    WindowTest::TearDown();
}

void EditTest::showAndFocus(KmSimpleEdit* edit)
{
    showAndSettle(m_window);
    focus(m_window);
    const accessprobe::Item found = item(std::wstring(edit->objectName().constData(), size_t(edit->objectName().length())));
    // The ASSERT macros return from this helper only, so a caller that must stop has to check for
    // a fatal failure itself. A width above 0 shows that the edit was found before its centre is
    // clicked.
    ASSERT_GT(found.width, 0);
    ASSERT_TRUE(realinput::click(found.centreX(), found.centreY()));
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    realinput::settle(300);
}

} // namespace edittest
