/*
 * Starts and ends the program around one main window and one document. InitInstance claims an
 * instance number, reads settings and switches, builds the frame, gives the document pointers to
 * the frame, dialogs, settings and recent files, and then restores the window's placement.
 * Settings lie in a section chosen by the instance number, so that number must be known first and
 * released last. While the window closes, its placement is copied into members, and ExitInstance
 * writes those after the document is gone.
 */
#include "app/deploy_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "document/app_timing.h"
#include "document/commands.h"
#include "document/deploy_doc.h"
#include "document/file_dialog_start.h"
#include "app/frame_text.h"
#include "app/main_frame.h"
#include "app/qt_seams.h"
#include "dialogs/qt_text.h"
#include "app/results_listener.h"
#include "comm/serial_port.h"
#include "config/utilities.h"
#include "platform/format.h"
#include "platform/messages.h"
#include "platform/string_table.h"

namespace {

const char* const kBrinemarExe = "Velmar.Brinemar.exe";
const char* const kBrinemarServiceExe = "Velmar.Hauler.Service.exe";

// The template's window title: the first line of its description.
std::string TemplateTitle()
{
    const std::string& text = plat::LoadString(IDR_MAINFRAME);
    return text.substr(0, text.find('\n'));
}

}  // namespace

std::string ProgramDataFolder()
{
    // The location contains the organization and application names, so they must be set before
    // this is called.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir::cleanPath(folder).toStdString() + "/";
}

CDeployApp::CDeployApp(plat::SettingsStore* store, std::string lockFolder)
    : m_store(store), m_slot(std::move(lockFolder))
{
}

CDeployApp::~CDeployApp()
{
    // A virtual call in a destructor runs this class's own version, not an override in a derived
    // class.
    if (!m_exited)
        ExitInstance();
}

plat::SettingsStore& CDeployApp::Store() const
{
    return m_store != nullptr ? *m_store : plat::GetSettings();
}

std::string CDeployApp::SettingsSectionName() const
{
    return SettingsSection(m_nInstance);
}

bool CDeployApp::InitInstance(const std::vector<std::string>& args)
{
    // The lowest slot no other running copy holds; without a usable lock
    // folder the copy runs as the first one.
    m_nInstance = m_slot.Acquire();
    if (m_nInstance < 0)
        m_nInstance = 0;

    m_strTitle = plat::LoadString(AFX_IDS_APP_TITLE);
    m_wSoftwareVersion = 20002;
    m_strVersion = plat::Format("Version %d.%2.2d.%2.2d", 2, 0, 2);

    m_recent.Load(Store());
    // The switches are parsed before the search, which reads m_bBrinemarForce.
    m_cmdInfo.Parse(args);
    FindBrinemarProgram(true);

    FrameInfo frameInfo;
    // The frame gets pointers to m_cmdInfo and m_recent. Both are declared before m_frame, so they
    // are destroyed after it.
    frameInfo.switches = &m_cmdInfo;
    frameInfo.templateTitle = TemplateTitle();
    frameInfo.versionText = m_strVersion;
    frameInfo.brinemarInstalled = m_bBrinemarInstalled;
    frameInfo.recent = &m_recent;
    frameInfo.appCommand = [this](UINT id) {
        if (id == cmd::kAppAbout || id == cmd::kAppAbout2)
            OnAppAbout();
        else if (id == cmd::kViewReset)
            OnViewReset();
    };
    // The frame is built before the dialog hosts and the document, which all take pointers to it.
    m_frame = std::make_unique<CMainFrame>(frameInfo);
    m_files = std::make_unique<QtFileDialogs>(m_frame.get());
    m_dialogs = std::make_unique<QtDialogHost>(m_frame.get());

    DocAppInfo appInfo;
    appInfo.cmdInfo = &m_cmdInfo;
    appInfo.instance = m_nInstance;
    appInfo.title = m_strTitle;
    appInfo.version = m_strVersion;
    appInfo.softwareVersion = m_wSoftwareVersion;
    appInfo.programFolder = ProgramDataFolder();
    appInfo.definitionsFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    appInfo.messageFont = LogFontFromFont(QApplication::font());
    appInfo.brinemarFolder = m_strBrinemarFolder;
    appInfo.brinemarInstalled = m_bBrinemarInstalled;
    appInfo.brinemarService = m_bBrinemarService;
    appInfo.brinemarProgram = m_strBrinemarProgram;
    DocSeams seams;
    seams.files = m_files.get();
    seams.dialogs = m_dialogs.get();
    seams.frame = m_frame.get();
    seams.views = m_frame.get();
    seams.settings = &Store();
    seams.recent = &m_recent;
    seams.opener = &m_opener;
    m_doc = std::make_unique<CDeployDoc>(appInfo, seams);
    m_frame->AttachDocument(m_doc.get());
    // File dialogs without a folder of their own open in the data folder
    // until the person has chosen another one.
    FileDialogStart::Instance().SetDataFolder([this] {
        // Runs later, when a folder is asked for, so it tests m_doc; ExitInstance removes it
        // before the document goes.
        return m_doc != nullptr ? m_doc->m_settings.dataFolder : std::string();
    });

    // The file of the command line, else a new document.
    if (!m_cmdInfo.m_strFileName.empty()) {
        // False ends the start before the window is shown; what was built is taken down by
        // ExitInstance.
        if (!m_doc->OpenDocumentFile(m_cmdInfo.m_strFileName))
            return false;
    } else if (!m_doc->OnNewDocument()) {
        return false;
    }

    // The frame calls this from closeEvent, while the window can still be measured; SaveWindowPos
    // later uses only the copied members.
    m_frame->onClosing = [this] {
        WindowPos now = CurrentPlacement();
        m_placement = now;
        m_nSplitterWidth = now.splitterWidth;
        m_nSplitterMin = now.splitterMin;
        std::string section = SettingsSectionName() + "\\Workspace";
        QByteArray geometry = m_frame->saveGeometry();
        QByteArray state = m_frame->saveState();
        Store().WriteProfileBinary(section, "Geometry", {geometry.begin(), geometry.end()});
        Store().WriteProfileBinary(section, "State", {state.begin(), state.end()});
    };

    // A pane width stored by an earlier run stays the person's choice.
    const bool storedPane = !Store().GetProfileString(SettingsSectionName(), "WindowPos", "").empty();
    LoadWindowPos();
    std::vector<std::uint8_t> bytes;
    std::string workspace = SettingsSectionName() + "\\Workspace";
    if (Store().GetProfileBinary(workspace, "Geometry", bytes))
        m_frame->restoreGeometry(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size())));
    else {
        // A first start: the window and its left pane as the tables need.
        const int fitted = m_frame->FitToContent();
        if (!storedPane)
            m_nSplitterWidth = fitted;
    }
    if (Store().GetProfileBinary(workspace, "State", bytes))
        m_frame->restoreState(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                         static_cast<qsizetype>(bytes.size())));
    m_frame->SetSplitterColumn(m_nSplitterWidth, m_nSplitterMin);
    // The frame is not shown yet, so isVisible would be false; isVisibleTo tells whether the
    // toolbar will appear with it.
    m_frame->SetToolbarVisibleFlag(m_frame->ToolBar()->isVisibleTo(m_frame.get()));
    if (!m_cmdInfo.m_bZezoZurcessing)
        m_frame->RemoveTopMenu(QStringLiteral("P&rocessing"));
    if (!m_bBrinemarInstalled)
        m_frame->RemoveTopMenu(QStringLiteral("&Brinemar"));
    m_frame->show();

    // A timer 1 that is already armed is left alone. The delay is in seconds: 90 arms the timer
    // with 90000 ms.
    if (m_cmdInfo.AutoStart() && !m_frame->TimerArmed(1)) {
        SYSTEMTIME now = plat::GetClock().LocalNow();
        int delay = AutoStartDelaySeconds(m_cmdInfo.m_nAutoStartMinutes, now.wMinute, now.wSecond);
        m_frame->ArmAutoStartTimer(static_cast<unsigned>(delay) * 1000);
    }
    // The companion program's notices of new results.
    m_results = std::make_unique<ResultsListener>(*m_frame);
    m_results->Listen(QString::fromStdString(m_slot.Folder()), m_nInstance);

    // Posted, so it is handled by the event loop once the start has finished.
    if (m_cmdInfo.m_bResume && m_bBrinemarInstalled && !m_bBrinemarService)
        m_frame->Post(WM_RESUME_COLLECTION, 1, 0);
    return true;
}

int CDeployApp::ExitInstance()
{
    if (m_exited)
        return 0;
    m_exited = true;
    // The listener was given a reference to the frame, so it goes before the frame does.
    m_results.reset();
    FileDialogStart::Instance().SetDataFolder({});
    // The document goes first: it saves the settings as it is destroyed.
    m_doc.reset();
    if (m_frame != nullptr)
        SaveWindowPos();
    m_recent.Save(Store());
    m_frame.reset();
    // The writes above use the instance number in the section name, so the slot is released after
    // them.
    m_slot.Release();
    m_nInstance = -1;
    return 0;
}

WindowPos CDeployApp::CurrentPlacement() const
{
    WindowPos pos;
    if (m_frame == nullptr)
        return pos;
    QRect normal = m_frame->normalGeometry();
    if (!normal.isValid())
        normal = m_frame->geometry();
    int show = m_frame->isMaximized() ? 3 : m_frame->isMinimized() ? 2 : 1;
    // QRect::right() is the last pixel inside, while the placement stores the edge after it: left
    // 100 and width 1000 give right() 1099 and a stored 1100.
    pos.placement = {show, 0, -1, -1, -1, -1, normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    pos.splitterWidth = m_frame->SplitterWidth();
    pos.splitterMin = m_frame->SplitterMinimum();
    return pos;
}

void CDeployApp::LoadWindowPos()
{
    WindowPos current = CurrentPlacement();
    // The current placement is both the text used when nothing is stored and the fallback handed
    // to the parser.
    std::string text = Store().GetProfileString(SettingsSectionName(), "WindowPos", FormatWindowPos(current));
    WindowPos read = ParseWindowPos(text, current);
    m_placement = read;
    m_nSplitterWidth = read.splitterWidth;
    m_nSplitterMin = read.splitterMin;
}

void CDeployApp::SaveWindowPos()
{
    // Works from members, not from the window. If the window was never closed, they still hold the
    // values set at the start.
    WindowPos pos = m_placement;
    pos.splitterWidth = m_nSplitterWidth;
    pos.splitterMin = m_nSplitterMin;
    Store().WriteProfileString(SettingsSectionName(), "WindowPos", FormatWindowPos(pos));
}

bool CDeployApp::FindBrinemarProgram(bool refresh)
{
    if (!refresh)
        return m_bBrinemarInstalled;
    m_strBrinemarFolder = ProgramDataFolder() + "brinemar2/";
    m_strBrinemarProgram = m_strBrinemarFolder + kBrinemarExe;
    // The switch keeps the folder under the program's data and skips the test that it exists;
    // m_bBrinemarService is not changed here.
    if (m_cmdInfo.m_bBrinemarForce) {
        m_bBrinemarInstalled = true;
        return true;
    }
    CMsiTools msi;
    std::string product = msi.FindBrinemarProduct();
    std::string location = product.empty() ? std::string() : msi.GetProductInfo(product, "InstallLocation");
    // Only an absolute folder that exists counts as an installed program.
    QFileInfo folder(QString::fromStdString(location));
    bool usable = !location.empty() && location[0] == '/' && folder.isDir();
    if (usable && location.back() != '/')
        location += '/';
    // When the location is unusable the folder is empty and the program path shrinks to the bare
    // file name, so m_bBrinemarInstalled is what tells whether there is a program.
    m_strBrinemarFolder = usable ? location : std::string();
    m_strBrinemarProgram = m_strBrinemarFolder + kBrinemarExe;
    m_bBrinemarInstalled = usable;
    m_bBrinemarService = usable && QFileInfo::exists(QString::fromStdString(m_strBrinemarFolder + kBrinemarServiceExe));
    return m_bBrinemarInstalled;
}

const std::vector<std::string>& CDeployApp::GetComPortList()
{
    // Cleared first, so a failed enumeration gives an empty list and not the previous one. The
    // returned reference is to this member, which the next call overwrites.
    m_comPorts.clear();
    CSerialPort port;
    std::vector<std::string> names;
    if (port.EnumeratePorts(names))
        m_comPorts = names;
    return m_comPorts;
}

void CDeployApp::OnAppAbout()
{
    AboutModel model{m_strTitle, m_strVersion};
    m_dialogs->RunAbout(model);
}

void CDeployApp::OnViewReset()
{
    std::string workspace = SettingsSectionName() + "\\Workspace";
    Store().Remove(workspace, "State");
    m_frame->removeToolBar(m_frame->ToolBar());
    m_frame->addToolBar(Qt::LeftToolBarArea, m_frame->ToolBar());
    // removeToolBar hides the bar, so it must be shown again, and the frame's flag is set to
    // match.
    m_frame->ToolBar()->setVisible(true);
    m_frame->SetToolbarVisibleFlag(true);
}
