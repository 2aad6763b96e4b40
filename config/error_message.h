// The process-wide text of the last error or notice (g_ErrorMessage). The
// planning model empties it, assigns it or adds to it; the callers of
// CConfig::Recalculate take it and show it when the result is not 0. Empty at
// program start. Safe to use from any thread.
#pragma once

#include <string>

// A copy of the current text.
std::string GetErrorMessage();
// Replaces the text.
void SetErrorMessage(std::string text);
// Appends to the text.
void AppendErrorMessage(const std::string& text);
// Empties the text.
void ClearErrorMessage();
// A copy of the text, which is emptied (what the callers of Recalculate do).
std::string TakeErrorMessage();
// Back to the start state (empty); for tests.
void ResetErrorMessage();
