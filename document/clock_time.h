// The time the set-clock dialogs hand back, without widgets.
#pragma once

// The PC time when asked, else the date's year, month and day with the time
// of day's hour, minute and second (0.0 when either does not break down).
// oleNow is the PC time.
double ClockTimeToSet(bool usePcTime, double date, double timeOfDay, double oleNow);

// The current local time as a date value (from the process's clock).
double OleNow();
