// Data file object: the repaired copy (complete configuration records in
// front of the whole data file) and the truncated copy (the data file up to
// the first backward time step).
#include <filesystem>

#include "data/files/xq_file.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace {

// Applied to folder, title and extension one by one, so the joined path may be longer than 255
// characters, and the suffix is not counted at all.
constexpr std::size_t kMaxNamePart = 255;

// The hardware record a repaired copy gets when the file has none.
CXqConf::HardwareConfig DefaultHardwareRecord()
{
    // Value-initialised, so the bytes not set below stay zero. U8, U16 and U32 take byte offsets
    // while PutWord takes a word index: word 9 is bytes 18 and 19.
    CXqConf::HardwareConfig hw{};
    const MutableByteView v(hw);
    v.PutU8(0, kStructureSync);
    v.PutU8(1, CXqConf::kHardwareId);
    v.PutU16(2, 24);
    v.PutU32(4, 0x20524D51);   // "QMR "
    v.PutBytes(8, ByteView::OfText("0000"));
    v.PutWord(9, 7);
    v.PutWord(15, kFirmwareOptionZlr);
    // Must stay the last write: the sum covers the words filled above. The record is 24 words
    // long, so word 23 is its last.
    v.PutWord(23, CalcChecksum(v, 23));
    return hw;
}

}  // namespace

// The suffix goes before the last dot of the file name: "data/run.7.prf" with "_rep" gives
// "data/run.7_rep.prf". Dots in the folder don't count, and a name without a dot gets the suffix
// at its end. On false copyName is left as it was.
bool CXqFile::MakeCopyName(const std::string& path, const std::string& suffix, std::string& copyName)
{
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().string();
    const std::string name = p.filename().string();
    const auto dot = name.find_last_of('.');
    const std::string title = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    if (name.empty() || folder.size() > kMaxNamePart || title.size() > kMaxNamePart || extension.size() > kMaxNamePart)
        return false;
    copyName = (folder.empty() ? std::string() : folder + "/") + title + suffix + extension;
    return true;
}

// Fills in just the records whose found flag is unset and then sets the flag, so records read from
// the file are kept and a second call changes nothing.
void CXqFile::BuildDefaultRecords()
{
    CConfig plan;
    if (m_defaultPlan) {
        plan = *m_defaultPlan;
    } else {
        plan.SetDefaults();
    }

    if (!m_userFound) {
        CXqConf holder;
        plan.StoreToConf(holder);
        holder.SetUserWord(17, static_cast<WORD>(m_cells));
        holder.UpdateUserChecksum();
        const ByteView user(holder.User());
        // The size field counts words: 256 words are 512 bytes, with the checksum in word 255.
        const bool framed = user.U8(0) == kStructureSync && user.U8(1) == CXqConf::kUserId && user.U16(2) == 256;
        const bool sumOk = !m_conf.ChecksumsEnforced() || CalcChecksum(user, 255) == user.Word(255);
        if (framed && sumOk)
            m_conf.User() = holder.User();
        m_userFound = true;
    }
    if (!m_hardwareFound) {
        m_conf.Hardware() = DefaultHardwareRecord();
        m_hardwareFound = true;
    }
    if (!m_headFound) {
        // Truncates to whole kHz: 1999999.0 gives 1999.
        const WORD kHz = static_cast<WORD>(static_cast<std::int64_t>(plan.Frequency / 1000.0));
        m_conf.SetDefaultHeadConfig("WAV 0000", kHz, plan.NumberOfBeams);
        m_headFound = true;
    }
}

bool CXqFile::CreateRepairedCopy(std::string& newPath)
{
    if (!m_file.IsOpen())
        return false;
    BuildDefaultRecords();

    std::string copyName;
    if (!MakeCopyName(m_copyBase.empty() ? m_filePath : m_copyBase, "_rep", copyName))
        return false;
    // Set before anything is written, so the caller can get a name back together with false.
    newPath = copyName;
    const std::string source = m_filePath;
    // From here on a failure returns false with the source closed; the earlier returns leave it
    // open.
    m_file.Close();

    plat::BinaryFile out;
    if (!out.Open(copyName, plat::BinaryFile::ModeWrite))
        return false;
    bool ok = out.Write(m_conf.Hardware().data(), CXqConf::kHardwareSize) &&
              out.Write(m_conf.Head().data(), CXqConf::kHeadSize) &&
              out.Write(m_conf.User().data(), CXqConf::kUserSize);

    plat::BinaryFile in;
    ok = ok && in.Open(source, plat::BinaryFile::ModeRead);
    while (ok) {
        const std::int64_t n = in.Read(m_buffer.data(), m_buffer.size());
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        ok = out.Write(m_buffer.data(), static_cast<std::size_t>(n));
    }
    in.Close();
    // Flush stands first so that it runs after a failed write too.
    ok = out.Flush() && ok;
    out.Close();
    if (!ok)
        return false;
    return OpenFile(copyName);
}

bool CXqFile::CreateTruncatedCopy()
{
    // Position 0 means there is nothing to cut. Without messages and without a callback nobody can
    // agree to the copy, so none is made.
    if (m_discrepancyPosition == 0 || (!m_showMessages && !m_offerTruncatedCopy))
        return false;
    std::string copyName;
    if (!MakeCopyName(m_copyBase.empty() ? m_filePath : m_copyBase, "_trunc", copyName))
        return false;
    if (m_offerTruncatedCopy) {
        if (!m_offerTruncatedCopy(copyName))
            return false;
    } else {
        // Several files may be converted in a row: the question names its own.
        const std::string text = plat::Format(plat::LoadString(IDS_DATA_TRUNCATE_OFFER).c_str(),
                                              GetFileName().c_str(), DiscrepancyText().c_str(), copyName.c_str());
        if (plat::GetPrompt().MessageBox(text, MB_YESNO | MB_ICONWARNING) != IDYES)
            return false;
    }
    // The file is not reopened here, whatever the result.
    m_file.Close();

    std::error_code ec;
    bool ok = std::filesystem::copy_file(m_filePath, copyName, std::filesystem::copy_options::overwrite_existing, ec);
    if (ok) {
        plat::BinaryFile copy;
        // Keeps the bytes before the position: 4096 leaves bytes 0 to 4095.
        ok = copy.Open(copyName, plat::BinaryFile::ModeReadWrite) &&
             copy.SetLength(static_cast<std::int64_t>(m_discrepancyPosition));
        copy.Close();
    }
    if (!ok)
        plat::GetPrompt().MessageBox(copyName + plat::LoadString(IDS_DATA_COPY_FAILED), MB_OK);
    else
        m_truncatedCopyPath = copyName;
    return ok;
}
