// "Data Record": the modeless window that lists every measurement of the
// document's data file by its time and shows a chosen one in the data and
// graph views. The list is read in slices while the window is open, with a
// bar of the share read and a Stop button, so a large file neither blocks
// the program nor has to be read to its end. The window owns itself: OK and
// Cancel tell the document and delete it.
#pragma once

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/dialog_base.h"
#include "document/measurement_list.h"

class CDeployDoc;
class QListWidget;
class QProgressBar;
class QPushButton;

class CDataRecordDlg : public DialogBase {
    Q_OBJECT
public:
    enum : int { kList = 1229, kUpdate = 1152, kProgress = 1230, kStop = 1231 };
    // doc: where a chosen measurement is shown (none: only listed).
    CDataRecordDlg(CDeployDoc* doc, const std::string& path, QWidget* parent = nullptr);
    ~CDataRecordDlg() override;

    // Creates the modeless window and starts the listing.
    void Create();

    // The line of a measurement: its time in the user's date and time format,
    // " + wave data" when a wave burst follows.
    static QString EntryText(const MeasurementEntry& entry);

    // Runs the listing to its end without the timer (tests, the gallery).
    void ListAll();
    bool Listing() const { return timer_.isActive(); }
    // Stops the listing; what was listed stays.
    void StopListing();
    std::uint64_t SelectedPosition() const { return m_nSelectedPos; }
    const MeasurementScan& Scan() const { return scan_; }

    std::string m_strPath;
    std::uint64_t m_nSelectedPos = 0;

public slots:
    void OnUpdate();
    void OnOK() override;
    void OnCancel() override;

protected:
    bool OnInitDialog() override;

private:
    // Lists for about one slice of time and shows the progress.
    void ListSlice();
    void AddEntries(std::size_t from);

    CDeployDoc* doc_;
    MeasurementScan scan_;
    QTimer timer_;
    QListWidget* list_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* stop_ = nullptr;
    bool closed_ = false;
};
