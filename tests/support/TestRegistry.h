#pragma once

// The current user's real registry, for tests.
namespace testregistry {

bool keyExists(const wchar_t* path);
bool valueExists(const wchar_t* path, const wchar_t* name);
// Creates the key when missing and sets a string value in it.
bool setValue(const wchar_t* path, const wchar_t* name);

} // namespace testregistry
