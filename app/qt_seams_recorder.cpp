// The recorder data retrieval and SD-card dialogs for the document. Every
// transfer of the retrieval shows the progress dialog (with Cancel) over it.
#include "app/qt_seams.h"
#include "dialogs/data_retrieval_dlg.h"
#include "dialogs/progress_dlg.h"
#include "platform/string_table.h"

DialogResult QtDialogHost::RunDataRetrieval(DataRetrievalModel& model)
{
    CDataRetrievalDlg dlg(model, parent_);
    CProgressDlg progress(&dlg);
    progress.m_nCaptionID = IDS_DATA_RETRIEVAL;
    plat::Progress* previous = model.Comm().m_progress;
    model.Comm().SetProgress(&progress);
    const int result = dlg.exec();
    model.Comm().SetProgress(previous);
    return result == IDOK ? DialogResult::OK : DialogResult::Cancel;
}

DialogResult QtDialogHost::RunSdCard(SdCardModel& model)
{
    COviRecorderDlg dlg(model, parent_);
    return dlg.exec() == IDOK ? DialogResult::OK : DialogResult::Cancel;
}
