// The wave-processing window, preset as the document presets it for a plan
// sampling waves at 2 Hz.
#include "dialogs/zezo_zurcessing_dlg.h"
#include "document/deploy_settings.h"
#include "gallery.h"

GALLERY_ENTRY(wave_processing_dialog, "Wave processing (2 Hz sampling, standard method)")
{
    auto dlg = std::make_unique<CZezoZurcessingDlg>();
    XqProcPar par = DefaultProcPar();
    par.lowFreqMax = 0.8f;
    par.directionOffset = 12.5f;
    WaveProcessingContext context;
    context.waveRate = 1;
    dlg->m_data = waveproc::PresetWaveProcessing(par, context);
    dlg->InitDialog();
    dlg->adjustSize();
    return dlg;
}
