// Exactly the documented exports leave the library: nothing of the engine's
// internals or of the C++ run time's inline templates.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "platform/process.h"
#include "swell_library.h"

namespace swelltest {
namespace {

TEST(SwellExports, DynamicSymbolTableHoldsExactlyTheExports)
{
    const plat::ProcessResult r = plat::RunProcess({"nm", "-D", "--defined-only", LibraryPath()});
    ASSERT_TRUE(r.started) << r.error;
    ASSERT_EQ(0, r.exitCode) << r.err;

    std::set<std::string> found;
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (!name.empty()) found.insert(name);
    }
    std::set<std::string> expected;
#define SWELL_NAME(name) expected.insert(#name);
    SWELL_EXPORT_LIST(SWELL_NAME)
#undef SWELL_NAME
    EXPECT_EQ(31u, expected.size());
    EXPECT_EQ(expected, found);
}

TEST(SwellExports, EveryExportBindsByName)
{
    SwellLibrary lib;
    EXPECT_TRUE(lib.Loaded()) << lib.Error();
}

}  // namespace
}  // namespace swelltest
