/*
 * Runs the kmaccess tool as a child process, collects what it prints in a temporary file and turns
 * the lines into records of a kind plus named fields. The queries build an argument string, hand
 * it to run, then pick the records of the kind they expect and convert the text fields to numbers
 * and wide strings. No state is kept between calls, so a result is a snapshot of what that one
 * child process reported. A run that failed to start simply has no records, which the list queries
 * return as an empty list.
 */
#include "AccessProbe.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <sstream>

#include "RealInput.h"

namespace accessprobe {

namespace {

// Works in one pass so that an escaped backslash is used up together with its partner: backslash,
// backslash, n becomes a backslash and an n, not a line break. An unknown escape yields its second
// character, and a lone backslash at the end is kept.
std::string unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// Splits at real tabs before unescaping, so a tab inside a value, which arrives as an escape,
// cannot break a field in two. If a key is repeated, the last value wins.
Record parse(const std::string& line)
{
    Record record;
    size_t start = 0;
    bool first = true;
    // The bound includes the size itself, so an empty last field is still taken. After the last
    // field start becomes size + 1, which ends the loop.
    while (start <= line.size()) {
        size_t end = line.find('\t', start);
        if (end == std::string::npos)
            end = line.size();
        const std::string field = line.substr(start, end - start);
        if (first) {
            record.kind = field;
            first = false;
        } else {
            // Only the first equals sign separates, so "name=a=b" gives the key "name" and the
            // value "a=b". A field without one is dropped.
            const size_t equals = field.find('=');
            if (equals != std::string::npos)
                record.fields[field.substr(0, equals)] = unescaped(field.substr(equals + 1));
        }
        start = end + 1;
    }
    return record;
}

// Parsing stops at the first number that does not fit, and the members after it keep their values,
// which are zero in a fresh Item.
void parseRect(const std::string& text, Item* item)
{
    std::sscanf(text.c_str(), "%d,%d,%d,%d", &item->x, &item->y, &item->width, &item->height);
}

} // namespace

// A missing key and an empty value look the same to callers, and the numeric conversions below
// turn both into 0.
std::string Record::field(const std::string& key) const
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

// The first call measures and the second fills. The explicit length keeps the terminator out of
// the count; the API rejects a length of zero, hence the early return.
std::wstring fromUtf8(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring out(size_t(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), &out[0], size);
    return out;
}

std::string toUtf8(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], size, nullptr, nullptr);
    return out;
}

std::wstring toolPath()
{
    wchar_t path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    const size_t slash = folder.find_last_of(L"\\/");
    folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
    return folder + L"kmaccess.exe";
}

// If the output file or the process cannot be created, finished stays false and exitCode stays -1.
// After a timeout finished is false too, but lines the tool had already written are still parsed.
Run run(const std::wstring& arguments, unsigned timeoutMs)
{
    Run result;
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    wchar_t outputPath[MAX_PATH] = {};
    // Passing 0 makes the call create the file as well as choose its name, so it has to be deleted
    // at the end even if the tool writes nothing.
    GetTempFileNameW(folder, L"kma", 0, outputPath);

    // TRUE makes the handle inheritable, which the child needs to write to it. A file, unlike a
    // pipe, does not fill up and block the tool while this thread waits without reading.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE output = CreateFileW(outputPath, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return result;
    std::wstring commandLine = L"\"" + toolPath() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    // The child has its own copy. This one must be closed before DeleteFileW, which would fail
    // while a handle opened without delete sharing remains.
    CloseHandle(output);
    if (started) {
        CloseHandle(process.hThread);
        // The tool's requests are answered by this thread's windows: keep pumping.
        result.finished = realinput::waitFor(
            [&] { return WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0; }, timeoutMs);
        // Keeps a tool that overran its time from outliving the call.
        if (!result.finished)
            TerminateProcess(process.hProcess, 3);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        result.exitCode = static_cast<int>(code);
        CloseHandle(process.hProcess);
    }
    std::string text;
    HANDLE file = CreateFileW(outputPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read);
        CloseHandle(file);
    }
    DeleteFileW(outputPath);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is read as raw bytes, so a CR LF ending leaves the CR behind. It would stick to
        // the last field, and "1" followed by CR would not compare equal to "1".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            result.records.push_back(parse(line));
    }
    return result;
}

namespace {

std::vector<Window> windowRecords(const Run& result)
{
    std::vector<Window> list;
    for (const Record& record : result.records) {
        if (record.kind != "window")
            continue;
        Window window;
        window.hwnd = record.field("hwnd");
        window.pid = std::strtoul(record.field("pid").c_str(), nullptr, 10);
        window.title = fromUtf8(record.field("title"));
        std::sscanf(record.field("rect").c_str(), "%d,%d,%d,%d", &window.x, &window.y, &window.width, &window.height);
        window.visible = record.field("visible") == "1";
        list.push_back(window);
    }
    return list;
}

} // namespace

std::vector<Window> windows(unsigned long pid)
{
    return windowRecords(run(L"windows " + std::to_wstring(pid)));
}

// The tool gets the caller's limit and run allows 10 s more: with 5000 the tool is ended only
// after 15000 ms, so its own wait can expire and be reported first.
std::vector<Window> waitForWindow(unsigned long pid, unsigned timeoutMs)
{
    return windowRecords(run(L"wait " + std::to_wstring(pid) + L" " + std::to_wstring(timeoutMs), timeoutMs + 10000));
}

std::vector<Item> tree(const std::string& target)
{
    std::vector<Item> items;
    const Run result = run(L"tree " + fromUtf8(target));
    for (const Record& record : result.records) {
        if (record.kind != "item")
            continue;
        Item item;
        item.window = record.field("window");
        item.path = record.field("path");
        item.depth = std::atoi(record.field("depth").c_str());
        item.name = fromUtf8(record.field("name"));
        item.value = fromUtf8(record.field("value"));
        item.action = fromUtf8(record.field("action"));
        item.role = std::atoi(record.field("role").c_str());
        // The state is read as hexadecimal: "8001" gives 0x8001, for which both isInvisible and
        // isUnavailable are true.
        item.state = static_cast<unsigned>(std::strtoul(record.field("state").c_str(), nullptr, 16));
        parseRect(record.field("location"), &item);
        item.children = std::atoi(record.field("children").c_str());
        items.push_back(item);
    }
    return items;
}

std::vector<Item> tree(unsigned long pid)
{
    return tree(std::to_string(pid));
}

// The pointer refers into the caller's vector, so it is valid only while that vector lives
// unchanged; do not pass a temporary and keep the result.
const Item* find(const std::vector<Item>& items, const std::wstring& name)
{
    for (const Item& item : items) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

bool press(unsigned long pid, const std::wstring& name)
{
    const Run result = run(L"press " + std::to_wstring(pid) + L" \"" + name + L"\"");
    return result.finished && result.exitCode == 0;
}

// Returns the call's own result code, where setValue runs the same command but reports the tool's
// exit code.
long putValue(unsigned long pid, const std::wstring& name, const std::wstring& text)
{
    const Run result = run(L"setvalue " + std::to_wstring(pid) + L" \"" + name + L"\" \"" + text + L"\"");
    for (const Record& record : result.records) {
        // Read as unsigned because failure codes have the top bit set: a signed conversion would
        // clamp 80070005 to the largest long. The cast then makes it negative, as an HRESULT is.
        if (record.kind == "valueset")
            return static_cast<long>(std::strtoul(record.field("hr").c_str(), nullptr, 16));
    }
    return static_cast<long>(0x80004005L);
}

std::vector<std::wstring> hitChain(unsigned long pid, int x, int y)
{
    std::vector<std::wstring> chain;
    const Run result = run(L"hit " + std::to_wstring(pid) + L" " + std::to_wstring(x) + L" " + std::to_wstring(y));
    for (const Record& record : result.records) {
        if (record.kind == "hit")
            chain.push_back(fromUtf8(record.field("name")));
    }
    return chain;
}

Navigation navigate(unsigned long pid, const std::wstring& from, const std::string& direction)
{
    Navigation answer;
    const Run result = run(L"navigate " + std::to_wstring(pid) + L" \"" + from + L"\" " + fromUtf8(direction));
    for (const Record& record : result.records) {
        if (record.kind != "navigated")
            continue;
        answer.ran = true;
        answer.hr = std::strtoul(record.field("hr").c_str(), nullptr, 16);
        answer.name = fromUtf8(record.field("name"));
        answer.role = std::atoi(record.field("role").c_str());
        // A temporary Item, used only because parseRect writes into one.
        Item place;
        parseRect(record.field("location"), &place);
        answer.x = place.x;
        answer.y = place.y;
        answer.width = place.width;
        answer.height = place.height;
    }
    return answer;
}

// readBack may be null. It is left untouched when no "valueset" record arrives, and it can be
// filled even when the result is false.
bool setValue(unsigned long pid, const std::wstring& name, const std::wstring& value, std::wstring* readBack)
{
    const Run result = run(L"setvalue " + std::to_wstring(pid) + L" \"" + name + L"\" \"" + value + L"\"");
    for (const Record& record : result.records) {
        if (record.kind == "valueset" && readBack)
            *readBack = fromUtf8(record.field("value"));
    }
    return result.finished && result.exitCode == 0;
}

std::vector<std::wstring> focusChain(unsigned long pid)
{
    std::vector<std::wstring> chain;
    const Run result = run(L"focus " + std::to_wstring(pid));
    for (const Record& record : result.records) {
        if (record.kind == "focus")
            chain.push_back(fromUtf8(record.field("name")));
    }
    return chain;
}

// Only depth, name, role and location are filled in. The state stays 0, so isInvisible and
// isUnavailable are false here whatever the object's real state.
std::vector<Item> hitPath(unsigned long pid, int x, int y)
{
    std::vector<Item> path;
    const Run result = run(L"hit " + std::to_wstring(pid) + L" " + std::to_wstring(x) + L" " + std::to_wstring(y));
    for (const Record& record : result.records) {
        if (record.kind != "hit")
            continue;
        Item item;
        item.depth = std::atoi(record.field("depth").c_str());
        item.name = fromUtf8(record.field("name"));
        item.role = std::atoi(record.field("role").c_str());
        parseRect(record.field("location"), &item);
        path.push_back(item);
    }
    return path;
}

} // namespace accessprobe

namespace accessprobe {

namespace {

// Window handles have only 32 significant bits, so the narrowing cast loses nothing. Message 16
// for handle 0x1234 with zero parameters gives "post 0x1234 16 0x0 0x0", and even the longest
// values stay well below 160 characters.
bool deliver(const wchar_t* verb, void* hwnd, unsigned message, unsigned long wParam, unsigned long lParam)
{
    wchar_t arguments[160];
    swprintf(arguments, 160, L"%ls 0x%lx %u 0x%lx 0x%lx", verb,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(hwnd)), message, wParam, lParam);
    const Run result = run(arguments);
    return result.finished && result.exitCode == 0;
}

} // namespace

bool postFromOtherProcess(void* hwnd, unsigned message, unsigned long wParam, unsigned long lParam)
{
    return deliver(L"post", hwnd, message, wParam, lParam);
}

// The target may belong to the calling thread, because run pumps messages while the tool is at
// work.
bool sendFromOtherProcess(void* hwnd, unsigned message, unsigned long wParam, unsigned long lParam)
{
    return deliver(L"send", hwnd, message, wParam, lParam);
}

} // namespace accessprobe
