// The load-processing settings of the Ulk instrument type as the document
// keeps them, what the "Processing" dialog shows of them, and how they are
// handed to the load record.
#pragma once

#include "data/records/ulk_data.h"

struct UlkSettings {
    int averageInterval = 20;     // s
    double normSpeed = 4.5;       // knots
    int warningLevel = 10;        // %
    int speedSource = 0;          // 0 deflector sensor, 1 SW sensor
    int cellIndex = 0;            // from 0
    double gain = 1.0;            // load cell: Y = gain * X + offset
    double offset = 0.0;
    int twoBeams = 0;
    int tiltCompensation = 0;
};

// The dialog's values: the cell shown from 1, at most the plan's number of
// cells (which bounds the dialog's cell control).
struct UlkProcessingModel {
    int averageInterval = 20;
    double normSpeed = 4.5;
    int warningLevel = 10;
    int speedSource = 0;
    int cellNumber = 1;
    int cells = 1;
    double gain = 1.0;
    double offset = 0.0;
    int twoBeams = 0;
    int tiltCompensation = 0;
};

UlkProcessingModel UlkModelFromSettings(const UlkSettings& settings, int cells);
// The settings the dialog's values give (the cell index never below 0).
UlkSettings UlkSettingsFromModel(const UlkProcessingModel& model);
// Hands the settings to the load record and restarts its result list; the
// records to average are the averaging interval in measurement intervals
// (profileInterval s), at least 1.
void ApplyUlkSettings(const UlkSettings& settings, unsigned profileInterval, CUlkData& record);
