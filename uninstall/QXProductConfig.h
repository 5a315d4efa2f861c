#pragma once

// Build-configuration values, used exactly as stored: the packaging step that ships the
// product replaces these texts in the executable; the program does no substitution itself.

// The product's key under "Software\Microsoft\Windows\CurrentVersion\Uninstall".
inline constexpr const wchar_t* kRegisterName = L"{setup.config.register_name}";
// The product's version folder inside the product folder, also passed to the statistics
// program.
inline constexpr const wchar_t* kProductVersionStat = L"{setup.config.product_version_stat}";
