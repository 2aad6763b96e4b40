// What the data conversion dialog does, as a plain class: the files to
// convert (SD-card part files merged on the way), the output names, the
// flag word, the conversion of each file through CXqFile::Convert (the same
// driver as tools/convert), and the outputs a converted file has.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/files/xq_file.h"
#include "document/custom_convert.h"
#include "document/desktop_opener.h"
#include "document/doc_seams.h"

struct ConversionSourceRow {
    std::string path;
    double start = 0.0;         // first record (a date value), 0: not found
    double stop = 0.0;          // last record, or start + 365 days when not found
    std::string startText;      // "" (format start), or "not found"
    std::string stopText;       // "", " (not found)" after the formatted stop, or "not found"
    std::uint64_t size = 0;
    std::string comment;
    bool read = false;          // the file could be opened
    int type = -1;              // the data-file type its extension gives
};

struct ConvertedRow {
    std::string headerPath;
    std::uint32_t checksumErrors = 0;
    // The time span it was converted with; a zero date shows "N/A".
    double from = 0.0;
    double to = 0.0;
    // Not every record was converted (records whose times go back were left
    // out): where and how many; empty for a whole conversion.
    std::string incomplete{};
};

// One kind of output of the view list: extension and label.
struct ConversionOutputKind {
    std::string extension;
    std::string label;
};
// The 36 kinds in list order.
const std::vector<ConversionOutputKind>& ConversionOutputKinds();

// The flag word without the options dialog: 0x437F, 0x43FF with wave
// processing, plus 0x8000 with the expert switch.
std::uint32_t DefaultConversionFlags(bool waveProcessing, bool expert);
// What a list row shows of a path: the file name, or the whole path.
std::string ConversionRowText(const std::string& path, bool showPath);
// The header file of a conversion: the output folder (the source's folder
// when empty) + prefix + the source's name without its extension + postfix
// + ".hdr".
std::string ConversionHeaderPath(const std::string& source, const std::string& folder, const std::string& prefix,
                                 const std::string& postfix);
// A prefix or postfix that would name another folder.
bool IsPlainNamePart(const std::string& text);

class DataConversionModel {
public:
    static constexpr std::size_t kMaxRows = 2048;
    DataConversionModel(FileDialogs& files, DocFrame& frame, bool waveProcessing, bool expert);

    // Options of the dialog.
    int m_checksumControl = 1;
    int m_burstFiles = 0;
    int m_showPathNames = 0;
    std::string m_folder;
    std::string m_prefix;
    std::string m_postfix;
    // Options of the conversion, kept from one conversion to the next.
    int m_interpolate = 1;
    int m_includeVelocityTime = 0;
    int m_ignoreDiscrepancies = 0;
    int m_analogScaling = 0;
    std::string m_delimiter = ";";
    // Handed to each conversion.
    XqProcPar m_procPar{};
    const CAnalogInput* m_analog1 = nullptr;
    const CAnalogInput* m_analog2 = nullptr;
    // How each data file is read: the program's switches "prod", "dvl",
    // "tr731" and "b4", and the plan a file without configuration records
    // is repaired from (none: the default plan).
    bool m_prod = false;
    bool m_dvl = false;
    bool m_tr731 = false;
    bool m_fourBeams = false;
    const CConfig* m_defaultPlan = nullptr;

    std::vector<ConversionSourceRow> m_sources;
    std::vector<ConvertedRow> m_converted;

    // Adds chosen files (a ".vmc" part file is merged into a ".qmr" in a
    // folder the person picks); a file whose row text is listed already
    // keeps the listed row.
    void AddFiles(const std::vector<std::string>& paths);
    // Removes rows (indices into m_sources).
    void Remove(std::vector<int> rows);
    // Converts the rows in ascending order; progress gets 0-100 per file
    // (a file whose time discrepancy left records out ends at the share of
    // its records that were converted).
    // When all rows share an extension and a dialog host is set, the options
    // dialog comes first (Cancel converts nothing). The index of the last
    // converted row, -1 when none was converted.
    int Convert(std::vector<int> rows, const std::function<void(int)>& progress = {});
    // The flag word of the last conversion (the default one before any).
    std::uint32_t Flags() const { return m_flags; }
    // All rows name files with one extension (letter case aside).
    bool SameExtensionSelected(const std::vector<int>& rows) const;
    // Runs the options dialog before a conversion (none: no options dialog).
    DialogHost* m_dialogs = nullptr;
    // Opens the analog input scaling on the document's settings.
    std::function<void()> m_editAnalogInputs;
    // Asked between structures while a file converts; true stops the
    // conversion there and no further file is converted. A stopped file's
    // new outputs are dropped (earlier outputs of that file stay), the
    // progress goes back to 0 and a message says it was cancelled.
    std::function<bool()> m_stopCheck;
    // The last Convert was stopped.
    bool m_stopped = false;
    // The output kinds (indices into ConversionOutputKinds) a converted row has.
    std::vector<int> Outputs(int convertedRow) const;
    // The files of a kind of a converted row (several for a split output).
    std::vector<std::string> OutputFiles(int convertedRow, int kind) const;
    std::string ConvertedRowText(int convertedRow) const;
    // Shows text files in the desktop's viewer (xdg-open, else $VISUAL or
    // $EDITOR while they fail), each started with an argument vector; a
    // message once the viewers have ended when a file could not be shown.
    void ViewFiles(const std::vector<std::string>& files);
    // Starts the viewers (the document's opener; tests replace it).
    DesktopOpener* m_opener = nullptr;  // null: each waited for in turn

private:
    // Gives a data file the reading options before it opens.
    void SetReadingOptions(CXqFile& data) const;
    bool FillRow(ConversionSourceRow& row);
    // 1 converted, 0 failed, 2 stopped part-way (its outputs are dropped).
    // incomplete says what a time discrepancy left out (empty: nothing).
    int ConvertFile(const std::string& path, const std::string& headerPath, const plat::OleDateTime& from,
                    const plat::OleDateTime& to, std::uint32_t& checksumErrors, std::string& incomplete,
                    const std::function<void(int)>& progress);
    // The options dialog for the rows; false when the person cancelled.
    bool RunOptions(const std::vector<int>& rows, double& from, double& to);

    FileDialogs& m_files;
    DocFrame& m_frame;
    bool m_waveProcessing;
    bool m_expert;
    std::uint32_t m_flags;
};
