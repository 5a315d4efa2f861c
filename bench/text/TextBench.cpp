// Prints what hit testing costs in the text document model as the line grows, one
// `<name>: <value>` line per figure. The two lines are built once and then timed in
// alternation, run after run; a ratio is the median of the per-run ratios, a time the median
// of its runs.
//
//   hit-test-end-65000-vs-650       a hit test at the end of a 65,000-unit line / at the end
//                                   of a 650-unit line, over an unchanged text (the mouse
//                                   moves of a drag-selection: 16 positions one pixel apart
//                                   round the line's end, each tested once per pass)
//   hit-test-end-65000-us, -650-us  the two sides
//   first-hit-test-65000-vs-650     the first hit test after the text changed, which measures
//                                   the prefixes its binary search visits
//   first-hit-test-65000-ms, -650-ms

#include "bench/BenchTiming.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmGdiplus.h"
#include "gui/text/KmCharFormat.h"
#include "gui/text/KmTextDocument.h"
#include "gui/text/KmTextLayoutEngine.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

using benchtiming::median;
using benchtiming::now;

constexpr int kRuns = 9;
constexpr int kPositions = 16;

volatile int g_sink = 0;

// A line of `units` letters and spaces, as typed text looks.
std::unique_ptr<KmTextDocument> line(int units)
{
    std::unique_ptr<KmTextDocument> document(new KmTextDocument());
    document->setMaxLength(0);
    KmString text;
    for (int i = 0; i < units; ++i)
        text.append(i % 7 == 6 ? wchar_t(L' ') : wchar_t(L'a' + i % 26));
    document->appendString(text);
    return document;
}

struct Side {
    std::unique_ptr<KmTextDocument> document;
    KmTextLayoutEngine engine;
    double end = 0; // the x of the line's end
};

void prepare(Side& side, int units)
{
    side.document = line(units);
    side.end = side.document->charFormat(0)->measure(side.document->toString()).width();
}

// One pass of the warm case: each of the positions round the end once.
double warmPass(Side& side)
{
    const double start = now();
    for (int i = 0; i < kPositions; ++i)
        g_sink = g_sink + side.engine.positionAt(*side.document, KmPointF(0, 0), side.end - 8 + i);
    return (now() - start) / kPositions;
}

// The first hit test after a change: the change itself is not timed.
double coldOnce(Side& side)
{
    side.document->insert(L'a', 0);
    side.document->remove(0);
    const double start = now();
    g_sink = g_sink + side.engine.positionAt(*side.document, KmPointF(0, 0), side.end - 4);
    return now() - start;
}

} // namespace

int wmain()
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) {
        std::fwprintf(stderr, L"text_bench: GDI+ did not start\n");
        return 1;
    }
    {
        Side longLine;
        Side shortLine;
        prepare(longLine, 65000);
        prepare(shortLine, 650);
        if (longLine.end <= 0 || shortLine.end <= 0) {
            std::fwprintf(stderr, L"text_bench: the default font measures nothing\n");
            Gdiplus::GdiplusShutdown(token);
            return 1;
        }
        std::vector<double> coldLong;
        std::vector<double> coldShort;
        std::vector<double> coldRatios;
        for (int run = 0; run < kRuns; ++run) {
            coldLong.push_back(coldOnce(longLine));
            coldShort.push_back(coldOnce(shortLine));
            coldRatios.push_back(coldLong.back() / coldShort.back());
        }
        // The warm passes start from the text as the cold runs left it; one untimed pass
        // fills what they did not visit.
        warmPass(longLine);
        warmPass(shortLine);
        std::vector<double> warmLong;
        std::vector<double> warmShort;
        std::vector<double> warmRatios;
        for (int run = 0; run < kRuns; ++run) {
            warmLong.push_back(warmPass(longLine));
            warmShort.push_back(warmPass(shortLine));
            warmRatios.push_back(warmLong.back() / warmShort.back());
        }
        std::wprintf(L"hit-test-end-65000-us: %.3f\n", median(warmLong) * 1e6);
        std::wprintf(L"hit-test-end-650-us: %.3f\n", median(warmShort) * 1e6);
        std::wprintf(L"hit-test-end-65000-vs-650: %.2f\n", median(warmRatios));
        std::wprintf(L"first-hit-test-65000-ms: %.2f\n", median(coldLong) * 1e3);
        std::wprintf(L"first-hit-test-650-ms: %.3f\n", median(coldShort) * 1e3);
        std::wprintf(L"first-hit-test-65000-vs-650: %.1f\n", median(coldRatios));
        std::fflush(stdout);
    }
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
