/*
 * Ties a calibration dialog to the link for as long as the dialog runs. OnInitDialog makes the
 * dialog the link's owner window, Post moves the link's messages onto the GUI thread for
 * HandleMessage, and done stops the instrument before the former owner returns. The attached_ flag
 * guards all of this: it keeps attaching and detaching from happening twice and drops messages
 * that arrive after closing.
 */
#include "dialogs/calib_dlg_base.h"

#include <QMenu>
#include <QMetaObject>

#include "comm/xq_comm.h"
#include "dialogs/chart_customize_dlg.h"
#include "platform/messages.h"

CCalibDialog::CCalibDialog(CXqComm* comm, QWidget* parent)
    : DialogBase(parent), comm_(comm), graph_(new chart::ChartWidget(chart::GraphKind::Line, this, kGraph))
{
    graph_->setObjectName(ControlName(kGraph));
    graph_->setMinimumSize(320, 240);
    setSizeGripEnabled(true);
    connect(graph_, &chart::ChartWidget::rightClicked, this, [this](int, QPoint pos) { OnGraphMenu(pos); });
}

CCalibDialog::~CCalibDialog()
{
    // Only the owner is put back here. The derived part is already gone, so its OnDestroy can no
    // longer be called.
    Detach();
}

bool CCalibDialog::OnInitDialog()
{
    DialogBase::OnInitDialog();
    Attach();
    return true;
}

void CCalibDialog::Attach()
{
    // A second call must not get further, or previousOwner_ would become this dialog itself.
    if (attached_ || comm_ == nullptr)
        return;
    previousOwner_ = comm_->m_ownerWnd;
    comm_->m_ownerWnd = this;
    attached_ = true;
}

void CCalibDialog::Detach()
{
    if (!attached_)
        return;
    attached_ = false;
    comm_->m_ownerWnd = previousOwner_;
}

void CCalibDialog::done(int result)
{
    // OnDestroy runs while the dialog still owns the link, and the flag keeps a repeated done from
    // stopping the instrument again.
    if (attached_)
        OnDestroy();
    Detach();
    DialogBase::done(result);
}

// The return value says that the message was queued, not that it was handled. The guarded pointer
// and attached_ are tested when the call is delivered, since the dialog may have closed or been
// deleted in between.
bool CCalibDialog::Post(UINT msg, WPARAM wParam, LPARAM lParam)
{
    QPointer<CCalibDialog> self(this);
    return QMetaObject::invokeMethod(
        this,
        [self, msg, wParam, lParam] {
            if (self && self->attached_)
                self->HandleMessage(msg, wParam, lParam);
        },
        Qt::QueuedConnection);
}

bool CCalibDialog::Send(UINT msg, WPARAM wParam, LPARAM lParam, unsigned, LRESULT* result)
{
    // The link sends only its log lines; the dialog keeps no log, so they
    // are taken as handled without waiting for the GUI thread.
    if (result != nullptr)
        *result = 0;
    return Post(msg, wParam, lParam);
}

void CCalibDialog::ApplyColors(chart::ChartModel& model) const
{
    if (colors_ == nullptr)
        return;
    const SchemeColors& c = *colors_;
    model.colors.background = c[2];
    model.colors.text = c[1];
    model.colors.frame = c[1];
    model.colors.plotTop = c[5];
    model.colors.plotBottom = c[6];
}

void CCalibDialog::ShowModel(const chart::ChartModel& model)
{
    // The graph gets its own copy, and the colours are applied to that copy, so the caller's model
    // keeps its own.
    graph_->Model() = model;
    ApplyColors(graph_->Model());
    graph_->Redraw();
}

void CCalibDialog::OnGraphMenu(QPoint globalPos)
{
    QMenu menu(this);
    QAction* clear = menu.addAction(QStringLiteral("&Clear"));
    QAction* undo = menu.addAction(QStringLiteral("Undo &Zoom"));
    menu.addSeparator();
    QAction* scaling = menu.addAction(QStringLiteral("&Scaling..."));
    QAction* customize = menu.addAction(QStringLiteral("C&ustomization..."));
    QAction* exportAction = menu.addAction(QStringLiteral("E&xport..."));
    // Dismissing the menu returns null, which matches none of the actions.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == clear)
        OnClear();
    else if (chosen == undo)
        graph_->UndoZoom();
    else if (chosen == scaling)
        OnScaling();
    else if (chosen == customize)
        chart::Customize(*graph_);
    else if (chosen == exportAction)
        graph_->ExportDialog();
}

void MakeBold(QWidget* widget)
{
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}
