// The modem settings and the Ulk load-processing dialogs for the document.
#include <algorithm>

#include "app/qt_seams.h"
#include "dialogs/modem_dlg.h"
#include "dialogs/ulk_processing_dlg.h"
#include "document/ulk_processing.h"

// The configuration, baudRate and waveProcessing are inputs only and are not written back. All
// other settings shown here return to the model after IDOK, while Cancel leaves the model
// untouched.
DialogResult QtDialogHost::RunModem(ModemModel& model)
{
    CModemDlg dlg(parent_);
    // The dialog gets a plan derived from the configuration, not the configuration itself, so
    // there is nothing to copy back for it.
    dlg.m_plan = ModemPlanOf(model.config);
    dlg.m_nBaudRate = model.baudRate;
    dlg.m_waveProcessing = model.waveProcessing;
    dlg.m_autoDownload = model.autoDownload;
    dlg.m_connectInterval = model.connectInterval;
    dlg.m_maxRedials = model.maxRedials;
    dlg.m_phoneNumber = model.phoneNumber;
    dlg.m_dialTimeout = model.dialTimeout;
    dlg.m_downloadFolder = model.dataFolder;
    dlg.m_initString = model.initString;
    dlg.m_redialWait = model.redialWait;
    dlg.m_exportAscii = model.exportAscii;
    dlg.m_asciiFolder = model.asciiFolder;
    // The dialog's address is unsigned. A plain cast would turn -1 into a huge positive number, so
    // negative values are raised to 0 first: -1 becomes 0, while 5 stays 5. If the dialog leaves
    // that 0 alone, OK stores 0 in place of the negative address.
    dlg.m_recorderAddress = static_cast<unsigned>(std::max(model.recorderAddress, 0));
    dlg.m_convertOptions = static_cast<std::uint32_t>(model.options.fileTypes);
    // The numbered dialog members carry no meaning in their names, so this order is the only link
    // to the options: 1 velocityTime, 2 interpolate, 3 analogInputScaling, 4
    // ignoreTimeDiscrepancies. The block after exec must use the same pairing, or options would
    // swap places.
    dlg.m_convertValue1 = static_cast<std::uint32_t>(model.options.velocityTime);
    dlg.m_convertValue2 = static_cast<std::uint32_t>(model.options.interpolate);
    dlg.m_convertValue3 = static_cast<std::uint32_t>(model.options.analogInputScaling);
    dlg.m_convertValue4 = static_cast<std::uint32_t>(model.options.ignoreTimeDiscrepancies);
    dlg.m_convertSeparator = model.options.delimiter;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.autoDownload = dlg.m_autoDownload;
    model.connectInterval = dlg.m_connectInterval;
    model.maxRedials = dlg.m_maxRedials;
    model.phoneNumber = dlg.m_phoneNumber;
    model.dialTimeout = dlg.m_dialTimeout;
    model.dataFolder = dlg.m_downloadFolder;
    model.initString = dlg.m_initString;
    model.redialWait = dlg.m_redialWait;
    model.exportAscii = dlg.m_exportAscii;
    model.asciiFolder = dlg.m_asciiFolder;
    model.recorderAddress = static_cast<int>(dlg.m_recorderAddress);
    // The casts undo those made before exec.
    model.options.fileTypes = static_cast<std::int32_t>(dlg.m_convertOptions);
    model.options.velocityTime = static_cast<std::int32_t>(dlg.m_convertValue1);
    model.options.interpolate = static_cast<std::int32_t>(dlg.m_convertValue2);
    model.options.analogInputScaling = static_cast<std::int32_t>(dlg.m_convertValue3);
    model.options.ignoreTimeDiscrepancies = static_cast<std::int32_t>(dlg.m_convertValue4);
    model.options.delimiter = dlg.m_convertSeparator;
    return DialogResult::OK;
}

// The number of cells is given to the dialog but not taken back; cellNumber, the choice itself,
// is. The other values make the round trip, and only IDOK changes the model.
DialogResult QtDialogHost::RunUlkProcessing(UlkProcessingModel& model)
{
    CUlkProcessingDlg dlg(parent_);
    dlg.m_nAverageInterval = model.averageInterval;
    dlg.m_dNormSpeed = model.normSpeed;
    dlg.m_nWarningLevel = model.warningLevel;
    dlg.m_nSpeedSource = model.speedSource;
    dlg.m_nCellNumber = model.cellNumber;
    dlg.m_nCells = model.cells;
    dlg.m_dGain = model.gain;
    dlg.m_dOffset = model.offset;
    dlg.m_bTwoBeams = model.twoBeams;
    dlg.m_bTiltCompensate = model.tiltCompensation;
    if (dlg.exec() != IDOK)
        return DialogResult::Cancel;
    model.averageInterval = dlg.m_nAverageInterval;
    model.normSpeed = dlg.m_dNormSpeed;
    model.warningLevel = dlg.m_nWarningLevel;
    model.speedSource = dlg.m_nSpeedSource;
    model.cellNumber = dlg.m_nCellNumber;
    model.gain = dlg.m_dGain;
    model.offset = dlg.m_dOffset;
    model.twoBeams = dlg.m_bTwoBeams;
    model.tiltCompensation = dlg.m_bTiltCompensate;
    return DialogResult::OK;
}
