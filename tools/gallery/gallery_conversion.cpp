// The data conversion dialog with files listed and converted.
#include "dialogs/data_conversion_dlg.h"
#include "gallery.h"

namespace {

// Opens the conversion dialog on a model filled by hand, with three source rows and two converted
// rows, so no file is read here. The file dialogs and the frame are null objects with static
// storage, like the model built on them. The model keeps its state between calls, so the entry
// sets the fields it shows again each time.
NullFileDialogs g_convFiles;
NullDocFrame g_convFrame;

}  // namespace

GALLERY_ENTRY(data_conversion_dialog, "Data Conversion (three files, two converted, one incomplete)")
{
    static DataConversionModel model(g_convFiles, g_convFrame, false, false);
    model.m_folder = "/home/user/data/site1";
    model.m_prefix = "A_";
    model.m_postfix = "_x";
    model.m_sources.clear();
    ConversionSourceRow a;
    a.path = "/home/user/data/site1/SITE01.qmr";
    // Times are days with a fraction: 0.2916667 of a day is 07:00:00 and 0.2986 is 07:09:59, the
    // two times in the second converted row's message.
    a.start = 45418.2916667;
    a.stop = 45418.2986;
    a.size = 180784;
    a.comment = "Harbour mooring";
    a.read = true;
    // Copying keeps the size and the read flag; the third row starts from defaults instead.
    ConversionSourceRow b = a;
    b.path = "/home/user/data/site1/CAST01.qmr";
    b.start = 45418.3333;
    b.stop = b.start + 365.0;
    b.stopText = " (not found)";
    b.comment = "";
    ConversionSourceRow c;
    c.path = "/home/user/data/site1/broken.qmr";
    model.m_sources = {a, b, c};
    model.m_converted = {{"/home/user/data/site1/A_SITE01_x.hdr", 0, 45418.2916667, 45418.2986},
                         {"/home/user/data/site1/A_CAST01_x.hdr", 2, 0.0, 0.0,
                          "at byte 94384, after 600 records converted, the record time goes back from 2024-05-06 "
                          "07:09:59 to 2024-05-06 07:00:00; records whose times go back were left out: 600 of 1200 "
                          "records converted"}};
    auto dlg = std::make_unique<CDataConversionDlg>(model);
    dlg->InitDialog();
    dlg->resize(dlg->sizeHint().width() + 320, dlg->sizeHint().height());
    return dlg;
}
