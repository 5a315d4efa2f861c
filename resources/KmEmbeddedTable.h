#pragma once

// An image table compiled into the executable's read-only data: `count` entries, each with an
// 8-bit name relative to resources/ (such as "res/background.png") and a size in bytes, and one
// data area holding the entries' bytes back to back in table order, so entry i starts at the
// sum of the sizes of the entries before it. The build writes the tables from the files under
// resources/; nothing here is ever freed or written.
struct KmEmbeddedTable
{
    int count;
    const char* const* names;
    const int* sizes;
    const unsigned char* data;
};

// The uninstaller's skin: 31 PNG files under "res/".
extern const KmEmbeddedTable qxUninstallTable;

// The library's default theme: 48 PNG files under "theme/gui/".
extern const KmEmbeddedTable kmThemeTable;

// The same images rendered at twice their size ("res/background@2x.png" and so on), in the
// same order, for windows at high display scales.
extern const KmEmbeddedTable qxUninstallTable2x;
extern const KmEmbeddedTable kmThemeTable2x;
