// Joining the part files of an SD-card recording: which parts belong to the
// recording, their order, where the result goes, and what stays untouched.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "data/files/sd_card_merge.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

using testsupport::TempDir;

namespace {

// Distinct contents per part, so the order of the bytes is visible.
std::string Content(const std::string& name)
{
    return "<" + name + ">" + std::string(name.size() * 3, static_cast<char>(name.size()));
}

}  // namespace

TEST(SdCardMerge, TakesTheDataPartsOfTheRecordingInOrder)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;   // present in the folder
        std::string input;
        std::string output;
        std::vector<std::string> joined;  // the parts in the output, in order
    } cases[] = {
        // "rec_" holds a "c_" of its own: only the part's "c_" changes.
        {"three data parts",
         {"rec_c_000007.vmc", "rec_d_000007.vmd", "rec_d_000008.vmd", "rec_d_000009.vmd"},
         "rec_c_000007.vmc",
         "rec_c_000007.qmr",
         {"rec_c_000007.vmc", "rec_d_000007.vmd", "rec_d_000008.vmd", "rec_d_000009.vmd"}},
        {"a new recording starts at number 8",
         {"rec_c_000007.vmc", "rec_d_000007.vmd", "rec_d_000008.vmd", "rec_c_000008.vmc"},
         "rec_c_000007.vmc",
         "rec_c_000007.qmr",
         {"rec_c_000007.vmc", "rec_d_000007.vmd"}},
        {"a missing part ends the recording",
         {"rec_c_000007.vmc", "rec_d_000007.vmd", "rec_d_000009.vmd"},
         "rec_c_000007.vmc",
         "rec_c_000007.qmr",
         {"rec_c_000007.vmc", "rec_d_000007.vmd"}},
        // The card ignores letter case: parts copied in any case belong
        // together.
        {"capital extensions on every part",
         {"REC01c_000007.VMC", "REC01d_000007.VMD", "REC01d_000008.VMD", "REC01c_000009.VMC"},
         "REC01c_000007.VMC",
         "REC01c_000007.qmr",
         {"REC01c_000007.VMC", "REC01d_000007.VMD", "REC01d_000008.VMD"}},
        {"names all in capitals",
         {"REC_C_000003.VMC", "REC_D_000003.VMD", "REC_D_000004.VMD", "REC_D_000005.VMD"},
         "REC_C_000003.VMC",
         "REC_C_000003.qmr",
         {"REC_C_000003.VMC", "REC_D_000003.VMD", "REC_D_000004.VMD", "REC_D_000005.VMD"}},
        {"mixed case, a new recording in capitals",
         {"x_c_000010.vmc", "X_D_000010.vmd", "x_d_000011.VMD", "X_C_000011.VMC"},
         "x_c_000010.vmc",
         "x_c_000010.qmr",
         {"x_c_000010.vmc", "X_D_000010.vmd"}},
        {"dots in the name and a capital extension",
         {"site.a.c_000099.VMC", "site.a.d_000099.vmd", "site.a.d_000100.vmd"},
         "site.a.c_000099.VMC",
         "site.a.c_000099.qmr",
         {"site.a.c_000099.VMC", "site.a.d_000099.vmd", "site.a.d_000100.vmd"}},
        {"a name without a part number takes its one data part once",
         {"plain.vmc", "plain.vmd"},
         "plain.vmc",
         "plain.qmr",
         {"plain.vmc", "plain.vmd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        for (const std::string& f : c.files)
            dir.Write(f, Content(f));
        const std::string result = MergeSdCardFiles(dir.File(c.input), "");
        ASSERT_EQ(result, dir.File(c.output));
        std::string expected;
        for (const std::string& part : c.joined)
            expected += Content(part);
        EXPECT_EQ(TempDir::Read(result), expected);
        // The parts themselves are left as they were.
        for (const std::string& f : c.files)
            EXPECT_EQ(TempDir::Read(dir.File(f)), Content(f)) << f;
        EXPECT_FALSE(std::filesystem::exists(result + ".part"));
    }
}

TEST(SdCardMerge, NameChangesStayInTheFileName)
{
    // Folders whose names hold "c_", the number and ".vmc" are neither read
    // as parts nor written to.
    TempDir dir;
    const std::string tricky = "abc_000007.vmc.d";
    std::filesystem::create_directory(dir.Path() / tricky);
    std::filesystem::create_directory(dir.Path() / "abd_000007.vmd.d");
    const std::string in = tricky + "/x_c_000007.vmc";
    dir.Write(in, "C");
    dir.Write(tricky + "/x_d_000007.vmd", "D7");
    dir.Write("abd_000007.vmd.d/x_d_000008.vmd", "wrong folder");
    const std::string result = MergeSdCardFiles(dir.File(in), "");
    EXPECT_EQ(result, dir.File(tricky + "/x_c_000007.qmr"));
    EXPECT_EQ(TempDir::Read(result), "CD7");
}

TEST(SdCardMerge, TargetFolderAndFailures)
{
    TempDir dir;
    dir.Write("r_c_000001.vmc", "C");
    dir.Write("r_d_000001.vmd", "D");
    std::filesystem::create_directory(dir.Path() / "out");
    // The merged file goes into the chosen folder under the part's name.
    EXPECT_EQ(MergeSdCardFiles(dir.File("r_c_000001.vmc"), dir.File("out")), dir.File("out/r_c_000001.qmr"));
    EXPECT_EQ(TempDir::Read(dir.File("out/r_c_000001.qmr")), "CD");
    // An existing output is replaced, not appended to.
    EXPECT_EQ(MergeSdCardFiles(dir.File("r_c_000001.vmc"), dir.File("out") + "/"), dir.File("out/r_c_000001.qmr"));
    EXPECT_EQ(TempDir::Read(dir.File("out/r_c_000001.qmr")), "CD");
    // A folder that does not exist, a missing part, and a file that is not a
    // configuration part give no result.
    EXPECT_EQ(MergeSdCardFiles(dir.File("r_c_000001.vmc"), dir.File("missing")), "");
    EXPECT_EQ(MergeSdCardFiles(dir.File("r_c_000002.vmc"), ""), "");
    MergeFailure why = MergeFailure::None;
    EXPECT_EQ(MergeSdCardFiles(dir.File("r_d_000001.vmd"), "", {}, &why), "");
    EXPECT_EQ(why, MergeFailure::NotConfigurationPart);
    EXPECT_FALSE(std::filesystem::exists(dir.File("r_d_000001.qmr")));
    // A configuration part without any data part is no recording: nothing
    // is written and the caller learns why.
    dir.Write("lone_c_000042.VMC", "C");
    dir.Write("lone_d_000043.vmd", "not the part's number");
    EXPECT_EQ(MergeSdCardFiles(dir.File("lone_c_000042.VMC"), "", {}, &why), "");
    EXPECT_EQ(why, MergeFailure::NoDataPart);
    EXPECT_FALSE(std::filesystem::exists(dir.File("lone_c_000042.qmr")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("lone_c_000042.qmr.part")));
}

TEST(SdCardMerge, FailedWriteKeepsTheEarlierMergedFile)
{
    // A write that fails half-way (the file system is full) leaves the
    // merged file of an earlier run whole and what was joined under ".part".
    TempDir dir;
    dir.Write("r_c_000001.vmc", std::string(100, 'C'));
    dir.Write("r_d_000001.vmd", std::string(300, 'D'));
    dir.Write("r_d_000002.vmd", std::string(300, 'E'));
    dir.Write("r_c_000001.qmr", "earlier merge");
    std::string result;
    MergeFailure why = MergeFailure::None;
    {
        testsupport::FileSizeLimit cap(250);
        result = MergeSdCardFiles(dir.File("r_c_000001.vmc"), "", {}, &why);
    }
    EXPECT_EQ(result, "");
    EXPECT_EQ(why, MergeFailure::WriteFailed);
    EXPECT_EQ(TempDir::Read(dir.File("r_c_000001.qmr")), "earlier merge");
    EXPECT_EQ(TempDir::Read(dir.File("r_c_000001.qmr.part")), std::string(100, 'C') + std::string(150, 'D'));
    // Room again: the merge replaces the earlier file.
    EXPECT_EQ(MergeSdCardFiles(dir.File("r_c_000001.vmc"), "", {}, &why), dir.File("r_c_000001.qmr"));
    EXPECT_EQ(why, MergeFailure::None);
    EXPECT_EQ(TempDir::Read(dir.File("r_c_000001.qmr")),
              std::string(100, 'C') + std::string(300, 'D') + std::string(300, 'E'));
    EXPECT_FALSE(std::filesystem::exists(dir.File("r_c_000001.qmr.part")));
}

TEST(SdCardMerge, TheOutputNameIsLookedAtBeforeAnythingIsJoined)
{
    // A named pipe or a read-only file at the output's name refuses the
    // merge with the reason before anything is joined, and stays as it
    // was; a file there is replaced and keeps its permissions.
    struct Case {
        const char* name;
        mode_t mode;           // 0: a named pipe, else a file of this mode
        const char* refusal;   // nullptr: merged
    } cases[] = {
        {"named pipe", 0, "it is a named pipe, not a file: only a file can take a transfer"},
        {"read-only file", 0444, "Permission denied"},
        {"file of mode 600", 0600, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("r_c_000001.vmc", std::string(100, 'C'));
        dir.Write("r_d_000001.vmd", std::string(300, 'D'));
        const std::string output = dir.File("r_c_000001.qmr");
        if (c.mode == 0) {
            ASSERT_EQ(::mkfifo(output.c_str(), 0600), 0);
        } else {
            dir.Write("r_c_000001.qmr", "earlier merge");
            ASSERT_EQ(::chmod(output.c_str(), c.mode), 0);
        }
        MergeFailure why = MergeFailure::None;
        plat::FileError error;
        const std::string result = MergeSdCardFiles(dir.File("r_c_000001.vmc"), "", {}, &why, &error);
        struct stat st {};
        ASSERT_EQ(::stat(output.c_str(), &st), 0);
        EXPECT_FALSE(std::filesystem::exists(output + ".part"));
        if (c.refusal != nullptr) {
            EXPECT_EQ(result, "");
            EXPECT_EQ(why, MergeFailure::WriteFailed);
            EXPECT_EQ(error.Text(), output + ": " + c.refusal);
            EXPECT_EQ(S_ISFIFO(st.st_mode), c.mode == 0);
            if (c.mode != 0) {
                EXPECT_EQ(TempDir::Read(output), "earlier merge");
            }
        } else {
            EXPECT_EQ(result, output) << error.Text();
            EXPECT_EQ(TempDir::Read(output), std::string(100, 'C') + std::string(300, 'D'));
        }
        if (c.mode != 0) {
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
}

TEST(SdCardMerge, AppendFileAddsExactlyTheSource)
{
    TempDir dir;
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + (i >> 11));
    dir.Write("src", big);
    dir.Write("dst", "head");
    int pumped = 0;
    EXPECT_TRUE(AppendFile(dir.File("dst"), dir.File("src"), [&] { ++pumped; }));
    EXPECT_EQ(TempDir::Read(dir.File("dst")), "head" + big);
    EXPECT_GE(pumped, 3);  // the window got its turns during the copy
    EXPECT_FALSE(AppendFile(dir.File("dst"), dir.File("none")));
    EXPECT_FALSE(AppendFile(dir.File("no/such/folder/dst"), dir.File("src")));
    EXPECT_EQ(TempDir::Read(dir.File("dst")), "head" + big);
}
