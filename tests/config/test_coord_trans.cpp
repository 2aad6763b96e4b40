/*
 * Checks the conversion of velocity vectors between beam, instrument (XYZ) and earth (ENU) axes
 * against hand-worked values, round trips and an independent reference. A typical test sets the
 * two systems, the head matrix and the pointing direction, then gives heading, pitch and roll in
 * degrees to Update, and passes vectors through Transform. Where Update is left out, the test
 * relies on setup alone leaving a usable matrix. Head matrices are nine 16-bit integers in row
 * order, scaled by 4096. Tolerances are used where rounding may differ, exact comparison where the
 * arithmetic must agree to the last bit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "config/coord_trans.h"
#include "config/matrix.h"

namespace {

using Matrix = math::matrix<double>;

// With the scale of 4096 the diagonal is exactly 1.0, so beam and XYZ components are equal and
// only the rotation can change a vector.
const std::int16_t kIdentityHead[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
// A three-beam head as the instruments carry it.
const std::int16_t kThreeBeamHead[9] = {6461, -3232, -3232, 0, -5596, 5596, 1506, 1506, 1506};
// Row 2 is twice row 1 (8192 against 4096), so the determinant is zero and no inverse exists,
// while the matrix can still be multiplied.
const std::int16_t kSingularHead[9] = {4096, 0, 0, 8192, 0, 0, 0, 0, 4096};

struct Vec {
    double x, y, z;
};

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function with a
// result. After a failed Transform the test carries on with whatever is in out, which starts as
// zeros.
Vec Apply(CCoordTrans& t, Vec in)
{
    const double v[3] = {in.x, in.y, in.z};
    double out[3] = {0, 0, 0};
    EXPECT_TRUE(t.Transform(v, out));
    return {out[0], out[1], out[2]};
}

// For trace messages only. Any value other than ENU and XYZ prints as BEAM, so it suits just the
// three known systems.
std::string Name(int system)
{
    return system == CCoordTrans::ENU ? "ENU" : system == CCoordTrans::XYZ ? "XYZ" : "BEAM";
}

TEST(CoordTrans, KnownRotationsAndHeads)
{
    struct Case {
        const char* name;
        int source, target;
        const std::int16_t* head;
        bool down;
        double heading, pitch, roll;
        Vec in, expected;
    };
    // The components differ in size and sign, so a swapped axis or a lost minus sign changes the
    // result.
    const Vec v{1.5, -2.25, 0.75};
    // The expected values follow from the rotation by heading minus 90 degrees. At heading 0 it
    // maps (x, y, z) to (-y, x, z), so (1.5, -2.25, 0.75) becomes (2.25, 1.5, 0.75); at heading 90
    // it is the identity, which lets the pitch and roll cases show the tilt alone. A beam vector
    // of (1, 0, 0) picks out the first column of the head matrix, and (0, 1, 0) the second.
    const Case cases[] = {
        {"unit head, beam to XYZ", CCoordTrans::BEAM, CCoordTrans::XYZ, kIdentityHead, false, 0, 0, 0, v, v},
        {"heading 0", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false, 0, 0, 0, v, {2.25, 1.5, 0.75}},
        {"heading 90", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false, 90, 0, 0, v, v},
        {"heading 180", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false, 180, 0, 0, v, {-2.25, -1.5, 0.75}},
        {"heading 0 pointing down", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, true, 0, 0, 0, v,
         {-2.25, 1.5, -0.75}},
        {"heading 90 pointing down", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, true, 90, 0, 0, v,
         {1.5, 2.25, -0.75}},
        {"pitch 90", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false, 90, 90, 0, v, {-0.75, -2.25, 1.5}},
        {"roll 90", CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false, 90, 0, 90, v, {1.5, -0.75, -2.25}},
        {"earth to instrument at heading 0", CCoordTrans::ENU, CCoordTrans::XYZ, kIdentityHead, false, 0, 0, 0,
         {2.25, 1.5, 0.75}, v},
        {"beam to earth at heading 0", CCoordTrans::BEAM, CCoordTrans::ENU, kIdentityHead, false, 0, 0, 0, v,
         {2.25, 1.5, 0.75}},
        // Pointing down negates rows 2 and 3 of the head matrix.
        {"beam to earth pointing down", CCoordTrans::BEAM, CCoordTrans::ENU, kIdentityHead, true, 90, 0, 0, v,
         {1.5, 2.25, -0.75}},
        {"three-beam head, beam to XYZ", CCoordTrans::BEAM, CCoordTrans::XYZ, kThreeBeamHead, false, 0, 0, 0,
         {1, 0, 0}, {6461.0 / 4096, 0, 1506.0 / 4096}},
        // The XYZ conversion ignores pointing down and the angles.
        {"three-beam head pointing down, beam to XYZ", CCoordTrans::BEAM, CCoordTrans::XYZ, kThreeBeamHead, true,
         33, 12, -7, {0, 1, 0}, {-3232.0 / 4096, -5596.0 / 4096, 1506.0 / 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCoordTrans t;
        ASSERT_TRUE(t.SetTransformationMatrix(c.source, c.target, c.head, c.down));
        ASSERT_TRUE(t.Update(c.heading, c.pitch, c.roll));
        const Vec out = Apply(t, c.in);
        EXPECT_NEAR(out.x, c.expected.x, 1e-12);
        EXPECT_NEAR(out.y, c.expected.y, 1e-12);
        EXPECT_NEAR(out.z, c.expected.z, 1e-12);
        // No failure has happened on this fresh object, so the error text must still be empty.
        EXPECT_EQ(t.GetError(), "");
    }
}

TEST(CoordTrans, HeadingZeroIsExact)
{
    // cos(-90 degrees) in floating point is about 6e-17; heading 0 must give
    // exact components so that a pure north velocity has no east part.
    CCoordTrans t;
    ASSERT_TRUE(t.SetTransformationMatrix(CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false));
    ASSERT_TRUE(t.Update(0, 0, 0));
    const Vec out = Apply(t, {1, 0, 0});
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(out.y, 1.0);
    EXPECT_EQ(out.z, 0.0);
}

TEST(CoordTrans, SameOrUnknownSystemsGiveIdentity)
{
    // Equal pairs first, then pairs with a code outside 0 to 2 on either side. An unknown code is
    // no error: setup and Update succeed and the vector passes unchanged.
    const int pairs[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {0, 7}, {-1, 2}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::to_string(p[0]) + " to " + std::to_string(p[1]));
        CCoordTrans t;
        // The head, the down flag and the angles are all far from neutral, so any of them leaking
        // into the identity would show.
        ASSERT_TRUE(t.SetTransformationMatrix(p[0], p[1], kThreeBeamHead, true));
        ASSERT_TRUE(t.Update(123, 4, -5));
        const Vec out = Apply(t, {0.1, -0.2, 0.3});
        EXPECT_EQ(out.x, 0.1);
        EXPECT_EQ(out.y, -0.2);
        EXPECT_EQ(out.z, 0.3);
    }
}

TEST(CoordTrans, ForwardAndBackGiveTheInput)
{
    // Each Pair holds the source and the target of one conversion, in that order. In a row of the
    // table, element 0 is the way there and element 1 the way back.
    struct Pair {
        int forward, back;
    };
    const Pair pairs[][2] = {
        {{CCoordTrans::BEAM, CCoordTrans::ENU}, {CCoordTrans::ENU, CCoordTrans::BEAM}},
        {{CCoordTrans::XYZ, CCoordTrans::ENU}, {CCoordTrans::ENU, CCoordTrans::XYZ}},
        {{CCoordTrans::BEAM, CCoordTrans::XYZ}, {CCoordTrans::XYZ, CCoordTrans::BEAM}},
    };
    const double angles[][3] = {{0, 0, 0}, {37.5, 4.2, -11.8}, {271, -19, 3}};
    for (const auto& p : pairs)
        for (bool down : {false, true})
            for (const auto& a : angles) {
                SCOPED_TRACE(Name(p[0].forward) + " to " + Name(p[0].back) + (down ? " down" : " up") +
                             " heading " + std::to_string(a[0]));
                CCoordTrans there, back;
                // Both objects need the same head, direction and angles, because the way back is
                // the inverse of the matrix built for the way there.
                ASSERT_TRUE(there.SetTransformationMatrix(p[0].forward, p[0].back, kThreeBeamHead, down));
                ASSERT_TRUE(back.SetTransformationMatrix(p[1].forward, p[1].back, kThreeBeamHead, down));
                ASSERT_TRUE(there.Update(a[0], a[1], a[2]));
                ASSERT_TRUE(back.Update(a[0], a[1], a[2]));
                const Vec in{0.31, -0.12, 0.05};
                const Vec out = Apply(back, Apply(there, in));
                EXPECT_NEAR(out.x, in.x, 1e-12);
                EXPECT_NEAR(out.y, in.y, 1e-12);
                EXPECT_NEAR(out.z, in.z, 1e-12);
            }
}

TEST(CoordTrans, InstrumentToBeamIgnoresTheAngles)
{
    CCoordTrans t;
    ASSERT_TRUE(t.SetTransformationMatrix(CCoordTrans::XYZ, CCoordTrans::BEAM, kThreeBeamHead, false));
    ASSERT_TRUE(t.Update(10, 20, 30));
    const Vec first = Apply(t, {0.4, 0.5, 0.6});
    ASSERT_TRUE(t.Update(200, -15, 5));
    // Exact equality is right here: if the angles take no part, both calls run the same arithmetic
    // on the same matrix.
    const Vec second = Apply(t, {0.4, 0.5, 0.6});
    EXPECT_EQ(first.x, second.x);
    EXPECT_EQ(first.y, second.y);
    EXPECT_EQ(first.z, second.z);
    // The head matrix itself is kept: beam to XYZ of the result gives the input.
    CCoordTrans b;
    ASSERT_TRUE(b.SetTransformationMatrix(CCoordTrans::BEAM, CCoordTrans::XYZ, kThreeBeamHead, false));
    const Vec back = Apply(b, first);
    EXPECT_NEAR(back.x, 0.4, 1e-14);
    EXPECT_NEAR(back.y, 0.5, 1e-14);
    EXPECT_NEAR(back.z, 0.6, 1e-14);
}

TEST(CoordTrans, SingularHeadFailsWhereAnInverseIsNeeded)
{
    struct Case {
        int source, target;
        bool ok;
    };
    const Case cases[] = {
        {CCoordTrans::ENU, CCoordTrans::BEAM, false},
        {CCoordTrans::XYZ, CCoordTrans::BEAM, false},
        {CCoordTrans::BEAM, CCoordTrans::ENU, true},
        {CCoordTrans::BEAM, CCoordTrans::XYZ, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Name(c.source) + " to " + Name(c.target));
        CCoordTrans t;
        EXPECT_EQ(t.SetTransformationMatrix(c.source, c.target, kSingularHead, false), c.ok);
        // Update must report the same outcome as setup: after a singular head it cannot succeed
        // for a target that needs the inverse, whatever the angles.
        EXPECT_EQ(t.Update(45, 1, 2), c.ok);
        EXPECT_EQ(t.GetError(), c.ok ? "" : "Inversion of a singular matrix");
    }

    // A failed Update leaves the last working matrix; a later good head
    // works again and the text of the last failure stays readable.
    CCoordTrans t;
    ASSERT_FALSE(t.SetTransformationMatrix(CCoordTrans::ENU, CCoordTrans::BEAM, kSingularHead, false));
    ASSERT_TRUE(t.SetTransformationMatrix(CCoordTrans::ENU, CCoordTrans::BEAM, kIdentityHead, false));
    ASSERT_TRUE(t.Update(90, 0, 0));
    // With the unit head and heading 90 the whole chain is the identity, so the output is the
    // input up to the rounding of the inverse.
    const Vec out = Apply(t, {1, 2, 3});
    EXPECT_NEAR(out.x, 1, 1e-15);
    EXPECT_NEAR(out.y, 2, 1e-15);
    EXPECT_NEAR(out.z, 3, 1e-15);
    // Success does not clear the text, so a caller has to judge a call by its return value and not
    // by whether GetError is empty.
    EXPECT_EQ(t.GetError(), "Inversion of a singular matrix");
}

TEST(CoordTrans, ScaledHeadEqualsPlainValues)
{
    // 4096 is a power of two, so this division is exact and both ways of passing the head must
    // give identical bits, not just close values.
    double plain[9];
    for (int i = 0; i < 9; ++i)
        plain[i] = kThreeBeamHead[i] / 4096.0;
    CCoordTrans a, b;
    ASSERT_TRUE(a.SetTransformationMatrix(CCoordTrans::BEAM, CCoordTrans::ENU, kThreeBeamHead, true));
    ASSERT_TRUE(b.Init(CCoordTrans::BEAM, CCoordTrans::ENU, plain, true));
    ASSERT_TRUE(a.Update(12, 3, 4));
    ASSERT_TRUE(b.Update(12, 3, 4));
    const Vec va = Apply(a, {1, 2, 3});
    const Vec vb = Apply(b, {1, 2, 3});
    EXPECT_EQ(va.x, vb.x);
    EXPECT_EQ(va.y, vb.y);
    EXPECT_EQ(va.z, vb.z);
}

TEST(CoordTrans, HeadMatrixIsReadFromTheHeadRecord)
{
    CXqConf::HeadConfig head{};
    head.fill(0xEE);   // everything around the matrix must stay out of it
    for (std::size_t i = 0; i < 9; ++i) {
        // The cast to unsigned comes before the split so that negative elements give their two's
        // complement bytes. Element 1, -3232, becomes 0xF360 and is stored as 0x60 at byte 32 and
        // 0xF3 at byte 33.
        const auto v = static_cast<std::uint16_t>(kThreeBeamHead[i]);
        head[30 + 2 * i] = static_cast<BYTE>(v & 0xFF);
        head[31 + 2 * i] = static_cast<BYTE>(v >> 8);
    }
    std::int16_t matrix[9];
    CCoordTrans::GetHeadMatrix(head, matrix);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(matrix[i], kThreeBeamHead[i]) << "element " << i;
}

TEST(CoordTrans, TransformFromTheHeldHeadRecord)
{
    CXqConf conf;
    // Word 15 starts at byte 30, the same place where the matrix lies in the raw head record of
    // the test above.
    for (int i = 0; i < 9; ++i)
        conf.SetHeadWord(15 + i, static_cast<WORD>(kThreeBeamHead[i]));
    struct Case {
        bool down;
        Vec expected;
    };
    // Beam to earth at heading 90 without tilt is the head matrix itself, or
    // with rows 2 and 3 negated when the head points down.
    const Case cases[] = {
        {false, {6461.0 / 4096, 0, 1506.0 / 4096}},
        {true, {6461.0 / 4096, 0, -1506.0 / 4096}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.down ? "down" : "up");
        CCoordTrans t;
        ASSERT_TRUE(t.SetTransformationMatrix(CCoordTrans::BEAM, CCoordTrans::ENU, conf, c.down));
        ASSERT_TRUE(t.Update(90, 0, 0));
        const Vec out = Apply(t, {1, 0, 0});
        EXPECT_NEAR(out.x, c.expected.x, 1e-15);
        EXPECT_NEAR(out.y, c.expected.y, 1e-15);
        EXPECT_NEAR(out.z, c.expected.z, 1e-15);
    }
}

TEST(CoordTrans, InputAndOutputMayBeTheSameArray)
{
    CCoordTrans t;
    ASSERT_TRUE(t.SetTransformationMatrix(CCoordTrans::XYZ, CCoordTrans::ENU, kIdentityHead, false));
    double v[3] = {1, 2, 3};
    // The result needs the old values of both x and y: if -2 were written to v[0] before v[1] was
    // worked out, v[1] would become -2 instead of 1. The inputs must therefore be read before
    // anything is stored.
    ASSERT_TRUE(t.Transform(v, v));
    EXPECT_EQ(v[0], -2.0);
    EXPECT_EQ(v[1], 1.0);
    EXPECT_EQ(v[2], 3.0);
}

// The working matrix built with the general matrix class, step by step as
// the transform table describes it.
Matrix Reference(int source, int target, const std::int16_t* head, bool down, double heading, double pitch,
                 double roll)
{
    const double dpr = 57.29577951308232;
    Matrix t(3, 3), td(3, 3);
    // Fills both matrices row by row, i = 5 being row 1, column 2 counted from zero. td is the
    // head for pointing down, with its second and third rows negated.
    for (std::size_t i = 0; i < 9; ++i) {
        t(i / 3, i % 3) = head[i] * 0.000244140625;
        td(i / 3, i % 3) = i < 3 ? t(i / 3, i % 3) : -t(i / 3, i % 3);
    }
    // Heading 0 takes the exact cosine and sine of -90 degrees, since std::cos would leave a tiny
    // remainder in place of 0.
    double c = 0, s = -1;
    if (heading != 0) {
        c = std::cos((heading - 90) / dpr);
        s = std::sin((heading - 90) / dpr);
    }
    const double hv[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    const double cp = std::cos(pitch / dpr), sp = std::sin(pitch / dpr);
    const double cr = std::cos(roll / dpr), sr = std::sin(roll / dpr);
    const double pv[9] = {cp, -sp * sr, -cr * sp, 0, cr, -sr, sp, sr * cp, cr * cp};
    // The heading matrix stands on the left, so a vector is tilted by pitch and roll first and
    // turned by heading afterwards. Swapping the factors gives another rotation as soon as both
    // are present.
    Matrix r(3, 3, hv);
    r *= Matrix(3, 3, pv);
    Matrix rd = r;
    // Here the columns are negated, not the rows as in td. Both place the same sign change between
    // rotation and head, so rd times t equals r times td and going through XYZ agrees with going
    // straight from beam to earth.
    if (down)
        for (std::size_t i = 0; i < 3; ++i) {
            rd(i, 1) = -rd(i, 1);
            rd(i, 2) = -rd(i, 2);
        }
    using C = CCoordTrans;
    if (source == C::XYZ && target == C::ENU)
        return rd;
    if (source == C::BEAM && target == C::ENU)
        return r *= down ? td : t;
    if (source == C::ENU && target == C::XYZ)
        return rd.Inverse();
    // Inverts the finished product instead of multiplying two inverses. The two are equal on paper
    // but may differ in the last bits, which the exact comparison below would notice.
    if (source == C::ENU && target == C::BEAM)
        return (r *= down ? td : t).Inverse();
    if (source == C::BEAM && target == C::XYZ)
        return t;
    if (source == C::XYZ && target == C::BEAM)
        return t.Inverse();
    Matrix w(3, 3);
    w.Unit();
    return w;
}

TEST(CoordTrans, ResultsEqualTheGeneralMatrixPath)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> heading(0, 360), tilt(-30, 30), velocity(-3, 3);
    const int systems[] = {CCoordTrans::ENU, CCoordTrans::XYZ, CCoordTrans::BEAM};
    for (int source : systems)
        for (int target : systems)
            for (bool down : {false, true})
                for (int round = 0; round < 20; ++round) {
                    // Round 0 forces heading 0, which a random draw would hardly ever hit, so the
                    // special branch is compared for every pair of systems and both directions.
                    const double h = round == 0 ? 0.0 : heading(rng), p = tilt(rng), r = tilt(rng);
                    SCOPED_TRACE(Name(source) + " to " + Name(target) + " heading " + std::to_string(h));
                    CCoordTrans t;
                    ASSERT_TRUE(t.SetTransformationMatrix(source, target, kThreeBeamHead, down));
                    ASSERT_TRUE(t.Update(h, p, r));
                    const Matrix w = Reference(source, target, kThreeBeamHead, down, h, p, r);
                    const double in[3] = {velocity(rng), velocity(rng), velocity(rng)};
                    Matrix column(3, 1, in);
                    Matrix expected = w;
                    expected *= column;
                    double out[3];
                    ASSERT_TRUE(t.Transform(in, out));
                    // The comparison is exact, so Reference has to keep its order of operations in
                    // step with the class. Even an algebraically harmless rearrangement on one
                    // side can fail here.
                    for (std::size_t i = 0; i < 3; ++i)
                        EXPECT_EQ(out[i], expected(i, 0)) << "component " << i;
                }
}

}  // namespace
