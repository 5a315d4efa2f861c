#pragma once

#include <map>
#include <string>
#include <vector>

// Reads and presses windows through Microsoft Active Accessibility from another process, as
// a screen reader does: runs the kmaccess tool (built next to the test programs) and parses
// its lines. While the tool runs, the calling thread pumps its messages, so the windows under
// test may belong to it (the tool's requests reach them as WM_GETOBJECT and COM calls).
//
//     const auto items = accessprobe::tree(GetCurrentProcessId());
//     const accessprobe::Item* ok = accessprobe::find(items, L"okButton");
//     realinput::click(ok->centreX(), ok->centreY());     // geometry and input together
//     accessprobe::press(GetCurrentProcessId(), L"cancelButton");
namespace accessprobe {

// One line of the tool: its kind and its key=value fields (values unescaped, UTF-8).
struct Record {
    std::string kind;
    std::map<std::string, std::string> fields;
    std::string field(const std::string& key) const;
};

struct Run {
    bool finished = false;
    int exitCode = -1;
    std::vector<Record> records;
};

// One accessible item of a window.
struct Item {
    std::string window; // hex handle
    std::string path;   // child indexes from the client object, "" for the object itself
    int depth = 0;
    std::wstring name;
    std::wstring value;
    std::wstring action;
    int role = 0;
    unsigned state = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int children = 0;

    int centreX() const { return x + width / 2; }
    int centreY() const { return y + height / 2; }
    bool isInvisible() const { return (state & 0x8000) != 0; }
    bool isUnavailable() const { return (state & 0x1) != 0; }
};

// The tool's path (beside the running program).
std::wstring toolPath();
// Runs the tool with `arguments` (already quoted as a command line).
Run run(const std::wstring& arguments, unsigned timeoutMs = 30000);

// A top-level window of ours in another process (or this one), as the tool lists it.
struct Window {
    std::string hwnd; // hex handle, usable as a target
    unsigned long pid = 0;
    std::wstring title;
    int x = 0, y = 0, width = 0, height = 0;
    bool visible = false;
};
// The windows of our class that process `pid` has.
std::vector<Window> windows(unsigned long pid);
// Waits until process `pid` shows a window of ours (up to `timeoutMs`); its windows then.
std::vector<Window> waitForWindow(unsigned long pid, unsigned timeoutMs);

// Every item of the windows of process `pid` (or of one window, `target` "0x..." ).
std::vector<Item> tree(unsigned long pid);
std::vector<Item> tree(const std::string& target);
// The first item named `name`, or null.
const Item* find(const std::vector<Item>& items, const std::wstring& name);
// The default action of the first item named `name`; whether the tool reported success.
bool press(unsigned long pid, const std::wstring& name);
// put_accValue of `text` on the first item named `name` from another process; the call's
// HRESULT, or E_FAIL when the tool found no such item or did not run.
long putValue(unsigned long pid, const std::wstring& name, const std::wstring& text);
// The chain of objects accHitTest goes through at screen point (x, y), outermost first:
// their names.
std::vector<std::wstring> hitChain(unsigned long pid, int x, int y);
// The same chain with each object's role and location (name, role, x, y, width, height).
std::vector<Item> hitPath(unsigned long pid, int x, int y);

// What accNavigate answered from the first item named `from`, as another process reads it.
struct Navigation {
    bool ran = false;      // the tool ran and found `from`
    unsigned long hr = 0;  // the call's result (S_OK 0, S_FALSE 1 when nothing lies there)
    std::wstring name;     // the object reached; empty when none
    int role = 0;
    int x = 0, y = 0, width = 0, height = 0;
};
// `direction`: up, down, left, right, next, previous, firstchild, lastchild.
Navigation navigate(unsigned long pid, const std::wstring& from, const std::string& direction);
// put_accValue on the first item named `name`; whether it succeeded, and the value read back.
bool setValue(unsigned long pid, const std::wstring& name, const std::wstring& value, std::wstring* readBack);
// The names on the way from each window's client object down along accFocus.
std::vector<std::wstring> focusChain(unsigned long pid);

// Posts (or sends) a message to window `hwnd` from the tool's process, with any parameters.
bool postFromOtherProcess(void* hwnd, unsigned message, unsigned long wParam, unsigned long lParam);
bool sendFromOtherProcess(void* hwnd, unsigned message, unsigned long wParam, unsigned long lParam);

std::wstring fromUtf8(const std::string& text);
std::string toUtf8(const std::wstring& text);

} // namespace accessprobe
