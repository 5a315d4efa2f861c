#pragma once

#include <string>

// What the workers tell the controller. Every call arrives on a worker thread: an
// implementation must not touch a window from here, only post to it.
class QXUninstallObserver {
public:
    virtual ~QXUninstallObserver() = default;
    // The product's QX.exe runs from the product folder; the check waits for a retry.
    virtual void onProductRunning() = 0;
    // The product does not run: the uninstall may relocate itself and go on.
    virtual void onReadyToUninstall() = 0;
    // One removal step done: `file` was handled, `done` steps of `total` so far (`done` may
    // pass `total`, which is a fixed estimate).
    virtual void onProgress(const std::wstring& file, int done, int total) = 0;
    // The product folder has been removed.
    virtual void onFinished() = 0;
    // The removal ended without touching the product folder: the folder was refused, or no
    // folder was given. Nothing was removed, so the registry entries and shortcuts stay;
    // the progress window must still reach its end, or nobody could ever close it.
    virtual void onNothingRemoved() = 0;
};
