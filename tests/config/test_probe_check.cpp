#include <gtest/gtest.h>

#include <vector>

#include "config/probe_check.h"

namespace {

using Samples = std::vector<BYTE>;

// One beam: a flat background and an echo shaped as a parabola around its
// top. With halfStep the top lies between two samples (vertex + 0.5).
Samples EchoBeam(int vertex, std::size_t count = 300, bool halfStep = false)
{
    Samples s(count, 20);
    for (int k = vertex - 5; k <= vertex + 6; ++k) {
        if (k < 0 || static_cast<std::size_t>(k) >= count)
            continue;
        const int d = halfStep ? 2 * (k - vertex) * (k - vertex - 1) : 2 * (k - vertex) * (k - vertex);
        if (!halfStep && k == vertex + 6)
            continue;
        s[static_cast<std::size_t>(k)] = static_cast<BYTE>(200 - d);
    }
    return s;
}

Samples Join(std::initializer_list<Samples> beams)
{
    Samples all;
    for (const auto& b : beams)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

// A beam that rises by the given step every sample from index start on.
Samples Ramp(std::size_t count, std::size_t start, int step)
{
    Samples s(count, 20);
    for (std::size_t k = start; k < count; ++k) {
        const int v = 20 + step * static_cast<int>(k - start);
        s[k] = static_cast<BYTE>(v > 255 ? 255 : v);
    }
    return s;
}

}  // namespace

TEST(EchoEdge, OneBeam)
{
    Samples rise15(200, 20), rise14(200, 20);
    // Only the start of the rise differs: 15 counts over 5 samples start the
    // search, 14 do not.
    for (std::size_t k = 150; k < 200; ++k) {
        rise15[k] = 35;
        rise14[k] = 34;
    }
    struct Case {
        const char* name;
        Samples samples;
        float expected;
    } cases[] = {
        {"parabola at 150", EchoBeam(150), 144.0f},
        {"top between samples", EchoBeam(150, 300, true), 144.5f},
        {"too few samples", EchoBeam(118, 125), -1.0f},
        {"no rise", Samples(300, 20), -1.0f},
        {"echo before the search start", EchoBeam(100), -1.0f},
        {"straight ramp has no curvature", Ramp(300, 140, 3), -1.0f},
        {"rise of 14", rise14, -1.0f},
        {"empty", Samples{}, -1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(FindEchoEdge(ByteView(c.samples)), c.expected, 1e-3) << c.name;
    // The rise of 15 is found; the plateau then gives a fit with curvature.
    EXPECT_GT(FindEchoEdge(ByteView(rise15)), 0.0f);
}

TEST(EchoEdge, FitWindowNeverLeavesTheBeam)
{
    // The rise comes so late that the peak is the beam's last sample but one:
    // the fit window would need samples past the beam.
    Samples late(130, 20);
    for (std::size_t k = 117; k < late.size(); ++k) {
        const int v = 20 + 3 * static_cast<int>((k - 116) * (k - 116));
        late[k] = static_cast<BYTE>(v > 255 ? 255 : v);
    }
    EXPECT_FLOAT_EQ(FindEchoEdge(ByteView(late)), -1.0f);
    // The same beam followed by another beam's bytes: still not found, the
    // next beam's samples are not used.
    Samples two = Join({late, EchoBeam(150, 130)});
    EXPECT_FLOAT_EQ(FindEchoEdge(ByteView(two).Sub(0, 130)), -1.0f);
}

TEST(EchoEdges, CombinationOfBeams)
{
    const Samples a140 = EchoBeam(146), a141 = EchoBeam(147), a160 = EchoBeam(166);
    const Samples a142 = EchoBeam(148), a143 = EchoBeam(149), a150 = EchoBeam(156), a141h = EchoBeam(147, 300, true);
    const Samples none = Samples(300, 20);
    struct Case {
        const char* name;
        Samples samples;
        int beams;
        float expected;
        float e0, e1, e2;
    } cases[] = {
        {"one beam", a140, 1, 140.0f, 140.0f, 0.0f, 0.0f},
        {"two beams agree", Join({a140, a141h}), 2, 140.75f, 140.0f, 141.5f, 0.0f},
        {"two beams exactly 3 apart", Join({a140, a143}), 2, -1.0f, 140.0f, 143.0f, 0.0f},
        {"two beams, one missing", Join({a140, none}), 2, -1.0f, 140.0f, -1.0f, 0.0f},
        {"three agree", Join({a140, a141, a142}), 3, 141.0f, 140.0f, 141.0f, 142.0f},
        {"first pair wins", Join({a140, a141, a160}), 3, 140.5f, 140.0f, 141.0f, 160.0f},
        {"second pair", Join({a140, a150, a141h}), 3, 140.75f, 140.0f, 150.0f, 141.5f},
        {"third pair", Join({a160, a140, a141}), 3, 140.5f, 160.0f, 140.0f, 141.0f},
        {"no pair close enough", Join({a140, a143, a160}), 3, -1.0f, 140.0f, 143.0f, 160.0f},
        {"missing edges do not pair", Join({none, none, a140}), 3, -1.0f, -1.0f, -1.0f, 140.0f},
        {"fourth beam does not count", Join({a140, a141, a142, a160}), 4, 141.0f, 140.0f, 141.0f, 142.0f},
        {"no beams", Samples{}, 0, -1.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        float edges[3] = {9, 9, 9};
        EXPECT_NEAR(FindEchoEdges(ByteView(c.samples), c.beams, 300, edges), c.expected, 1e-3) << c.name;
        EXPECT_NEAR(edges[0], c.e0, 1e-3) << c.name;
        EXPECT_NEAR(edges[1], c.e1, 1e-3) << c.name;
        EXPECT_NEAR(edges[2], c.e2, 1e-3) << c.name;
    }
}

TEST(EchoEdges, BeamsMissingFromTheBytesAreNotFound)
{
    // Three beams declared, two and a half present.
    Samples bytes = Join({EchoBeam(146), EchoBeam(147)});
    Samples third = EchoBeam(148);
    bytes.insert(bytes.end(), third.begin(), third.begin() + 150);
    float edges[3];
    EXPECT_NEAR(FindEchoEdges(ByteView(bytes), 3, 300, edges), 140.5f, 1e-3);
    EXPECT_FLOAT_EQ(edges[2], -1.0f);
    // A hostile sample count.
    EXPECT_FLOAT_EQ(FindEchoEdges(ByteView(bytes), 3, -5, edges), -1.0f);
    EXPECT_FLOAT_EQ(FindEchoEdges(ByteView(bytes), 2, 1 << 30, edges), -1.0f);
}

TEST(EchoEdges, BoundaryDistance)
{
    struct Case {
        double index, speed, expected;
    } cases[] = {
        {24.0, 1500.0, -99999.0},   // L = 75 is below the square root of 5780.98
        {0.0, 1500.0, -99999.0},
        {25.0, 1500.0, 3.0528691433980164},
        {-100.0, 1500.0, -99999.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(BoundaryDistance(c.index, c.speed), c.expected, 1e-9) << c.index;
}
