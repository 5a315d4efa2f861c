#include "tests/support/TestRegistry.h"

#include "gui/core/KmScopedHandle.h"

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

} // namespace testregistry
