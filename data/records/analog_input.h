// Scaling of an analog input's raw count (0-65535 for 0-5 V) into the value
// of the sensor connected to it.
#pragma once

struct CAnalogInput {
    int kind = 0;            // 1: oxygen saturation (%) turned into mg/l
    double lowVoltage = 0.0;   // V
    double highVoltage = 5.0;  // V
    double lowValue = 0.0;
    double highValue = 5.0;
    double offset = 0.0;
};

// The scaled value of a raw count; the raw count itself when the two voltages
// are (nearly) equal. Temperature in °C and salinity in ppt serve the oxygen
// conversion.
double ScaleAnalogInput(const CAnalogInput& input, double raw, double temperature, double salinity);
