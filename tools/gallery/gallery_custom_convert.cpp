// The conversion options dialog for one Qumo file with wave processing
// (its time span editable) and for Pointelo files (no time span, "YPW").
#include "dialogs/custom_convert_dlg.h"
#include "gallery.h"

namespace {

std::unique_ptr<QWidget> Options(int type, bool waveProcessing, double from, double to)
{
    auto dlg = std::make_unique<CCustomConvertDlg>();
    dlg->m_model = ConversionOptionsFor(type, waveProcessing, false, from, to, 0, 0, 0, ";");
    dlg->InitDialog();
    dlg->resize(dlg->sizeHint());
    return dlg;
}

}  // namespace

GALLERY_ENTRY(custom_convert_dialog, "Conversion options (one Qumo file, wave processing)")
{
    return Options(3, true, 45418.2916667, 45418.2986);
}

GALLERY_ENTRY(custom_convert_dialog_pointelo, "Conversion options (Pointelo files)")
{
    return Options(6, false, 45418.2916667, 45418.2986);
}

GALLERY_ENTRY(custom_convert_dialog_several, "Conversion options (several files: no time span)")
{
    return Options(3, false, 0.0, 0.0);
}
