// Start-up timing: with QUMO_FIRST_PAINT_PROBE set in the environment the
// program prints "first paint <ms>" (milliseconds since main() began) on
// standard output once the main window has painted for the first time, and
// quits. bench/bench_startup.cpp launches the program this way.
#pragma once

#include <QElapsedTimer>

class QWidget;

// True when the environment asks for the probe.
bool FirstPaintProbeWanted();
// Watches the window's first paint; `sinceStart` was started in main().
void ArmFirstPaintProbe(QWidget* window, const QElapsedTimer& sinceStart);
