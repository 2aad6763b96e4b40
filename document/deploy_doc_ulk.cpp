// The load processing of the Ulk instrument type: the "Processing" dialog on
// the document's settings, handed on to its load record.
#include <algorithm>

#include "document/deploy_doc.h"
#include "document/ulk_processing.h"

// The dialog edits this model rather than the settings, so a cancelled dialog leaves the document
// as it was. UlkSettingsFromModel takes the same fields back.
UlkProcessingModel UlkModelFromSettings(const UlkSettings& s, int cells)
{
    UlkProcessingModel m;
    m.averageInterval = s.averageInterval;
    m.normSpeed = s.normSpeed;
    m.warningLevel = s.warningLevel;
    m.speedSource = s.speedSource;
    m.cells = cells;
    // The dialog counts cells from 1, the settings from 0. With 10 cells, index 4 shows as 5 and
    // index 12 is held at 10.
    m.cellNumber = std::min(s.cellIndex + 1, cells);
    m.gain = s.gain;
    m.offset = s.offset;
    m.twoBeams = s.twoBeams;
    m.tiltCompensation = s.tiltCompensation;
    return m;
}

UlkSettings UlkSettingsFromModel(const UlkProcessingModel& m)
{
    UlkSettings s;
    s.averageInterval = m.averageInterval;
    s.normSpeed = m.normSpeed;
    s.warningLevel = m.warningLevel;
    s.speedSource = m.speedSource;
    // Back to counting from 0; a cell number of 0, which a configuration without cells gives,
    // becomes index 0 instead of -1.
    s.cellIndex = std::max(m.cellNumber - 1, 0);
    s.gain = m.gain;
    s.offset = m.offset;
    s.twoBeams = m.twoBeams;
    s.tiltCompensation = m.tiltCompensation;
    return s;
}

void ApplyUlkSettings(const UlkSettings& s, unsigned profileInterval, CUlkData& r)
{
    // An interval of 0 would divide by zero below, so it counts as 1.
    const unsigned interval = std::max(profileInterval, 1u);
    // Whole profiles that fit in the averaging time, at least one: 600 over 60 gives 10, 90 over
    // 60 gives 1, and a negative time counts as 0 and also gives 1.
    r.m_recordsToAverage = std::max(static_cast<unsigned>(std::max(s.averageInterval, 0)) / interval, 1u);
    r.m_speedSource = static_cast<std::uint32_t>(s.speedSource);
    r.m_normSpeed = s.normSpeed;
    r.m_warningLevel = s.warningLevel;
    r.m_gain = s.gain;
    r.m_offset = s.offset;
    r.m_cellNumber = static_cast<std::uint32_t>(s.cellIndex + 1);
    r.m_tiltCompensation = s.tiltCompensation != 0;
    r.m_twoBeams = s.twoBeams != 0;
    // Comes last, when the record already holds the new parameters.
    r.ResetResults();
}

void CDeployDoc::OnUlkProcessing()
{
    UlkProcessingModel model = UlkModelFromSettings(m_ulkSettings, static_cast<int>(m_config.NumberOfCells));
    if (Dialogs().RunUlkProcessing(model) != DialogResult::OK)
        return;
    m_ulkSettings = UlkSettingsFromModel(model);
    ApplyUlkSettings(m_ulkSettings, m_config.ProfileInterval, m_ulk);
}
