#pragma once

#include "gui/window/KmAccessibleItem.h"

class KmFrameWindow;

// The accessible interface of a frame window (role client): its children are the visible
// children of its background, then its own, then those of its popup layer; with no object
// name its name is its caption; its state adds movable and sizeable; its actions make it the
// active window. Installed as the frame window class's factory before main runs.
class KmAccessibleFrameWindow : public KmAccessibleItem {
public:
    explicit KmAccessibleFrameWindow(KmFrameWindow* window);
    ~KmAccessibleFrameWindow() override;

    KmFrameWindow* frameWindow() const;

    KmGraphicsItem::ItemList children() const override;
    void performAction(int action) override;

protected:
    KmString fallbackName() const override;
    std::uint32_t extraState() const override;
};
