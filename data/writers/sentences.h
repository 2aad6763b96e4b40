// NMEA-style sentences of the conversion: the wave sentences built from the
// instrument's own wave-result structures, and the pieces that the profile
// sentences of the data file object and of the records share. Every builder
// returns finished text (each sentence with its checksum and a line feed) and
// writes nothing itself.
#pragma once

#include <string>

#include "config/structures.h"

// "$PVLMW" of a wave-parameter structure (id 0x60).
std::string FormatWaveParameterSentence(ByteView structure);
// "$PVLMB" of a wave-band structure (id 0x61).
std::string FormatWaveBandSentence(ByteView structure);
// "$PVLME" of a wave energy-spectrum structure (id 0x62).
std::string FormatWaveEnergySentence(ByteView structure);
// Four "$PVLMF" sentences (A1, B1, A2, B2) of a Fourier-coefficient structure (id 0x63).
std::string FormatWaveFourierSentences(ByteView structure);

// The two date and time fields of a structure's clock (bytes 4-9): month, day,
// year modulo 100 and hour, minute, second, joined by a comma. A clock that
// is no valid date gives the fields of day 0 (123099,000000).
std::string SentenceDateTime(ByteView structure);

// The "$PVLMC" sentences' cell part for B beams (1-4): velocities (m/s),
// speed (m/s), direction (degrees) and amplitudes, placed by the beam count's
// form. dateTime is the sentence's one or two date-time fields. Velocities
// and the speed and direction are left empty when withVelocities is false.
// Empty for a beam count outside 1-4.
std::string FormatCellSentence(const std::string& dateTime, int cell, int beams, const double* velocity,
                               double speed, double direction, const unsigned* amplitude, bool withVelocities);
