#pragma once

#include "tests/e2e/StandinFixture.h"
#include "tests/e2e/UninstallerWindows.h"

#include "AccessProbe.h"
#include "RealInput.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The interactive uninstall, driven as a user drives it: the real uninstall.exe started
// from a stand-in installation, its windows found by process, their items located through
// accessibility from another process (kmaccess) and clicked with real input (xdotool) at the
// centre of each item's accessible location, so that geometry and input are checked
// together. A sentinel folder beside the product must come through untouched.
//
// Without real input (not under Wine, no xdotool) the tests skip.
class InteractiveFixture : public StandinFixture {
protected:
    // A process of ours: its handle (for the exit code) and id (for its windows).
    struct Launched {
        KmScopedKernelHandle process;
        unsigned long pid = 0;
        bool isValid() const { return process.isValid(); }
    };

    void SetUp() override;
    void TearDown() override;

    // The relocation folder, where every interactive start puts its copy.
    static std::wstring relocationFolder();
    // The GUID-named subfolders of the relocation folder now.
    static std::set<std::wstring> guidFolders();

    // Starts the product's own uninstall.exe with `arguments` (the user's double click).
    Launched launchPrompt(const std::wstring& arguments = std::wstring());
    // Starts the product's QX.exe and waits until it runs.
    Launched launchProduct();
    // The relocated copy made during this test, once it runs (empty after `timeoutMs`).
    Launched waitForCopy(unsigned timeoutMs = 30000);
    // A removal that stays in its removing state for about 20 s: the product's statistics and
    // registration programs hang for the 10 s the cleaner waits for each. Starts the prompt,
    // confirms it with the real mouse (the prompt must end with 0) and waits for the relocated
    // copy's progress window. False, with the failure recorded, when a step does not come.
    bool startHangingRemoval(Launched* copy, uninstallerwindows::Window* progress);
    // The exit code of `launched` once it has ended, -1 when it did not end in time.
    static int exitCodeOf(const Launched& launched, unsigned timeoutMs = 30000);

    // The accessible items of process `pid`'s windows (as a screen reader sees them).
    static std::vector<accessprobe::Item> itemsOf(unsigned long pid);
    // Polls until an item named `name` is listed (visible) for `pid`; false after `timeoutMs`.
    static bool waitForItem(unsigned long pid, const std::wstring& name, accessprobe::Item* found,
                            unsigned timeoutMs = 20000);
    // Clicks the centre of the item's accessible location with the real mouse.
    static bool clickItem(unsigned long pid, const std::wstring& name);
    // Drags `window` of another process by (dx, dy), pressing at (x, y): presses, waits until
    // the window's thread is in its move loop, moves in steps and releases once the window is
    // where the pointer put it. Each stage waits for the one before, so a slow machine delays
    // the gesture but cannot reorder it. False when a stage does not come; the button is
    // released whatever happens.
    static bool dragOtherProcessWindow(const uninstallerwindows::Window& window, int x, int y, int dx, int dy);
    // A neutral point of the window: its background below the caption, left of everything.
    static bool clickBackground(const uninstallerwindows::Window& window);
    // The colour of a screen pixel as the X server shows it (0xRRGGBB), or -1.
    static long screenPixel(int x, int y);
    // The colour a screen pixel settles at once a hover or press fade has ended: read until it
    // has kept one value for `holdMs` (longer than the longest fade), or -1 after `timeoutMs`.
    static long settledScreenPixel(int x, int y, unsigned holdMs = 500, unsigned timeoutMs = 10000);
    // Reads the screen pixel until `accept` takes its colour; false after `timeoutMs`.
    static bool waitForScreenPixel(int x, int y, const std::function<bool(long)>& accept, unsigned timeoutMs = 5000);

    // What a successful uninstall leaves: no product folder, no registry entries, no
    // shortcuts, the sentinel as it was.
    void expectEverythingRemoved();
    // What a cancelled one leaves: everything as installed, and no copy of the uninstaller.
    void expectNothingRemoved();
    // The log's lines contain each of `expected` (as a part of a line), in this order.
    static void expectLogInOrder(const std::vector<std::wstring>& expected);

    std::wstring m_sentinel;
    std::map<std::wstring, std::string> m_sentinelBefore;
    std::map<std::wstring, std::string> m_productBefore;
    std::set<std::wstring> m_guidsBefore;
    bool m_ready = false;
};
