#pragma once

#include <vector>

#include <windows.h>

#include "gui/core/KmMap.h"
#include "gui/core/KmPoolAllocated.h"
#include "gui/core/KmPoolAllocator.h"

// The process's mouse cursors. Items ask for a cursor by shape number; the manager loads each
// system cursor once, applies the current one with SetCursor, and keeps a stack so that a
// widget can push the cursor while it is hovered and restore the previous one on leave.
//
// Every cursor here is a shared system cursor (LoadImageW with LR_SHARED): the system owns
// it, and destroying it is forbidden, so no cursor is ever destroyed; records live as long
// as the manager, which lives until the process ends.
//
// One instance per process, made on first use. The window layer hands the widget handler
// its push and pop operations before main runs. GUI thread only, apart from the creation.
class KmCursorManager : public KmPoolAllocated {
public:
    enum Shape {
        Arrow = 0,
        UpArrow = 1,
        Cross = 2,
        Wait = 3,
        IBeam = 4,
        SizeVertical = 5,
        SizeHorizontal = 6,
        SizeBDiagonal = 7,
        SizeFDiagonal = 8,
        SizeAll = 9,
        PointingHand = 13,
        Forbidden = 14,
        WhatsThis = 15,
        Busy = 16,
        // Reserved for cursors made from images: they have no record, and asking for them
        // leaves the shown cursor alone.
        FirstImageCursor = 24,
        LastImageCursor = 25,
    };

    // One shape: its number and the system cursor it loaded (null when loading failed).
    struct Record : KmPoolAllocated {
        int shape = 0;
        HCURSOR handle = nullptr;
    };

    static KmCursorManager* instance();
    static KmCursorManager* existing();

    KmCursorManager();
    ~KmCursorManager();

    // Makes the cursor of `shape` current and shows it.
    void setCursor(int shape);
    // Pushes the current cursor.
    void pushCursor();
    // Pops the last pushed cursor and shows it; nothing when the stack is empty.
    void popCursor();

    // The record of `shape`, made on first request; null for the image shapes.
    Record* record(int shape);
    // The record applied last (null after an image shape).
    Record* current() const { return m_current; }
    int stackDepth() const { return int(m_stack.size()); }
    // The system cursor id a shape loads (IDC_ARROW for shapes without one of their own);
    // null for the image shapes.
    static const wchar_t* systemCursorId(int shape);

private:
    KmCursorManager(const KmCursorManager&) = delete;
    KmCursorManager& operator=(const KmCursorManager&) = delete;

    void apply(Record* record);

    Record* m_current = nullptr;
    Record* m_defaultCursor = nullptr;
    KmMap<int, Record*> m_cache;
    std::vector<Record*, KmPoolAllocator<Record*>> m_stack;
};
