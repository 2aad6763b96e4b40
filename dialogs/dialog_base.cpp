/*
 * Carries each dialog through its life: one initialisation, data exchange in both directions, and
 * an end with IDOK or IDCANCEL. UpdateData hands a DataExchange to the subclass's DoDataExchange
 * and reports whether its checks passed, which decides if OnOK may close the window. The helpers
 * at the end build button rows and labels in the same style.
 */
#include "dialogs/dialog_base.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "platform/prompt.h"

DialogBase::DialogBase(QWidget* parent) : QDialog(parent) {}

bool DialogBase::UpdateData(bool saveAndValidate)
{
    DataExchange dx(this, saveAndValidate, prompt_);
    DoDataExchange(dx);
    return !dx.Failed();
}

void DialogBase::InitDialog()
{
    if (initialized_)
        return;
    // Set before the call, so an InitDialog reached from within OnInitDialog returns at once.
    initialized_ = true;
    OnInitDialog();
}

bool DialogBase::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void DialogBase::showEvent(QShowEvent* event)
{
    InitDialog();
    QDialog::showEvent(event);
}

void DialogBase::ShowModeless()
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Initialises before the window appears; the show event calls InitDialog again, which then
    // does nothing.
    InitDialog();
    show();
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        // An owner centred at (960, 540) and a dialog whose own centre is (200, 150) give the
        // position (760, 390).
        move(area.center() - rect().center());
    }
}

void DialogBase::BringToFront(QWidget* window)
{
    if (window == nullptr)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void DialogBase::OnOK()
{
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void DialogBase::OnCancel()
{
    EndDialog(IDCANCEL);
}

QRect DialogBase::DialogUnits(int x, int y, int width, int height) const
{
    QFontMetrics fm(font());
    // The average width of the Latin letters, as dialog units define it.
    const double cx = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
    const double cy = fm.height();
    // Adding 0.5 before the cast rounds to the nearest pixel: with cx = 7, 286 units are 500.5 and
    // become 501.
    auto px = [cx](int v) { return static_cast<int>(v * cx / 4.0 + 0.5); };
    auto py = [cy](int v) { return static_cast<int>(v * cy / 8.0 + 0.5); };
    return QRect(px(x), py(y), px(width), py(height));
}

QHBoxLayout* OkCancelRow(DialogBase* dlg, const QString& ok, const QString& cancel)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* okButton = WithId(new QPushButton(ok, dlg), IDOK);
    okButton->setDefault(true);
    auto* cancelButton = WithId(new QPushButton(cancel, dlg), IDCANCEL);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    QObject::connect(okButton, &QPushButton::clicked, dlg, &DialogBase::OnOK);
    QObject::connect(cancelButton, &QPushButton::clicked, dlg, &DialogBase::OnCancel);
    return row;
}

QLabel* BuddyLabel(const char* text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setBuddy(buddy);
    return label;
}
