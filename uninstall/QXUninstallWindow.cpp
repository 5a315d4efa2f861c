#include "uninstall/QXUninstallWindow.h"

#include "gui/app/KmAssignLib.h"
#include "gui/app/KmFont.h"
#include "gui/app/KmImage.h"
#include "gui/app/KmResourceLib.h"
#include "gui/core/KmEventSignalDispatch.h"
#include "gui/event/KmWinEventBase.h"
#include "resources/KmEmbeddedTable.h"
#include "uninstall/QXUninstallUI.h"

QXUninstallWindow::QXUninstallWindow(const Setup& setup)
    : KmFrameWindow(nullptr, true)
    , m_role(setup.role)
    , m_width(setup.width)
    , m_height(setup.height)
{
    // Items made from here on take the window's text size.
    KmFont::setDefaultSize(setup.fontSize);
    registerTable(qxUninstallTable);
    KmImage::addDoubleSizeTable(&qxUninstallTable2x);

    setCaption(KmString(L"QX9 卸载"));
    setObjectName(KmString(setup.objectName));
    KmAssignLib::instance()->assign(KmString("uninstall"), KmString("dll:///res"));
    setGeometry(0, 0, m_width, m_height);
    setWindowDrag(DragsWindow);
    setAttribute(AttrResizable, false);
}

QXUninstallWindow::~QXUninstallWindow() = default;

void QXUninstallWindow::connectWindowHandlers()
{
    if (KmEventSignalDispatch* signals = eventSignals()) {
        signals->connect(this, &QXUninstallWindow::onWindowMessage);
        signals->connect(this, &QXUninstallWindow::onResized);
    }
}

void QXUninstallWindow::onWindowMessage(KmGraphicsItem*, KmWindowEvent* message)
{
    if (!m_ui)
        return;
    double fraction = 0;
    if (!m_ui->admit(m_role, message->message(), message->lParam(), &fraction))
        return;
    engineMessage(message->message(), fraction);
}

void QXUninstallWindow::onResized(KmGraphicsItem*, KmResizeEvent* resized)
{
    // A minimised window reports 0 x 0; its size is not the window's own.
    if (resized->sizeType() == SIZE_MINIMIZED)
        return;
    const KmRect& rect = geometry();
    if (rect.width() == m_width && rect.height() == m_height)
        return;
    resize(m_width, m_height);
}
