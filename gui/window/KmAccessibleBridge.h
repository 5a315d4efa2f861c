#pragma once

#include <windows.h>
#include <unknwn.h>

class KmGraphicsView;

// The window's side of Microsoft Active Accessibility. On WM_GETOBJECT for the client
// object the host window answers with an IAccessible object (KmAccessibleObject) for the
// scene's root frame window; everything else a client reads or does goes through that
// object and the ones it hands out for the children.
//
// "oleacc.dll" is loaded on first use and kept for the process's life (the objects handed
// out depend on it); without it, or without a root window item, WM_GETOBJECT gets default
// processing.
class KmAccessibleBridge {
public:
    // Answers WM_GETOBJECT for window `hwnd` showing `view`; false leaves the message to
    // default processing.
    static bool answerGetObject(HWND hwnd, KmGraphicsView* view, WPARAM wParam, LPARAM lParam, LRESULT* result);

    // The oleacc exports the bridge uses; null when the library or the export is missing.
    using LresultFromObjectFunction = LRESULT(WINAPI*)(REFIID, WPARAM, IUnknown*);
    using CreateStdAccessibleObjectFunction = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
    static LresultFromObjectFunction lresultFromObject();
    static CreateStdAccessibleObjectFunction createStdAccessibleObject();
};
