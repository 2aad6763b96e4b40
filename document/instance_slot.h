// The instance number of a running copy of the program: the lowest slot that
// no other running copy holds. A slot is held by an exclusive lock on a small
// file in the user's runtime folder for the life of the process, so a copy
// that crashes frees its slot and two running copies never share a number.
#pragma once

#include <string>

class InstanceSlot {
public:
    // folder: where the lock files live; empty takes the user's runtime
    // folder ($XDG_RUNTIME_DIR, else a private folder under /tmp).
    explicit InstanceSlot(std::string folder = {});
    ~InstanceSlot();
    InstanceSlot(const InstanceSlot&) = delete;
    InstanceSlot& operator=(const InstanceSlot&) = delete;

    // Takes the lowest free slot; its number, or -1 when no slot could be
    // locked (the folder is not usable).
    int Acquire();
    // Gives the slot back; -1 afterwards.
    void Release();
    int Number() const { return number_; }
    const std::string& Folder() const { return folder_; }

    static std::string DefaultFolder();
    // Upper bound of the slots tried.
    static constexpr int kMaxSlots = 256;

private:
    std::string folder_;
    int fd_ = -1;
    int number_ = -1;
};

// The settings section of an instance: "Settings", or "Settings<n>" above 0.
std::string SettingsSection(int instance);
