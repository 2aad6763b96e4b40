/*
 * Builds the modem settings window, checks its numbers and tests the download interval before
 * closing. DoDataExchange links the controls with the members, while the conversion options have
 * no controls here and pass through a second dialog opened by OnOptions. The automatic download
 * box decides which controls are enabled and whether OnOK asks about the interval. The opener must
 * set m_plan and m_nBaudRate before the dialog runs, as OnOK hands both to ModemIntervalMessages.
 */
#include "dialogs/modem_dlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "config/xq_conf.h"
#include "dialogs/custom_convert_dlg.h"
#include "dialogs/folder_choice.h"
#include "platform/prompt.h"
#include "platform/string_table.h"

CModemDlg::CModemDlg(QWidget* parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlg176"));
    setWindowTitle(QStringLiteral("Modem Connection"));
    auto* grid = new QGridLayout(this);
    // Unit texts such as "seconds" belong to no control and pass a null buddy.
    auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        if (buddy != nullptr)
            l->setBuddy(buddy);
        return l;
    };
    // The limits given to the spinners are repeated in DoDataExchange and must be changed in both
    // places, for example 1 to 144000 for the connect interval.
    auto spin = [this](int id, int low, int high) {
        auto* s = WithId(new QSpinBox(this), id);
        s->setRange(low, high);
        s->setMinimumWidth(s->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 30);
        return s;
    };
    auto* phone = WithId(new QLineEdit(this), kPhoneNumber);
    auto* init = WithId(new QLineEdit(this), kInitString);
    auto* timeout = spin(kDialTimeout, 1, 3600);
    auto* autoDownload = WithId(new QCheckBox(QStringLiteral("&Automatic download"), this), kAutoDownload);
    auto* interval = spin(kConnectInterval, 1, 144000);
    auto* redials = spin(kMaxRedials, 1, 50);
    auto* wait = spin(kRedialWait, 1, 3600);
    auto* folder = WithId(new QLineEdit(this), kDownloadFolder);
    auto* browse = WithId(new QPushButton(QStringLiteral("..."), this), kBrowseDownload);
    auto* exportAscii = WithId(new QCheckBox(QStringLiteral("Export ASC&II files in folder:"), this), kExportAscii);
    auto* asciiFolder = WithId(new QLineEdit(this), kAsciiFolder);
    auto* browseAscii = WithId(new QPushButton(QStringLiteral("..."), this), kBrowseAscii);
    auto* address = WithId(new QLineEdit(this), kRecorderAddress);
    auto* options = WithId(new QPushButton(QStringLiteral("&Options..."), this), kOptions);
    for (QPushButton* b : {browse, browseAscii})
        b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    folder->setMinimumWidth(folder->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);

    // row is raised by the last widget placed in each grid row, so a widget added at the end of a
    // row must take over the increment.
    int row = 0;
    grid->addWidget(label("Phone &number:", phone), row, 0);
    grid->addWidget(phone, row++, 1, 1, 3);
    grid->addWidget(label("Confi&guration:", init), row, 0);
    grid->addWidget(init, row++, 1, 1, 3);
    grid->addWidget(label("&Timeout:", timeout), row, 0);
    grid->addWidget(timeout, row, 1);
    grid->addWidget(label("seconds", nullptr), row++, 2);
    grid->addWidget(autoDownload, row++, 0, 1, 4);
    grid->addWidget(label("&Connect every", interval), row, 0);
    grid->addWidget(interval, row, 1);
    grid->addWidget(label("minutes", nullptr), row++, 2);
    grid->addWidget(label("Max number of &redials:", redials), row, 0);
    grid->addWidget(redials, row++, 1);
    grid->addWidget(label("&Wait", wait), row, 0);
    grid->addWidget(wait, row, 1);
    grid->addWidget(label("seconds before redial", nullptr), row++, 2, 1, 2);
    grid->addWidget(label("Download to &folder:", folder), row, 0);
    grid->addWidget(folder, row, 1, 1, 2);
    grid->addWidget(browse, row++, 3);
    grid->addWidget(exportAscii, row++, 0, 1, 4);
    grid->addWidget(asciiFolder, row, 0, 1, 3);
    grid->addWidget(browseAscii, row++, 3);
    grid->addWidget(label("Recorder address:", address), row, 0);
    grid->addWidget(address, row++, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(options);
    buttons->addStretch();
    auto* ok = WithId(new QPushButton(QStringLiteral("OK"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, row, 0, 1, 4);
    grid->setColumnStretch(2, 1);

    connect(ok, &QPushButton::clicked, this, &CModemDlg::OnOK);
    connect(cancel, &QPushButton::clicked, this, &CModemDlg::OnCancel);
    connect(autoDownload, &QCheckBox::clicked, this, &CModemDlg::OnAutomaticDownload);
    // Both browse buttons share BrowseFolder, told apart by the id of the edit they fill.
    connect(browse, &QPushButton::clicked, this, [this] { BrowseFolder(kDownloadFolder); });
    connect(browseAscii, &QPushButton::clicked, this, [this] { BrowseFolder(kAsciiFolder); });
    connect(options, &QPushButton::clicked, this, &CModemDlg::OnOptions);
}

// Converts the stored option words to the dialog's model and back. The members change as soon as
// the options dialog is accepted, before OK is pressed in this one.
void CModemDlg::OnOptions()
{
    // The options of the automatic downloads: the instrument's own data
    // files, no time span.
    CCustomConvertDlg dlg(this);
    dlg.m_model = UnpackConvertOptions(
        {m_convertOptions, m_convertValue1, m_convertValue2, m_convertValue3, m_convertValue4, m_convertSeparator},
        m_waveProcessing);
    // Has to follow the assignment above, which replaces the whole model including its file type.
    dlg.m_model.fileType = kInstrumentQumo;
    // Leaving the options without OK keeps the stored values as they were.
    if (dlg.exec() != IDOK)
        return;
    // These six members are not part of DoDataExchange, so they must be copied here by hand.
    const ModemConvertOptions packed = PackConvertOptions(dlg.m_model);
    m_convertOptions = packed.options;
    m_convertValue1 = packed.value1;
    m_convertValue2 = packed.value2;
    m_convertValue3 = packed.value3;
    m_convertValue4 = packed.value4;
    m_convertSeparator = packed.separator;
}

// Values are exchanged and range-checked even when automatic download is off and their controls
// are disabled.
void CModemDlg::DoDataExchange(DataExchange& dx)
{
    dx.Check(kAutoDownload, m_autoDownload);
    dx.Text(kConnectInterval, m_connectInterval);
    dx.MinMaxInt(kConnectInterval, m_connectInterval, 1, 144000);
    dx.Text(kMaxRedials, m_maxRedials);
    dx.MinMaxInt(kMaxRedials, m_maxRedials, 1, 50);
    dx.Text(kPhoneNumber, m_phoneNumber);
    dx.Text(kDialTimeout, m_dialTimeout);
    dx.MinMaxInt(kDialTimeout, m_dialTimeout, 1, 3600);
    dx.Text(kDownloadFolder, m_downloadFolder);
    dx.Text(kInitString, m_initString);
    dx.Text(kRedialWait, m_redialWait);
    dx.MinMaxInt(kRedialWait, m_redialWait, 1, 3600);
    dx.Check(kExportAscii, m_exportAscii);
    dx.Text(kAsciiFolder, m_asciiFolder);
    dx.Text(kRecorderAddress, m_recorderAddress);
}

bool CModemDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    // Filling the check box from the member sends no clicked signal, so the enabled states have to
    // be set once by hand, after the base class has filled the controls.
    OnAutomaticDownload();
    return true;
}

// Asks the check box and not m_autoDownload, because a click does not update the member; that
// happens at the next exchange. The phone number, the configuration and the Options button are not
// in the list and stay usable either way.
void CModemDlg::OnAutomaticDownload()
{
    const bool on = static_cast<QCheckBox*>(FindControl(this, kAutoDownload))->isChecked();
    for (int id : {kConnectInterval, kMaxRedials, kRedialWait, kDialTimeout, kDownloadFolder, kBrowseDownload,
                   kExportAscii, kAsciiFolder, kBrowseAscii, kRecorderAddress})
        FindControl(this, id)->setEnabled(on);
}

// editId must name a line edit, as the cast is not checked. Only the text changes here; the member
// follows when OnOK reads the controls. A cancelled choice leaves the text alone.
void CModemDlg::BrowseFolder(int editId)
{
    auto* edit = static_cast<QLineEdit*>(FindControl(this, editId));
    const QString chosen = ChooseFolder(this, QStringLiteral("Save in folder"), edit->text());
    if (!chosen.isEmpty())
        edit->setText(chosen);
}

void CModemDlg::OnOK()
{
    // The members must be current before the interval is tested, and a failed check keeps the
    // dialog open.
    if (!UpdateData(true))
        return;
    // With two findings, Cancel and Cancel closes the dialog, while Cancel and then OK returns to
    // it. Without findings, or with automatic download off, it closes without asking.
    if (m_autoDownload) {
        // OK to a finding keeps the dialog open for a correction; Cancel
        // goes on to the next one.
        for (unsigned id : ModemIntervalMessages(m_plan, m_connectInterval, m_nBaudRate))
            if (plat::GetPrompt().MessageBox(plat::LoadString(id), MB_OKCANCEL) == IDOK)
                return;
    }
    EndDialog(IDOK);
}
