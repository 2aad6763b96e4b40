/*
 * Builds both rate lists from one ascending table and converts between a rate and its list
 * position, with -1 for a rate the list lacks.
 */
#include "dialogs/comm_dlg_rules.h"

namespace {

constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 600000, 1200000};
constexpr int kStandardRates = 10;

}  // namespace

SerialRateLists MakeSerialRateLists(bool fastDriver, bool expert)
{
    SerialRateLists lists;
    const int offered = fastDriver ? 12 : kStandardRates;
    for (int i = 0; i < offered; ++i) {
        lists.recorder.push_back(kRates[i]);
        // With the fast driver but no expert mode, recorder gets 12 rates while baud stops after
        // ten, at 115200. Without that driver, expert changes nothing.
        if (expert || i < kStandardRates)
            lists.baud.push_back(kRates[i]);
    }
    return lists;
}

int RateIndex(const std::vector<int>& list, int rate)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == rate)
            return static_cast<int>(i);
    return -1;
}

int RateAtSelection(const std::vector<int>& list, int index, int previous)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return previous;
    return list[static_cast<std::size_t>(index)];
}
