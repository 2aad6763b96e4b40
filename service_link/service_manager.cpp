/*
 * Finds a service's state by running systemctl and mapping two printed properties to the codes
 * callers get. QueryState runs the program and hands its output to ServiceStateFromShow, which
 * picks out the values with Property. Callers reach a manager through GetServiceManager: the one
 * last set, or a shared default.
 */
#include "service_link/service_manager.h"

#include <unistd.h>

#include "platform/process.h"

namespace brinemar {
namespace {

// The query is a local request; a control program that hangs this long is
// treated as a service manager that cannot be reached.
constexpr unsigned kQueryTimeoutMs = 15000;

// Tries fixed paths in order and does not use the search path. Empty when neither can be run,
// which QueryState reports as unavailable.
std::string DefaultControlProgram()
{
    for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"}) {
        if (::access(candidate, X_OK) == 0)
            return candidate;
    }
    return {};
}

std::string_view Property(std::string_view text, std::string_view key)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The equals sign must follow the key directly, so a longer property name with the same
        // start does not match. A missing key and an empty value both give an empty result.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return line.substr(key.size() + 1);
        start = end + 1;
    }
    return {};
}

SystemdServiceManager& DefaultManager()
{
    static SystemdServiceManager manager;
    return manager;
}

// Not owned: a manager set here must stay alive until it is replaced or reset with null.
ServiceManager* g_manager = nullptr;

}  // namespace

SystemdServiceManager::SystemdServiceManager(std::string controlProgram) : controlProgram_(std::move(controlProgram))
{
}

int SystemdServiceManager::QueryState(const std::string& serviceName)
{
    std::string program = controlProgram_.empty() ? DefaultControlProgram() : controlProgram_;
    if (program.empty())
        return kServiceManagerUnavailable;
    plat::ProcessOptions options;
    options.timeoutMs = kQueryTimeoutMs;
    options.maxOutput = 64 * 1024;
    // The "--" ends the options, so a service name that starts with a dash is still taken as a
    // name.
    plat::ProcessResult result = plat::RunProcess(
        {program, "show", "--property=LoadState", "--property=ActiveState", "--", serviceName + ".service"},
        options);
    if (!result.started || result.timedOut || result.exitCode != 0)
        return kServiceManagerUnavailable;
    return ServiceStateFromShow(result.out);
}

int ServiceStateFromShow(std::string_view text)
{
    // Checked before ActiveState because systemd reports a unit it cannot find as inactive, which
    // would otherwise read as stopped.
    std::string_view load = Property(text, "LoadState");
    if (load.empty())
        return kServiceStateUnreadable;
    if (load == "not-found" || load == "bad-setting" || load == "error")
        return kServiceUnknown;

    std::string_view active = Property(text, "ActiveState");
    if (active == "active" || active == "reloading" || active == "refreshing")
        return kServiceRunning;
    if (active == "activating")
        return kServiceStartPending;
    if (active == "deactivating")
        return kServiceStopPending;
    // A failed unit is not running either, so it counts as stopped; a state word not listed here
    // is reported as unreadable.
    if (active == "inactive" || active == "failed")
        return kServiceStopped;
    return kServiceStateUnreadable;
}

ServiceManager& GetServiceManager()
{
    return g_manager ? *g_manager : DefaultManager();
}

// Null brings the default manager back. The pointer is changed without a lock, so this must not
// overlap a query.
void SetServiceManager(ServiceManager* manager)
{
    g_manager = manager;
}

}  // namespace brinemar
