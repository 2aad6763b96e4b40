/*
 * Keeps devices packed in the first count_ slots, with ids_ running parallel to slots_. Add
 * appends, Remove closes the gap, and both must treat the two arrays alike. Identities come from a
 * counter that only rises, so one given to a removed device is not handed out again by the same
 * table.
 */
#include "document/aux_devices.h"

#include <algorithm>

AuxDeviceTable::AuxDeviceTable(int count, const std::array<AuxDeviceSlot, kMaxDevices>& slots)
    : count_(std::clamp(count, 0, kMaxDevices)), slots_(slots)
{
    // Unused slots get a number too, but SlotOf does not look past count_, and Add replaces it
    // when the slot comes into use.
    for (int& id : ids_)
        id = nextId_++;
}

std::string AuxDeviceTable::TypeText(int type)
{
    static const char* const kTexts[kTypeCount] = {"Corvane", "LoadCell", "NMEA out", "", ""};
    return type >= 0 && type < kTypeCount ? kTexts[type] : "";
}

int AuxDeviceTable::Add(int type)
{
    if (type < 0 || type >= kTypeCount || count_ >= kMaxDevices)
        return -1;
    // A type already in use is refused, so a type appears at most once among added devices.
    for (int i = 0; i < count_; ++i)
        if (slots_[static_cast<std::size_t>(i)].type == type)
            return -1;
    AuxDeviceSlot& slot = slots_[static_cast<std::size_t>(count_)];
    slot.type = type;
    // A new device's line: the first serial port at 9600 baud, 8 data bits,
    // no parity, one stop bit, no flow control.
    LinkSettings& link = slot.link;
    link.commTimeout = 1;
    link.latencyTimer = 8;
    link.serialPort = PortFromSetting("COM1");
    link.baudRate = 9600;
    link.dataBits = 8;
    link.parity = 0;
    link.stopBits = 0;
    link.flowControl = 2;
    link.rtsControl = 0;
    ids_[static_cast<std::size_t>(count_)] = nextId_++;
    // The old count indexes the new device's identity, and only then does the count grow to
    // include it.
    return ids_[static_cast<std::size_t>(count_++)];
}

int AuxDeviceTable::SlotOf(int id) const
{
    for (int i = 0; i < count_; ++i)
        if (ids_[static_cast<std::size_t>(i)] == id)
            return i;
    return -1;
}

bool AuxDeviceTable::Remove(int id)
{
    const int slot = SlotOf(id);
    if (slot < 0)
        return false;
    // With identities 4, 5 and 6, removing 4 leaves 5 in slot 0 and 6 in slot 1. Slot numbers held
    // from before are then out of date, while identities still match.
    for (int i = slot; i + 1 < count_; ++i) {
        slots_[static_cast<std::size_t>(i)] = slots_[static_cast<std::size_t>(i + 1)];
        ids_[static_cast<std::size_t>(i)] = ids_[static_cast<std::size_t>(i + 1)];
    }
    --count_;
    return true;
}

void AuxDeviceTable::RemoveAll()
{
    count_ = 0;
}
