/*
 * Checks that the formatter and the number parsers keep the decimal point when the process runs
 * under a comma-decimal locale, that long results are not cut, and that whole-text parsing refuses
 * what the prefix parsers accept. The locale is process-wide state, so the first test holds it in
 * a guard object that restores it on scope exit, even when an assertion returns early. The
 * remaining tests therefore do not depend on the order they run in.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "platform/format.h"

namespace {

// Switches the process to a comma-decimal locale for the test's duration.
class CommaLocale {
public:
    CommaLocale()
    {
        // A null locale argument queries without changing anything. The returned text may be
        // overwritten by the next setlocale call, so it is copied into a string before the switch.
        const char* old = std::setlocale(LC_ALL, nullptr);
        previous_ = old ? old : "C";
        active_ = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    bool Active() const { return active_; }

private:
    std::string previous_;
    bool active_ = false;
};

TEST(Format, IgnoresTheProcessLocale)
{
    CommaLocale locale;
    // The set-up scripts generate this locale; without it the test proves nothing.
    ASSERT_TRUE(locale.Active()) << "de_DE.UTF-8 locale missing: run the set-up script";
    char raw[32];
    // A control on the C library itself: had it written "0.45" here, the comparisons below would
    // pass without showing anything.
    std::snprintf(raw, sizeof raw, "%.2f", 0.45);
    ASSERT_STREQ(raw, "0,45") << "the locale does not use a decimal comma";

    EXPECT_EQ(plat::Format("%.2f", 0.45), "0.45");
    EXPECT_EQ(plat::Format("%8.3f|%e", -1.5, 1234.5), "  -1.500|1.234500e+03");
    std::string s = "x=";
    plat::AppendFormat(s, "%g", 2.5);
    EXPECT_EQ(s, "x=2.5");

    double v = 0;
    EXPECT_TRUE(plat::ParseDouble("0.45", v));
    EXPECT_DOUBLE_EQ(v, 0.45);
    EXPECT_DOUBLE_EQ(plat::AtoF("3.25 m"), 3.25);
}

TEST(Format, LongOutputIsComplete)
{
    std::string big(1000, 'a');
    std::string out = plat::Format("[%s]%d", big.c_str(), 7);
    // One bracket, 1000 letters, one bracket and one digit make 1003.
    EXPECT_EQ(out.size(), 1003u);
    EXPECT_EQ(out.back(), '7');
    EXPECT_EQ(out.front(), '[');
}

// Results around the size of the formatter's first buffer come out whole,
// also when appended to text already there.
TEST(Format, ResultsAroundTheFirstBufferSizeAreWhole)
{
    for (std::size_t length : {254u, 255u, 256u, 257u, 258u, 511u, 512u, 513u}) {
        SCOPED_TRACE(length);
        // The body is one character short of the tested length, so the final Z is the first thing
        // lost if a result is cut by one.
        const std::string body(length - 1, 'x');
        const std::string expected = body + "Z";
        EXPECT_EQ(plat::Format("%sZ", body.c_str()), expected);
        EXPECT_EQ(plat::Format("%s%c", body.c_str(), 'Z'), expected);
        std::string appended = "ab";
        plat::AppendFormat(appended, "%sZ", body.c_str());
        EXPECT_EQ(appended, "ab" + expected);
    }
}

TEST(Format, ParsingWholeTexts)
{
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5", true, 1.5},   {"  -2e3 ", true, -2000}, {"0,5", false, 0}, {"", false, 0},
        {"abc", false, 0},    {"1.5x", false, 0},       {"1e999", false, 0},
    };
    for (const auto& c : cases) {
        // The marker value -77 shows that a refused text leaves the caller's variable as it was.
        double v = -77;
        EXPECT_EQ(plat::ParseDouble(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : -77) << c.text;
    }
    long long i = 0;
    EXPECT_TRUE(plat::ParseInt(" 42 ", i));
    EXPECT_EQ(i, 42);
    EXPECT_TRUE(plat::ParseInt("ff", i, 16));
    EXPECT_EQ(i, 255);
    EXPECT_FALSE(plat::ParseInt("12a", i));
    // Twenty nines exceed the long long range, which ends near 9.2e18, so the parse must fail and
    // not clamp or wrap.
    EXPECT_FALSE(plat::ParseInt("99999999999999999999", i));
    EXPECT_EQ(plat::AtoI("12abc"), 12);
    EXPECT_EQ(plat::AtoI("abc"), 0);
    EXPECT_DOUBLE_EQ(plat::AtoF(""), 0.0);
}

}  // namespace
