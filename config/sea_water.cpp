/*
 * Evaluates three independent sea-water formulas as nested polynomials, with no shared state and
 * no range checks on the inputs. The coefficients are tied to the units stated in the header, so a
 * caller with other units must convert first. The nesting order is part of each formula: moving a
 * bracket changes the power a coefficient belongs to.
 */
#include "config/sea_water.h"

#include <cmath>

double SoundSpeed(double salinity, double temperature, double pressure)
{
    const double S = salinity;
    const double T = temperature;
    // The polynomials below take bars: 1000 decibars become 100.
    const double P = pressure / 10.0;   // bars
    // The absolute value keeps a slightly negative salinity from turning the whole result into
    // NaN.
    const double SR = std::sqrt(std::fabs(S));

    // S**2 term
    const double D = 1.727e-3 - 7.9836e-6 * P;
    // S**3/2 term
    const double B1 = 7.3637e-5 + 1.7945e-7 * T;
    const double B0 = -1.922e-2 - 4.42e-5 * T;
    const double B = B0 + B1 * P;
    // S**1 term
    const double A3 = (-3.389e-13 * T + 6.649e-12) * T + 1.100e-10;
    const double A2 = ((7.988e-12 * T - 1.6002e-10) * T + 9.1041e-9) * T - 3.9064e-7;
    const double A1 = (((-2.0122e-10 * T + 1.0507e-8) * T - 6.4885e-8) * T - 1.2580e-5) * T + 9.4742e-5;
    const double A0 = (((-3.21e-8 * T + 2.006e-6) * T + 7.164e-5) * T - 1.262e-2) * T + 1.389;
    const double A = ((A3 * P + A2) * P + A1) * P + A0;
    // S**0 term
    const double C3 = (-2.3643e-12 * T + 3.8504e-10) * T - 9.7729e-9;
    const double C2 = (((1.0405e-12 * T - 2.5335e-10) * T + 2.5974e-8) * T - 1.7107e-6) * T + 3.1260e-5;
    const double C1 = (((-6.1185e-10 * T + 1.3621e-7) * T - 8.1788e-6) * T + 6.8982e-4) * T + 0.153563;
    const double C0 = ((((3.1464e-9 * T - 1.47800e-6) * T + 3.3420e-4) * T - 5.80852e-2) * T + 5.03711) * T + 1402.388;
    const double C = ((C3 * P + C2) * P + C1) * P + C0;

    // With zero salinity only the pure-water part C remains, 1402.388 m/s at 0 °C and zero
    // pressure.
    return C + (A + B * SR + D * S) * S;
}

double Salinity(double conductivity, double temperature, double pressure)
{
    // Conductivity relative to standard sea water: 42.914 at 15 °C and zero pressure gives a ratio
    // of 1 and a salinity of 35.
    const double R = conductivity / 42.914;
    const double T = temperature;
    const double P = pressure;
    const double DT = T - 15.0;

    // Conductivity ratio of standard sea water at T.
    const double RT35 = (((1.0031e-9 * T - 6.9698e-7) * T + 1.104259e-4) * T + 2.00564e-2) * T + 0.6766097;
    // Pressure correction.
    const double C = P * (2.070e-5 + P * (-6.370e-10 + P * 3.989e-15));
    const double B = 1.0 + T * (3.426e-2 + T * 4.464e-4);
    const double A = 4.215e-1 - 3.107e-3 * T;
    double RT = R / (RT35 * (1.0 + C / (B + A * R)));
    // A negative ratio would make the square root NaN.
    if (RT < 0.0)
        RT = 0.0;
    RT = std::sqrt(RT);

    return ((((2.7081 * RT - 7.0261) * RT + 14.0941) * RT + 25.3851) * RT - 0.1692) * RT + 0.0080 +
           (DT / (1.0 + 0.0162 * DT)) *
               (((((-0.0144 * RT + 0.0636) * RT - 0.0375) * RT - 0.0066) * RT - 0.0056) * RT + 0.0005);
}

double PressureToDepth(double pressure, double latitude)
{
    const double P = pressure;
    const double s = std::sin(latitude / 57.29578);
    const double X = s * s;
    // Gravity at the latitude, with a small increase for pressure. At the equator 1000 decibars
    // give about 992.12 m.
    const double GR = 9.780318 * (1.0 + (5.2788e-3 + 2.36e-5 * X) * X) + 1.092e-6 * P;
    const double DEPTHM = (((-1.82e-15 * P + 2.279e-10) * P - 2.2512e-5) * P + 9.72659) * P;
    return DEPTHM / GR;
}
