#pragma once

#include "uninstall/QXProgressPacer.h"
#include "uninstall/QXRemovalOutcome.h"
#include "uninstall/QXUninstallObserver.h"

#include <atomic>
#include <memory>
#include <string>

class QXCommandLine;
class QXUninstallCore;
class QXUninstallUI;

// The controller: chooses the run mode from the command line and wires the core, its
// workers and the windows together. The workers reach it through the observer operations,
// on their own threads.
class QXUninstallControl : public QXUninstallObserver {
public:
    enum class RunMode {
        Interactive = 0,   // prompt window, product check, relocation
        Silent = 1,        // relocation without window or check
        Removal = 2,       // progress window and file cleaner
        SilentRemoval = 3, // file cleaner only
    };

    QXUninstallControl();
    // Joins both workers while the core and the UI adapter they use are whole, then destroys
    // the core and only then the adapter.
    ~QXUninstallControl() override;
    QXUninstallControl(const QXUninstallControl&) = delete;
    QXUninstallControl& operator=(const QXUninstallControl&) = delete;

    // The exit codes, in the terms deployment tools know from installers.
    static constexpr int kExitRemoved = 0;          // removed (or, first process: the copy runs)
    static constexpr int kExitRestartPending = 3010; // removed, some items left for the restart
    static constexpr int kExitCancelled = 1602;      // the user cancelled
    static constexpr int kExitFailed = 1603;         // refused or failed: not everything removed
    static constexpr int kExitAlreadyRunning = 1618; // another uninstall of the folder runs

    // The mode a command line selects, and for the two removal modes the product folder
    // (`-path`, which must name an existing path). `-silencedelete` selects the silent
    // removal even without a usable `-path` (`folder` stays empty then): a silent run never
    // falls back to a window.
    static RunMode chooseRunMode(const QXCommandLine& commandLine, std::wstring* folder);
    static int exitCodeFor(QXRemovalOutcome outcome);

    // Chooses the mode from GetCommandLineW() and starts it; the silent modes post the quit
    // message themselves. Returns 0.
    int uninstall();
    // After the message loop: waits for the workers and returns the process's exit code.
    int finish();
    // Called by the prompt window's OK and retry buttons.
    virtual void checkProduct();

    void onProductRunning() override;
    void onReadyToUninstall() override;
    void onProgress(const std::wstring& file, int done, int total) override;
    void onFinished() override;
    void onNothingRemoved() override;

    QXUninstallCore* core() const { return m_core.get(); }
    QXUninstallUI* ui() const { return m_ui.get(); }

private:
    void _initPath();
    // Takes the uninstall lock of the core's folder; false (exit code set, and in the
    // interactive modes the running uninstall's window brought to the front) when another
    // uninstall holds it.
    bool _takeLock(RunMode mode);

    std::unique_ptr<QXUninstallCore> m_core;
    std::unique_ptr<QXUninstallUI> m_ui;
    // Used only on the file cleaner's thread, from onProgress.
    QXProgressPacer m_pacer;
    RunMode m_mode = RunMode::Interactive;
    // The exit code decided so far; kFromRemoval in the removal modes until the removal's
    // outcome decides it. Written by the checker's thread in the interactive start.
    static constexpr int kFromRemoval = -1;
    std::atomic<int> m_exitCode{kExitCancelled};
};
