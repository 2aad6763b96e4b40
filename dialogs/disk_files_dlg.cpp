/*
 * Builds the window for the disk recording settings and keeps its controls consistent while they
 * are edited. Public members hold the settings, DoDataExchange moves them to and from the
 * controls, and UpdateControls sends the interdependent ones through ApplyDiskFilesRules. An edit
 * is handled as read, rules, write, in that order, because the rules work on the members and may
 * force new values that the controls must then show. OnStart differs from plain OK through
 * m_bStart, which also makes the base name mandatory.
 */
#include "dialogs/disk_files_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "dialogs/qt_text.h"
#include "document/file_dialog_start.h"
#include "dialogs/disk_files_rules.h"
#include "platform/string_table.h"

namespace
{

// The line belongs to its parent widget, which deletes it, so callers can put it in a layout and
// drop the pointer.
QFrame* Separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// The widgets are children of the dialog and get their ids from WithId. The other methods look
// them up by id, so an id used there must be given to a widget here.
CDiskFilesDlg::CDiskFilesDlg(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("Disk Data Recording"));
    auto* baseName = WithId(new QLineEdit(this), kBaseName);
    baseName->setMinimumWidth(baseName->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 48);
    auto* baseLabel = new QLabel(QStringLiteral("Base &Name and Folder:"), this);
    baseLabel->setBuddy(baseName);
    auto* browse = WithId(new QPushButton(QStringLiteral("..."), this), kBrowse);
    browse->setFixedWidth(browse->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);

    auto* binary = WithId(new QCheckBox(QStringLiteral("B&inary format"), this), kBinary);
    auto* ascii = WithId(new QCheckBox(QStringLiteral("&ASCII format"), this), kAscii);
    auto* spectrum = WithId(new QCheckBox(QStringLiteral("&Wave spectrum"), this), kWaveSpectrum);
    // Stays hidden until OnInitDialog, since m_bWaveProcessing can be set only after construction.
    spectrum->setVisible(false);
    auto* autoName = WithId(new QCheckBox(QStringLiteral("Append date/time to &filename"), this), kAutoName);
    auto* format = WithId(new QLabel(QStringLiteral("Format: <BaseName>YYYYMMDDhhmmss.<ext>"), this), kFormatText);
    auto* maxSize = WithId(new QCheckBox(QStringLiteral("&Maximum file size:"), this), kMaxSize);
    auto* maxLength = WithId(new QLineEdit(this), kMaxLength);
    maxLength->setMaximumWidth(maxLength->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 12);
    // The order of the entries is the meaning of m_nUnit, which holds the index: 2 is "minutes".
    m_cbUnit = WithId(new QComboBox(this), kUnit);
    for (const char* unit : {"samples", "hours", "minutes", "seconds"})
        m_cbUnit->addItem(QString::fromLatin1(unit));
    auto* onMaxLabel = WithId(new QLabel(QStringLiteral("On &reaching max size:"), this), kOnMaxSizeLabel);
    auto* createNew = WithId(new QRadioButton(QStringLiteral("Crea&te new file"), this), kCreateNew);
    auto* stop = WithId(new QRadioButton(QStringLiteral("Stop r&ecording"), this), kStopRecording);
    onMaxLabel->setBuddy(createNew);
    auto* append = WithId(new QCheckBox(QStringLiteral("A&ppend to file if existing"), this), kAppend);
    auto* marker = WithId(new QCheckBox(QStringLiteral("Inc&lude marker"), this), kMarker);

    auto* start = WithId(new QPushButton(QStringLiteral("Start"), this), kStart);
    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(baseLabel);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(baseName, 1);
    nameRow->addWidget(browse);
    layout->addLayout(nameRow);
    auto* formats = new QHBoxLayout;
    formats->addWidget(binary);
    formats->addWidget(ascii);
    formats->addWidget(spectrum);
    formats->addStretch();
    layout->addLayout(formats);

    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(new QLabel(QStringLiteral("Options"), this));
    optionsRow->addWidget(Separator(this), 1);
    layout->addLayout(optionsRow);
    auto* options = new QGridLayout;
    options->setColumnMinimumWidth(0, 16);
    options->addWidget(autoName, 0, 0, 1, 4);
    options->addWidget(format, 1, 1, 1, 3);
    options->addWidget(maxSize, 2, 0, 1, 2);
    options->addWidget(maxLength, 2, 2);
    options->addWidget(m_cbUnit, 2, 3);
    options->addWidget(onMaxLabel, 3, 1, 1, 3);
    auto* radios = new QHBoxLayout;
    radios->addWidget(createNew);
    radios->addWidget(stop);
    radios->addStretch();
    options->addLayout(radios, 4, 1, 1, 3);
    options->addWidget(append, 5, 0, 1, 4);
    options->addWidget(marker, 6, 1, 1, 3);
    layout->addLayout(options);
    layout->addWidget(Separator(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(start);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(browse, &QPushButton::clicked, this, &CDiskFilesDlg::OnBrowse);
    connect(start, &QPushButton::clicked, this, &CDiskFilesDlg::OnStart);
    connect(ok, &QPushButton::clicked, this, &DialogBase::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
    // The edits are read when they lose the focus, so that what is being
    // typed is not checked (and written back) at every key.
    connect(baseName, &QLineEdit::editingFinished, this, &CDiskFilesDlg::OnChange);
    connect(maxLength, &QLineEdit::editingFinished, this, &CDiskFilesDlg::OnChange);
    // The clicked signal comes from the user and not from setChecked, so the write-back at the end
    // of OnChange does not call OnChange again.
    for (QAbstractButton* box : {static_cast<QAbstractButton*>(binary), static_cast<QAbstractButton*>(ascii),
                                 static_cast<QAbstractButton*>(spectrum), static_cast<QAbstractButton*>(autoName),
                                 static_cast<QAbstractButton*>(maxSize), static_cast<QAbstractButton*>(createNew),
                                 static_cast<QAbstractButton*>(stop), static_cast<QAbstractButton*>(append),
                                 static_cast<QAbstractButton*>(marker)})
        connect(box, &QAbstractButton::clicked, this, &CDiskFilesDlg::OnChange);
    // Like clicked above, activated is sent for a choice by the user, not for setCurrentIndex.
    connect(m_cbUnit, &QComboBox::activated, this, &CDiskFilesDlg::OnChange);
}

// Serves both directions: m_bSaveAndValidate is set when the controls are read into the members.
// The name is transferred first so that the check after it sees the text just typed; without
// m_bStart an empty or blank name passes that check.
void CDiskFilesDlg::DoDataExchange(DataExchange& dx)
{
    dx.Text(kBaseName, m_strBaseName);
    // "Start" needs a name for the files it is to open.
    if (dx.m_bSaveAndValidate && m_bStart && !BaseNameGiven(m_strBaseName))
        dx.Fail(kBaseName, IDS_ONLINE_ENTER_DISK_FILE);
    dx.Check(kBinary, m_bBinary);
    dx.Check(kAscii, m_bAscii);
    dx.Check(kWaveSpectrum, m_bWaveSpectrum);
    dx.Check(kAutoName, m_bAutoName);
    dx.Check(kMaxSize, m_bMaxSize);
    dx.Text(kMaxLength, m_nMaxLength);
    dx.MinMaxUInt(kMaxLength, m_nMaxLength, 1, 4294967295u);
    // The position in the list is the value: kCreateNew is 0 and kStopRecording is 1, as
    // ApplyDiskFilesRules expects.
    dx.Radio({kCreateNew, kStopRecording}, m_nOnMaxSize);
    dx.Check(kAppend, m_bAppend);
    dx.Check(kMarker, m_bMarker);
    dx.CBIndex(kUnit, m_nUnit);
}

bool CDiskFilesDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    FindControl(this, kWaveSpectrum)->setVisible(m_bWaveProcessing);
    m_cbUnit->setCurrentIndex(m_nUnit);
    UpdateControls();
    // Reading the controls overwrites the choices the rules have just forced, so the rules run
    // again before the final write. With a size limit, new files and autoName 0, the first pass
    // sets 1, this read brings back 0, the second pass sets 1 again and the write ticks the box.
    UpdateData(true);
    UpdateControls();
    UpdateData(false);
    return true;
}

// Without the read first the rules would judge the old choices; without the write last a forced
// choice would change in the member but not on the screen.
void CDiskFilesDlg::OnChange()
{
    UpdateData(true);
    UpdateControls();
    UpdateData(false);
}

// Works on the members alone and changes only the enabled state of the controls. Callers follow it
// with UpdateData(false) to show the forced values.
void CDiskFilesDlg::UpdateControls()
{
    // The values are matched by position to the fields of DiskFilesChoices. Nearly all are plain
    // ints, so a changed order would still compile and mix up the choices.
    DiskFilesChoices c{m_bAscii, m_bWaveSpectrum, m_bMarker, m_bAutoName, m_bMaxSize, m_nOnMaxSize, m_bAppend};
    const DiskFilesEnabled e = ApplyDiskFilesRules(c);
    // Only these three can be changed by the rules; the other fields of c are input.
    m_bAutoName = c.autoName;
    m_bAppend = c.append;
    m_bMarker = c.marker;
    for (int id : {kBinary, kAscii})
        FindControl(this, id)->setEnabled(true);
    FindControl(this, kWaveSpectrum)->setEnabled(e.waveSpectrum);
    for (int id : {kAutoName, kFormatText})
        FindControl(this, id)->setEnabled(e.autoName);
    FindControl(this, kMaxSize)->setEnabled(true);
    for (int id : {kMaxLength, kOnMaxSizeLabel, kUnit, kCreateNew, kStopRecording})
        FindControl(this, id)->setEnabled(e.limit);
    FindControl(this, kAppend)->setEnabled(e.append);
    FindControl(this, kMarker)->setEnabled(e.marker);
}

// m_bStart is set before the exchange because DoDataExchange reads it to demand a base name.
void CDiskFilesDlg::OnStart()
{
    m_bStart = 1;
    if (!UpdateData(true)) {
        // Back to 0, or a later OK would also insist on a name. After success it stays 1 to tell
        // the opener that Start was used.
        m_bStart = 0;
        return;
    }
    EndDialog(IDOK);
}

// Sets path only when it returns true. Being virtual, the choice can be replaced without touching
// OnBrowse.
bool CDiskFilesDlg::ChooseFile(std::string& path)
{
    // The folder of the name typed so far, else the folder used last.
    const std::string folder = FileDialogStart::Instance().StartPath(
        BaseNameGiven(m_strBaseName) ? std::filesystem::path(m_strBaseName).parent_path().string() : std::string());
    QFileDialog dialog(this, QString::fromStdString(plat::LoadString(IDS_CONN_DISK_FILES_BROWSE_TITLE)),
                       QString::fromStdString(folder), QtFilter(plat::LoadString(IDS_CONN_DISK_FILES_FILTER)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The suffix completes a name typed without one; OnBrowse cuts it off again, so "run1" becomes
    // "run1.qmr" and ends as base name "run1".
    dialog.setDefaultSuffix(QStringLiteral("qmr"));
    // New files get a time stamp in their names: nothing is overwritten then.
    if (m_bAutoName)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The test for an empty list protects the front() call below.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = dialog.selectedFiles().front().toStdString();
    // Reached only after acceptance, so a cancelled dialog leaves the remembered folder alone.
    FileDialogStart::Instance().RememberFile(path);
    return true;
}

// The first read gives ChooseFile the name typed so far and keeps other pending edits from being
// overwritten by the write at the end. The rules need not run, as the base name is not one of
// their inputs.
void CDiskFilesDlg::OnBrowse()
{
    UpdateData(true);
    std::string path;
    if (!ChooseFile(path))
        return;
    m_strBaseName = BaseNameOfChosenFile(path);
    UpdateData(false);
}
