// Sea-water formulas: speed of sound, practical salinity and depth from
// pressure, by the standard oceanographic algorithms (UNESCO 1983).
#pragma once

// Speed of sound in m/s (Chen and Millero). Salinity in ppt, temperature in
// °C, pressure in decibars.
double SoundSpeed(double salinity, double temperature, double pressure);

// Practical salinity (PSS-78) from conductivity in mS/cm, temperature in °C
// and pressure in decibars.
double Salinity(double conductivity, double temperature, double pressure);

// Depth in metres from pressure in decibars at a latitude in degrees.
double PressureToDepth(double pressure, double latitude);
