// "Recorder Data Retrieval": the recorder's files with their sizes, first
// record times and comments, the recorder's space, and the retrieval of a
// file (optionally split into parts) or a dump of a recorder address range.
// What it does lives in DataRetrievalModel; the window shows it.
//
// "SD Memory Card": the files of the recorder module's SD card and its
// space (SdCardModel); it only lists.
#pragma once

#include "dialogs/dialog_base.h"
#include "document/recorder_dialogs.h"

#include <QAbstractItemView>
#include <QStringList>

#include <utility>
#include <vector>

class QLayout;
class QTreeWidget;
class QTreeWidgetItem;

// A date value in the user's locale date and time ("" for an invalid one).
QString LocaleDateTimeText(double oleDate);

// A list of files: a row each, no tree lines, whole rows selected in the
// given way, the given column headers, the last column stretched to the
// list's edge. The caller sets the other columns' widths.
QTreeWidget* MakeFileList(QWidget* parent, int id, const QStringList& headers,
                          QAbstractItemView::SelectionMode selection);

// What the two dialogs share: the list (1074) and the space rows.
class CRecorderListDlg : public DialogBase
{
    Q_OBJECT
public:
    enum : int {
        kList = 1074,
        kFreeMb = 1315,
        kUsedMb = 1316,
        kCapacityMb = 1317,
        kUsedBytes = 1318,
        kFreeBytes = 1319,
        kCapacityBytes = 1320,
    };
    using DialogBase::DialogBase;

    // The list is read from the instrument when the dialog starts (the
    // gallery shows a model filled beforehand).
    bool m_bReadList = true;
    QTreeWidget* m_list = nullptr;

protected:
    static void ExchangeSpace(DataExchange& dx, RecorderSpaceTexts& space);
    // The list, the space rows and "Done" around the dialog's own controls.
    void Build(QLayout* middle, const std::vector<std::pair<const char*, int>>& columns, int minimumListHeight);
};

class CDataRetrievalDlg : public CRecorderListDlg
{
    Q_OBJECT
public:
    enum : int {
        kSplit = 1164,
        kMaxSize = 1165,
        kIncludeHeader = 1166,
        kMaxSizeLabel = 1167,
        kDump = 1169,
        kAmount = 1170,
        kCrcCheck = 1308,
        kOffset = 1321,
        kIncludeFat = 1348,
        kAll = 1472,
        kRetrieve = 1530,
    };
    CDataRetrievalDlg(DataRetrievalModel& model, QWidget* parent = nullptr);

    DataRetrievalModel& m_model;

public slots:
    // "Done": refuses a split size below the smallest part a split download
    // writes, so that the settings never keep it.
    void OnOK() override;
    void OnRetrieve();
    void OnDblclkFileList(QTreeWidgetItem* item);
    void OnSplitFile();
    void OnDump();
    void OnIncludeFat();
    void OnAll();

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void FillList();
    void UpdateControls();
    int SelectedRow() const;

    bool m_checkSplitSize = false;
};

class COviRecorderDlg : public CRecorderListDlg
{
    Q_OBJECT
public:
    COviRecorderDlg(SdCardModel& model, QWidget* parent = nullptr);

    SdCardModel& m_model;

protected:
    void DoDataExchange(DataExchange& dx) override;
    bool OnInitDialog() override;

private:
    void FillList();
};
