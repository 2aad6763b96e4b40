/*
 * Keeps an instrument's hardware, head, extended head and user records as raw bytes and turns
 * their words and bits into values and back. The installers check framing and, when enforced, the
 * checksum before they copy a record. The instrument type is then derived from the hardware
 * identification and the head serial, and defaults, analog coding and several feature tests follow
 * from it. Defaults for the user record read the head record, so the head belongs in place first.
 * User-record setters leave the checksum word as it was, so UpdateUserChecksum comes after the
 * last change.
 */
#include "config/xq_conf.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "config/instrument_clock.h"
#include "config/record_helpers.h"
#include "config/sea_water.h"
#include "platform/calendar.h"
#include "platform/format.h"

namespace {

// Byte offsets of the fields the holder itself reads or writes.
constexpr std::size_t kHwIdentification = 4;     // 8 characters
constexpr std::size_t kHwTallorFirmware = 14;    // 4 characters
constexpr std::size_t kHwSyncDataOutDelay = 34;
constexpr std::size_t kHwSyncPowerDownDelay = 35;
constexpr std::size_t kHwFirmwareVersion = 42;   // 4 characters
constexpr std::size_t kHeadSerial = 10;          // 12 characters
constexpr std::size_t kHeadSerialWidth = 12;
constexpr std::size_t kHeadMatrix = 30;          // 3 x 3 signed words
constexpr std::size_t kUserName = 40;            // 6 characters
constexpr std::size_t kUserNameWidth = 6;
constexpr std::size_t kUserStartTime = 48;       // BcdClock
constexpr std::size_t kUserInterval = 54;        // 32-bit
constexpr std::size_t kUserComments = 256;       // 80 characters
constexpr std::size_t kUserCommentsWidth = 80;
// The byte offset of word 234: 2 * 234 = 468. The second 32-bit value follows four bytes later, at
// word 236.
constexpr std::size_t kUserWords234To237 = 468;

// 25 degrees, as the encoders of the distance registers use it.
constexpr double kAngle25 = 0.4363323129985824;

// Rounds half away from zero and keeps the low 16 bits of the result, as the
// 16-bit register stores do. Values no register could hold (NaN, infinities)
// store 0.
WORD StoreRounded(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Starting from the truncated value treats both signs alike: -2.5 becomes -2, the difference
    // of 0.5 reaches the limit, and the result is -3.
    double r = std::trunc(value);
    if (std::fabs(value - r) >= 0.5)
        r += value < 0 ? -1.0 : 1.0;
    // Only the low 16 bits survive: reduce modulo 65536 in floating point
    // first so that any magnitude converts safely.
    r = std::fmod(r, 65536.0);
    // A negative remainder is moved up to its two's complement form, so -3 is stored as 65533. A
    // value of 70000 has already wrapped to 4464 above.
    if (r < 0)
        r += 65536.0;
    return static_cast<WORD>(static_cast<long long>(r) & 0xFFFF);
}

// Truncates toward zero and keeps the low 16 bits.
WORD StoreTruncated(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Here -1.9 becomes -1 and is stored as 65535, and 65537.8 becomes 1.
    double r = std::fmod(std::trunc(value), 65536.0);
    if (r < 0)
        r += 65536.0;
    return static_cast<WORD>(static_cast<long long>(r) & 0xFFFF);
}

// Checks that the record starts with the sync byte, the expected identifier and its own size in
// words. The length test stands first, so a short record is refused before the fields are read.
bool Framed(ByteView record, BYTE id, WORD sizeWords)
{
    return record.Has(0, 2u * sizeWords) && record.U8(0) == kStructureSync && record.U8(1) == id &&
           record.U16(2) == sizeWords;
}

// The last word holds the checksum of the words before it. Call it after Framed has succeeded,
// since it relies on the record having its full length.
bool ChecksumMatches(ByteView record, std::size_t sizeWords)
{
    const int n = static_cast<int>(sizeWords) - 1;
    return CalcChecksum(record, n) == record.Word(static_cast<std::size_t>(n));
}

template <std::size_t N>
WORD GetWord(const std::array<BYTE, N>& record, int n)
{
    // Negative numbers are refused before the conversion to an unsigned type, which would turn
    // them into huge indexes. Reading outside the record gives 0, and PutWord ignores such a
    // write.
    if (n < 0 || static_cast<std::size_t>(n) >= N / 2)
        return 0;
    return ByteView(record).Word(static_cast<std::size_t>(n));
}

template <std::size_t N>
void PutWord(std::array<BYTE, N>& record, int n, WORD value)
{
    if (n < 0 || static_cast<std::size_t>(n) >= N / 2)
        return;
    MutableByteView(record).PutWord(static_cast<std::size_t>(n), value);
}

// Computes the sum over the words before the last one and stores it there. A later change to the
// record makes the stored sum stale, so this is the final step before a record is sent or saved.
template <std::size_t N>
WORD UpdateChecksum(std::array<BYTE, N>& record)
{
    constexpr int n = static_cast<int>(N / 2) - 1;
    const WORD sum = CalcChecksum(ByteView(record), n);
    PutWord(record, n, sum);
    return sum;
}

}  // namespace

CXqConf::CXqConf() = default;
CXqConf::~CXqConf() = default;

// ---- Word access -----------------------------------------------------------

WORD CXqConf::GetUserWord(int n) const { return GetWord(m_user, n); }
void CXqConf::SetUserWord(int n, WORD value) { PutWord(m_user, n, value); }
WORD CXqConf::GetHardwareWord(int n) const { return GetWord(m_hardware, n); }
void CXqConf::SetHardwareWord(int n, WORD value) { PutWord(m_hardware, n, value); }
WORD CXqConf::GetHeadWord(int n) const { return GetWord(m_head, n); }
void CXqConf::SetHeadWord(int n, WORD value) { PutWord(m_head, n, value); }

WORD CXqConf::UpdateHardwareChecksum() { return UpdateChecksum(m_hardware); }
WORD CXqConf::UpdateHeadChecksum() { return UpdateChecksum(m_head); }
WORD CXqConf::UpdateExtHeadChecksum() { return UpdateChecksum(m_extHead); }
WORD CXqConf::UpdateUserChecksum() { return UpdateChecksum(m_user); }

// ---- Installers ------------------------------------------------------------

bool CXqConf::SetAllConfig(ByteView hardware, ByteView head, ByteView user)
{
    if (!Framed(hardware, kHardwareId, kHardwareSize / 2) ||
        (m_checksumsEnforced && !ChecksumMatches(hardware, kHardwareSize / 2)))
        return false;
    std::memcpy(m_hardware.data(), hardware.data(), kHardwareSize);

    if (!Framed(head, kHeadId, kHeadSize / 2) || (m_checksumsEnforced && !ChecksumMatches(head, kHeadSize / 2)))
        return false;
    std::memcpy(m_head.data(), head.data(), kHeadSize);

    if (!Framed(user, kUserId, kUserSize / 2) || (m_checksumsEnforced && !ChecksumMatches(user, kUserSize / 2)))
        return false;
    std::memcpy(m_user.data(), user.data(), kUserSize);

    // Has to follow the user record's copy, because classification may write user word 17 and the
    // copy would overwrite it.
    ClassifyInstrument();
    return true;
}

bool CXqConf::SetHardwareConfig(ByteView hardware)
{
    // Two identifiers are accepted here, while SetAllConfig accepts just the first.
    if (!Framed(hardware, kHardwareId, kHardwareSize / 2) && !Framed(hardware, kHardwareId2, kHardwareSize / 2))
        return false;
    if (m_checksumsEnforced && !ChecksumMatches(hardware, kHardwareSize / 2))
        return false;
    std::memcpy(m_hardware.data(), hardware.data(), kHardwareSize);
    // Classification needs the head serial, so it waits until a head record is present. Without
    // one, the earlier instrument type stays in force.
    if (m_head[0] == kStructureSync && m_head[1] == kHeadId)
        ClassifyInstrument();
    return true;
}

bool CXqConf::SetExtHeadConfig(ByteView extHead)
{
    if (!Framed(extHead, kExtHeadId, kExtHeadSize / 2) ||
        (m_checksumsEnforced && !ChecksumMatches(extHead, kExtHeadSize / 2)))
        return false;
    std::memcpy(m_extHead.data(), extHead.data(), kExtHeadSize);
    return true;
}

// ---- Defaults --------------------------------------------------------------

void CXqConf::SetDefaults(std::int32_t t)
{
    m_instrumentType = t;
    // Zeroing starts at byte 40 because words 0 to 19, the first 40 bytes, are all assigned below.
    // Words after that which get no default, such as the salinity in word 37, stay 0.
    std::memset(m_user.data() + 40, 0, kUserSize - 40);
    m_user[0] = kStructureSync;
    m_user[1] = kUserId;
    m_user[2] = 0x00;
    m_user[3] = 0x01;

    const WORD timing[] = {75, 35, 75, 1000, 512, 5, 5};
    for (int i = 0; i < 7; ++i)
        SetUserWord(2 + i, timing[i]);
    SetUserWord(9, t == kInstrumentRavik ? 2 : (t == kInstrumentPointelo ? 4 : 3));
    for (int n = 10; n <= 14; ++n)
        SetUserWord(n, 0);
    SetUserWord(15, 1);
    // 0 when the head reports a compass, otherwise 1.
    SetUserWord(16, HasCompass() ? 0 : 1);
    WORD cells = 1;
    // For this type the count depends on the serial: a third character V with a second character
    // other than 3 gives 1, and other serials give 3.
    if (t == kInstrumentRavik)
        cells = HeadSerialChar(3) == 'V' && HeadSerialChar(2) != '3' ? 1 : 3;
    SetUserWord(17, cells);
    SetUserWord(18, 1);
    SetUserWord(19, 5);

    CopyToField(MutableByteView(m_user).Sub(kUserName, kUserNameWidth), "NONAME");
    SetUserWord(23, 1);
    {
        SYSTEMTIME now = plat::GetClock().LocalNow();
        // The start time is kept in whole seconds. If the conversion below fails, the invalid-date
        // marker is handed on instead of a half-converted value.
        now.wMilliseconds = 0;
        double date = kInvalidDate;
        if (!plat::SystemTimeToOleDate(now, date))
            date = kInvalidDate;
        SetDeploymentTime(date);
    }

    SetUserWord(33, 20);
    SetUserWord(34, 0);
    SetUserWord(35, 0);
    SetUserWord(232, kStartNone);
    // A 32-bit value at byte 54 covers words 27 and 28, so it is written by byte offset and not
    // through SetUserWord.
    MutableByteView(m_user).PutU32(kUserInterval, 10800);
    SetUserWord(29, 32);
    SetUserWord(30, 16384);
    SetUserWord(31, 1);
    SetUserWord(32, 1);
    SetUserWord(187, 30);

    // Word 37 was zeroed above, so the default table is computed for salinity 0. SetSalinity
    // rebuilds it when a real value is known.
    UpdateSoundSpeedTable();
    CopyToField(MutableByteView(m_user).Sub(kUserComments, kUserCommentsWidth), "N/A");
    ResetUserWords172To212();

    if (t == kInstrumentQumo) {
        const WORD w[] = {0, 80, 83, 92, 5376, 1024, 0, 0, 0};
        for (int i = 0; i < 9; ++i)
            SetUserWord(218 + i, w[i]);
    } else if (t == kInstrumentRavik) {
        const WORD w[] = {0, 0, 60, 150, 40, 5, 416};
        for (int i = 0; i < 7; ++i)
            SetUserWord(218 + i, w[i]);
    } else if (t == kInstrumentStilon || t == kInstrumentPointelo) {
        const WORD w[] = {3750, 32768, 16384, 32768, 16384, 8192, 160, 0, 0};
        for (int i = 0; i < 9; ++i)
            SetUserWord(218 + i, w[i]);
        // Uses words 5, 8 and 9, which must have been set by now. The defaults for
        // kInstrumentStilon give 32 * 5 / (1000 * 3) = 0.053, which rounds to 0; a zero divisor
        // also stores 0.
        const double divisor = static_cast<double>(GetUserWord(5)) * GetUserWord(9);
        SetUserWord(227, divisor == 0.0 ? 0 : StoreRounded(32.0 * GetUserWord(8) / divisor));
        SetUserWord(228, 16384);
        SetUserWord(229, 0);
        SetUserWord(230, t == kInstrumentPointelo ? 2 : 0);
        SetUserWord(231, 2);
    }

    static const std::int16_t kProfiler[12] = {-92, -92, -92, -92, -61, -31, 0, 31, 62, 92, 123, 153};
    static const std::int16_t kOthers[12] = {0, 0, 0, 0, -246, -51, 139, 229, 238, 11, -124, -195};
    const std::int16_t* tail = t == kInstrumentCorvaneProfiler ? kProfiler : kOthers;
    // The signed values are stored as two's complement words, so -92 becomes 65444. The twelve
    // entries fill words 243 to 254.
    for (int i = 0; i < 12; ++i)
        SetUserWord(243 + i, static_cast<WORD>(tail[i]));
}

// Writes three separate groups: words 172 to 180, 192 to 207 and 210 to 212. The words between the
// groups keep their values, so the zeroing in SetDefaults has to come before this call.
void CXqConf::ResetUserWords172To212()
{
    const WORD a[] = {30, 90, 90, 700, 50, 0, 0, 0, 7};
    for (int i = 0; i < 9; ++i)
        SetUserWord(172 + i, a[i]);
    const WORD b[] = {2, 20, 490, 20, 490, 10, 5, 0, 64, 64, 2, 15, 90, 0, 1, 200};
    for (int i = 0; i < 16; ++i)
        SetUserWord(192 + i, b[i]);
    SetUserWord(210, 15);
    SetUserWord(211, 490);
    SetUserWord(212, 490);
}

// Fills words 38 to 127 with the speed of sound at 90 temperatures, from -4.0 to 40.5 in steps of
// 0.5, for the salinity in word 37, held in tenths. A speed of 1500 is stored as 16384, so 1545
// gives 16875.52 and is stored as 16876. The table ends right before the comments field at byte
// 256.
void CXqConf::UpdateSoundSpeedTable()
{
    const double salinity = GetUserWord(37) * 0.1;
    for (int i = 0; i < 90; ++i) {
        const double temperature = -4.0 + 0.5 * i;
        const double entry = SoundSpeed(salinity, temperature, 0.0) * 16384.0 / 1500.0;
        double r = std::floor(entry + 0.5);   // entries are positive: half away from zero
        // Written as a negated comparison so that NaN also becomes 0. Values too large are held at
        // 65535 here, where StoreRounded would let them wrap.
        if (!(r >= 0.0))
            r = 0.0;
        if (r > 65535.0)
            r = 65535.0;
        SetUserWord(38 + i, static_cast<WORD>(r));
    }
}

// Characters are counted from 1, so k = 1 reads byte 10 of the head record. A position outside the
// field gives 0, which equals none of the letters the callers test for.
char CXqConf::HeadSerialChar(int k) const
{
    if (k < 1 || static_cast<std::size_t>(k) > kHeadSerialWidth)
        return 0;
    return static_cast<char>(m_head[kHeadSerial + static_cast<std::size_t>(k) - 1]);
}

bool CXqConf::IsVl4rx() const
{
    return std::memcmp(m_hardware.data() + kHwIdentification, "VL4RX", 5) == 0;
}

// Derives the instrument type from the hardware identification, refined by the head serial where
// one identification covers several types. The first matching test decides, so the order of the
// branches is part of the rule. It may also change user word 17, which makes an earlier user
// checksum stale.
std::int32_t CXqConf::ClassifyInstrument()
{
    const char* ident = reinterpret_cast<const char*>(m_hardware.data() + kHwIdentification);
    const char* serial = reinterpret_cast<const char*>(m_head.data() + kHeadSerial);
    const char c1 = HeadSerialChar(1), c2 = HeadSerialChar(2), c3 = HeadSerialChar(3);
    // The codes are compared as three raw bytes inside fixed-size fields, so no terminator is
    // needed in the record.
    auto identIs = [&](const char* code) { return std::memcmp(ident, code, 3) == 0; };
    auto serialBegins = [&](const char* code) { return std::memcmp(serial, code, 3) == 0; };

    std::int32_t type;
    if (IsBTrackText(ident, 8) || IsBTrackText(serial, static_cast<int>(kHeadSerialWidth))) {
        type = kInstrumentQumo;
    } else if (identIs("STI")) {
        type = kInstrumentStilon;
    } else if (identIs("PTO") || identIs("KTN")) {
        type = kInstrumentPointelo;
    } else if (identIs("LBX")) {
        type = kInstrumentCorvaneProfiler;
    } else if (identIs("CRV")) {
        // Within this identification the third serial character outranks the first: "E3K" is
        // kInstrumentCorvane because of its K, although E followed by 3 would otherwise mean
        // kInstrumentRavik. "EBV" reaches that later test and becomes kInstrumentRavik.
        if (serialBegins("HBQ") || serialBegins("HBH") || serialBegins("HBV") || serialBegins("HDV"))
            type = kInstrumentCorvaneProfiler;
        else if (c3 == 'P' || c3 == 'Z')
            type = kInstrumentCorvaneProfiler;
        else if (c3 == 'K' || c3 == 'L')
            type = kInstrumentCorvane;
        else if ((c1 == 'E' && (c3 == 'Q' || c3 == 'V' || c2 == '3')) || c1 == 'S')
            type = kInstrumentRavik;
        else
            type = kInstrumentCorvane;
    } else if (identIs("QMR")) {
        type = kInstrumentQumo;
    } else if (identIs("FXD")) {
        type = c1 == 'W' ? kInstrumentQumo : kInstrumentMeridane;
    } else if (identIs("FXP")) {
        type = kInstrumentMeridane;
    } else if (IsVl4rx()) {
        type = ident[5] == 'W' ? kInstrumentQumo : kInstrumentCorvaneProfiler;
    } else {
        type = c1 == 'C' ? kInstrumentMeridane : kInstrumentQumo;
    }

    // For example, "EBV" gives 1 and "EBQ" gives 3. Other types keep the word they have.
    if (type == kInstrumentRavik)
        SetUserWord(17, c3 == 'V' && c2 != '3' && c1 != 'S' ? 1 : 3);
    m_instrumentType = type;
    return type;
}

// Builds a new head record from nothing. The matrix is chosen by the current instrument type, so
// that type has to be set before the call. Returns the new checksum.
WORD CXqConf::SetDefaultHeadConfig(std::string_view serial, WORD frequencyKHz, WORD beams)
{
    m_head.fill(0);
    m_head[0] = kStructureSync;
    m_head[1] = kHeadId;
    m_head[2] = 0x70;
    m_head[3] = 0x00;
    SetHeadWord(3, frequencyKHz);
    // At most 11 characters, so the terminator always fits the field.
    const std::size_t n = serial.size() < kHeadSerialWidth - 1 ? serial.size() : kHeadSerialWidth - 1;
    for (std::size_t i = 0; i < n && serial[i] != '\0'; ++i)
        m_head[kHeadSerial + i] = static_cast<BYTE>(serial[i]);

    static const std::int16_t kIdentity[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    static const std::int16_t kThreeBeam[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};
    static const std::int16_t kTwoBeam[9] = {4846, -4846, 0, 2261, 2261, 0, 0, 0, 0};
    static const std::int16_t kPointelo[9] = {8200, 0, -8200, 0, 0, 8200, 0, -8200, 2050};
    static const std::int16_t kOther[9] = {2896, 2896, 0, -2896, 2896, 0, -2896, -2896, 5792};
    const std::int16_t* m;
    switch (m_instrumentType) {
    case kInstrumentStilon: m = kIdentity; break;
    case kInstrumentCorvaneProfiler:
    case kInstrumentQumo:
    case kInstrumentMeridane: m = kThreeBeam; break;
    case kInstrumentRavik: m = kTwoBeam; break;
    case kInstrumentPointelo: m = kPointelo; break;
    default: m = kOther; break;
    }
    // The nine signed words lie one after another from byte 30, the last of them at byte 46.
    for (int i = 0; i < 9; ++i)
        MutableByteView(m_head).PutI16(kHeadMatrix + 2 * static_cast<std::size_t>(i), m[i]);
    SetHeadWord(110, beams);
    // Comes last, so the sum covers the serial, the matrix and the beam count.
    return UpdateHeadChecksum();
}

// ---- Analog inputs ---------------------------------------------------------

void CXqConf::GetAnalogInputs(int& mode1, int& mode2) const
{
    const WORD w = GetUserWord(35);
    const bool stilonKind = m_instrumentType == kInstrumentStilon || m_instrumentType == kInstrumentPointelo;
    // Mode that a field gives the input it names, fields f0 to f3.
    const int fieldMode[4] = {stilonKind ? 2 : 1, stilonKind ? 2 : 1, stilonKind ? 1 : 2, stilonKind ? 0 : 3};
    int modes[3] = {0, 0, 0};
    for (int f = 0; f < 4; ++f) {
        // A field without a mode is skipped, so it cannot reset an input that a lower field has
        // set. When two fields name the same input, the higher one wins.
        if (fieldMode[f] == 0)
            continue;
        const int input = (w >> (4 * f)) & 0xF;
        if (input == 1 || input == 2)
            modes[input] = fieldMode[f];
    }
    mode1 = modes[1];
    mode2 = modes[2];
}

WORD CXqConf::SetAnalogInputs(int mode1, int mode2)
{
    WORD w = 0;
    if (m_instrumentType == kInstrumentStilon || m_instrumentType == kInstrumentPointelo) {
        // In this pair of types, a first mode of 3 or more counts as 0. Modes 2 and 1 give 0x0201:
        // field 0 names input 1 and field 2 names input 2. A negative first mode matches no branch
        // and stores 0.
        if (mode1 == 0 || mode1 >= 3) {
            w = mode2 == 1 ? 0x0200 : (mode2 == 2 ? 0x0020 : 0);
        } else if (mode1 == 1) {
            w = mode2 == 0 ? 0x0100 : (mode2 >= 1 ? 0x0120 : 0);
        } else if (mode1 == 2) {
            if (mode2 == 0 || mode2 > 2)
                w = 0x0001;
            else if (mode2 == 1)
                w = 0x0201;
            else if (mode2 == 2)
                w = 0x0021;
        }
    } else {
        // Rows are the first input's mode and columns the second's, so modes 2 and 1 give 0x0120.
        static const WORD kTable[4][4] = {
            {0x0000, 0x0020, 0x2000, 0x2020},
            {0x0001, 0x0021, 0x2001, 0x2021},
            {0x0100, 0x0120, 0x0100, 0x0100},
            {0x0101, 0x0121, 0x0101, 0x0101},
        };
        // A mode outside 0-3 counts as 0.
        const int m1 = mode1 >= 0 && mode1 <= 3 ? mode1 : 0;
        const int m2 = mode2 >= 0 && mode2 <= 3 ? mode2 : 0;
        w = kTable[m1][m2];
    }
    SetUserWord(35, w);
    return w;
}

// ---- User-record accessors -------------------------------------------------

std::string CXqConf::GetDeploymentName() const
{
    return ByteView(m_user).Text(kUserName, kUserNameWidth);
}

void CXqConf::SetDeploymentTime(double oleDate)
{
    BcdClock clock;
    DateToBcdClock(clock, oleDate);
    clock.Write(MutableByteView(m_user), kUserStartTime);
}

DWORD CXqConf::GetDiagnosticsInterval() const
{
    return ByteView(m_user).U32(kUserInterval);
}

std::string CXqConf::GetComments() const
{
    return ByteView(m_user).Text(kUserComments, kUserCommentsWidth);
}

void CXqConf::GetUserWords234To237(DWORD& first, DWORD& second) const
{
    first = ByteView(m_user).U32(kUserWords234To237);
    second = ByteView(m_user).U32(kUserWords234To237 + 4);
}

WORD CXqConf::GetStartCommand() const { return GetUserWord(232); }
WORD CXqConf::GetCrcDownload() const { return GetUserWord(233); }

// Stores the speed scaled so that 1500 becomes 16384; 1480 gives 16165.55 and is stored as 16166.
// The temperature table is not touched.
void CXqConf::SetSoundSpeed(double metresPerSecond)
{
    SetUserWord(30, StoreRounded(metresPerSecond * 16384.0 / 1500.0));
}

void CXqConf::SetSalinity(double ppt)
{
    // Stored in tenths, so 35 becomes 350. The word must be written before the table is rebuilt,
    // because the rebuild reads the salinity from it.
    SetUserWord(37, StoreRounded(ppt * 10.0));
    UpdateSoundSpeedTable();
}

void CXqConf::SetUserWord219Milli(double value)
{
    SetUserWord(219, StoreRounded(value * 1000.0));
}

void CXqConf::SetUserWord219Percent(std::int16_t percent)
{
    // 100 percent becomes 32767. This shares word 219 with SetUserWord219Milli, so the later call
    // decides the content.
    SetUserWord(219, StoreRounded(percent * 327.67));
}

namespace {

// Pings that enter the distance registers: word 7, halved (integer) when bit 5
// of word 12 is set.
int DistancePings(const CXqConf& conf)
{
    // Five pings become 2 when the bit is set, and a single ping becomes 0, which the callers
    // check before dividing.
    const int pings = conf.GetUserWord(7);
    return (conf.GetUserWord(12) & 0x20) ? pings / 2 : pings;
}

}  // namespace

// With 5 pings, a distance of 10 gives 100 / 5 / sin(25 degrees) = 47.3, stored as 47. Words 7 and
// 12 must hold their final values first, since a later change to them does not update this
// register.
void CXqConf::SetUserWord222Distance(double distance)
{
    const int f = DistancePings(*this);
    // No pings: nothing to divide by.
    SetUserWord(222, f == 0 ? 0 : StoreTruncated(distance * 10.0 / f / std::sin(kAngle25)));
}

void CXqConf::SetUserWord226Distance(double distance)
{
    const int f = DistancePings(*this);
    // With 5 pings, a distance of 100 gives 0.2 / 0.0433 = 4.6, which is cut to 4, not rounded.
    SetUserWord(226, f == 0 ? 0 : StoreTruncated(distance * 0.01 / f / (std::cos(kAngle25) * 0.0478)));
}

// ---- Hardware-record accessors ---------------------------------------------

std::string CXqConf::GetSerialNumber() const { return ByteView(m_hardware).Text(kHwIdentification, 8); }
std::string CXqConf::GetTallorId() const { return plat::Format("%d", static_cast<int>(GetHardwareWord(6))); }
std::string CXqConf::GetTallorFirmwareVersion() const { return ByteView(m_hardware).Text(kHwTallorFirmware, 4); }
int CXqConf::GetImuModel() const { return (GetHardwareWord(9) >> 14) & 1; }
int CXqConf::IsSdWriteProtected() const { return (GetHardwareWord(9) >> 9) & 1; }
int CXqConf::IsSdInserted() const { return (GetHardwareWord(9) >> 10) & 1; }
int CXqConf::IsSdReady() const { return (GetHardwareWord(9) >> 11) & 1; }
int CXqConf::IsSdhc() const { return (GetHardwareWord(9) >> 12) & 1; }
int CXqConf::IsSdSupported() const { return (GetHardwareWord(9) >> 13) & 1; }
WORD CXqConf::GetAnalogIn1A1() const { return GetHardwareWord(10); }
WORD CXqConf::GetInternalCodeVersion() const { return GetHardwareWord(11); }
WORD CXqConf::GetHardwareRevision() const { return GetHardwareWord(12); }
int CXqConf::IsHighVelocityRange() const { return GetHardwareWord(14) & 1; }

int CXqConf::GetPowerOutput() const
{
    const WORD w = GetHardwareWord(14);
    // Bit 1 is tested first, so it wins when bits 1 and 2 are both set.
    if (w & 0x2)
        return 1;
    if (w & 0x4)
        return 2;
    return 0;
}

// Returns the masked bit itself, 8 or 0, unlike the neighbouring queries that give 1 or 0. Test it
// against zero, not against 1.
int CXqConf::HasAnalogInputCalibration() const { return GetHardwareWord(14) & 8; }
std::int16_t CXqConf::GetAnalogIn1A0() const { return static_cast<std::int16_t>(GetHardwareWord(16)); }
BYTE CXqConf::GetSyncDataOutDelay() const { return m_hardware[kHwSyncDataOutDelay]; }
BYTE CXqConf::GetSyncPowerDownDelay() const { return m_hardware[kHwSyncPowerDownDelay]; }
WORD CXqConf::GetAnalogIn2A1() const { return GetHardwareWord(18); }
std::int16_t CXqConf::GetAnalogIn2A0() const { return static_cast<std::int16_t>(GetHardwareWord(19)); }
// Word 20 is shared: the low 12 bits are the delay and the top 4 the number of resends. A word of
// 0x3010 gives a delay of 16 and 3 resends.
WORD CXqConf::GetSerialOutputDelay() const { return GetHardwareWord(20) & 0x0FFF; }
WORD CXqConf::GetNumberOfResends() const { return GetHardwareWord(20) >> 12; }
std::string CXqConf::GetFirmwareVersionString() const { return ByteView(m_hardware).Text(kHwFirmwareVersion, 4); }

// ---- Head-record accessors -------------------------------------------------

int CXqConf::HasPressureSensor() const { return GetHeadWord(2) & 1; }
int CXqConf::HasCompass() const { return (GetHeadWord(2) >> 1) & 1; }
int CXqConf::HasTiltSensor() const { return (GetHeadWord(2) >> 2) & 1; }
int CXqConf::HasImu() const { return (GetHeadWord(2) >> 8) & 1; }

// Not const, because reading may rewrite the stored word. GetBeamAngle reads the same word
// directly and leaves the record as it is.
WORD CXqConf::GetHeadFrequency()
{
    if (GetHeadWord(3) == 200) {
        // A stored 200 kHz is reported and kept as 190. A record whose
        // checksum held before keeps a valid checksum, so it can still be
        // sent, saved or installed.
        const bool wasValid = ChecksumMatches(ByteView(m_head), kHeadSize / 2);
        // The checksum was tested just above because this write changes the sum. A record that was
        // already invalid stays invalid, so the correction does not hide damage.
        SetHeadWord(3, 190);
        if (wasValid)
            UpdateHeadChecksum();
    }
    return GetHeadWord(3);
}

std::string CXqConf::GetHeadSerialNumber() const { return ByteView(m_head).Text(kHeadSerial, kHeadSerialWidth); }
WORD CXqConf::GetNumberOfBeams() const { return GetHeadWord(110); }

// ---- Derived values --------------------------------------------------------

double CXqConf::GetFirmwareVersion() const
{
    std::string text = GetFirmwareVersionString();
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    if (text.empty())
        return 0.0;
    // Overwrites the second character, whatever separator stood there, so "3,41" reads as 3.41.
    // Nothing is inserted: the characters after it keep their places.
    if (text.size() >= 2)
        text[1] = '.';
    return plat::AtoF(text);
}

std::string CXqConf::GetFirmwareVersionWithOptions() const
{
    std::string text = GetFirmwareVersionString();
    const WORD option = GetHardwareWord(15);
    // The first match decides and one suffix is added at most. A VL4RX unit with the wave
    // processing option therefore shows " WPC" and not " ZLR".
    if (option == kFirmwareOptionWaveProcessing)
        text += " WPC";
    else if (option == kFirmwareOptionIce)
        text += " ICE";
    else if (IsVl4rx() || option == kFirmwareOptionZlr)
        text += " ZLR";
    else if (m_instrumentType == kInstrumentPointelo && GetHardwareWord(18) == 0xABCD)
        text += " +";
    else if (m_instrumentType == kInstrumentCorvaneProfiler && option == kFirmwareOptionHighResolution)
        text += " HR";
    return text;
}

bool CXqConf::HasZlr() const
{
    const WORD option = GetHardwareWord(15);
    return IsVl4rx() || option == kFirmwareOptionZlr || option == kFirmwareOptionWaveProcessing ||
           option == kFirmwareOptionIce;
}

bool CXqConf::HasImm() const
{
    // The hardware flag is required as well as the firmware. Types without a version limit below
    // report false even when the flag is set.
    if (!(GetHardwareWord(9) & 0x8))
        return false;
    const double fw = GetFirmwareVersion();
    switch (m_instrumentType) {
    case kInstrumentCorvane: return HeadSerialChar(3) == 'L' ? fw >= 3.34 : fw >= 3.33;
    case kInstrumentCorvaneProfiler: return fw >= 3.41;
    default: return false;
    }
}

bool CXqConf::HasTallor() const
{
    // The range test relies on the numeric order of the type constants: a type numbered between
    // these two would be included. The firmware must be above 3.1, so 3.1 itself does not qualify.
    return m_instrumentType >= kInstrumentCorvane && m_instrumentType <= kInstrumentQumo &&
           GetFirmwareVersion() > 3.1 && (GetHardwareWord(9) & 0x10) != 0;
}

std::uint64_t CXqConf::GetRecorderSize() const
{
    // The size is counted in units of 65536 bytes. With HasTallor, the top 4 bits of word 14
    // extend the count: 32768 in word 13 and 0x1000 in word 14 give 98304 units, or 6442450944
    // bytes. That exceeds 32 bits, hence the 64-bit arithmetic.
    std::uint64_t count = GetHardwareWord(13);
    if (HasTallor())
        count += static_cast<std::uint64_t>(GetHardwareWord(14) >> 12) * 65536u;
    return count * 65536u;
}

double CXqConf::GetBeamAngle() const
{
    // For these units the head frequency decides the angle. For the rest, four exact serial
    // beginnings give 20 degrees and other serials give 25.
    if (IsVl4rx()) {
        const WORD f = GetHeadWord(3);
        return f == 55 || f == 60 || f == 75 || f == 250 ? 20.0 : 25.0;
    }
    const char* serial = reinterpret_cast<const char*>(m_head.data() + kHeadSerial);
    for (const char* code : {"PRF 0001", "PRF 0002", "PRF 0003", "PRF 0004"})
        if (std::memcmp(serial, code, 8) == 0)
            return 20.0;
    return 25.0;
}
