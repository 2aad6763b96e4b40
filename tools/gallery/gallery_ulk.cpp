// The Ulk load-processing dialog.
#include "dialogs/ulk_processing_dlg.h"
#include "gallery.h"

// Builds the processing dialog with preset values: members are assigned before InitDialog and the
// size is adjusted after it, then ownership passes to the caller.
GALLERY_ENTRY(ulk_processing_dialog, "Processing (Ulk load processing: SW sensor in cell 3 of 20)")
{
    auto dlg = std::make_unique<CUlkProcessingDlg>();
    dlg->m_nAverageInterval = 60;
    dlg->m_dNormSpeed = 4.5;
    dlg->m_nWarningLevel = 15;
    dlg->m_nSpeedSource = 1;
    dlg->m_nCells = 20;
    dlg->m_nCellNumber = 3;
    dlg->m_dGain = 1.025;
    dlg->m_dOffset = -12.5;
    dlg->m_bTiltCompensate = 1;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
