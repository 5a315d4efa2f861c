#pragma once

#include "uninstall/QXProgressPacer.h"
#include "uninstall/QXUninstallObserver.h"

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

    // The mode a command line selects, and for the two removal modes the product folder
    // (`-path`, which must name an existing path).
    static RunMode chooseRunMode(const QXCommandLine& commandLine, std::wstring* folder);

    // Chooses the mode from GetCommandLineW() and starts it; the silent modes post the quit
    // message themselves. Returns 0.
    int uninstall();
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

    std::unique_ptr<QXUninstallCore> m_core;
    std::unique_ptr<QXUninstallUI> m_ui;
    // Used only on the file cleaner's thread, from onProgress.
    QXProgressPacer m_pacer;
};
