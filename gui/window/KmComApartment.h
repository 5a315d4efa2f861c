#pragma once

// COM for the GUI threads. The accessibility bridge hands out COM objects, which need an
// apartment on the thread that owns the window; the thread enters a single-threaded
// apartment the first time one of its windows is made and stays in it for the thread's
// life (leaving it while a screen reader still holds our objects would tear them down under
// the reader, so it is not tied to any one window).
class KmComApartment {
public:
    // Enters the apartment once per thread; later calls do nothing. False when COM refused
    // (the thread is in a multithreaded apartment already: COM works there too).
    static bool ensureForCurrentThread();
    // Whether this thread entered the apartment through ensureForCurrentThread.
    static bool isEntered();
};
