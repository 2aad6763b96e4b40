// Conversions between the program's own texts, file filters and stored fonts
// and their Qt forms, shared by the views, the dialogs and the main frame.
#pragma once

#include <QFont>
#include <QString>
#include <string>

#include "document/deploy_settings.h"

// Turns the "\r" line breaks of the program's texts into the newlines Qt shows.
QString DisplayText(const std::string& text);

// A filter of the program's form ("Text (*.txt) | *.txt; | All Files (*.*) |
// *.*; ||") in Qt's form ("Text (*.txt);;All Files (*)").
QString QtFilter(const std::string& filter);

// A stored font as a Qt font, and back.
QFont FontFromLogFont(const LogFont& font, const QFont& base);
LogFont LogFontFromFont(const QFont& font);
