// The data conversion dialog for the document.
#include "app/qt_seams.h"
#include "dialogs/data_conversion_dlg.h"

DialogResult QtDialogHost::RunDataConversion(DataConversionModel& model)
{
    CDataConversionDlg dlg(model, parent_);
    dlg.exec();
    return DialogResult::OK;
}
