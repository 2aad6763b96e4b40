#include "dialogs/progress_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>

#include <algorithm>

#include "dialogs/qt_text.h"
#include "platform/format.h"
#include "platform/string_table.h"

CProgressDlg::CProgressDlg(QWidget* parent) : DialogBase(nullptr), m_pParent(parent), m_nCaptionID(IDS_PROGRESS_CAPTION)
{
    setModal(false);
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    setFixedSize(DialogUnits(0, 0, 186, 90).size());
    m_message = WithId(new QLabel(QStringLiteral("Status (9600 bps) ..."), this), IDC_MESSAGE);
    m_message->setGeometry(DialogUnits(13, 7, 158, 26));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_percent = WithId(new QLabel(QStringLiteral(" 0 %"), this), IDC_PERCENT);
    m_percent->setGeometry(DialogUnits(85, 35, 18, 8).adjusted(-10, 0, 10, 2));
    m_percent->setAlignment(Qt::AlignCenter);
    m_progress = WithId(new QProgressBar(this), IDC_PROGRESS);
    m_progress->setGeometry(DialogUnits(15, 46, 154, 11));
    m_progress->setTextVisible(false);
    m_cancel = WithId(new QPushButton(QStringLiteral("Cancel"), this), IDCANCEL);
    m_cancel->setGeometry(DialogUnits(67, 69, 50, 14));
    m_cancel->setDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, &CProgressDlg::OnCancel);
}

CProgressDlg::~CProgressDlg()
{
    DestroyWindow();
}

bool CProgressDlg::Create(QWidget* parent)
{
    m_pOwner = parent ? parent->window() : nullptr;
    if (m_pOwner == this)
        m_pOwner = nullptr;
    if (m_pOwner && m_pOwner->isEnabled()) {
        m_pOwner->setEnabled(false);
        m_bOwnerDisabled = true;
    }
    OnInitDialog();
    // The window stays in front of its owner without being its child, so the
    // owner's end never deletes this object, which its creator holds.
    winId();
    if (m_pOwner && m_pOwner->windowHandle())
        windowHandle()->setTransientParent(m_pOwner->windowHandle());
    show();
    m_bCreated = true;
    return true;
}

bool CProgressDlg::OnInitDialog()
{
    DialogBase::OnInitDialog();
    m_bCancel = false;
    // A new window starts with the texts of its template.
    m_message->setText(QStringLiteral("Status (9600 bps) ..."));
    m_percent->setText(m_nUpper == m_nLower ? QString() : QStringLiteral(" 0 %"));
    m_cancel->setText(QStringLiteral("Cancel"));
    m_cancel->setEnabled(true);
    m_progress->setRange(m_nLower, m_nUpper);
    m_nPos = m_nLower;
    m_progress->setValue(m_nLower);
    setWindowTitle(DisplayText(plat::LoadString(m_nCaptionID)));
    raise();
    return true;
}

bool CProgressDlg::DestroyWindow()
{
    if (!m_bCreated)
        return true;
    m_bCreated = false;
    if (m_bOwnerDisabled && m_pOwner)
        m_pOwner->setEnabled(true);
    m_bOwnerDisabled = false;
    hide();
    return true;
}

void CProgressDlg::OnCancel()
{
    // Escape and the close box count only while the button can be pressed.
    if (m_cancel->isEnabled())
        m_bCancel = true;
}

void CProgressDlg::SetButtonText(const std::string& text)
{
    m_cancel->setText(DisplayText(text));
}

void CProgressDlg::SetCaption(const std::string& text)
{
    setWindowTitle(DisplayText(text));
}

void CProgressDlg::SetCancelEnabled(bool enabled)
{
    m_cancel->setEnabled(enabled);
    if (!enabled)
        m_bCancel = false;
}

bool CProgressDlg::CancelEnabled() const
{
    return m_cancel->isEnabled();
}

void CProgressDlg::closeEvent(QCloseEvent* event)
{
    OnCancel();
    event->ignore();
}

bool CProgressDlg::CheckCancelButton()
{
    if (m_bCreated)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const bool cancel = m_bCancel;
    m_bCancel = false;
    return cancel;
}

std::string CProgressDlg::PercentText(int position, int lower, int upper)
{
    // An empty range has no percentage (and must not divide by zero).
    if (upper == lower)
        return {};
    long long p = (static_cast<long long>(position) - lower) * 100 / (static_cast<long long>(upper) - lower);
    if (p != 100)
        p %= 100;
    return plat::Format("%lld%%", p);
}

void CProgressDlg::UpdatePercent(int position)
{
    if (!m_bCreated)
        return;
    SetPercentText(PercentText(position, m_nLower, m_nUpper));
}

void CProgressDlg::SetPercentText(const std::string& text)
{
    const QString s = QString::fromStdString(text);
    // An unchanged text is not rewritten, so the label does not flicker.
    if (!text.empty() && m_percent->text() != s)
        m_percent->setText(s);
}

void CProgressDlg::SetMessage(const std::string& text)
{
    m_message->setText(DisplayText(text));
}

void CProgressDlg::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    m_progress->setRange(lower, upper);
    if (upper == lower)
        m_percent->clear();
}

void CProgressDlg::SetStep(int step)
{
    m_nStep = step;
}

void CProgressDlg::ShowPos(int barPos, int percentPos)
{
    // The bar shows positions past its range at its end.
    m_progress->setValue(std::clamp(barPos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper)));
    UpdatePercent(percentPos);
}

void CProgressDlg::SetPos(int pos)
{
    m_nPos = pos;
    ShowPos(pos, pos);
}

void CProgressDlg::StepIt()
{
    // The percentage is that of the previous position plus the step (it
    // wraps around by itself); the bar starts over from its beginning.
    const int stepped = m_nPos + m_nStep;
    m_nPos = (m_nUpper > m_nLower && stepped > m_nUpper) ? m_nLower + (stepped - m_nUpper) : stepped;
    ShowPos(m_nPos, stepped);
}
