// Draws every image of the two embedded tables at its natural size, with its name, onto one
// sheet through KmPainter, and saves the sheet as a PNG file. Usage:
//   contactsheet.exe [output.png]        (default: contact-sheet.png in the current folder)
// Exit code 0 when every image decoded, 1 when some did not (they are listed), 2 when the
// sheet could not be made or saved.

#include "gui/app/KmApplication.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmGdiplus.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmImageSurface.h"
#include "gui/app/KmPainter.h"
#include "gui/app/KmResourceLib.h"
#include "gui/app/KmUrl.h"
#include "resources/KmEmbeddedTable.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <vector>

namespace {

// The look of the sheet follows the dark window the skins are made for.
const KmColor kSheetColor(85, 85, 85);
const KmColor kLabelColor(189, 189, 189);
const KmColor kCheckLight(104, 104, 104);
const KmColor kCheckDark(92, 92, 92);
const KmColor kFrameColor(130, 130, 130);

constexpr int kSheetWidth = 1400;
// Rows span x from 24 to 1376, which leaves 1352 for cells.
constexpr int kMargin = 24;
constexpr int kGap = 18;
constexpr int kLabelGap = 5;
constexpr double kLabelSize = 12.0;
constexpr double kHeadingSize = 18.0;

// One image with its label below. loadSection fills in the name, image and sizes; x and y stay 0
// until layOut places the cell.
struct Cell {
    KmString name;
    KmImage image;
    KmRectF labelBox;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A heading and the cells under it; y is the top of the heading, set by layOut.
struct Section {
    KmString heading;
    std::vector<Cell> cells;
    int y = 0;
};

Section loadSection(const wchar_t *heading, const KmEmbeddedTable &table, const KmFont &labelFont,
    std::vector<KmString> *failures)
{
    Section section;
    section.heading = KmString(heading);
    for (int i = 0; i < table.count; ++i) {
        Cell cell;
        const KmString path(table.names[i]);
        const int slash = path.lastIndexOf(L'/');
        cell.name = slash >= 0 ? path.mid(slash + 1) : path;
        KmString url("dll:///");
        url.append(path);
        cell.image = KmImage(KmUrl(url));
        // Asking for the bitmap decodes the image now; a PNG's decoding is otherwise put
        // off until it is drawn, and its header alone would pass.
        if (!cell.image.bitmap())
            failures->push_back(path);
        cell.labelBox = KmFont::measure(labelFont, cell.name);
        const int labelWidth = int(cell.labelBox.width() + 0.999);
        const int labelHeight = int(cell.labelBox.height() + 0.999);
        cell.width = std::max(cell.image.width(), labelWidth);
        cell.height = cell.image.height() + kLabelGap + labelHeight;
        section.cells.push_back(cell);
    }
    return section;
}

// Places the cells in rows from `top` and returns the y below the section.
int layOut(Section *section, int top, int headingHeight)
{
    section->y = top;
    int x = kMargin;
    // With top 24 and a heading of 28, the first row starts at 24 + 28 + 9 = 61.
    int y = top + headingHeight + kGap / 2;
    int rowHeight = 0;
    for (Cell &cell : section->cells) {
        // The first cell of a row never wraps, so one wider than the row stays where it is instead
        // of leaving an empty row above it.
        if (x > kMargin && x + cell.width > kSheetWidth - kMargin) {
            x = kMargin;
            y += rowHeight + kGap;
            rowHeight = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + kGap;
        // The tallest cell so far sets how far down the next row starts.
        rowHeight = std::max(rowHeight, cell.height);
    }
    // The last row has not been added to y yet. A single row of height 50 at y 61 returns 61 + 50
    // + 36 = 147.
    return y + rowHeight + kGap * 2;
}

// Fills the area dark, then puts light squares where row plus column is even.
void drawChecks(KmPainter &painter, int x, int y, int width, int height)
{
    painter.fillRect(KmRectF(x, y, width, height), kCheckDark);
    constexpr int square = 6;
    for (int row = 0; row * square < height; ++row) {
        for (int column = 0; column * square < width; ++column) {
            if ((row + column) % 2)
                continue;
            // Squares on the right and bottom edges are cut to the area: at width 20 the fourth
            // column starts at 18 and is 2 wide.
            const int w = std::min(square, width - column * square);
            const int h = std::min(square, height - row * square);
            painter.fillRect(KmRectF(x + column * square, y + row * square, w, h), kCheckLight);
        }
    }
}

void drawSection(KmPainter &painter, const Section &section, const KmFont &headingFont, const KmFont &labelFont)
{
    painter.drawText(KmRectF(kMargin, section.y, kSheetWidth - 2 * kMargin, kHeadingSize * 1.6), section.heading,
        headingFont);
    for (const Cell &cell : section.cells) {
        const int w = cell.image.width();
        const int h = cell.image.height();
        // An image without a size gets no checkerboard or frame, only its label.
        if (w > 0 && h > 0) {
            // Transparent parts show as a quiet checkerboard; the frame marks the image's bounds.
            drawChecks(painter, cell.x, cell.y, w, h);
            painter.drawImage(cell.x, cell.y, w, h, cell.image);
            // The rectangle runs from one pixel before the image to x + w and y + h, so the frame
            // surrounds the picture instead of covering its edge.
            painter.drawRect(KmRectF(cell.x - 1, cell.y - 1, w + 1, h + 1), kFrameColor);
        }
        painter.drawText(KmRectF(cell.x, cell.y + h + kLabelGap, cell.labelBox.width() + 2, cell.labelBox.height() + 2),
            cell.name, labelFont);
    }
}

int run(const wchar_t *output)
{
    registerTable(qxUninstallTable);

    KmFont labelFont(KmString("Microsoft YaHei"));
    // The family must be settled before loadSection, which measures the labels with this font; a
    // later change would make the cell sizes wrong.
    if (!KmFont::canCreate(labelFont))
        labelFont.setFamily(KmString("Tahoma"));
    labelFont.setSize(kLabelSize);
    labelFont.setColor(kLabelColor);
    // Copied after family and colour are set, so the heading differs only in size and weight.
    KmFont headingFont = labelFont;
    headingFont.setSize(kHeadingSize);
    headingFont.setStyle(KmFont::StyleBold);

    std::vector<KmString> failures;
    std::vector<Section> sections;
    sections.push_back(loadSection(L"uninstall:  (res/, the uninstaller's skin)", qxUninstallTable, labelFont, &failures));
    sections.push_back(loadSection(L"kmgui:  (theme/gui/, the library's theme)", kmThemeTable, labelFont, &failures));

    // 18 * 1.6 is 28.8, cut to 28.
    const int headingHeight = int(kHeadingSize * 1.6);
    int y = kMargin;
    // Each section starts at the y the previous one returned, and the final y becomes the sheet's
    // height. The sheet can therefore be created only after all the layout is done.
    for (Section &section : sections)
        y = layOut(&section, y, headingHeight);
    const int sheetHeight = y;

    KmImageSurface sheet(kSheetWidth, sheetHeight);
    if (!sheet.bitmap() || !sheet.graphics()) {
        std::fwprintf(stderr, L"contactsheet: cannot make a %d x %d sheet\n", kSheetWidth, sheetHeight);
        return 2;
    }
    {
        // The inner block destroys the painter before sheet.end() is called.
        KmPainter painter(&sheet);
        painter.fillRect(KmRectF(0, 0, kSheetWidth, sheetHeight), kSheetColor);
        for (const Section &section : sections)
            drawSection(painter, section, headingFont, labelFont);
    }
    sheet.end();

    CLSID png;
    // The encoder lookup comes first, since Save needs the class id it fills in.
    if (!kmPngEncoder(&png) || sheet.bitmap()->Save(output, &png, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"contactsheet: cannot save %ls\n", output);
        return 2;
    }

    // Counts cells, so images that did not decode are included.
    int images = 0;
    for (const Section &section : sections)
        images += int(section.cells.size());
    std::fwprintf(stdout, L"contactsheet: %d images on a %d x %d sheet, written to %ls\n", images, kSheetWidth,
        sheetHeight, output);
    for (const KmString &failure : failures)
        std::fwprintf(stderr, L"contactsheet: %ls did not decode\n", failure.constData());
    // Decoding failures do not stop the sheet from being written; they only change the exit code.
    return failures.empty() ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"contactsheet: GDI+ did not start\n");
        return 2;
    }
    const int result = run(argc > 1 ? argv[1] : L"contact-sheet.png");
    // Cached bitmaps and fonts go while GDI+ still runs.
    KmApplication::runTeardownHooks();
    Gdiplus::GdiplusShutdown(token);
    return result;
}
