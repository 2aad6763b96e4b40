// The modeless wave-processing window for the document.
#include "app/qt_seams.h"
#include "dialogs/zezo_zurcessing_dlg.h"
#include "document/deploy_doc.h"

bool QtDialogHost::OpenZezoZurcessing(CDeployDoc& doc, const WaveProcessingModel& model)
{
    auto* dlg = new CZezoZurcessingDlg(parent_);
    dlg->m_data = model;
    // The callbacks run after this function has returned. They capture the document by reference,
    // so it must outlive them; the model is not captured and may go away.
    dlg->onApply = [&doc](const WaveProcessingModel& values, bool ok) { doc.ApplyZezoZurcessing(values, ok); };
    dlg->onClosed = [&doc] { doc.OnZezoZurcessingClosed(); };
    dlg->Create();
    waveProcessing_ = dlg;
    return true;
}

void QtDialogHost::ActivateZezoZurcessing()
{
    DialogBase::BringToFront(waveProcessing_);
}
