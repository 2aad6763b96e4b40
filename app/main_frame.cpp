#include "app/main_frame.h"

#include <QLabel>
#include <QStatusBar>

#include "platform/string_table.h"

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(QString::fromStdString(plat::LoadString(AFX_IDS_APP_TITLE)));
    resize(900, 600);
    statusBar()->showMessage(tr("Ready"));
}
