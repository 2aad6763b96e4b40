// The checks of the modem dialog's connection interval against the
// deployment plan: how much an interval's download carries, whether it fits
// into the time the instrument has between its measurements, and whether it
// is a whole number of profile intervals.
#pragma once

#include <vector>

#include "config/cconfig.h"

// The plan values the checks read.
struct ModemPlan {
    int instrumentType = 3;
    unsigned profileInterval = 0;   // s
    unsigned averageInterval = 0;   // s
    unsigned beams = 0;
    unsigned cells = 0;
    bool waves = false;
    unsigned waveInterval = 0;      // s
    unsigned waveSamples = 0;
    double frequency = 0.0;         // Hz
    int waveRateCode = 0;           // 0 1 Hz, 1 2 Hz, 2 0.75 Hz
};
ModemPlan ModemPlanOf(const CConfig& config);

// Bytes one connection interval of `seconds` downloads.
double ModemDownloadBytes(const ModemPlan& plan, unsigned seconds);

// The messages (string ids) an interval of connectMinutes gets, in the order
// they are asked; empty when it passes. Plans of other instrument types are
// not checked. A plan whose profile or wave burst interval is 0, or a rate
// of 0, gets only the refusal of the zero interval: nothing is divided by it.
std::vector<unsigned> ModemIntervalMessages(const ModemPlan& plan, int connectMinutes, int baudRate);
