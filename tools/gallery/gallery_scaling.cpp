// The graph scaling dialogs: the chart views' and the sweeps' (with the cell
// row of a velocity sweep).
#include "dialogs/graph_scaling_dlg.h"
#include "gallery.h"

// Shows the two scaling dialogs, with the chart views' one in its fixed and its automatic state.
// Each entry sets the limits and the choice of rows, then initialises and sizes the dialog.
GALLERY_ENTRY(scaling_polar_dialog, "Scaling (chart views, time span row shown)")
{
    auto dlg = std::make_unique<CPolarDlg>();
    dlg->m_bShowTimeSpan = 1;
    dlg->m_dMinimum = -0.5;
    dlg->m_dMaximum = 1.5;
    dlg->m_nTimeSpan = 7;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(scaling_polar_dialog_auto, "Scaling (chart views, automatic)")
{
    auto dlg = std::make_unique<CPolarDlg>();
    dlg->m_bAuto = 1;
    // The minimum is left at its default, since only the upper limit is given here.
    dlg->m_dMaximum = 5.0;
    dlg->m_nTimeSpan = 7;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}

GALLERY_ENTRY(scaling_graph_dialog, "Scaling (sweeps, velocity of a cell with Lag2)")
{
    auto dlg = std::make_unique<CGraphDlg>();
    dlg->m_bShowBin = 1;
    dlg->m_bShowLag2 = 1;
    dlg->m_nCells = 20;
    // The cell has to lie within the 20 cells set above.
    dlg->m_nBin = 4;
    dlg->m_nTimeSpan = 600;
    dlg->m_dMinimum = -1.0;
    dlg->m_dMaximum = 1.0;
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
