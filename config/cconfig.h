// The deployment-planning model: one deployment plan, held as the fixed
// 3474-byte deployment configuration block that is also, byte for byte, the
// content of a ".dep" file.
//
// The block's fields are plain members named as the block names them; the
// comment after each gives its byte offset in the block. Encode and Decode
// (config_block.cpp) write and read every field at its offset, little-endian,
// spares included, so a block round-trips byte for byte. Bytes 0-3 of the
// block belong to no field.
//
// The model's operations are spread over several source files, each adding
// the members of its own section below:
//   config_block.cpp        construction, encoding and decoding of the block
//   config_conversions.cpp  unit and count conversions and the rule functions
//   later files             register image, loading and storing, families and
//                           recalculation, validation, performance figures
// A file that needs a further private helper declares it in its own section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

class CXqConf;

class CConfig {
public:
    // Size of the block and of a ".dep" file.
    static constexpr std::size_t kBlockSize = 3474;
    // Value of BlockId in every plan.
    static constexpr std::uint16_t kBlockId = 122;
    // What an encoded block carries in its bytes 0-3 (no reader interprets it).
    static constexpr std::uint32_t kBlockLeadValue = 0x006CDFE0;
    // The battery capacities (Wh) a plan takes where they are entered: from
    // a battery of one watt-hour to a large external pack. Less makes the
    // battery use of a long deployment a number beyond any meaning.
    static constexpr double kMinBatteryCapacity = 1.0;
    static constexpr double kMaxBatteryCapacity = 100000.0;
    // The longest assumed duration (days) a plan takes where it is entered.
    static constexpr double kMaxAssumedDuration = 32768.0;

    // Values of InstrumentType.
    enum Family : std::int32_t {
        kCorvaneMeter = 0,
        kStilon = 1,
        kCorvaneProfiler = 2,
        kQumo = 3,
        kRavik = 4,
        kMeridane = 5,
        kPointelo = 6,
    };

    // Every field zero; the owner calls SetDefaults at once.
    CConfig();
    virtual ~CConfig();
    // Member-wise copies of every field (bytes 4-3473 of the block).
    CConfig(const CConfig&) = default;
    CConfig& operator=(const CConfig&) = default;

    // ---- The block (config_block.cpp) -------------------------------------

    // Writes the block: kBlockLeadValue in bytes 0-3, then every field at its
    // offset. Checksum is written as it stands; it is not computed here.
    void Encode(std::span<std::uint8_t, kBlockSize> block) const;
    // Reads every field from bytes 4-3473; bytes 0-3 are skipped. False, and
    // the plan unchanged, when fewer than kBlockSize bytes are given.
    bool Decode(std::span<const std::uint8_t> block);

    // Calls visit(name, offset, field) for every field of the block in block
    // order. field is a reference to the member: std::uint16_t, std::int16_t,
    // std::int32_t, std::uint32_t, double, or an array of std::uint16_t or
    // char. Used by the encoder and decoder and by tools that address fields
    // by name.
    template <class Visitor>
    void VisitFields(Visitor&& visit) { VisitFieldsOf(*this, visit); }
    template <class Visitor>
    void VisitFields(Visitor&& visit) const { VisitFieldsOf(*this, visit); }

    // ---- Unit and count conversions (config_conversions.cpp) --------------
    //
    // Each conversion follows the plan's InstrumentType, Frequency and
    // HighResolution. A frequency argument below 0 means the plan's own
    // Frequency; any other value (0 included) is used as given. None of them
    // changes the plan.

    // Distances (cm) to register counts.
    std::int32_t TransmitCounts(double distanceCm, double frequency = -1.0) const;
    std::int32_t BlankingCounts(double distanceCmA, double distanceCmB, double frequency = -1.0) const;
    std::int32_t ReceiveCounts(double distanceCm, double frequency = -1.0) const;
    std::int32_t PingIntervalCounts(double distanceCm) const;
    // Distance (m) to a register in 1/256 counts; callers keep the low 16 bits.
    std::int32_t DistanceToRegister(double distanceM) const;

    // Register counts to distances (cm unless stated).
    double TransmitCm(std::int16_t counts, double frequency = -1.0) const;
    double BlankingFromCounts(std::int16_t transmitCounts, std::int16_t blankingCounts,
                              double frequency = -1.0) const;
    double RangeFromSamples(std::int16_t counts, double frequency = -1.0) const;
    double PingIntervalCm(std::int16_t counts) const;
    double BurstIntervalCm(std::int16_t counts) const;
    // A register in 1/256 counts to metres.
    double DistanceFromRegister(std::uint16_t reg) const;
    // count × the vertical extent of a distance d (m) along the beam.
    double VerticalDistance(std::int16_t count, double distanceM) const;

    // Rule functions shared by the register image and the family defaults.
    std::int16_t CellsForRange(double rangeM, double cellSizeM, double blanking1Cm, double blanking2Cm) const;
    std::uint16_t ValidAverageInterval(std::uint16_t interval) const;
    std::int16_t PingsFromInterval(std::uint16_t averageInterval, std::int16_t beams, std::int32_t flag,
                                   double cellSizeCm, double pingIntervalCm) const;
    std::int16_t PingsFromLoad(std::int16_t load, std::int16_t beams, std::int32_t flag, double cellSizeCm,
                               double pingIntervalCm) const;
    std::int16_t LoadFromPings(std::int16_t pings, std::int16_t beams, std::int32_t flag) const;
    // The pings a measurement load stands for before the ping interval's
    // time budget caps them (PingsFromLoad without those caps), at least the
    // family's fewest pings.
    std::int64_t PingsOfLoad(std::int16_t load, std::int16_t beams, std::int32_t flag) const;
    std::int32_t PingsFromLoadLag2(std::int16_t load, std::int16_t beams, std::int16_t cells, std::int32_t lagCount,
                                   double distance1Cm, double distance2Cm) const;
    std::int16_t WavePings(std::int32_t waveRateCode, std::int16_t beams, double pingIntervalCm) const;
    // The second word is part of the call but not used.
    std::int16_t CompassRate(std::int16_t mode, std::int16_t unused, std::uint16_t interval) const;
    std::int32_t PowerLevelForRange(std::int16_t mode, std::int16_t subMode, std::int32_t u, std::int32_t w) const;
    double DefaultSalinity(std::int16_t mode, std::int16_t subMode) const;
    double MinMeasurementLoad(std::int16_t base, std::int32_t velocityRangeCode) const;
    std::int32_t VelocityRangeValue(std::int32_t code) const;
    std::int32_t VelocityRangeLag2Value(std::int32_t code) const;
    std::int32_t VelocityRangeCodeOf(std::int16_t value) const;
    // The register value of a transmit code; callers keep the low 16 bits.
    std::int32_t TransmitCodeToRegister(std::int32_t code, std::int32_t velocityRangeCode) const;
    std::int32_t RegisterToTransmitCode(std::uint16_t reg, std::int32_t velocityRangeCode) const;
    double DefaultBlanking() const;
    double MinPingInterval(std::int32_t cells, std::int32_t beams, double blankingCm, double cellSizeM,
                           double cellSizeCm) const;
    double DefaultCellSize() const;
    // Writes the onboard wave-processing defaults into the plan.
    void SetWaveParamDefaults();
    static std::string GetPowerLevelText(int index);
    std::int32_t CodeToWaveSamples(std::int32_t code) const;

    // ---- Register image (config_register_image.cpp) -----------------------
    void CalcUserConfiguration();
    void CalcExtraRegisters();

    // ---- Loading from and storing into configuration records --------------
    void LoadFromConf(CXqConf& conf, std::int32_t followRegisters);
    void StoreToConf(CXqConf& conf);
    bool ImportVl4rxBlock(std::span<const std::uint8_t> structure, CXqConf& conf, bool checkChecksum);

    // ---- Families, defaults and recalculation -----------------------------
    void SetDefaults();
    void SetInstrument(int beams, int family, int subType, double frequency);
    // Derives and validates until the plan settles, then computes the
    // figures: the result of validation (-1 invalid, 1 valid with a notice,
    // 0 valid), the notice or error left in the process-wide error text.
    std::int32_t Recalculate();
    // One pass of Recalculate: DeriveSettings, then Validate (none on a
    // VL4RX platform).
    std::int32_t RecalculatePass();
    // The settings derived from the plan's entries (registers, averaging,
    // pings, cells), the first step of Recalculate.
    void DeriveSettings();

    // ---- Validation -------------------------------------------------------
    std::int32_t Validate();

    // ---- Performance, memory and battery figures --------------------------
    void CalcVelocityPrecision();
    void CalcPerformance();
    void SeasonHours(int& hours1, int& hours2, int& hours3);
    void CalcMemory();
    void CalcWpOutputSize();
    double CalcImmTransferPower();

    // ---- The block's fields, in block order --------------------------------
    // (byte offset) meaning. Bytes 0-3 belong to no field.
    std::uint16_t BlockId = 0;                      //    4 always 122
    std::int32_t InstrumentType = 0;                //    6 instrument family 0 to 6
    double Frequency = 0.0;                         //   10 head frequency, Hz
    // 18 version number of the program that stored the block (20002)
    std::uint16_t SoftwareVersion = 0;
    std::int32_t ZlrCapable = 0;                    //   20 1 when the instrument supports ZLR surface tracking
    std::int32_t HighResolution = 0;                //   24 1 when the instrument has the high-resolution option
    // 28 set from an application option by the document; read by validation
    std::int32_t AppOption28 = 0;
    // 32 family-2 high-resolution default 0; read by the performance figures
    std::int32_t Flag32 = 0;
    // 36 1 when the hardware option word is 0x5678; family 5 then takes its alternative defaults
    std::int32_t AltMeridaneMode = 0;
    // 40 set from an application option by the document; read by validation
    std::int32_t AppOption40 = 0;
    std::int32_t ImmPowerModel = 0;                 //   44 1: the inductive-modem transfer power is modelled
    std::int32_t ImmWakeDelay = 0;                  //   48 inductive-modem wake delay, s
    std::int32_t ImmContinuous = 0;                 //   52 1: the inductive modem stays on between transfers
    std::int32_t ImmEnabled = 0;                    //   56 inductive modem enabled
    std::int32_t ImmDeviceId = 0;                   //   60 inductive modem device ID
    std::int32_t ImmPowerLow = 0;                   //   64 inductive modem transmit power: 0 HIGH, 1 LOW
    std::int32_t ImmAsciiFormat = 0;                //   68 inductive modem data format: 0 BINARY, 1 ASCII
    // 72 family-0 flag carried in user word 34 bit 12; read by validation and memory figures
    std::int32_t Flag72 = 0;
    // 76 when set the averaging interval of the families other than 3 and 5 is limited to 10 s
    std::int32_t Flag76 = 0;
    // 80 set by the document for three head variants recognised by the identification text; selects other family-0 defaults and a longer default blanking
    std::int32_t AltHeadType = 0;
    std::int32_t Vl4rxPlatform = 0;                 //   84 1 when the hardware identification begins with "VL4RX"
    std::uint16_t Spare88[224] = {};                //   88 reserved, carried unchanged
    std::int32_t KeepExtraRegisters = 0;            //  536 the extra registers were loaded and are kept
    std::int32_t FollowRegisters = 0;               //  540 the plan follows a loaded register image
    std::uint16_t ProfileInterval = 0;              //  544 measurement (profile) interval, s
    std::int32_t CompassMode = 0;                   //  546 argument of CompassRate
    std::int32_t Mode550 = 0;                       //  550 family default value
    std::int32_t Mode554 = 0;                       //  554 family default value
    // 558 Stilon sampling-rate code 0..6 (1, 2, 4, 8, 16, 32, 64 Hz); Pointelo sampling rate
    std::int32_t SamplingRateCode = 0;
    double SamplingRate = 0.0;                      //  562 sampling rate, Hz
    std::uint16_t BurstSamples = 0;                 //  570 samples per burst
    std::int32_t VelocityRangeCode = 0;             //  572 nominal velocity range index
    std::int32_t BurstMode = 0;                     //  576 1: burst sampling
    std::int32_t Mode580 = 0;                       //  580 Stilon/Pointelo register flag
    std::int32_t Mode584 = 0;                       //  584 Stilon/Pointelo register code
    double CellSize = 0.0;                          //  588 cell size, m
    std::uint16_t NumberOfCells = 0;                //  596 number of cells
    std::int32_t WavesEnabled = 0;                  //  598 1: wave data collection on
    std::int32_t WaveSamplingRateCode = 0;          //  602 0 1 Hz, 1 2 Hz, 2 0.75 Hz
    std::int32_t WaveSamples = 0;                   //  606 number of wave samples per burst
    double RavikValue610 = 0.0;                     //  610 family-4 default 0
    double RavikValue618 = 0.0;                     //  618 family-4 default 0
    std::int32_t RavikMode626 = 0;                  //  626 family-4 default 0
    double RavikValue630 = 0.0;                     //  630 family-4 default 10.0
    std::int32_t AnalogInput1 = 0;                  //  638 0 NONE, 1 PROFILE, 2 WAVE, 3 PROFILE & WAVE
    std::int32_t AnalogInput2 = 0;                  //  642 same coding
    std::int32_t AnalogOutputPower = 0;             //  646 1: power output to the analog inputs enabled
    double MeridaneValue650 = 0.0;                  //  650 family-5 alternative default 10.0
    std::uint16_t MeridaneValue658 = 0;             //  658 family-5 alternative default 25
    double Value660 = 0.0;                          //  660 set to 0 by SetInstrument
    std::int32_t WaveSuvMode = 0;                   //  668 wave ZLR SUV mode
    std::int32_t WaveRateRegister = 0;              //  672 family-3 wave rate register value
    std::int32_t CustomWaveSamples = 0;             //  676 sample count used for wave-samples code 5
    std::int32_t WaveIceMode = 0;                   //  680 wave ZLR ice mode
    std::int32_t ProfilerMode684 = 0;               //  684 family-2 default 13
    std::uint16_t Spare688[186] = {};               //  688 reserved, carried unchanged
    std::uint16_t AverageInterval = 0;              // 1060 averaging interval, s
    double BlankingDistance = 0.0;                  // 1062 blanking distance along the beam, cm
    std::int16_t MeasurementLoad = 0;               // 1070 measurement load, %
    std::int32_t MeasurementLoadAuto = 0;           // 1072 1: pings derived from the averaging interval
    std::int32_t CoordinateSystem = 0;              // 1076 0 ENU, 1 XYZ, 2 Beam
    std::uint16_t CompassUpdateRate = 0;            // 1080 compass update rate, s
    std::int32_t PowerLevel = 0;                    // 1082 0 HIGH, 1 HIGH-, 2 LOW+, 3 LOW
    std::int32_t SoundSpeedFixed = 0;               // 1086 0 measured, 1 fixed value SoundSpeed
    double SoundSpeedSetting = 0.0;                 // 1090 m/s
    double SalinitySetting = 0.0;                   // 1098 ppt
    std::uint16_t DiagnosticsEnabled = 0;           // 1106 1: diagnostics on
    std::uint16_t DiagnosticsMinutes = 0;           // 1108 diagnostics interval in minutes
    std::uint16_t DiagnosticsSamples = 0;           // 1110 number of diagnostics samples
    std::uint16_t FileWrapping = 0;                 // 1112 1: recorder file wrapping on
    double WaveCellSize = 0.0;                      // 1114 wave (velocity) cell size, m
    std::int32_t WaveCellPositionMode = 0;          // 1122 wave cell position mode 0, 1 or 2
    double WaveCellPosition = 0.0;                  // 1126 wave cell position, cm
    std::uint16_t WaveCellPercent = 0;              // 1134 wave cell position in % of the minimum pressure (mode 1)
    std::uint16_t WaveCellPositionAlt = 0;          // 1136 wave cell position register for modes other than 1
    double TransmitPlusReceive = 0.0;               // 1138 T1Cm + T3Cm
    std::uint16_t RavikWord220 = 0;                 // 1146 family-4 register (default 60)
    std::uint16_t RavikWord221 = 0;                 // 1148 family-4 register (default 150)
    std::int32_t RavikValue1150 = 0;                // 1150 family-4 value
    std::int32_t Flag1154 = 0;                      // 1154 family-0 flag set when T5 is 128
    std::int32_t StilonFlag1158 = 0;                // 1158 family-1/6 register flag
    std::int32_t StilonFlag1162 = 0;                // 1162 family-1/6 register flag
    std::int32_t StilonFlag1166 = 0;                // 1166 family-1/6 register flag
    std::uint32_t WaveInterval = 0;                 // 1170 wave burst interval, s
    std::int32_t WavePowerLevel = 0;                // 1174 power level of the wave pings, coded like PowerLevel
    double MeridaneValue1178 = 0.0;                 // 1178 family-5 value
    double MaxWaveHeight = 0.0;                     // 1186 maximum wave height, m (sizes the ZLR cells)
    std::int32_t WaveZlrQualityThreshold = 0;       // 1194 ZLR quality threshold
    std::int32_t SerialCtSensor = 0;                // 1198 1: serial CT sensor attached
    double EstimatedDepth = 0.0;                    // 1202 estimated water depth, m
    double WaveZlrWindowStart = 0.0;                // 1210 ZLR window start, m
    std::int32_t WaveZlrFindFirstPeak = 0;          // 1218 1: ZLR finds the first peak
    double WaveZlrWindowSize = 0.0;                 // 1222 ZLR window size, m
    std::int32_t ProfilerFourBeams = 0;             // 1230 family-2 four-beam mode
    std::int32_t PointeloFlag1234 = 0;              // 1234 family-6 default 1
    std::int32_t PointeloFlag1238 = 0;              // 1238 family-6 default 1
    std::int32_t PointeloFlag1242 = 0;              // 1242 family-6 default 0
    std::int32_t AppOption1246 = 0;                 // 1246 set from an application option by the document
    std::uint32_t DiagnosticsInterval = 0;          // 1250 diagnostics interval, s
    std::int32_t StilonFlag1254 = 0;                // 1254 family-1 flag
    std::int32_t StilonOutputCode = 0;              // 1258 family-1 code 1, 2, 3 or other
    std::int32_t StilonWord13Low = 0;               // 1262 family-1 low byte of user word 13
    std::int32_t StilonWord13High = 0;              // 1266 family-1 high byte of user word 13
    std::int32_t Flag1270 = 0;                      // 1270 family-0 flag
    std::uint16_t Spare1274[80] = {};               // 1274 reserved, carried unchanged
    std::int32_t WpEnabled = 0;                     // 1434 onboard wave processing on
    double WpDistanceFromBottom = 0.0;              // 1438 m
    double WpBandSeparation = 0.0;                  // 1446 band separation frequency, Hz
    std::int32_t WpWord210Bit0 = 0;                 // 1454 bit 0 of the processing output word
    std::int32_t WpWaveParameters = 0;              // 1458 wave parameters output
    std::int32_t WpBandParameters = 0;              // 1462 wave band parameters output
    std::int32_t WpEnergySpectra = 0;               // 1466 energy density spectra output
    std::int32_t WpFourierCoefficients = 0;         // 1470 Fourier coefficients output
    std::int32_t WpSerialOutput = 0;                // 1474 serial output (data streaming)
    // 1478 bytes of the onboard wave-processing serial output per burst
    std::int32_t WpOutputBytes = 0;
    std::int32_t WpOutputNmea = 0;                  // 1482 0 binary, 1 NMEA output format
    double WpPressureOffset = 0.0;                  // 1486 m
    double WpCompassOffset = 0.0;                   // 1494 degrees
    double WpStartFrequency = 0.0;                  // 1502 Hz
    double WpFrequencyStep = 0.0;                   // 1510 Hz
    double WpEndFrequency = 0.0;                    // 1518 Hz
    std::int32_t WpMethod = 0;                      // 1526 processing method code
    std::int32_t WpSpectrumSource = 0;              // 1530 spectra estimate source code
    std::int32_t WpSmoothingBins = 0;               // 1534 FFT bins
    std::int32_t WpSensorMask = 0;                  // 1538 beam mask
    std::int32_t LoggerSeconds = 0;                 // 1542 memory-card time of the recorder module, s
    std::int32_t LoggerStream = 0;                  // 1546 memory-card mode: 1 stream, 0 dwell
    std::uint16_t Spare1550[2] = {};                // 1550 reserved, carried unchanged
    std::int32_t ProfilerSubType = 0;               // 1554 family-2 sub-type
    double ZCellSize = 0.0;                         // 1558 Z-cell size, m (family-2 sub-type)
    std::uint16_t Spare1566[28] = {};               // 1566 reserved, carried unchanged
    std::uint16_t T1 = 0;                           // 1622 transmit length, counts
    std::uint16_t T1Lag2 = 0;                       // 1624 transmit length of the second lag, counts
    std::uint16_t T2 = 0;                           // 1626 blanking, counts
    std::uint16_t T3 = 0;                           // 1628 receive length, counts
    std::uint16_t T4 = 0;                           // 1630 ping interval, counts
    std::uint16_t T5 = 0;                           // 1632 burst interval, counts
    double T1Cm = 0.0;                              // 1634 transmit length, cm
    double T1Lag2Cm = 0.0;                          // 1642 transmit length of the second lag, cm
    double T3Cm = 0.0;                              // 1650 receive length, cm
    double T4Cm = 0.0;                              // 1658 ping interval, cm
    double T5Cm = 0.0;                              // 1666 burst interval, cm
    std::uint16_t NumberOfPings = 0;                // 1674 pings per average
    std::uint16_t NumberOfBeams = 0;                // 1676 beams used
    std::int32_t ContinuousProfile = 0;             // 1678 1: profiles continuous (timing word bit 1)
    std::int32_t SynchronousPings = 0;              // 1682 timing word bit 3 is written as the inverse of this flag
    std::uint16_t UserWord12 = 0;                   // 1686 mirror of user word 12
    std::uint16_t UserWord13 = 0;                   // 1688 mirror of user word 13
    std::uint16_t UserWord14 = 0;                   // 1690 mirror of user word 14
    std::uint16_t RegisterA = 0;                    // 1692 family register (user word 224 or 240 by family)
    std::uint16_t RegisterB = 0;                    // 1694 family register (user word 225 or 241 by family)
    std::uint16_t UserWord229 = 0;                  // 1696 mirror of user word 229
    std::uint16_t UserWord32 = 0;                   // 1698 mirror of user word 32
    std::uint16_t UserWord33 = 0;                   // 1700 mirror of user word 33
    std::int32_t WaveWord34Bit0 = 0;                // 1702 user word 34 bit 0
    std::int32_t WaveWord34Bit1 = 0;                // 1706 user word 34 bit 1
    std::uint16_t WaveT1 = 0;                       // 1710 wave transmit length, counts (user word 220)
    std::uint16_t WaveT2 = 0;                       // 1712 wave blanking, counts (user word 221)
    std::uint16_t WaveT3 = 0;                       // 1714 wave receive length, counts (user word 222)
    double WaveT1Cm = 0.0;                          // 1716 cm
    double WaveT3Cm = 0.0;                          // 1724 cm
    std::uint16_t WaveWord224 = 0;                  // 1732 user word 224
    std::uint16_t WaveWord225 = 0;                  // 1734 user word 225
    std::uint16_t WaveWord226 = 0;                  // 1736 user word 226
    std::uint16_t RavikReg1738 = 0;                 // 1738 family 4 register area
    std::uint16_t RavikReg1740 = 0;                 // 1740 family 4 register area (user word 223)
    std::uint16_t RavikReg1742 = 0;                 // 1742 family 4 register area (user word 224)
    std::uint16_t RavikReg1744 = 0;                 // 1744 family 4 register area
    double RavikValue1746 = 0.0;                    // 1746 family 4 register area
    double RavikValue1754 = 0.0;                    // 1754 family 4 register area
    double RavikValue1762 = 0.0;                    // 1762 family 4 register area
    double RavikValue1770 = 0.0;                    // 1770 family 4 register area
    std::uint16_t RavikReg1778 = 0;                 // 1778 family 4 register area (user word 222)
    // 1780 number of beams of the head, as passed to CConfig::SetInstrument
    std::uint16_t HeadBeams = 0;
    std::int32_t MeridaneReg1782 = 0;               // 1782 family 5 register area
    std::int32_t MeridaneReg1786 = 0;               // 1786 family 5 register area
    std::int32_t MeridaneReg1790 = 0;               // 1790 family 5 register area
    std::int32_t MeridaneReg1794 = 0;               // 1794 family 5 register area
    std::int32_t MeridaneReg1798 = 0;               // 1798 family 5 register area
    std::int32_t MeridaneReg1802 = 0;               // 1802 family 5 register area
    std::int32_t MeridaneReg1806 = 0;               // 1806 family 5 register area
    std::int32_t MeridaneReg1810 = 0;               // 1810 family 5 register area
    std::int32_t MeridaneReg1814 = 0;               // 1814 family 5 register area (user word 13)
    std::int32_t MeridaneReg1818 = 0;               // 1818 family 5 register area (user word 14)
    std::int32_t MeridaneReg1822 = 0;               // 1822 family 5 register area (user word 218)
    std::int32_t MeridaneReg1826 = 0;               // 1826 family 5 register area (user word 218)
    std::int32_t MeridaneReg1830 = 0;               // 1830 family 5 register area
    double MeridaneValue1834 = 0.0;                 // 1834 family 5 register area
    double MeridaneValue1842 = 0.0;                 // 1842 family 5 register area
    std::int32_t MeridaneReg1850 = 0;               // 1850 family 5 register area (user word 224)
    std::int32_t MeridaneReg1854 = 0;               // 1854 family 5 register area (user word 225)
    std::uint16_t MeridaneReg1858 = 0;              // 1858 family 5 register area (user word 220)
    std::uint16_t MeridaneReg1860 = 0;              // 1860 family 5 register area (user word 221)
    std::uint16_t MeridaneReg1862 = 0;              // 1862 family 5 register area (user word 227)
    double MeridaneValue1864 = 0.0;                 // 1864 family 5 register area
    double MeridaneValue1872 = 0.0;                 // 1872 family 5 register area
    std::int32_t MeridaneReg1880 = 0;               // 1880 family 5 register area (user word 29)
    std::int32_t ZlrCells = 0;                      // 1884 number of ZLR cells (user word 225)
    std::int32_t QumoWord12 = 0;                    // 1888 family-3 value of user word 12
    std::uint16_t ProfilerReg1892 = 0;              // 1892 family 2 register area (user word 225)
    std::int32_t ProfilerReg1894 = 0;               // 1894 family 2 register area (user word 224)
    double ProfilerValue1898 = 0.0;                 // 1898 family 2 register area
    std::uint16_t ProfilerReg1906[12] = {};         // 1906 family 2 register area (user word 243)
    std::int32_t PointeloReg1930 = 0;               // 1930 family 6 register area (user word 29)
    std::int32_t PointeloReg1934 = 0;               // 1934 family 6 register area (user word 29)
    std::uint16_t PointeloReg1938 = 0;              // 1938 family 6 register area (user word 234)
    std::uint16_t PointeloReg1940 = 0;              // 1940 family 6 register area (user word 235)
    std::uint16_t PointeloReg1942 = 0;              // 1942 family 6 register area (user word 236)
    std::uint16_t PointeloReg1944 = 0;              // 1944 family 6 register area (user word 237)
    std::int32_t PointeloReg1946 = 0;               // 1946 family 6 register area (user word 10)
    std::int32_t PointeloReg1950 = 0;               // 1950 family 6 register area (user word 29)
    std::uint16_t PointeloReg1954 = 0;              // 1954 family 6 register area (user word 230)
    std::int32_t PointeloReg1956 = 0;               // 1956 family 6 register area
    std::int32_t PointeloReg1960 = 0;               // 1960 family 6 register area (user word 11)
    std::int32_t PointeloReg1964 = 0;               // 1964 family 6 register area
    std::int32_t PointeloReg1968 = 0;               // 1968 family 6 register area (user word 29)
    std::int32_t PointeloReg1972 = 0;               // 1972 family 6 register area (user word 29)
    std::uint16_t PointeloReg1976 = 0;              // 1976 family 6 register area (user word 253)
    std::uint16_t PointeloReg1978 = 0;              // 1978 family 6 register area (user word 254)
    std::int32_t ProfilerReg1980 = 0;               // 1980 family 2 register area (user word 29)
    double HrRange = 0.0;                           // 1984 high-resolution profile range along the beam, m
    std::int32_t ProfilerReg1992 = 0;               // 1992 family 2 register area
    double VerticalRange = 0.0;                     // 1996 vertical extent of the cells, m
    double RequestedVelocityRange = 0.0;            // 2004 high-resolution requested velocity range, m/s
    std::int32_t VelocityRangeMode = 0;             // 2012 high-resolution velocity range mode 0, 1 or 2 (2 extended)
    double ProfilerValue2016 = 0.0;                 // 2016 family 2 register area
    double ProfilerValue2024 = 0.0;                 // 2024 family 2 register area
    std::int32_t ZCellPowerLevel = 0;               // 2032 power level index of the Z-cell pings
    std::int32_t ProfilerReg2036 = 0;               // 2036 family 2 register area
    std::int32_t ProfilerReg2040 = 0;               // 2040 family 2 register area
    std::int32_t ProfilerReg2044 = 0;               // 2044 family 2 register area
    std::int32_t Word34Bit2 = 0;                    // 2048 user word 34 bit 2
    double HrVerticalRange0 = 0.0;                  // 2052 vertical range for velocity range mode 0, m
    double HrVerticalRange1 = 0.0;                  // 2060 vertical range for velocity range mode 1, m
    double HrVerticalRange2 = 0.0;                  // 2068 vertical range for the other modes, m
    std::int32_t MeridaneReg2076 = 0;               // 2076 family 5 register area (user word 34)
    std::int32_t MeridaneReg2080 = 0;               // 2080 family 5 register area (user word 217)
    std::int32_t SeasonalSchedule = 0;              // 2084 family 5: 1 = two further measurement intervals by season
    // 2088 family 5: date from which Season2Interval applies each year (OLE date)
    double Season2Start = 0.0;
    std::uint16_t Season2Interval = 0;              // 2096 family 5: measurement interval of season 2, s
    // 2098 family 5: date from which Season3Interval applies each year (OLE date)
    double Season3Start = 0.0;
    std::uint16_t Season3Interval = 0;              // 2106 family 5: measurement interval of season 3, s
    std::int32_t ExtendedVelocityRange = 0;         // 2108 1: extended velocity range in use
    std::uint16_t BlankingLag2 = 0;                 // 2112 second-lag blanking, counts (user word 189)
    std::uint16_t ReceiveLag2 = 0;                  // 2114 second-lag receive length, counts (user word 188)
    double PulseDistance = 0.0;                     // 2116 second-lag pulse distance, cm
    double ReceiveLag2Cm = 0.0;                     // 2124 second-lag receive length, cm
    std::uint16_t UserWord190 = 0;                  // 2132 user word 190 (default 42)
    std::uint16_t Spare2134 = 0;                    // 2134 reserved, carried unchanged
    std::uint16_t Spare2136 = 0;                    // 2136 reserved, carried unchanged
    std::uint16_t Spare2138 = 0;                    // 2138 reserved, carried unchanged
    std::uint16_t Spare2140 = 0;                    // 2140 reserved, carried unchanged
    std::uint16_t Spare2142 = 0;                    // 2142 reserved, carried unchanged
    std::uint16_t Spare2144 = 0;                    // 2144 reserved, carried unchanged
    std::uint16_t Spare2146 = 0;                    // 2146 reserved, carried unchanged
    std::uint16_t Spare2148 = 0;                    // 2148 reserved, carried unchanged
    std::uint16_t ZCellT1 = 0;                      // 2150 Z-cell transmit length, counts (user word 234)
    std::uint16_t ZCellT2 = 0;                      // 2152 Z-cell blanking, counts (user word 235)
    std::uint16_t ZCellT3 = 0;                      // 2154 Z-cell receive length, counts (user word 236)
    std::uint16_t ProfilerReg2156 = 0;              // 2156 family 2 register area
    double ZCellT1Cm = 0.0;                         // 2158 Z-cell transmit length, cm (at 2000000 Hz)
    double ZCellBlanking = 0.0;                     // 2166 Z-cell blanking distance, cm
    double ZCellT3Cm = 0.0;                         // 2174 Z-cell receive length, cm (at 2000000 Hz)
    double ProfilerValue2182 = 0.0;                 // 2182 family 2 register area
    std::uint16_t Spare2190[13] = {};               // 2190 reserved, carried unchanged
    double DeploymentStart = 0.0;                   // 2216 planned start, OLE date
    char DeploymentName[7] = {};                    // 2224 6 characters and a terminating zero
    char Comment[81] = {};                          // 2231 80 characters and a terminating zero
    std::uint16_t Spare2312[50] = {};               // 2312 reserved, carried unchanged
    double AssumedDuration = 0.0;                   // 2412 days
    std::int32_t Flag2420 = 0;                      // 2420 set to 0 by SetInstrument
    double BatteryCapacity = 0.0;                   // 2424 Wh
    std::uint16_t Spare2432[242] = {};              // 2432 reserved, carried unchanged
    double BatteryUtilization = 0.0;                // 2916 % of capacity
    double HorizontalPrecision = 0.0;               // 2924 cm/s
    double VerticalPrecision = 0.0;                 // 2932 cm/s
    double BeamVelocityRange = 0.0;                 // 2940 velocity range along the beam, m/s
    double HorizontalVelocityRange = 0.0;           // 2948 horizontal velocity range, m/s
    double MemoryRequired = 0.0;                    // 2956 MB
    std::int32_t PointeloDataRate = 0;              // 2964 family 6: bytes per second of data
    double MeanPower = 0.0;                         // 2968 mean power of the plan, W
    double EnergyRequired = 0.0;                    // 2976 energy over the assumed duration, Wh
    std::uint16_t LoadFigure = 0;                   // 2984 measurement load shown with the figures, %
    double ZCellPrecision = 0.0;                    // 2986 Z-cell velocity precision, cm/s
    // 2994 reserved, carried unchanged (the last 18 bytes are outside the checksum)
    std::uint16_t Spare2994[239] = {};
    std::uint16_t Checksum = 0;                     // 3472 CalcChecksum of words 0 to 1726

private:
    template <class Self, class Visitor>
    static void VisitFieldsOf(Self& self, Visitor& v)
    {
        v("BlockId", 4, self.BlockId);
        v("InstrumentType", 6, self.InstrumentType);
        v("Frequency", 10, self.Frequency);
        v("SoftwareVersion", 18, self.SoftwareVersion);
        v("ZlrCapable", 20, self.ZlrCapable);
        v("HighResolution", 24, self.HighResolution);
        v("AppOption28", 28, self.AppOption28);
        v("Flag32", 32, self.Flag32);
        v("AltMeridaneMode", 36, self.AltMeridaneMode);
        v("AppOption40", 40, self.AppOption40);
        v("ImmPowerModel", 44, self.ImmPowerModel);
        v("ImmWakeDelay", 48, self.ImmWakeDelay);
        v("ImmContinuous", 52, self.ImmContinuous);
        v("ImmEnabled", 56, self.ImmEnabled);
        v("ImmDeviceId", 60, self.ImmDeviceId);
        v("ImmPowerLow", 64, self.ImmPowerLow);
        v("ImmAsciiFormat", 68, self.ImmAsciiFormat);
        v("Flag72", 72, self.Flag72);
        v("Flag76", 76, self.Flag76);
        v("AltHeadType", 80, self.AltHeadType);
        v("Vl4rxPlatform", 84, self.Vl4rxPlatform);
        v("Spare88", 88, self.Spare88);
        v("KeepExtraRegisters", 536, self.KeepExtraRegisters);
        v("FollowRegisters", 540, self.FollowRegisters);
        v("ProfileInterval", 544, self.ProfileInterval);
        v("CompassMode", 546, self.CompassMode);
        v("Mode550", 550, self.Mode550);
        v("Mode554", 554, self.Mode554);
        v("SamplingRateCode", 558, self.SamplingRateCode);
        v("SamplingRate", 562, self.SamplingRate);
        v("BurstSamples", 570, self.BurstSamples);
        v("VelocityRangeCode", 572, self.VelocityRangeCode);
        v("BurstMode", 576, self.BurstMode);
        v("Mode580", 580, self.Mode580);
        v("Mode584", 584, self.Mode584);
        v("CellSize", 588, self.CellSize);
        v("NumberOfCells", 596, self.NumberOfCells);
        v("WavesEnabled", 598, self.WavesEnabled);
        v("WaveSamplingRateCode", 602, self.WaveSamplingRateCode);
        v("WaveSamples", 606, self.WaveSamples);
        v("RavikValue610", 610, self.RavikValue610);
        v("RavikValue618", 618, self.RavikValue618);
        v("RavikMode626", 626, self.RavikMode626);
        v("RavikValue630", 630, self.RavikValue630);
        v("AnalogInput1", 638, self.AnalogInput1);
        v("AnalogInput2", 642, self.AnalogInput2);
        v("AnalogOutputPower", 646, self.AnalogOutputPower);
        v("MeridaneValue650", 650, self.MeridaneValue650);
        v("MeridaneValue658", 658, self.MeridaneValue658);
        v("Value660", 660, self.Value660);
        v("WaveSuvMode", 668, self.WaveSuvMode);
        v("WaveRateRegister", 672, self.WaveRateRegister);
        v("CustomWaveSamples", 676, self.CustomWaveSamples);
        v("WaveIceMode", 680, self.WaveIceMode);
        v("ProfilerMode684", 684, self.ProfilerMode684);
        v("Spare688", 688, self.Spare688);
        v("AverageInterval", 1060, self.AverageInterval);
        v("BlankingDistance", 1062, self.BlankingDistance);
        v("MeasurementLoad", 1070, self.MeasurementLoad);
        v("MeasurementLoadAuto", 1072, self.MeasurementLoadAuto);
        v("CoordinateSystem", 1076, self.CoordinateSystem);
        v("CompassUpdateRate", 1080, self.CompassUpdateRate);
        v("PowerLevel", 1082, self.PowerLevel);
        v("SoundSpeedFixed", 1086, self.SoundSpeedFixed);
        v("SoundSpeedSetting", 1090, self.SoundSpeedSetting);
        v("SalinitySetting", 1098, self.SalinitySetting);
        v("DiagnosticsEnabled", 1106, self.DiagnosticsEnabled);
        v("DiagnosticsMinutes", 1108, self.DiagnosticsMinutes);
        v("DiagnosticsSamples", 1110, self.DiagnosticsSamples);
        v("FileWrapping", 1112, self.FileWrapping);
        v("WaveCellSize", 1114, self.WaveCellSize);
        v("WaveCellPositionMode", 1122, self.WaveCellPositionMode);
        v("WaveCellPosition", 1126, self.WaveCellPosition);
        v("WaveCellPercent", 1134, self.WaveCellPercent);
        v("WaveCellPositionAlt", 1136, self.WaveCellPositionAlt);
        v("TransmitPlusReceive", 1138, self.TransmitPlusReceive);
        v("RavikWord220", 1146, self.RavikWord220);
        v("RavikWord221", 1148, self.RavikWord221);
        v("RavikValue1150", 1150, self.RavikValue1150);
        v("Flag1154", 1154, self.Flag1154);
        v("StilonFlag1158", 1158, self.StilonFlag1158);
        v("StilonFlag1162", 1162, self.StilonFlag1162);
        v("StilonFlag1166", 1166, self.StilonFlag1166);
        v("WaveInterval", 1170, self.WaveInterval);
        v("WavePowerLevel", 1174, self.WavePowerLevel);
        v("MeridaneValue1178", 1178, self.MeridaneValue1178);
        v("MaxWaveHeight", 1186, self.MaxWaveHeight);
        v("WaveZlrQualityThreshold", 1194, self.WaveZlrQualityThreshold);
        v("SerialCtSensor", 1198, self.SerialCtSensor);
        v("EstimatedDepth", 1202, self.EstimatedDepth);
        v("WaveZlrWindowStart", 1210, self.WaveZlrWindowStart);
        v("WaveZlrFindFirstPeak", 1218, self.WaveZlrFindFirstPeak);
        v("WaveZlrWindowSize", 1222, self.WaveZlrWindowSize);
        v("ProfilerFourBeams", 1230, self.ProfilerFourBeams);
        v("PointeloFlag1234", 1234, self.PointeloFlag1234);
        v("PointeloFlag1238", 1238, self.PointeloFlag1238);
        v("PointeloFlag1242", 1242, self.PointeloFlag1242);
        v("AppOption1246", 1246, self.AppOption1246);
        v("DiagnosticsInterval", 1250, self.DiagnosticsInterval);
        v("StilonFlag1254", 1254, self.StilonFlag1254);
        v("StilonOutputCode", 1258, self.StilonOutputCode);
        v("StilonWord13Low", 1262, self.StilonWord13Low);
        v("StilonWord13High", 1266, self.StilonWord13High);
        v("Flag1270", 1270, self.Flag1270);
        v("Spare1274", 1274, self.Spare1274);
        v("WpEnabled", 1434, self.WpEnabled);
        v("WpDistanceFromBottom", 1438, self.WpDistanceFromBottom);
        v("WpBandSeparation", 1446, self.WpBandSeparation);
        v("WpWord210Bit0", 1454, self.WpWord210Bit0);
        v("WpWaveParameters", 1458, self.WpWaveParameters);
        v("WpBandParameters", 1462, self.WpBandParameters);
        v("WpEnergySpectra", 1466, self.WpEnergySpectra);
        v("WpFourierCoefficients", 1470, self.WpFourierCoefficients);
        v("WpSerialOutput", 1474, self.WpSerialOutput);
        v("WpOutputBytes", 1478, self.WpOutputBytes);
        v("WpOutputNmea", 1482, self.WpOutputNmea);
        v("WpPressureOffset", 1486, self.WpPressureOffset);
        v("WpCompassOffset", 1494, self.WpCompassOffset);
        v("WpStartFrequency", 1502, self.WpStartFrequency);
        v("WpFrequencyStep", 1510, self.WpFrequencyStep);
        v("WpEndFrequency", 1518, self.WpEndFrequency);
        v("WpMethod", 1526, self.WpMethod);
        v("WpSpectrumSource", 1530, self.WpSpectrumSource);
        v("WpSmoothingBins", 1534, self.WpSmoothingBins);
        v("WpSensorMask", 1538, self.WpSensorMask);
        v("LoggerSeconds", 1542, self.LoggerSeconds);
        v("LoggerStream", 1546, self.LoggerStream);
        v("Spare1550", 1550, self.Spare1550);
        v("ProfilerSubType", 1554, self.ProfilerSubType);
        v("ZCellSize", 1558, self.ZCellSize);
        v("Spare1566", 1566, self.Spare1566);
        v("T1", 1622, self.T1);
        v("T1Lag2", 1624, self.T1Lag2);
        v("T2", 1626, self.T2);
        v("T3", 1628, self.T3);
        v("T4", 1630, self.T4);
        v("T5", 1632, self.T5);
        v("T1Cm", 1634, self.T1Cm);
        v("T1Lag2Cm", 1642, self.T1Lag2Cm);
        v("T3Cm", 1650, self.T3Cm);
        v("T4Cm", 1658, self.T4Cm);
        v("T5Cm", 1666, self.T5Cm);
        v("NumberOfPings", 1674, self.NumberOfPings);
        v("NumberOfBeams", 1676, self.NumberOfBeams);
        v("ContinuousProfile", 1678, self.ContinuousProfile);
        v("SynchronousPings", 1682, self.SynchronousPings);
        v("UserWord12", 1686, self.UserWord12);
        v("UserWord13", 1688, self.UserWord13);
        v("UserWord14", 1690, self.UserWord14);
        v("RegisterA", 1692, self.RegisterA);
        v("RegisterB", 1694, self.RegisterB);
        v("UserWord229", 1696, self.UserWord229);
        v("UserWord32", 1698, self.UserWord32);
        v("UserWord33", 1700, self.UserWord33);
        v("WaveWord34Bit0", 1702, self.WaveWord34Bit0);
        v("WaveWord34Bit1", 1706, self.WaveWord34Bit1);
        v("WaveT1", 1710, self.WaveT1);
        v("WaveT2", 1712, self.WaveT2);
        v("WaveT3", 1714, self.WaveT3);
        v("WaveT1Cm", 1716, self.WaveT1Cm);
        v("WaveT3Cm", 1724, self.WaveT3Cm);
        v("WaveWord224", 1732, self.WaveWord224);
        v("WaveWord225", 1734, self.WaveWord225);
        v("WaveWord226", 1736, self.WaveWord226);
        v("RavikReg1738", 1738, self.RavikReg1738);
        v("RavikReg1740", 1740, self.RavikReg1740);
        v("RavikReg1742", 1742, self.RavikReg1742);
        v("RavikReg1744", 1744, self.RavikReg1744);
        v("RavikValue1746", 1746, self.RavikValue1746);
        v("RavikValue1754", 1754, self.RavikValue1754);
        v("RavikValue1762", 1762, self.RavikValue1762);
        v("RavikValue1770", 1770, self.RavikValue1770);
        v("RavikReg1778", 1778, self.RavikReg1778);
        v("HeadBeams", 1780, self.HeadBeams);
        v("MeridaneReg1782", 1782, self.MeridaneReg1782);
        v("MeridaneReg1786", 1786, self.MeridaneReg1786);
        v("MeridaneReg1790", 1790, self.MeridaneReg1790);
        v("MeridaneReg1794", 1794, self.MeridaneReg1794);
        v("MeridaneReg1798", 1798, self.MeridaneReg1798);
        v("MeridaneReg1802", 1802, self.MeridaneReg1802);
        v("MeridaneReg1806", 1806, self.MeridaneReg1806);
        v("MeridaneReg1810", 1810, self.MeridaneReg1810);
        v("MeridaneReg1814", 1814, self.MeridaneReg1814);
        v("MeridaneReg1818", 1818, self.MeridaneReg1818);
        v("MeridaneReg1822", 1822, self.MeridaneReg1822);
        v("MeridaneReg1826", 1826, self.MeridaneReg1826);
        v("MeridaneReg1830", 1830, self.MeridaneReg1830);
        v("MeridaneValue1834", 1834, self.MeridaneValue1834);
        v("MeridaneValue1842", 1842, self.MeridaneValue1842);
        v("MeridaneReg1850", 1850, self.MeridaneReg1850);
        v("MeridaneReg1854", 1854, self.MeridaneReg1854);
        v("MeridaneReg1858", 1858, self.MeridaneReg1858);
        v("MeridaneReg1860", 1860, self.MeridaneReg1860);
        v("MeridaneReg1862", 1862, self.MeridaneReg1862);
        v("MeridaneValue1864", 1864, self.MeridaneValue1864);
        v("MeridaneValue1872", 1872, self.MeridaneValue1872);
        v("MeridaneReg1880", 1880, self.MeridaneReg1880);
        v("ZlrCells", 1884, self.ZlrCells);
        v("QumoWord12", 1888, self.QumoWord12);
        v("ProfilerReg1892", 1892, self.ProfilerReg1892);
        v("ProfilerReg1894", 1894, self.ProfilerReg1894);
        v("ProfilerValue1898", 1898, self.ProfilerValue1898);
        v("ProfilerReg1906", 1906, self.ProfilerReg1906);
        v("PointeloReg1930", 1930, self.PointeloReg1930);
        v("PointeloReg1934", 1934, self.PointeloReg1934);
        v("PointeloReg1938", 1938, self.PointeloReg1938);
        v("PointeloReg1940", 1940, self.PointeloReg1940);
        v("PointeloReg1942", 1942, self.PointeloReg1942);
        v("PointeloReg1944", 1944, self.PointeloReg1944);
        v("PointeloReg1946", 1946, self.PointeloReg1946);
        v("PointeloReg1950", 1950, self.PointeloReg1950);
        v("PointeloReg1954", 1954, self.PointeloReg1954);
        v("PointeloReg1956", 1956, self.PointeloReg1956);
        v("PointeloReg1960", 1960, self.PointeloReg1960);
        v("PointeloReg1964", 1964, self.PointeloReg1964);
        v("PointeloReg1968", 1968, self.PointeloReg1968);
        v("PointeloReg1972", 1972, self.PointeloReg1972);
        v("PointeloReg1976", 1976, self.PointeloReg1976);
        v("PointeloReg1978", 1978, self.PointeloReg1978);
        v("ProfilerReg1980", 1980, self.ProfilerReg1980);
        v("HrRange", 1984, self.HrRange);
        v("ProfilerReg1992", 1992, self.ProfilerReg1992);
        v("VerticalRange", 1996, self.VerticalRange);
        v("RequestedVelocityRange", 2004, self.RequestedVelocityRange);
        v("VelocityRangeMode", 2012, self.VelocityRangeMode);
        v("ProfilerValue2016", 2016, self.ProfilerValue2016);
        v("ProfilerValue2024", 2024, self.ProfilerValue2024);
        v("ZCellPowerLevel", 2032, self.ZCellPowerLevel);
        v("ProfilerReg2036", 2036, self.ProfilerReg2036);
        v("ProfilerReg2040", 2040, self.ProfilerReg2040);
        v("ProfilerReg2044", 2044, self.ProfilerReg2044);
        v("Word34Bit2", 2048, self.Word34Bit2);
        v("HrVerticalRange0", 2052, self.HrVerticalRange0);
        v("HrVerticalRange1", 2060, self.HrVerticalRange1);
        v("HrVerticalRange2", 2068, self.HrVerticalRange2);
        v("MeridaneReg2076", 2076, self.MeridaneReg2076);
        v("MeridaneReg2080", 2080, self.MeridaneReg2080);
        v("SeasonalSchedule", 2084, self.SeasonalSchedule);
        v("Season2Start", 2088, self.Season2Start);
        v("Season2Interval", 2096, self.Season2Interval);
        v("Season3Start", 2098, self.Season3Start);
        v("Season3Interval", 2106, self.Season3Interval);
        v("ExtendedVelocityRange", 2108, self.ExtendedVelocityRange);
        v("BlankingLag2", 2112, self.BlankingLag2);
        v("ReceiveLag2", 2114, self.ReceiveLag2);
        v("PulseDistance", 2116, self.PulseDistance);
        v("ReceiveLag2Cm", 2124, self.ReceiveLag2Cm);
        v("UserWord190", 2132, self.UserWord190);
        v("Spare2134", 2134, self.Spare2134);
        v("Spare2136", 2136, self.Spare2136);
        v("Spare2138", 2138, self.Spare2138);
        v("Spare2140", 2140, self.Spare2140);
        v("Spare2142", 2142, self.Spare2142);
        v("Spare2144", 2144, self.Spare2144);
        v("Spare2146", 2146, self.Spare2146);
        v("Spare2148", 2148, self.Spare2148);
        v("ZCellT1", 2150, self.ZCellT1);
        v("ZCellT2", 2152, self.ZCellT2);
        v("ZCellT3", 2154, self.ZCellT3);
        v("ProfilerReg2156", 2156, self.ProfilerReg2156);
        v("ZCellT1Cm", 2158, self.ZCellT1Cm);
        v("ZCellBlanking", 2166, self.ZCellBlanking);
        v("ZCellT3Cm", 2174, self.ZCellT3Cm);
        v("ProfilerValue2182", 2182, self.ProfilerValue2182);
        v("Spare2190", 2190, self.Spare2190);
        v("DeploymentStart", 2216, self.DeploymentStart);
        v("DeploymentName", 2224, self.DeploymentName);
        v("Comment", 2231, self.Comment);
        v("Spare2312", 2312, self.Spare2312);
        v("AssumedDuration", 2412, self.AssumedDuration);
        v("Flag2420", 2420, self.Flag2420);
        v("BatteryCapacity", 2424, self.BatteryCapacity);
        v("Spare2432", 2432, self.Spare2432);
        v("BatteryUtilization", 2916, self.BatteryUtilization);
        v("HorizontalPrecision", 2924, self.HorizontalPrecision);
        v("VerticalPrecision", 2932, self.VerticalPrecision);
        v("BeamVelocityRange", 2940, self.BeamVelocityRange);
        v("HorizontalVelocityRange", 2948, self.HorizontalVelocityRange);
        v("MemoryRequired", 2956, self.MemoryRequired);
        v("PointeloDataRate", 2964, self.PointeloDataRate);
        v("MeanPower", 2968, self.MeanPower);
        v("EnergyRequired", 2976, self.EnergyRequired);
        v("LoadFigure", 2984, self.LoadFigure);
        v("ZCellPrecision", 2986, self.ZCellPrecision);
        v("Spare2994", 2994, self.Spare2994);
        v("Checksum", 3472, self.Checksum);
    }
};

// Wave-samples code of a sample count: 512 → 0, 1024 → 1, 1200 → 2,
// 2048 → 3, 2400 → 4, any other positive count → 5, zero or less → 0.
std::int32_t WaveSamplesToCode(std::int16_t samples);

// 2 to the power of a code 1 to 6; 1 for any other code.
std::int32_t DecodePowerOfTwo(std::int32_t code);
