// "Data Conversion": the files to convert with their first and last record
// times, sizes and comments; the output folder, prefix and postfix; the
// converted files and the outputs each has, shown in the desktop's viewer.
// What it does lives in DataConversionModel.
#pragma once

#include "dialogs/dialog_base.h"
#include "document/data_conversion.h"

#include <QElapsedTimer>

class QComboBox;
class QProgressBar;
class QPushButton;
class QTreeWidget;

class CDataConversionDlg : public DialogBase
{
    Q_OBJECT
public:
    enum : int {
        kAddFile = 1005,
        kSourceList = 1008,
        kConvertedList = 1012,
        kConvert = 1015,
        kSelectAll = 1017,
        kPrefix = 1018,
        kFolder = 1020,
        kPostfix = 1026,
        kShowPathNames = 1034,
        kChecksum = 1109,
        kViewList = 1162,
        kRemove = 1172,
        kBurstFiles = 1174,
        kSelectFolder = 1196,
        kPreview = 1302,
        kProgress = 1535,
    };
    CDataConversionDlg(DataConversionModel& model, QWidget* parent = nullptr);

    DataConversionModel& m_model;
    QTreeWidget* m_sources = nullptr;
    QTreeWidget* m_converted = nullptr;
    QComboBox* m_view = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_done = nullptr;

    // The rows of both lists from the model.
    void FillLists();
    void FillViewList();
    std::vector<int> SelectedSources() const;

public slots:
    void OnAddFile();
    void OnRemove();
    void OnSelectAll();
    void OnShowPathnames();
    void OnConvert();
    void OnSelectFolder();
    void ViewFile();
    // "Done" ends the dialog; while a file converts it reads "Cancel" and
    // stops the conversion, as do Escape and the close box.
    void OnDone();
    void OnCancel() override;

    // A conversion is running (its controls wait, the window keeps drawing).
    bool Converting() const { return m_converting; }

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    // The first sign of a running conversion: the controls wait and "Done"
    // becomes "Cancel".
    void BeginConverting();
    void EndConverting();
    // Lets the window draw and take the Cancel click, a few dozen times a
    // second at most.
    void PumpEvents();

    bool m_converting = false;
    bool m_stopAsked = false;
    QElapsedTimer m_sincePump;
};
