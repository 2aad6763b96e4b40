/*
 * Builds byte images of framed structures: a sync byte, an id, the size in 16-bit words, the
 * content and a closing checksum word. The builders start from a zeroed buffer, so fields they do
 * not write stay zero. The checksum comes last because it covers what was written before; a test
 * that alters bytes afterwards has to call FixChecksum again.
 */
#include "support/config_builders.h"

#include <algorithm>
#include <stdexcept>

#include "config/record_helpers.h"

namespace testsupport {

void PutWord(Bytes& bytes, std::size_t byteOffset, WORD value)
{
    // Grows the vector with zero bytes and never shortens it, so an offset past the end of a
    // fixed-size record makes that record longer.
    if (bytes.size() < byteOffset + 2)
        bytes.resize(byteOffset + 2);
    // Low byte first: 0x1234 is stored as 0x34, 0x12.
    bytes[byteOffset] = static_cast<BYTE>(value & 0xFF);
    bytes[byteOffset + 1] = static_cast<BYTE>(value >> 8);
}

void PutText(Bytes& bytes, std::size_t byteOffset, const std::string& text, std::size_t width)
{
    // Makes room for the full field width, not just the length of the text.
    if (bytes.size() < byteOffset + width)
        bytes.resize(byteOffset + width);
    CopyToField(bytes.data() + byteOffset, text, width);
}

void FixChecksum(Bytes& structure)
{
    // A result of 0 is an error only if the size field claims more bytes than there are: 24 words
    // need 48 bytes. The length test comes first so that the field is not read from a vector too
    // short to hold it.
    if (SetStructureChecksum(MutableByteView(structure)) == 0 && structure.size() >= 4 &&
        2u * ByteView(structure).U16(2) > structure.size())
        throw std::logic_error("FixChecksum: size field exceeds the structure");
}

Bytes MakeStructure(BYTE id, const Bytes& payload)
{
    // Three payload bytes give 4 + 3 + 1 + 2 = 10 bytes, hence a size field of 5.
    const std::size_t length = 4 + payload.size() + payload.size() % 2 + 2;
    Bytes s(length, 0);
    s[0] = kStructureSync;
    s[1] = id;
    std::copy(payload.begin(), payload.end(), s.begin() + 4);
    // Must precede FixChecksum, which relies on the size field.
    PutWord(s, 2, static_cast<WORD>(s.size() / 2));
    FixChecksum(s);
    return s;
}

Bytes MakeStructureOfLength(BYTE id, std::size_t lengthBytes, BYTE fillStart)
{
    // Six bytes are the header and checksum around an empty payload. An odd length would be padded
    // by MakeStructure and come out one byte longer than asked.
    if (lengthBytes < 6 || lengthBytes % 2)
        throw std::logic_error("MakeStructureOfLength: length must be even and at least 6");
    Bytes payload(lengthBytes - 6);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<BYTE>(fillStart + i);
    return MakeStructure(id, payload);
}

Bytes BuildHardwareConfig(const HardwareFields& f)
{
    Bytes r(48, 0);
    r[0] = kStructureSync;
    r[1] = f.id;
    PutWord(r, 2, 24);
    PutText(r, 4, f.identification, 8);
    PutWord(r, 12, f.tallorId);
    PutText(r, 14, f.tallorFirmware, 4);
    PutWord(r, 18, f.status);
    PutWord(r, 20, f.analog1A1);
    PutWord(r, 22, f.internalCodeVersion);
    PutWord(r, 24, f.hardwareRevision);
    PutWord(r, 26, f.recorderSize);
    PutWord(r, 28, f.options);
    PutWord(r, 30, f.firmwareOption);
    // The cast keeps the bit pattern, so -2 is stored as 0xFFFE.
    PutWord(r, 32, static_cast<WORD>(f.analog1A0));
    r[34] = f.syncDataOutDelay;
    r[35] = f.syncPowerDownDelay;
    PutWord(r, 36, f.analog2A1);
    PutWord(r, 38, static_cast<WORD>(f.analog2A0));
    PutWord(r, 40, f.serialOutput);
    PutText(r, 42, f.firmwareVersion, 4);
    FixChecksum(r);
    return r;
}

Bytes BuildHeadConfig(const HeadFields& f)
{
    Bytes r(224, 0);
    r[0] = kStructureSync;
    r[1] = 0x04;
    PutWord(r, 2, 112);
    PutWord(r, 4, f.sensorFlags);
    PutWord(r, 6, f.frequencyKHz);
    PutText(r, 10, f.serial, 12);
    for (std::size_t i = 0; i < f.matrix.size(); ++i)
        PutWord(r, 30 + 2 * i, static_cast<WORD>(f.matrix[i]));
    PutWord(r, 220, f.beams);
    // Written after the named fields, so an entry for word 3 replaces the frequency. Numbers that
    // would hit the header or the checksum in word 111 are ignored.
    for (const auto& [n, v] : f.words)
        if (n >= 2 && n < 111)
            PutWord(r, 2 * static_cast<std::size_t>(n), v);
    FixChecksum(r);
    return r;
}

Bytes BuildExtHeadConfig(BYTE fillStart)
{
    Bytes r(96, 0);
    r[0] = kStructureSync;
    r[1] = 0x90;
    PutWord(r, 2, 48);
    // The index counts from the start of the record, so with the default fill the first content
    // byte is 0x14.
    for (std::size_t i = 4; i < 94; ++i)
        r[i] = static_cast<BYTE>(fillStart + i);
    FixChecksum(r);
    return r;
}

Bytes BuildUserConfig(const UserFields& f)
{
    Bytes r(512, 0);
    r[0] = kStructureSync;
    r[1] = 0x00;
    PutWord(r, 2, 256);
    // Unlike in the head record, these go in first, so a name, comment or start time given below
    // overwrites the words it shares.
    for (const auto& [n, v] : f.words)
        if (n >= 2 && n < 255)
            PutWord(r, 2 * static_cast<std::size_t>(n), v);
    if (!f.deploymentName.empty())
        PutText(r, 40, f.deploymentName, 6);
    if (!f.comments.empty())
        PutText(r, 256, f.comments, 80);
    // The start time occupies words 24 to 26; without it, whatever the map put there remains.
    if (f.hasStart)
        f.start.Write(MutableByteView(r), 48);
    FixChecksum(r);
    return r;
}

}  // namespace testsupport
