// The companion-service deployment: the instrument starts as a recorder
// deployment that also streams, the recording goes to the companion data
// folder, and the running instrument is handed over to the companion
// service (through its link library) and to the companion online program.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "brinemarapi.h"
#include "document/clock_time.h"
#include "document/deploy_doc.h"
#include "document/plan_fields.h"
#include "platform/calendar.h"
#include "platform/file.h"
#include "platform/format.h"
#include "platform/process.h"
#include "platform/string_table.h"

namespace {

void Say(const std::string& text)
{
    plat::GetPrompt().MessageBox(text, MB_OK);
}



std::string TrimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    return s;
}

// The folder of a path (without its last separator).
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// A date value of local time as UTC (0 when it is no valid time).
double LocalToUtcDate(double local)
{
    SYSTEMTIME st{}, utc{};
    double out = 0.0;
    if (!plat::OleDateToSystemTimeSeconds(local, st) || !plat::LocalToUtc(st, utc) ||
        !plat::SystemTimeToOleDate(utc, out))
        return 0.0;
    return out;
}

// A name for a file of its own: separators and colons of a link address
// ("/dev/ttyUSB0", "host:4001") become underscores.
std::string FileNamePart(std::string text)
{
    for (char& c : text)
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    return text;
}

}  // namespace

std::string BrinemarFolderRefusal(const std::string& folder)
{
    if (folder.find_first_not_of(" \t") == std::string::npos)
        return plat::LoadString(IDS_BRINEMAR_FOLDER_EMPTY);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        return plat::Format(plat::LoadString(IDS_BRINEMAR_FOLDER_NOT_CREATED).c_str(), folder.c_str(),
                            (ec ? ec : std::make_error_code(std::errc::not_a_directory)).message().c_str());
    // A file of its own, made and removed again, shows that the data files
    // can be written there.
    const std::string probe = folder + "/.qumo-write-check-" + std::to_string(std::random_device{}());
    plat::BinaryFile file;
    if (!file.Open(probe, plat::BinaryFile::ModeCreate))
        return plat::Format(plat::LoadString(IDS_BRINEMAR_FOLDER_NOT_WRITABLE).c_str(), folder.c_str(),
                            file.LastError().cause.c_str());
    file.Close();
    std::filesystem::remove(probe, ec);
    return {};
}

int CDeployDoc::BrinemarServiceStatus() const
{
    return m_serviceStatus != nullptr ? m_serviceStatus() : GetServiceStatus();
}

double CDeployDoc::NextTenMinutes(double oleDate)
{
    SYSTEMTIME st{};
    if (!plat::OleDateToSystemTimeSeconds(oleDate, st))
        return oleDate;
    const int minutes = st.wHour * 60 + st.wMinute;
    const bool onMark = st.wSecond == 0 && st.wMinute % 10 == 0;
    const int rounded = onMark ? minutes : (minutes / 10 + 1) * 10;
    const double day = plat::OleDateTime(st.wYear, st.wMonth, st.wDay, 0, 0, 0).GetDate();
    return day + rounded / 1440.0;
}

std::string CDeployDoc::NextDataFileName(bool keepLast) const
{
    const std::string& folder = m_settings.dataFolder;
    int largest = 0;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // data_????.qmr: the four characters before ".qmr" are the number.
        const std::string name = it->path().filename().string();
        if (name.size() != 13 || name.compare(0, 5, "data_") != 0 || name.compare(9, 4, ".qmr") != 0)
            continue;
        largest = std::max(largest, std::atoi(name.substr(5, 4).c_str()));
    }
    const int number = keepLast ? largest : largest + 1;
    return folder + "/" + plat::Format("data_%4.4d", number);
}

bool CDeployDoc::HandOverRecording(bool keepLast)
{
    if (!m_app.brinemarInstalled)
        return true;
    // The data folder of a first run does not exist yet: without it the
    // stream handed over would not be recorded.
    std::error_code madeError;
    std::filesystem::create_directories(m_settings.dataFolder, madeError);
    m_strDiskFile = NextDataFileName(keepLast);
    m_settings.binaryFormat = 1;
    m_settings.asciiFormat = 0;
    m_settings.autoName = 0;
    m_settings.append = 1;
    if (m_app.brinemarService) {
        // The file gets the configuration in front; the service appends the
        // data. The reader, which may run already, writes nothing into it
        // from here on.
        plat::CriticalSectionLock lock(m_comm.m_fileLock);
        m_comm.m_handedOver = 1;
        if (m_comm.OpenDataFile(m_strDiskFile + ".qmr", TRUE))
            m_comm.WriteFileHeader(ByteView());
        if (m_comm.IsDataFileOpen())
            m_comm.CloseDataFile();
    } else {
        OnStartDiskRecording();
        m_comm.WriteFileHeader(ByteView());
    }
    return true;
}

void CDeployDoc::StartBrinemarProgram()
{
    m_bBrinemarRunning = 1;
    Frame().SetTitleSuffix(" - [Brinemar running]");
    const std::string& program = m_app.brinemarProgram;
    if (program.empty())
        return;
    // An argument vector: the data folder is one argument, whatever it holds.
    const std::string& folder = m_settings.dataFolder;
    plat::StartDetached({program, folder});
    const std::string address = FormatLinkAddress(m_settings.link);
    const std::string description = "Brinemar " + address + " (" + folder + ")";
    const std::string shortcut = "Brinemar " + FileNamePart(address) + ".lnk";
    CreateShortcut(program.c_str(), folder.c_str(), description.c_str(), shortcut.c_str());
}

void CDeployDoc::OnStartBrinemarProgram()
{
    StartBrinemarProgram();
}

bool CDeployDoc::SetUpBrinemarLink()
{
    if (!m_app.brinemarService)
        return true;
    SetAppInfo(m_app.brinemarFolder.c_str());
    const int status = BrinemarServiceStatus();
    if (status <= 0) {
        if (!RunServiceCommand("install")) {
            ShowMessage(IDS_BRINEMAR_INSTALL_FAILED);
            return false;
        }
        if (!RunServiceCommand("start")) {
            ShowMessage(IDS_BRINEMAR_START_FAILED);
            return false;
        }
    } else if (status != 4 && !RunServiceCommand("start")) {
        ShowMessage(IDS_BRINEMAR_START_FAILED);
        return false;
    }
    const int count = GetNumLinks();
    if (count < 0) {
        ShowMessage(IDS_BRINEMAR_NUM_LINKS_FAILED);
        return false;
    }
    const LinkSettings& link = m_settings.link;
    const std::string name = FormatServiceLinkName(link);
    const std::string file = m_strDiskFile + ".qmr";
    const std::string folder = FolderOf(file);
    for (int i = 0; i < count; ++i) {
        char other[260] = {};
        if (!GetLinkName(i, other, sizeof other))
            continue;
        const LinkDetails details = GetDetails(other);
        const std::string otherName = TrimRight(std::string(details.name, strnlen(details.name, sizeof details.name)));
        const std::string otherFile(details.dataFolder, strnlen(details.dataFolder, sizeof details.dataFolder));
        if (otherName != name && FolderOf(otherFile) == folder) {
            ShowMessage(IDS_BRINEMAR_FOLDER_IN_USE);
            return false;
        }
    }
    const LinkDetails own = GetDetails(name.c_str());
    if (own.enabled)
        Disable(name.c_str());
    if (own.running)
        Stop(name.c_str());
    if (TrimRight(std::string(own.name, strnlen(own.name, sizeof own.name))) == name)
        Remove(name.c_str());
    char output[260] = {};
    switch (link.linkType) {
    case 1:
        CreateTcpClientLink(link.ipAddress.c_str(), static_cast<std::uint16_t>(link.ipPort), file.c_str(), false, output,
                            sizeof output);
        break;
    case 2:
        CreateTcpServerLink(static_cast<std::uint16_t>(link.ipPort), file.c_str(), false, output, sizeof output);
        break;
    default:
        CreateSerialLink(link.serialPort.c_str(), link.baudRate, file.c_str(), false, output, sizeof output);
        break;
    }
    Enable(name.c_str());
    return Start(name.c_str());
}

void CDeployDoc::OnStartBrinemarDeployment()
{
    if (m_config.ProfileInterval < 10 && !Switches().m_bExpert) {
        ShowMessage(IDS_BRINEMAR_INTERVAL);
        return;
    }
    if (m_bCollecting) {
        StartBrinemarProgram();
        return;
    }
    BrinemarDeploymentModel model;
    model.dataFolder = m_settings.dataFolder;
    model.startDate = model.startTime = NextTenMinutes(OleNow());
    model.comment = FieldText(m_config.Comment);
    if (Dialogs().RunBrinemarDeployment(model) != DialogResult::OK)
        return;
    // The dialog refuses such a folder at its OK; nothing reaches the
    // instrument without a folder the data files can go to.
    if (const std::string refusal = BrinemarFolderRefusal(model.dataFolder); !refusal.empty()) {
        Say(refusal);
        return;
    }
    m_settings.dataFolder = model.dataFolder;
    const double localStart = ClockTimeToSet(false, model.startDate, model.startTime, 0.0);
    m_config.DeploymentStart = LocalToUtcDate(localStart);
    SetField(m_config.Comment, model.comment);

    // The command asks itself whether the plan goes to a file.
    if (!AskSaveDeployment("Online"))
        return;
    Frame().RedrawAll();
    SetField(m_config.DeploymentName, "Online");
    m_settings.serialOutput = 1;
    m_config.FileWrapping = 1;

    if (!Connect(true, false, true))
        return;
    {
        m_comm.SetClock(plat::GetClock().UtcNow());
        if (m_comm.m_lastError != 0) {
            // The link is closed whatever failed after it was opened.
            Disconnect();
            ShowMessage(IDS_DEPLOY_CLOCK_NOT_SET);
            return;
        }
    }
    if (!Connect(true, false, false))
        return;
    if (!CheckBaudRate()) {
        Disconnect();
        return;
    }
    WORD files = 0;
    const std::uint64_t recorderFree = m_comm.GetFreeRecorderSpace(files);

    if (!WriteRecorderDeployment())
        return;
    const double instrumentTime = m_comm.GetClock();
    BuildDeploymentSummary(instrumentTime);
    ConfirmKwModel confirm;
    confirm.summary = BuildBrinemarSummary(localStart);
    confirm.details = m_strSummary;
    if (Dialogs().RunConfirmKw(confirm) != DialogResult::OK) {
        // The configuration written stays in the instrument.
        Disconnect();
        ShowMessage(IDS_BRINEMAR_CANCELLED_CONFIGURED);
        return;
    }

    const bool started = m_comm.StartDeployment() != 0;
    if (!started) {
        Say(DeploymentFailedText(recorderFree, files));
        Disconnect();
        return;
    }
    m_bBrinemarRunning = 1;
    HandOverRecording(false);
    if (m_comm.m_conf.HasImm() && m_config.ImmEnabled != 0)
        BuildDeploymentSummary(instrumentTime);
    WriteDeploymentLog();
    if (m_app.brinemarService)
        Disconnect();   // the service takes the port
    else
        m_bCollecting = 1;
    Reset();
    if (SetUpBrinemarLink())
        StartBrinemarProgram();
}
