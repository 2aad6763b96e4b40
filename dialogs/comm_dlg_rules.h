// The rate lists of the serial-port settings and how a choice is read back.
#pragma once

#include <vector>

struct SerialRateLists {
    std::vector<int> baud;       // the instrument link
    std::vector<int> recorder;   // recorder retrieval and firmware upload
};

// 300 to 115200; with a fast USB-serial adapter driver also 600000 and
// 1200000 (in the link list only in expert mode).
SerialRateLists MakeSerialRateLists(bool fastDriver, bool expert);

// The list index of a rate, -1 when it is not offered.
int RateIndex(const std::vector<int>& list, int rate);

// The rate at a list selection; a missing selection keeps the previous rate.
int RateAtSelection(const std::vector<int>& list, int index, int previous);
