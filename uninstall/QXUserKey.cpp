#include "uninstall/QXUserKey.h"

namespace {

// NtDeleteKey deletes the key a handle names, which for a handle opened as a link is the
// link itself; RegDeleteKeyW would open the key again by name and go through the link.
// Looked up once, so that the executable imports nothing from ntdll.dll itself.
using NtDeleteKeyFunction = LONG(NTAPI*)(HANDLE);

NtDeleteKeyFunction ntDeleteKey()
{
    static const auto function = reinterpret_cast<NtDeleteKeyFunction>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtDeleteKey"));
    return function;
}

} // namespace

namespace QXUserKey {

bool isLink(HKEY key)
{
    DWORD type = REG_NONE;
    return RegQueryValueExW(key, L"SymbolicLinkValue", nullptr, &type, nullptr, nullptr) == ERROR_SUCCESS
        && type == REG_LINK;
}

Status open(const std::wstring& path, REGSAM access, KmScopedRegKey* key)
{
    key->reset();
    KmScopedRegKey current;
    HKEY parent = HKEY_CURRENT_USER;
    size_t begin = 0;
    while (begin <= path.size()) {
        size_t end = path.find(L'\\', begin);
        if (end == std::wstring::npos)
            end = path.size();
        const bool last = end == path.size();
        const std::wstring name = path.substr(begin, end - begin);
        begin = end + 1;
        if (name.empty()) {
            if (last)
                break;
            continue;
        }
        KmScopedRegKey child;
        const REGSAM rights = KEY_QUERY_VALUE | (last ? access : KEY_ENUMERATE_SUB_KEYS);
        const LSTATUS status = RegOpenKeyExW(parent, name.c_str(), REG_OPTION_OPEN_LINK, rights,
                                             child.receive());
        if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND)
            return Status::Missing;
        if (status != ERROR_SUCCESS)
            return Status::Failed;
        if (isLink(child.get())) {
            if (!last)
                return Status::Blocked;
            *key = std::move(child);
            return Status::Link;
        }
        current = std::move(child);
        parent = current.get();
        if (last)
            break;
    }
    if (!current)
        return Status::Failed;
    *key = std::move(current);
    return Status::Opened;
}

Status deleteKey(const std::wstring& path, bool* deleted)
{
    *deleted = false;
    KmScopedRegKey key;
    const Status status = open(path, DELETE, &key);
    if (status != Status::Opened && status != Status::Link)
        return status;
    // A key that still has subkeys is refused by the system: whatever else lives below it
    // stays.
    const NtDeleteKeyFunction function = ntDeleteKey();
    *deleted = function && function(key.get()) >= 0;
    return status;
}

} // namespace QXUserKey
