// Checks of a planned configuration against the instrument the link has
// read, and the set-up of the link's data records for its configuration.
#include <string>

#include "comm/xq_comm.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace
{

// Holds a plan against the hardware and head records in m_conf, and installs it as the link's user
// record if no check refuses it. The checks run in order and the first refusal ends them, while
// two of them correct the plan itself and go on. Without a valid configuration in m_conf there is
// nothing to compare with, so the plan goes straight to the checksum and framing steps. Beam and
// cell counts are then taken from the installed record before SetupRecords runs.
constexpr WORD kStatusBit2 = 1u << 2;
constexpr WORD kPointeloPlusFirmware = 0xABCD;

void Tell(const std::string& text)
{
    plat::GetPrompt().MessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

} // namespace

BOOL CXqComm::CheckConfiguration(CXqConf& plan, int frequencyKHz)
{
    // Used where m_showErrors may silence the message; the decision taken beside it stands either
    // way.
    auto tellIfShown = [this](const std::string& text) {
        if (m_showErrors)
            Tell(text);
    };
    if (m_configValid) {
        const int f = m_conf.GetHeadFrequency();
        if (frequencyKHz != f) {
            Tell(plat::Format(Text(IDS_HEAD_FREQUENCY_MISMATCH).c_str(), f, frequencyKHz));
            return FALSE;
        }
        const bool statusBit2 = (m_conf.GetHardwareWord(9) & kStatusBit2) != 0;
        const bool compass = m_conf.HasCompass() != 0;
        if (!statusBit2 && plan.GetInstrumentType() == kInstrumentCorvane && plan.GetUserWord(6) == 128 && compass) {
            Tell(Text(IDS_COMPASS_DISABLE_HIGH_RATE));
            return FALSE;
        }
        if (plan.GetUserWord(16) == 0 && !compass) {
            tellIfShown(Text(IDS_NO_COMPASS_ENU));
            // Changes the caller's plan, and the change stays even if a later check refuses the
            // plan.
            plan.SetUserWord(16, 1);
        }
        const WORD w218 = plan.GetUserWord(218);
        // Needs bits 0x10 and 0x01 set and 0x40 clear: 0x11 is refused here, 0x51 is not.
        if (m_instrumentType == kInstrumentQumo && (w218 & 0x10) != 0 && (w218 & 0x40) == 0 && (w218 & 1) != 0 &&
            !statusBit2) {
            tellIfShown(Text(IDS_NO_SUV_2HZ));
            return FALSE;
        }
        if (m_instrumentType == kInstrumentCorvaneProfiler && compass &&
            m_conf.GetHardwareWord(15) == kFirmwareOptionHighResolution && plan.GetUserWord(6) < 512 && !statusBit2) {
            tellIfShown(Text(IDS_SAMPLING_1HZ_ONLY));
            return FALSE;
        }
        if (m_instrumentType == kInstrumentPointelo) {
            if (m_conf.GetHardwareWord(16) == 0 && (plan.GetUserWord(29) & 1) == 0) {
                Tell(Text(IDS_NO_TEMPERATURE_SENSOR));
                return FALSE;
            }
            const WORD w8 = plan.GetUserWord(8);
            if (w8 == 0) {
                // The sampling rate is 50000 / word 8: a zero word is no plan.
                std::string text = Text(IDS_CONFIG_MAY_BE_INVALID);
                text.erase(0, text.find_first_not_of('\r'));
                Tell(text);
                return FALSE;
            }
            // Integer division: a word 8 of 1000 gives 50 and is replaced by 2000, which gives 25;
            // 1924 also gives 25 and stays.
            const int r = 50000 / w8;
            if (m_conf.GetHardwareWord(18) != kPointeloPlusFirmware && r > 25) {
                tellIfShown(plat::Format(Text(IDS_SAMPLING_RATE_SET).c_str(), r, 25));
                plan.SetUserWord(8, 2000);
            }
        }
        // Head word 99 is read as signed, so 0xFFFF counts as -1 and expects option 0.
        const int expected =
            m_conf.GetInstrumentType() == kInstrumentPointelo && static_cast<std::int16_t>(m_conf.GetHeadWord(99)) > 100
                ? 1
                : 0;
        if (plan.GetPointeloOption() != expected) {
            Tell(Text(IDS_PROBE_TYPE_MISMATCH));
            return FALSE;
        }
        if (m_instrumentType == kInstrumentCorvaneProfiler && m_conf.GetFirmwareVersion() < 2.0 &&
            plan.GetUserWord(9) == 4 && (plan.GetUserWord(34) & 0x100) == 0) {
            Tell(Text(IDS_NO_VELOCITY_4_BEAMS));
            return FALSE;
        }
    }

    // Words 8 and 16 may have been changed above, so the checksum is made anew before the record
    // is copied.
    plan.UpdateUserChecksum();
    const ByteView user(plan.User());
    if (user.U8(0) != kStructureSync || user.U8(1) != CXqConf::kUserId || user.U16(2) != CXqConf::kUserSize / 2)
        return FALSE;
    m_conf.User() = plan.User();

    const int beams = m_conf.GetUserWord(9);
    const bool keepsFour = m_instrumentType == kInstrumentPointelo || m_instrumentType == kInstrumentQumo ||
                           (m_instrumentType == kInstrumentCorvaneProfiler && (m_conf.GetUserWord(34) & 0x100) == 0);
    // A word 9 of 4 becomes 3 unless the instrument keeps four: a profiler does so with bit 0x100
    // of word 34 clear, and drops to 3 with it set.
    m_beamCount = beams > 3 && !keepsFour ? 3 : beams;
    m_cellCount = m_conf.GetUserWord(17);
    SetupRecords();
    return TRUE;
}
