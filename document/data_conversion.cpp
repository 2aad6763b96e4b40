// The data conversion dialog's work: listing, naming, merging SD-card part
// files, converting and finding the outputs.
#include "document/data_conversion.h"
#include "document/wait_cursor.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "data/files/sd_card_merge.h"
#include "platform/format.h"
#include "platform/string_table.h"

namespace fs = std::filesystem;

namespace {

const std::string& Text(unsigned id)
{
    return plat::LoadString(id);
}

// Only the text is lowered, so the tail must be given in lower case: "CARD.VMC" matches ".vmc",
// but a tail of ".VMC" would match nothing. The length test comes first because the subtraction in
// the index is unsigned and would wrap for a shorter text.
bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) != tail[i])
            return false;
    return true;
}

std::string FolderOf(const std::string& path)
{
    // Only '/' separates folders here. "/data/a.prf" gives "/data", and a bare file name gives an
    // empty string, which callers take as no folder.
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The header path without ".hdr": the base of every output.
std::string OutputBase(const std::string& headerPath)
{
    // Cuts four characters without looking at them, so the path must end in ".hdr", as
    // ConversionHeaderPath builds it: "/out/a.hdr" becomes "/out/a". Anything shorter than four
    // characters comes back unchanged.
    return headerPath.size() >= 4 ? headerPath.substr(0, headerPath.size() - 4) : headerPath;
}

}  // namespace

// Built once, on the first call. Outputs returns positions in this list and OutputFiles takes one
// back as its kind, so the order must not change between the two. The entries run from 0 (.hdr) to
// 35 (.nmea), with .v1 at 9, .whd at 21 and .ra1 at 30.
const std::vector<ConversionOutputKind>& ConversionOutputKinds()
{
    static const std::vector<ConversionOutputKind> kinds = [] {
        std::vector<ConversionOutputKind> k = {
            {".hdr", "Header (.hdr)"},     {".ssl", "System state (.ssl)"}, {".dat", "Velocity (.dat)"},
            {".csv", "Profile (.csv)"},    {".sen", "Sensor (.sen)"},       {".dhd", "Diag header (.dhd)"},
            {".dia", "Diagnostics (.dia)"}, {".hr2", "HR Lag2 (.hr2)"},     {".vhd", "Vel header (.vhd)"},
        };
        // std::pair deduces const char* for both literals, which gives the three pairs one type in
        // spite of their different lengths. The inner loop then makes ".v1" to ".v4", ".a1" to
        // ".a4" and ".c1" to ".c4", labelled like "Velocity (.v1)".
        for (const auto& [stem, name] : {std::pair{"v", "Velocity"}, std::pair{"a", "Amplitude"},
                                          std::pair{"c", "Correlation"}})
            for (int n = 1; n <= 4; ++n) {
                const std::string ext = std::string(".") + stem + std::to_string(n);
                k.push_back({ext, std::string(name) + " (" + ext + ")"});
            }
        const ConversionOutputKind waves[] = {
            {".whd", "Wave header (.whd)"}, {".wad", "Wave (.wad)"},          {".wap", "Wave par (.wap)"},
            {".wds", "Wave dir spectrum (.wds)"}, {".wbd", "Wave bands (.wbd)"}, {".was", "Wave spectrum (.was)"},
            {".wcf", "Wave fourier (.wcf)"}, {".stg", "Stage (.stg)"},        {".pck", "Probe (.pck)"},
        };
        k.insert(k.end(), std::begin(waves), std::end(waves));
        for (int n = 1; n <= 4; ++n) {
            const std::string ext = ".ra" + std::to_string(n);
            k.push_back({ext, "Range (" + ext + ")"});
        }
        k.push_back({".ypw", "YPW (.ypw)"});
        k.push_back({".nmea", "NMEA (.nmea)"});
        return k;
    }();
    return kinds;
}

std::uint32_t DefaultConversionFlags(bool waveProcessing, bool expert)
{
    // The two words differ in one bit, 0x80, so the wave-processing switch changes nothing else.
    // Both contain 0x4000, and expert adds 0x8000, for example 0xC37F without wave processing.
    std::uint32_t flags = waveProcessing ? 0x43FF : 0x437F;
    if (expert)
        flags |= 0x8000;
    return flags;
}

std::string ConversionRowText(const std::string& path, bool showPath)
{
    return showPath ? path : NameOf(path);
}

std::string ConversionHeaderPath(const std::string& source, const std::string& folder, const std::string& prefix,
                                 const std::string& postfix)
{
    // Without a chosen folder the outputs go beside the source. As an example, source
    // "/data/run.01.prf" with folder "/out//", prefix "a_" and postfix "_b" gives
    // "/out/a_run.01_b.hdr": only the last extension is dropped, and the postfix goes before
    // ".hdr".
    std::string base = folder.empty() ? FolderOf(source) : folder;
    // Stops at one character so that the root folder "/" is not reduced to nothing, which would
    // turn it into a relative path. The return line in turn adds no second slash to it.
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    const std::string name = prefix + NameOf(source);
    const std::size_t dot = name.find_last_of('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return (base.empty() ? std::string() : base == "/" ? base : base + "/") + stem + postfix + ".hdr";
}

bool IsPlainNamePart(const std::string& text)
{
    // A separator in the prefix or postfix would move the outputs to another folder than the
    // chosen one. An empty text passes, since both parts are optional, and so do dots inside a
    // longer text.
    return text.find('/') == std::string::npos && text.find('\\') == std::string::npos && text != "." &&
           text != "..";
}

DataConversionModel::DataConversionModel(FileDialogs& files, DocFrame& frame, bool waveProcessing, bool expert)
    : m_files(files),
      m_frame(frame),
      m_waveProcessing(waveProcessing),
      m_expert(expert),
      m_flags(DefaultConversionFlags(waveProcessing, expert))
{
}

void DataConversionModel::ViewFiles(const std::vector<std::string>& files)
{
    // Each file goes to the desktop's opener, then to $VISUAL and $EDITOR
    // while they fail. The programs may end after this dialog has closed, so
    // what they report is gathered apart from it: one message when the last
    // of them has ended, naming the files none could open.
    struct Pending {
        std::size_t left = 0;
        std::vector<std::string> failed;
        bool anyStarted = false;
        OpenerEnd lastStarted;
    };
    // Static, because the programs and their callbacks can outlast this model. For the same reason
    // the callback captures the shared record and a copy of the file name, but not this.
    static WaitingOpener waiting;
    DesktopOpener& opener = m_opener != nullptr ? *m_opener : waiting;
    auto pending = std::make_shared<Pending>();
    // Set to the full count before the first file is opened. Each callback takes one off, so
    // counting up inside the loop could reach zero too early and show a message for only part of
    // the files.
    pending->left = files.size();
    const std::vector<std::vector<std::string>> editors = EditorsFromEnvironment();
    for (const std::string& file : files)
        OpenTarget(opener, file, editors, [pending, file](const OpenerEnd& end) {
            // A file can fail with or without a program having been started for it. The last end
            // that did involve a started program is kept, as it supplies the reason in the final
            // message.
            if (!end.Opened()) {
                pending->failed.push_back(file);
                if (end.started) {
                    pending->anyStarted = true;
                    pending->lastStarted = end;
                }
            }
            // The count goes down for successes as well as failures. With three files of which one
            // fails it runs 3, 2, 1, 0, and the single message appears at 0 whatever the order in
            // which they end; without a failure nothing is shown.
            if (--pending->left > 0 || pending->failed.empty())
                return;
            if (!pending->anyStarted) {
                plat::GetPrompt().MessageBox(Text(IDS_CONV_NO_VIEWER), MB_OK);
                return;
            }
            std::string text;
            for (const std::string& f : pending->failed)
                text += (text.empty() ? "" : "\r") + f;
            plat::GetPrompt().MessageBox(text + OpenFailureText(pending->lastStarted) + Text(IDS_CONV_OPEN_HINT),
                                         MB_OK);
        });
}

// FillRow and ConvertFile both call this before OpenDataFile, so that the times listed for a file
// and its conversion come from the same reading settings. A new reading option belongs here, not
// in one of the two.
void DataConversionModel::SetReadingOptions(CXqFile& data) const
{
    data.m_prod = m_prod;
    data.m_dvlMode = m_dvl;
    data.m_tr731 = m_tr731;
    // Without the four-beam setting the count stays as the file object has it.
    if (m_fourBeams)
        data.m_beams = 4;
    data.m_defaultPlan = m_defaultPlan;
}

bool DataConversionModel::FillRow(ConversionSourceRow& row)
{
    WaitCursor wait(m_frame);
    CXqFile data;
    SetReadingOptions(data);
    // OpenDataFile gets a copy, so the path in the row stays as it was listed.
    std::string path = row.path;
    // On failure the row is left as it was. AddFiles does not look at the result, so the file
    // stays in the list even though it could not be read.
    if (!data.OpenDataFile(path, m_checksumControl != 0, true)) {
        plat::GetPrompt().MessageBox(ConversionRowText(row.path, m_showPathNames != 0) + Text(IDS_CONV_NOT_FOUND),
                                     MB_OK);
        return false;
    }
    row.read = true;
    row.start = data.m_firstRecordDate;
    const double last = data.m_lastRecordDate;
    // The texts stand in for missing dates, and a found date leaves its text empty. For example, a
    // start of 45000.25 without a last record gives a stop of 45365.25 together with the not-found
    // text, while a missing start alone still keeps the real stop.
    row.startText = row.start == 0.0 ? Text(IDS_REC_NOT_FOUND) : std::string();
    if (last == 0.0 && row.start == 0.0) {
        row.stop = 0.0;
        row.stopText = Text(IDS_REC_NOT_FOUND);
    } else if (last == 0.0) {
        // No last record: a year after the first, marked as a guess.
        row.stop = row.start + 365.0;
        row.stopText = Text(IDS_CONV_STOP_NOT_FOUND);
    } else {
        row.stop = last;
        row.stopText.clear();
    }
    row.size = data.GetLength();
    row.comment = data.m_conf.GetComments();
    // RunOptions picks the presets and the dialog's layout by this type, so a row has to be read
    // before its options are right.
    row.type = data.m_fileType;
    data.Close();
    return true;
}

void DataConversionModel::AddFiles(const std::vector<std::string>& paths)
{
    // Taken by value because a merge puts the merged file's path in its place. Once the list holds
    // kMaxRows rows, the remaining paths are not looked at.
    for (std::string path : paths) {
        if (m_sources.size() >= kMaxRows)
            break;
        if (EndsWithNoCase(path, ".vmc")) {
            // The folder is taken from the first file only and then kept. Setting it before the
            // merge gives the folder dialog a place to start, and means the merge target does not
            // become the output folder.
            if (m_folder.empty())
                m_folder = FolderOf(path);
            const std::string target = m_files.BrowseForFolder(Text(IDS_CONV_MERGE_TITLE), m_folder);
            MergeFailure failure = MergeFailure::None;
            plat::FileError error;
            const std::string merged = MergeSdCardFiles(path, target, {}, &failure, &error);
            if (merged.empty()) {
                // A merged file that could not be written says which and why, when known.
                const std::string why = failure == MergeFailure::WriteFailed && error.IsSet() ? "\r" + error.Text() : "";
                // Other results without a merged file, MergeFailure::None among them, move on to
                // the next path without a message.
                if (failure == MergeFailure::NoDataPart || failure == MergeFailure::WriteFailed)
                    plat::GetPrompt().MessageBox(
                        plat::Format(Text(failure == MergeFailure::NoDataPart ? IDS_CONV_MERGE_NO_DATA
                                                                              : IDS_CONV_MERGE_FAILED)
                                         .c_str(),
                                     path.c_str()) +
                            why,
                        MB_OK);
                continue;
            }
            path = merged;
        }
        if (m_folder.empty())
            m_folder = FolderOf(path);
        const std::string text = ConversionRowText(path, m_showPathNames != 0);
        // Files are compared by the text the list shows, so m_showPathNames decides whether the
        // folder counts. One already listed gets no second row, but its row is read again below.
        auto listed = std::find_if(m_sources.begin(), m_sources.end(), [&](const ConversionSourceRow& r) {
            return ConversionRowText(r.path, m_showPathNames != 0) == text;
        });
        if (listed == m_sources.end()) {
            m_sources.push_back({});
            m_sources.back().path = path;
            // push_back may invalidate iterators, the one from the search included, so the new row
            // is looked up afresh.
            listed = m_sources.end() - 1;
        }
        FillRow(*listed);
    }
}

void DataConversionModel::Remove(std::vector<int> rows)
{
    // Rows are erased from the highest down, so that an erased row does not shift those still to
    // go: {4, 1, 4} becomes {1, 4}, then 4 goes and then 1. Without removing duplicates, the
    // second 4 would take out the row that had moved up into its place.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (*it >= 0 && *it < static_cast<int>(m_sources.size()))
            m_sources.erase(m_sources.begin() + *it);
}

bool DataConversionModel::SameExtensionSelected(const std::vector<int>& rows) const
{
    // The separate flag tells "no row seen yet" from "first row has no extension", as both leave
    // the text empty. Case is ignored, so "A.PRF" and "b.prf" match; an empty selection or a row
    // out of range gives false.
    std::string first;
    bool any = false;
    for (int row : rows) {
        if (row < 0 || row >= static_cast<int>(m_sources.size()))
            return false;
        std::string ext = fs::path(NameOf(m_sources[static_cast<std::size_t>(row)].path)).extension().string();
        for (char& c : ext)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!any)
            first = ext;
        else if (ext != first)
            return false;
        any = true;
    }
    return any;
}

bool DataConversionModel::RunOptions(const std::vector<int>& rows, double& from, double& to)
{
    // Needs at least one row, valid indexes and a dialog provider. Convert sees to all three
    // before calling.
    ConversionSourceRow& first = m_sources[static_cast<std::size_t>(rows.front())];
    // Several files have no common time span: the options come without one.
    const bool one = rows.size() == 1;
    CustomConvertModel options =
        ConversionOptionsFor(first.type, m_waveProcessing, m_expert, one ? first.start : 0.0, one ? first.stop : 0.0,
                             m_includeVelocityTime, m_ignoreDiscrepancies, m_analogScaling, m_delimiter);
    options.editAnalogInputs = m_editAnalogInputs;
    // What the file type does not offer starts off.
    const CustomConvertLayout layout =
        CustomConvertLayoutFor(options.fileType, m_waveProcessing, options.from, options.to);
    // Clearing happens after the stored options went into the model, so for some types a stored
    // velocity time or discrepancy setting shows as off. The members change only once the dialog
    // is confirmed; cancelling returns before that.
    ApplyCustomConvertLayout(layout, options);
    if (m_dialogs->RunCustomConvert(options) != DialogResult::OK)
        return false;
    // Files whose dialog shows "N/A (all data)" convert without a time span.
    if (layout.allData)
        options.from = options.to = 0.0;
    // The span chosen for a single file is remembered for it; the zero
    // dates of several files would wipe the first one's times.
    if (one) {
        first.start = options.from;
        first.stop = options.to;
    }
    from = options.from;
    to = options.to;
    // Replaces the default flags that Convert has just set. Of the options stored below,
    // interpolation is not fed into the next dialog, which presets it by type and expert switch;
    // the others are.
    m_flags = CustomConvertFlags(options, m_expert);
    m_interpolate = options.interpolate;
    m_includeVelocityTime = options.includeVelocityTime;
    m_ignoreDiscrepancies = options.ignoreDiscrepancies;
    m_analogScaling = options.analogScaling;
    m_delimiter = options.delimiter;
    return true;
}

// Returns 0 when the file could not be opened or converted, 1 when it was converted and 2 when the
// person stopped it. Convert depends on these three values.
int DataConversionModel::ConvertFile(const std::string& path, const std::string& headerPath,
                                     const plat::OleDateTime& from, const plat::OleDateTime& to,
                                     std::uint32_t& checksumErrors, std::string& incomplete,
                                     const std::function<void(int)>& progress)
{
    // A fresh file object each time, as a conversion of its own.
    auto file = std::make_unique<CXqFile>();
    CXqFile& data = *file;
    // The base keeps the source's own extension: header "/out/a.hdr" for source "/data/a.prf"
    // gives "/out/a.prf".
    data.m_copyBase = OutputBase(headerPath) + fs::path(path).extension().string();
    data.m_ignoreTimeDiscrepancies = m_ignoreDiscrepancies != 0;
    SetReadingOptions(data);
    std::string opened = path;
    if (!data.OpenDataFile(opened, m_checksumControl != 0, true))
        return 0;
    // The whole parameter block is copied first, since the method set next would otherwise be
    // overwritten. The method depends on the file's configuration, which is there only after the
    // file has been opened.
    data.m_procPar = m_procPar;
    // The wave processing of the instruments with the extended data format.
    data.m_procPar.method = data.m_conf.HasZlr() ? 4 : 3;
    data.m_analog1 = m_analog1;
    data.m_analog2 = m_analog2;
    data.m_stopCheck = m_stopCheck;
    // Local copies keep the caller's span the same for the next file, whatever the conversion does
    // with the ones it is given.
    plat::OleDateTime windowStart = from, windowEnd = to;
    if (progress)
        progress(0);
    const bool ok = data.Convert(headerPath, 0, windowStart, windowEnd, m_flags, m_burstFiles != 0,
                                 m_checksumControl != 0, m_includeVelocityTime != 0, m_interpolate != 0, 0,
                                 m_ignoreDiscrepancies != 0, m_analogScaling != 0, m_prod, m_delimiter,
                                 progress ? progress : [](int) {});
    // The error count is handed over even for a stopped file. The stop test comes before the
    // outcome, so a stopped conversion is reported as 2 and not as a failure.
    checksumErrors = data.m_checksumErrors;
    data.Close();
    if (data.WasStopped())
        return 2;
    incomplete = data.LeftOutRecords() ? data.DiscrepancyText() : std::string();
    if (ok && progress) {
        // The bar shows the share of the records converted.
        const std::uint64_t all = std::uint64_t{data.m_recordCount} + data.m_recordsLeftOut;
        // With 750 records converted and 250 left out the bar ends at 75. The 100ull makes the
        // product 64 bits wide, and the test for zero prevents a division by zero when there were
        // no records.
        progress(incomplete.empty() || all == 0 ? 100 : static_cast<int>(data.m_recordCount * 100ull / all));
    }
    return ok ? 1 : 0;
}

// Returns the index in m_converted of the file converted last, or -1 when none was, be it through
// an empty selection, a refused name part, a cancelled dialog, an invalid span or failure of every
// file.
int DataConversionModel::Convert(std::vector<int> rows, const std::function<void(int)>& progress)
{
    m_stopped = false;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int r) { return r < 0 || r >= static_cast<int>(m_sources.size()); }),
               rows.end());
    if (rows.empty())
        return -1;
    if (!IsPlainNamePart(m_prefix) || !IsPlainNamePart(m_postfix)) {
        plat::GetPrompt().MessageBox(Text(IDS_CONV_NAME_PART), MB_OK);
        return -1;
    }
    // Reset on each run, so that choices from an earlier dialog do not carry over to a run that
    // shows none.
    m_flags = DefaultConversionFlags(m_waveProcessing, m_expert);
    // The time span: none ("N/A") unless the options dialog gave one.
    double spanFrom = 0.0, spanTo = 0.0;
    // The order of the tests matters: RunOptions uses m_dialogs without checking it and relies on
    // the valid, non-empty selection. Files with different extensions skip the dialog and are
    // converted with the default flags and no time span.
    if (m_dialogs != nullptr && SameExtensionSelected(rows) && !RunOptions(rows, spanFrom, spanTo))
        return -1;
    // Only a single file can have a span of its own. Equal start and end pass, and a zero end is
    // not compared, since it means no limit.
    if (rows.size() < 2 && !IsZeroDate(spanTo) && spanTo > 0.0 && spanFrom > spanTo) {
        plat::GetPrompt().MessageBox(Text(IDS_CONV_INVALID_SPAN), MB_OK);
        return -1;
    }
    // Without an end the whole file is converted; a zero start is no lower
    // limit as it stands (every record is later).
    plat::OleDateTime from(spanFrom), to(spanTo);
    if (IsZeroDate(spanTo)) {
        from.SetStatus(plat::OleDateTime::invalid);
        to.SetStatus(plat::OleDateTime::invalid);
    }
    int last = -1;
    for (int row : rows) {
        if (m_converted.size() >= kMaxRows)
            break;
        const std::string& path = m_sources[static_cast<std::size_t>(row)].path;
        const std::string header = ConversionHeaderPath(path, m_folder, m_prefix, m_postfix);
        std::uint32_t errors = 0;
        std::string incomplete;
        int done;
        {
            // The inner block ends the wait cursor's life before any message box below is opened.
            WaitCursor wait(m_frame);
            done = ConvertFile(path, header, from, to, errors, incomplete, progress);
        }
        // A file that failed adds no row and leaves an earlier row for it unchanged; the loop goes
        // on with the next one.
        if (done == 0)
            continue;
        // A stopped file wrote nothing in place of earlier outputs: its row
        // stays as it was, the bar goes back and the person is told; the
        // files after it are not started.
        if (done == 2) {
            m_stopped = true;
            if (progress)
                progress(0);
            plat::GetPrompt().MessageBox(ConversionRowText(path, m_showPathNames != 0) + Text(IDS_CONV_CANCELLED),
                                         MB_OK | MB_ICONINFORMATION);
            break;
        }
        // A header path has at most one row, so converting a file again to the same place updates
        // the row instead of adding another.
        auto it = std::find_if(m_converted.begin(), m_converted.end(),
                               [&](const ConvertedRow& r) { return r.headerPath == header; });
        if (it == m_converted.end()) {
            m_converted.push_back({header, errors});
            it = m_converted.end() - 1;
        }
        it->checksumErrors = errors;
        it->incomplete = incomplete;
        it->from = spanFrom;
        it->to = spanTo;
        // Taken on each success, so it follows the order of conversion and need not be the highest
        // index: if the last file updates row 0, the result is 0.
        last = static_cast<int>(it - m_converted.begin());
    }
    return last;
}

std::string DataConversionModel::ConvertedRowText(int convertedRow) const
{
    if (convertedRow < 0 || convertedRow >= static_cast<int>(m_converted.size()))
        return {};
    return ConversionRowText(OutputBase(m_converted[static_cast<std::size_t>(convertedRow)].headerPath),
                             m_showPathNames != 0);
}

std::vector<int> DataConversionModel::Outputs(int convertedRow) const
{
    std::vector<int> kinds;
    if (convertedRow < 0 || convertedRow >= static_cast<int>(m_converted.size()))
        return kinds;
    // Looks at the disk on every call, so the result follows files that were deleted or added
    // since the conversion. Only the exact name of base plus extension counts here; the parts of a
    // split output are found by OutputFiles.
    const std::string base = OutputBase(m_converted[static_cast<std::size_t>(convertedRow)].headerPath);
    const auto& all = ConversionOutputKinds();
    for (std::size_t k = 0; k < all.size(); ++k) {
        // With an error code the test does not throw; a file that is missing or cannot be examined
        // simply counts as absent.
        std::error_code ec;
        if (fs::is_regular_file(base + all[k].extension, ec))
            kinds.push_back(static_cast<int>(k));
    }
    return kinds;
}

std::vector<std::string> DataConversionModel::OutputFiles(int convertedRow, int kind) const
{
    std::vector<std::string> files;
    const auto& all = ConversionOutputKinds();
    if (convertedRow < 0 || convertedRow >= static_cast<int>(m_converted.size()) || kind < 0 ||
        kind >= static_cast<int>(all.size()))
        return files;
    // The output itself and the parts of a split output ("base*ext").
    const fs::path base(OutputBase(m_converted[static_cast<std::size_t>(convertedRow)].headerPath));
    const std::string stem = base.filename().string();
    const std::string& ext = all[static_cast<std::size_t>(kind)].extension;
    std::error_code ec;
    // A base without a folder part has an empty parent path, which cannot be listed, so the
    // current folder stands in.
    const fs::path folder = base.has_parent_path() ? base.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test keeps stem and extension from sharing characters: with stem "a.v1" and
        // extension ".v1", the name "a.v1" begins and ends correctly but is too short to be an
        // output.
        if (it->is_regular_file(ec) && name.size() >= stem.size() + ext.size() && name.rfind(stem, 0) == 0 &&
            name.compare(name.size() - ext.size(), ext.size(), ext) == 0)
            files.push_back(it->path().string());
    }
    // Directory iteration has no defined order, so sorting gives the caller the same sequence each
    // time.
    std::sort(files.begin(), files.end());
    return files;
}
