// The small dialogs of playback and processing: the playback file with its
// rate, the tag of a data-file mark, the time constant of the display filter
// and the mounting height of the wave processing. Each is preset through its
// members, run modally and read back after OK; the ranges are checked by the
// data exchange, which keeps the dialog open on a refused value.
#pragma once

#include <string>

#include "dialogs/dialog_base.h"

class FileDialogs;

// "Playback": the data file ("..." browses for it) and the rate in ms.
class CPlaybackDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kFile = 1616, kBrowse = 1196, kRate = 1617 };
    static constexpr int kMinRate = 1;
    static constexpr int kMaxRate = 3600000;
    // files: where "..." asks for the file (none: the button does nothing).
    explicit CPlaybackDlg(FileDialogs* files, QWidget* parent = nullptr);

    std::string m_strFile;
    int m_nRate = 0;

    void OnBrowse();

protected:
    void DoDataExchange(DataExchange& dx) override;

private:
    FileDialogs* files_;
};

// "Mark Data File": a tag of any length, several lines.
class CFileMarkDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kTag = 1285 };
    explicit CFileMarkDlg(QWidget* parent = nullptr);

    std::string m_strTag;

protected:
    void DoDataExchange(DataExchange& dx) override;
};

// "Filter": the display filter's time constant, 0.0 to 65535.0.
class CFilterDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kTimeConstant = 1136 };
    explicit CFilterDlg(QWidget* parent = nullptr);

    double m_dTimeConstant = 0.0;

protected:
    void DoDataExchange(DataExchange& dx) override;
};

// "Mounting": the mounting height in metres, any number.
class CMountingDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kHeight = 1150 };
    explicit CMountingDlg(QWidget* parent = nullptr);

    double m_dHeight = 0.0;

protected:
    void DoDataExchange(DataExchange& dx) override;
};
