// The folder dialog of the program's dialogs: it opens in the folder given
// (else the folder chosen last, else the data folder) and the folder chosen
// becomes the one chosen last.
#pragma once

#include <QString>

class QWidget;

// The chosen folder; empty when the person cancelled.
QString ChooseFolder(QWidget* parent, const QString& title, const QString& current);
