// The table of auxiliary devices the person edits in the "Auxiliary Devices"
// dialog: at most kMaxAuxDevices slots in use, one device of each type, the
// slots behind a removed one moving up. Every device keeps an identity of its
// own while the table is edited, so a window's items name devices, not slots.
#pragma once

#include <array>
#include <string>

#include "document/deploy_settings.h"

class AuxDeviceTable {
public:
    static constexpr int kMaxDevices = DeploySettings::kMaxAuxDevices;
    static constexpr int kTypeCount = 5;

    AuxDeviceTable(int count, const std::array<AuxDeviceSlot, kMaxDevices>& slots);

    // The text of a device type as lists show it ("Corvane", "LoadCell",
    // "NMEA out", and two without a name); empty for other numbers.
    static std::string TypeText(int type);

    // Adds a device of a type: its identity, or -1 when nothing was added
    // (a type that names none, a type already present, or all slots in use).
    int Add(int type);
    // Removes the device; false when there is no such device.
    bool Remove(int id);
    void RemoveAll();
    // The slot of a device (-1 when it is not in the table).
    int SlotOf(int id) const;
    int IdOf(int slot) const { return ids_[static_cast<std::size_t>(slot)]; }

    int Count() const { return count_; }
    const std::array<AuxDeviceSlot, kMaxDevices>& Slots() const { return slots_; }
    AuxDeviceSlot& Slot(int slot) { return slots_[static_cast<std::size_t>(slot)]; }

private:
    int count_ = 0;
    std::array<AuxDeviceSlot, kMaxDevices> slots_{};
    std::array<int, kMaxDevices> ids_{};
    int nextId_ = 1;
};
