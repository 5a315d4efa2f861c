#pragma once

// What the edit tests share: a frame window with edit boxes and a push button, shown on the
// desktop and driven by real input, and readings of an edit's text, caret and selection.

#include <string>

#include <windows.h>

#include "gui/core/KmPoint.h"
#include "gui/widgets/KmFrameWindow.h"
#include "tests/gui/window/WindowTestSupport.h"

class KmSimpleEdit;
class KmPushButton;

namespace edittest {

// A 360 x 220 frame window: a backdrop, "plainEdit" (200 x 23 at 20, 40), "readOnlyEdit"
// (200 x 23 at 20, 80, read-only, holding "fixed text"), "shortEdit" (200 x 23 at 20, 120,
// length limit 256), and a push button "hoverButton" at (240, 40). Every edit event of
// plainEdit is counted.
class EditWindow : public KmFrameWindow {
public:
    EditWindow();
    ~EditWindow() override;

    KmSimpleEdit* plain = nullptr;
    KmSimpleEdit* readOnly = nullptr;
    KmSimpleEdit* shortEdit = nullptr;
    KmPushButton* button = nullptr;
    int plainEvents = 0;
    int plainKindZeroEvents = 0;

private:
    void plainEdited(KmGraphicsItem* item, KmEvent* event);
};

std::wstring textOf(KmSimpleEdit* edit);
int caretOf(KmSimpleEdit* edit);
int anchorOf(KmSimpleEdit* edit);

// The screen point of an item-local point of `item` in `window` (device pixels).
KmPoint screenPoint(KmFrameWindow* window, KmGraphicsItem* item, double x, double y);
// The screen x of the edit's caret line and its top and bottom.
void caretOnScreen(KmFrameWindow* window, KmSimpleEdit* edit, int* x, int* top, int* bottom);

// Types `text` (UTF-8 for xdotool) with real input; true when xdotool ran.
bool typeText(const std::string& utf8);

// Screen pixels of a rectangle, read from the X server (ImageMagick's import), as 0xRRGGBB;
// empty when it could not be read.
std::vector<long> screenPixels(int x, int y, int width, int height);

class EditTest : public windowtest::WindowTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows the window, clicks its backdrop (real input) to give it the keyboard focus, then
    // clicks into `edit` at its accessible centre.
    void showAndFocus(KmSimpleEdit* edit);
    // Waits until `condition` holds, pumping messages.
    template <class Done>
    bool waitFor(Done done, unsigned ms = 3000)
    {
        return realinput::waitFor(done, ms);
    }
    EditWindow* m_window = nullptr;
};

} // namespace edittest
