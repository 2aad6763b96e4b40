// The data conversion dialog and its options dialog for the document.
#include <QApplication>

#include "app/qt_seams.h"
#include "dialogs/custom_convert_dlg.h"
#include "dialogs/data_conversion_dlg.h"

DialogResult QtDialogHost::RunDataConversion(DataConversionModel& model)
{
    CDataConversionDlg dlg(model, parent_);
    dlg.exec();
    return DialogResult::OK;
}

DialogResult QtDialogHost::RunCustomConvert(CustomConvertModel& model)
{
    // Shown over the conversion dialog that asks for it.
    QWidget* owner = QApplication::activeModalWidget();
    CCustomConvertDlg dlg(owner != nullptr ? owner : parent_);
    dlg.m_model = model;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model = dlg.m_model;
    return DialogResult::OK;
}
