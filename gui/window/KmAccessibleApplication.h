#pragma once

#include <vector>

#include <windows.h>

#include "gui/core/KmPoolAllocator.h"
#include "gui/window/KmAccessibleInterface.h"

class KmApplication;
class KmGraphicsItem;

// The accessible interface of the application object (role application): its children are
// the root frame windows of the application's top-level windows on this thread, in the
// order the system lists them; its name is the active window's caption and its description
// the application's folder ("bin:" expanded). Its default action activates the main window
// (the first child).
class KmAccessibleApplication : public KmAccessibleInterface {
public:
    explicit KmAccessibleApplication(KmApplication* application);
    ~KmAccessibleApplication() override;

    int childCount() const override;
    int indexOfChild(const KmAccessibleInterface* child) const override;
    int childAt(int x, int y) const override;
    KmAccessiblePtr navigate(std::uint32_t relation, int entry) const override;
    KmAccessiblePtr child(int index) const override;
    KmString text(int kind, int child) const override;
    KmRect rect(int child) const override;
    int role(int child) const override;
    std::uint32_t state(int child) const override;
    bool setText(int kind, int child, const KmString& text) override;
    KmString actionText(int action, int kind, int child) const override;
    bool doAction(int action, int child) override;

private:
    struct Entry {
        HWND hwnd;
        KmGraphicsItem* root;
    };
    using EntryList = std::vector<Entry, KmPoolAllocator<Entry>>;
    // The application's windows that show a scene with a root window item.
    EntryList entries() const;
};
