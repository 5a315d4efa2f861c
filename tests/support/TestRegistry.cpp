#include "tests/support/TestRegistry.h"

#include "gui/core/KmScopedHandle.h"

#include <windows.h>

#include <sddl.h>

namespace testregistry {

bool keyExists(const wchar_t* path)
{
    KmScopedRegKey key;
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

bool valueExists(const wchar_t* path, const wchar_t* name)
{
    KmScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return false;
    return RegQueryValueExW(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool setValue(const wchar_t* path, const wchar_t* name)
{
    KmScopedRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.receive(), nullptr) !=
        ERROR_SUCCESS)
        return false;
    const wchar_t data[] = L"test";
    return RegSetValueExW(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data) ==
           ERROR_SUCCESS;
}

namespace {

// The current user's hive as the kernel names it: "\Registry\User\<SID>".
std::wstring userHive()
{
    KmScopedKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.receive()))
        return std::wstring();
    BYTE buffer[256];
    DWORD size = 0;
    if (!GetTokenInformation(token.get(), TokenUser, buffer, sizeof buffer, &size))
        return std::wstring();
    wchar_t* text = nullptr;
    if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        return std::wstring();
    KmScopedLocal holder(text);
    return std::wstring(L"\\Registry\\User\\") + text;
}

bool deleteOpenedKey(HKEY key)
{
    using NtDeleteKeyFunction = LONG(NTAPI*)(HANDLE);
    static const auto function =
        reinterpret_cast<NtDeleteKeyFunction>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey"));
    return function && function(key) >= 0;
}

} // namespace

bool makeLink(const wchar_t* link, const wchar_t* target)
{
    const std::wstring hive = userHive();
    if (hive.empty())
        return false;
    KmScopedRegKey key;
    DWORD disposition = 0;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, link, 0, nullptr, REG_OPTION_CREATE_LINK | REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, key.receive(), &disposition) != ERROR_SUCCESS ||
        disposition != REG_CREATED_NEW_KEY)
        return false;
    // The target's kernel name, without a terminating null.
    const std::wstring name = hive + L"\\" + target;
    return RegSetValueExW(key.get(), L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(name.data()),
                          static_cast<DWORD>(name.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool isLink(const wchar_t* path)
{
    KmScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, key.receive()) != ERROR_SUCCESS)
        return false;
    DWORD type = REG_NONE;
    return RegQueryValueExW(key.get(), L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS &&
           type == REG_LINK;
}

bool removeLink(const wchar_t* link)
{
    KmScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, link, REG_OPTION_OPEN_LINK, DELETE | KEY_QUERY_VALUE, key.receive()) !=
        ERROR_SUCCESS)
        return false;
    return deleteOpenedKey(key.get());
}

void removeTree(const wchar_t* path)
{
    if (isLink(path)) {
        removeLink(path);
        return;
    }
    KmScopedRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, REG_OPTION_OPEN_LINK, KEY_READ | DELETE, key.receive()) != ERROR_SUCCESS)
        return;
    for (;;) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        const std::wstring child = std::wstring(path) + L"\\" + name;
        removeTree(child.c_str());
        if (isLink(child.c_str()) || testregistry::keyExists(child.c_str()))
            break; // it could not be removed: stop rather than loop
    }
    deleteOpenedKey(key.get());
}

namespace {

const wchar_t kSessionManager[] = L"System\\CurrentControlSet\\Control\\Session Manager";
const wchar_t kPending[] = L"PendingFileRenameOperations";

// The list is shared by every process of the machine; tests that change it take this lock
// so that two of them never lose each other's edits.
class PendingListLock {
public:
    PendingListLock() : m_mutex(CreateMutexW(nullptr, FALSE, L"Local\\QXTestPendingRenames"))
    {
        if (m_mutex)
            WaitForSingleObject(m_mutex.get(), 10000);
    }
    ~PendingListLock()
    {
        if (m_mutex)
            ReleaseMutex(m_mutex.get());
    }

private:
    KmScopedKernelHandle m_mutex;
};

bool isBelow(const std::wstring& source, const std::wstring& folder)
{
    std::wstring base = L"\\??\\" + folder;
    while (!base.empty() && base.back() == L'\\')
        base.pop_back();
    if (source.size() < base.size() ||
        CompareStringOrdinal(source.c_str(), static_cast<int>(base.size()), base.c_str(),
                             static_cast<int>(base.size()), TRUE) != CSTR_EQUAL)
        return false;
    return source.size() == base.size() || source[base.size()] == L'\\';
}

} // namespace

std::vector<std::pair<std::wstring, std::wstring>> pendingRenames()
{
    std::vector<std::pair<std::wstring, std::wstring>> result;
    KmScopedRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_READ, key.receive()) != ERROR_SUCCESS)
        return result;
    DWORD size = 0;
    if (RegQueryValueExW(key.get(), kPending, nullptr, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0)
        return result;
    std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
    if (RegQueryValueExW(key.get(), kPending, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) !=
        ERROR_SUCCESS)
        return result;
    // Pairs of strings, each ended by a zero; an empty target means "delete"; one more zero
    // ends the list.
    const size_t length = size / sizeof(wchar_t);
    std::vector<std::wstring> strings;
    for (size_t at = 0; at < length;) {
        const std::wstring text(data.data() + at);
        strings.push_back(text);
        at += text.size() + 1;
    }
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        if (strings[i].empty())
            break;
        result.emplace_back(strings[i], strings[i + 1]);
    }
    return result;
}

std::vector<std::pair<std::wstring, std::wstring>> pendingRenamesBelow(const std::wstring& folder)
{
    std::vector<std::pair<std::wstring, std::wstring>> result;
    for (const auto& operation : pendingRenames())
        if (isBelow(operation.first, folder))
            result.push_back(operation);
    return result;
}

void removePendingRenamesBelow(const std::wstring& folder)
{
    PendingListLock lock;
    const auto all = pendingRenames();
    std::wstring data;
    bool removed = false;
    for (const auto& operation : all) {
        if (isBelow(operation.first, folder)) {
            removed = true;
            continue;
        }
        data += operation.first + L'\0' + operation.second + L'\0';
    }
    if (!removed)
        return;
    KmScopedRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.receive()) != ERROR_SUCCESS)
        return;
    if (data.empty()) {
        RegDeleteValueW(key.get(), kPending);
        return;
    }
    data += L'\0';
    RegSetValueExW(key.get(), kPending, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                   static_cast<DWORD>(data.size() * sizeof(wchar_t)));
}

bool canSchedulePendingRenames()
{
    KmScopedRegKey key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_SET_VALUE, key.receive()) == ERROR_SUCCESS;
}

} // namespace testregistry
