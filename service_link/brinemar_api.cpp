// The exported functions of BrinemarApi. Each runs the companion service's
// client (or its service program) once, or asks the service manager, or
// writes a desktop launcher; nothing here keeps state but the four names.
#define BRINEMARAPI_BUILD
#include "service_link/include/brinemarapi.h"

#include <cstring>
#include <string>
#include <vector>

#include "service_link/companion_client.h"
#include "service_link/desktop_shortcut.h"
#include "service_link/link_text.h"
#include "service_link/service_manager.h"

namespace {

const std::string g_clientProgram = "Velmar.Hauler.Client.exe";
const std::string g_serviceProgram = "Velmar.Hauler.Service.exe";
// The one name that can change. SetAppInfo replaces it, and later runs of the client or the
// service program read it for both the program path and the working folder. No lock guards it, so
// SetAppInfo must not overlap another call.
std::string g_programFolder = "C:\\Velmar\\Brinemar2\\";
const std::string g_serviceName = "BrinemarHauler";

// Runs the client; true on exit code 0.
bool RunClient(const std::vector<std::string>& arguments, std::string& output)
{
    return brinemar::RunCompanionClient(g_clientProgram, arguments, g_programFolder, output) == 0;
}

// Shared body of the five link verbs. A null name must be turned away before the argument list
// builds a std::string from it. The client's output is dropped, as only the exit code counts.
bool RunLinkVerb(const char* verb, const char* linkName)
{
    if (!linkName)
        return false;
    std::string output;
    return RunClient({verb, linkName}, output);
}

const char* EnabledWord(bool enabled)
{
    return enabled ? "enabled" : "disabled";
}

// Shared end of the three Create functions, which check their pointers before they build the
// argument list. The buffer is written only after exit code 0.
bool RunCreate(const std::vector<std::string>& arguments, char* buffer, int size)
{
    std::string output;
    if (!RunClient(arguments, output))
        return false;
    brinemar::CopyToBuffer(output, buffer, size);
    return true;
}

}  // namespace

extern "C" {

void SetAppInfo(const char* folder)
{
    if (folder)
        g_programFolder = folder;
}

// Goes through GetServiceManager, so a manager set with SetServiceManager answers in place of the
// default one.
int GetServiceStatus(void)
{
    return brinemar::GetServiceManager().QueryState(g_serviceName);
}

bool RunServiceCommand(const char* command)
{
    if (!command)
        return false;
    // Needed for the call but not passed on: a program that could not start and one that failed
    // both come back as plain false.
    std::string output;
    return brinemar::RunCompanionClient(g_serviceProgram, {command}, g_programFolder, output) == 0;
}

int GetNumLinks(void)
{
    std::string output;
    if (!RunClient({"count"}, output))
        return 0;
    // Output such as "12" and a line break gives 12. A result of 0 can mean no links or a failed
    // client.
    return brinemar::LeadingNumber(output);
}

bool GetLinkName(int index, char* buffer, int size)
{
    std::string output;
    // The index is sent as decimal text with no range check here. With a null buffer or no room
    // the client still runs and the call returns true, having copied nothing.
    if (!RunClient({"name", std::to_string(index)}, output))
        return false;
    brinemar::CopyToBuffer(brinemar::TrimRight(output), buffer, size);
    return true;
}

bool Start(const char* linkName)
{
    return RunLinkVerb("start", linkName);
}

bool Stop(const char* linkName)
{
    return RunLinkVerb("stop", linkName);
}

bool Enable(const char* linkName)
{
    return RunLinkVerb("enable", linkName);
}

bool Disable(const char* linkName)
{
    return RunLinkVerb("disable", linkName);
}

bool Remove(const char* linkName)
{
    return RunLinkVerb("remove", linkName);
}

LinkDetails GetDetails(const char* linkName)
{
    // Returned both for a null name and for a failed client, so the caller cannot tell the two
    // apart.
    LinkDetails none;
    std::memset(&none, 0, sizeof none);
    if (!linkName)
        return none;
    std::string output;
    if (!RunClient({"info", linkName}, output))
        return none;
    return brinemar::ParseLinkDetails(output);
}

bool CreateSerialLink(const char* portName, int baudRate, const char* dataFilePath, bool enabled, char* buffer,
                      int size)
{
    if (!portName || !dataFilePath)
        return false;
    // The order is fixed by position: baud rate 9600 on port COM3 gives create, serial, COM3,
    // 9600, the data file path, then enabled or disabled.
    return RunCreate({"create", "serial", portName, std::to_string(baudRate), dataFilePath, EnabledWord(enabled)},
                     buffer, size);
}

bool CreateTcpClientLink(const char* host, uint16_t port, const char* dataFilePath, bool enabled, char* buffer,
                         int size)
{
    if (!host || !dataFilePath)
        return false;
    return RunCreate({"create", "tcpclient", host, std::to_string(port), dataFilePath, EnabledWord(enabled)},
                     buffer, size);
}

bool CreateTcpServerLink(uint16_t port, const char* dataFilePath, bool enabled, char* buffer, int size)
{
    if (!dataFilePath)
        return false;
    return RunCreate({"create", "tcpserver", std::to_string(port), dataFilePath, EnabledWord(enabled)}, buffer,
                     size);
}

HRESULT CreateShortcut(const char* target, const char* arguments, const char* description, const char* shortcutFile)
{
    // The null checks are made there: a null target or shortcut file gives E_POINTER, while null
    // arguments or description count as empty.
    return brinemar::WriteDesktopShortcut(target, arguments, description, shortcutFile);
}

}  // extern "C"
