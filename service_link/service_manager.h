// The state of the companion service as the system's service manager knows
// it. The library asks through this small interface so tests can stand in
// for the service manager.
#pragma once

#include <string>
#include <string_view>

namespace brinemar {

// Service states as the library reports them.
enum ServiceState : int {
    kServiceManagerUnavailable = -2,  // the service manager cannot be reached
    kServiceUnknown = -1,             // the service manager does not know it
    kServiceStateUnreadable = 0,      // its state cannot be read
    kServiceStopped = 1,
    kServiceStartPending = 2,
    kServiceStopPending = 3,
    kServiceRunning = 4,
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // One of the ServiceState values for the named service.
    virtual int QueryState(const std::string& serviceName) = 0;
};

// Asks systemd through its control program ("systemctl show") for the
// system service "<name>.service".
class SystemdServiceManager : public ServiceManager {
public:
    // Empty: the control program in its usual place.
    explicit SystemdServiceManager(std::string controlProgram = {});
    int QueryState(const std::string& serviceName) override;

private:
    std::string controlProgram_;
};

// The state from the "Key=Value" lines of "systemctl show" with the
// LoadState and ActiveState properties.
int ServiceStateFromShow(std::string_view text);

// The service manager the library asks; the systemd one unless replaced.
ServiceManager& GetServiceManager();
// Replaces it (nullptr restores the systemd one); the caller keeps ownership.
void SetServiceManager(ServiceManager* manager);

}  // namespace brinemar
