/*
 * Shows a prepared text and lets the user confirm or cancel. The constructor places the controls
 * at fixed dialog-unit positions, DoDataExchange fills the text box, and OnInitDialog picks the
 * font, registers the controls for resizing and sets the caption. The opener must set both strings
 * before the dialog starts.
 */
#include "dialogs/confirm_dlg.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The summary's lines end in CR LF (or a lone CR); the box wants newlines.
QString Lines(const std::string& text)
{
    QString s = QString::fromStdString(text);
    // CR LF pairs must go first: replacing lone CRs first would turn each pair into two newlines
    // and put a blank line after every line.
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

}  // namespace

CConfirmDlg::CConfirmDlg(QWidget* parent) : CResizeDialog(parent)
{
    setWindowTitle(QStringLiteral("Start Deployment"));
    auto* text = WithId(new QPlainTextEdit(this), kText);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Black on white is set explicitly, so the text looks the same under a dark desktop theme.
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    text->setPalette(palette);
    auto* ok = WithId(new QPushButton(QStringLiteral("Confirm"), this), IDOK);
    ok->setDefault(true);
    auto* cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    connect(ok, &QPushButton::clicked, this, &DialogBase::OnOK);
    connect(cancel, &QPushButton::clicked, this, &DialogBase::OnCancel);
    // 235 x 175 dialog units: the text above, the buttons at the bottom right.
    const QRect whole = DialogUnits(0, 0, 235, 175);
    // The margins are 7 units: the text ends at 7 + 221 = 228 and Cancel at 178 + 50 = 228,
    // leaving 7 of the 235.
    resize(whole.size());
    text->setGeometry(DialogUnits(7, 7, 221, 140));
    ok->setGeometry(DialogUnits(124, 154, 50, 14));
    cancel->setGeometry(DialogUnits(178, 154, 50, 14));
}

void CConfirmDlg::DoDataExchange(DataExchange& dx)
{
    // The text is only shown: nothing is read back.
    if (!dx.m_bSaveAndValidate)
        static_cast<QPlainTextEdit*>(FindControl(this, kText))->setPlainText(Lines(m_strText));
}

bool CConfirmDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    // Consolas where it is installed, else the system's fixed-pitch font.
    QFont font(QStringLiteral("Consolas"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // QFontInfo describes the font actually matched, not the one requested, so this detects a
    // proportional substitute.
    if (!QFontInfo(font).fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }
    if (!QFontInfo(font).fixedPitch()) {
        font = QFont(QStringLiteral("DejaVu Sans Mono"), 10);
        font.setStyleHint(QFont::TypeWriter);
    }
    FindControl(this, kText)->setFont(font);
    AddControl(IDOK, 1, 1, 1, 1);
    AddControl(IDCANCEL, 1, 1, 1, 1);
    AddControl(kText, 0, 0, 1, 1);
    FindControl(this, IDOK)->setProperty("text", QString::fromStdString(m_strConfirmCaption));
    return true;
}
