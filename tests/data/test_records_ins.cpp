// The inertial sensor record: packet kinds and their checksums, and the
// attitude from the orientation matrix.
#include <gtest/gtest.h>

#include <cmath>

#include "data/records/ins_data.h"
#include "support/data_builders.h"
#include "support/time_fixtures.h"

namespace {

using namespace testsupport;

// Caller's time for the Decode calls in these tests. Its 4 ms and its year 2024 are looked for in
// m_time and m_time2.
const SYSTEMTIME kTime = MakeSystemTime(2024, 3, 5, 1, 2, 3, 4);

// One record takes five packets in a row, and later checks rely on values that earlier packets
// left, so the order of the blocks matters.
TEST(InsDataDecode, PacketKinds)
{
    ImuFields cc;
    cc.descriptor = 0xCC;
    cc.counter = 9;
    cc.first = {0.1f, 0.2f, 1.0f};
    cc.second = {1, 2, 3};
    cc.third = {4, 5, 6};
    cc.orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    cc.timer = 123456;
    CINSData r;
    ASSERT_TRUE(r.Decode(&kTime, BuildImu(cc)));
    EXPECT_EQ(r.m_counter, 9u);
    EXPECT_EQ(r.m_timer, 123456u);
    EXPECT_EQ(r.m_acceleration[2], 1.0f);
    EXPECT_EQ(r.m_angularRate[1], 2.0f);
    EXPECT_EQ(r.m_magnetometer[0], 4.0f);
    EXPECT_EQ(r.m_orientation[8], 1.0f);
    EXPECT_EQ(r.m_time.wMilliseconds, 4);
    EXPECT_EQ(r.m_time2.wYear, 2024);
    EXPECT_EQ(r.m_valid, 1u);

    // Delta packets keep the matrix and store the velocity change in m/s.
    ImuFields d3;
    d3.descriptor = 0xD3;
    d3.first = {0.5f, 0, 0};
    d3.second = {1.0f, 0, -2.0f};
    d3.third = {7, 8, 9};
    d3.timer = 5;
    ASSERT_TRUE(r.Decode(&kTime, BuildImu(d3)));
    // The second triple, which fills m_angularRate for 0xCC, is the velocity change here: 1.0 x
    // 9.80665. The product is compared exactly, so the scaling has to stay in single precision.
    EXPECT_EQ(r.m_deltaVelocity[0], 9.80665f);
    EXPECT_EQ(r.m_deltaVelocity[2], -2.0f * 9.80665f);
    EXPECT_EQ(r.m_magneticField[2], 9.0f);
    EXPECT_EQ(r.m_orientation[0], 1.0f);
    EXPECT_EQ(r.m_timer, 5u);

    ImuFields c3;
    c3.descriptor = 0xC3;
    c3.orientation = {0, 1, 0, 1, 0, 0, 0, 0, -1};
    c3.timer = 66;
    c3.badPacketChecksum = true;   // not tested for this kind
    ASSERT_TRUE(r.Decode(&kTime, BuildImu(c3)));
    EXPECT_EQ(r.m_orientation[1], 1.0f);
    EXPECT_EQ(r.m_timer, 66u);

    ImuFields d2;
    d2.descriptor = 0xD2;
    d2.first = {3, 3, 3};
    ASSERT_TRUE(r.Decode(&kTime, BuildImu(d2)));
    EXPECT_EQ(r.m_acceleration[0], 3.0f);

    // Another descriptor: times and counter only.
    ImuFields other;
    other.descriptor = 0x80;
    other.counter = 42;
    other.first = {99, 99, 99};
    ASSERT_TRUE(r.Decode(&kTime, BuildImu(other)));
    EXPECT_EQ(r.m_counter, 42u);
    // Still the 3 from the 0xD2 packet, so the 99s were not taken.
    EXPECT_EQ(r.m_acceleration[0], 3.0f);
}

TEST(InsDataDecode, PacketChecksumCoversItsBytesOnly)
{
    ImuFields cc;
    cc.descriptor = 0xCC;
    cc.orientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Bytes lastTimerByte = BuildImu(cc);
    // Byte 81 is the highest byte of the little-endian timer, so 0x7F there reads as 0x7F000000.
    // FixChecksum then renews the structure's own checksum, which leaves only the packet sum able
    // to refuse the change.
    lastTimerByte[81] = 0x7F;   // outside the packet sum
    FixChecksum(lastTimerByte);
    CINSData r;
    EXPECT_TRUE(r.Decode(&kTime, lastTimerByte));
    EXPECT_EQ(r.m_timer, 0x7F000000u);

    Bytes inMatrix = BuildImu(cc);
    // Byte 50 lies inside the packet sum. With the outer checksum renewed, the refusal can only
    // come from the inner one.
    inMatrix[50] ^= 0x01;
    FixChecksum(inMatrix);
    ImuFields d2;
    d2.descriptor = 0xD2;
    d2.badPacketChecksum = true;
    Bytes wrongShort = BuildImu(d2);
    Bytes shortStructure = StructureBuilder(0x71, 50).U8(5, 0xCC).Build();
    for (const Bytes& bad : {inMatrix, wrongShort, shortStructure, WithBadChecksum(BuildImu(cc)),
                             BuildVelocityData({})}) {
        // A new record for each input, so the zeros below show that a refused structure wrote
        // nothing.
        CINSData fresh;
        EXPECT_FALSE(fresh.Decode(&kTime, bad));
        EXPECT_EQ(fresh.m_valid, 0u);
        EXPECT_EQ(fresh.m_orientation[0], 0.0f);
    }
}

TEST(InsDataAttitude, FromTheOrientationMatrix)
{
    struct Case {
        const char* name;
        std::array<float, 9> orientation;
        double heading, pitch, roll;
        std::array<double, 3> rotated;   // of (1, 2, 3)
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0, 0, 0, {2, 3, 1}},
        {"turned", {1, 0, 0, 0, -1, 0, 0, 0, -1}, 180, 0, 0, {-2, 3, -1}},
        {"zero matrix", {}, 90, 0, 0, {0, 0, 0}},
        // Rounding a hair above 1: the pitch stays a number.
        {"element above one", {0, 1.0000001f, 0, 1, 0, 0, 0, 0, 1}, 90, 90, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CINSData r;
        // The matrix is set directly, so ComputeAttitude is tested without a decoded packet.
        r.m_orientation = c.orientation;
        const double v[3] = {1, 2, 3};
        double out[3], heading, pitch, roll;
        ASSERT_TRUE(r.ComputeAttitude(v, out, &heading, &pitch, &roll));
        EXPECT_NEAR(heading, c.heading, 1e-9);
        // EXPECT_NEAR fails on NaN. The float nearest 1.0000001 is still above 1, where an inverse
        // sine has no value, so the last row passes only if the pitch comes out as 90.
        EXPECT_NEAR(pitch, c.pitch, 1e-9);
        EXPECT_NEAR(roll, c.roll, 1e-9);
        EXPECT_EQ(r.m_heading, heading);
        // The rotated zeros of that row are not expected values; it tests the angles only.
        if (std::string(c.name) != "element above one")
            for (int i = 0; i < 3; ++i) {
                EXPECT_NEAR(out[i], c.rotated[i], 1e-9) << i;
                EXPECT_EQ(r.m_rotatedVelocity[i], out[i]);
            }
    }
}

}  // namespace
