// Window-message numbers that workers post to the main frame (or to a dialog
// that has taken over the link). Defined once here for every layer.
#pragma once

#include "win_types.h"

constexpr UINT WM_USER = 0x0400;

constexpr UINT WM_RESUME_COLLECTION = WM_USER + 2;   // automatic connect at start
constexpr UINT WM_AUX_DATA = WM_USER + 10;           // a record of an auxiliary device
constexpr UINT WM_COMM_ERROR = WM_USER + 30;         // link error: checksum error or buffer overflow
constexpr UINT WM_NEW_RECORD = WM_USER + 31;         // a record arrived
constexpr UINT WM_COMM_LOG = WM_USER + 32;           // a line for the communication log
constexpr UINT WM_RESULTS_UPDATED = WM_USER + 33;    // the companion program has new results
constexpr UINT WM_RECORDING_FAILED = WM_USER + 34;   // a write into the recording files failed
constexpr UINT WM_LINK_LOST = WM_USER + 35;          // the port failed on every read: wParam the errno
constexpr UINT WM_PLAYBACK_RECORD = WM_USER + 37;    // a record of the playback file
constexpr UINT WM_PLAYBACK_END = WM_USER + 38;       // end of the playback file
