/*
 * Checks how rotation curves are packed into a small record and unpacked again, and what happens
 * to records that are damaged or stored. The helpers build a curve from a list of times and read
 * back the packed time steps or the decoded times. Since packing loses precision, decoded values
 * are compared within one quantising step, while two decodes of one record have to match bit for
 * bit. Decompressing first checks that the parts of a record agree, and gives an empty curve if
 * they do not.
 */
#include "Runtime/Filters/Mesh/CompressedAnimationCurve.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace
{
using QuatKey = AnimationCurveQuat::Keyframe;

// Each key is the identity rotation with in and out slopes that differ, so a decoder that mixes up
// the two is noticed. An empty list gives a curve without keys.
AnimationCurveQuat CurveAt(const std::vector<float>& times)
{
    std::vector<QuatKey> keys;
    for (size_t i = 0; i < times.size(); ++i)
    {
        QuatKey key(times[i], Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
        key.inSlope = Quaternionf(0.1f * float(i), -0.5f, 0.25f, 0.0f);
        key.outSlope = Quaternionf(0.9f, 0.0f, -0.25f, 1.0f);
        keys.push_back(key);
    }
    AnimationCurveQuat curve;
    curve.Assign(keys.data(), keys.data() + keys.size());
    return curve;
}

// Returns the integers as packed, before they are turned back into seconds. UnpackInts writes
// m_NumItems values, so the buffer must have that size.
std::vector<uint32_t> Deltas(const PackedBitVector& times)
{
    std::vector<uint32_t> out(times.m_NumItems);
    times.UnpackInts(out.data());
    return out;
}

std::vector<float> Times(const AnimationCurveQuat& curve)
{
    std::vector<float> out;
    for (int i = 0; i < curve.GetKeyCount(); ++i)
        out.push_back(curve.GetKey(i).time);
    return out;
}
} // namespace

// The low two bits of a code give the index of the largest component and the third bit its sign:
// -0.9 at index 2 gives 2 + 4 = 6. That component is not stored but rebuilt from the unit length.
TEST(PackedBitVector, RotationsKeepTheirLargestComponentAndItsSign)
{
    struct Case
    {
        Quaternionf q;
        uint32_t code;
        Quaternionf decoded;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, 3, {-0.001957f, -0.000978f, -0.000978f, 0.9999971f}},
        {{-0.8f, 0.6f, 0.0f, 0.0f}, 4, {-0.8f, 0.6f, 0.0f, 0.0f}},
        // Equal magnitudes: the first one stays.
        {{0.5f, 0.5f, 0.5f, 0.5f}, 0, {0.5f, 0.5f, 0.5f, 0.5f}},
        {{0.1f, -0.2f, -0.9f, 0.3742f}, 6, {0.1f, -0.2f, -0.9f, 0.3742f}},
    };
    std::vector<Quaternionf> rotations;
    for (const Case& c : cases)
        rotations.push_back(c.q);
    PackedBitVector vector;
    vector.PackRotations(rotations.data(), int(rotations.size()));
    ASSERT_EQ(vector.m_NumItems, rotations.size());
    // Each rotation takes 3 + 9 + 10 + 10 = 32 bits. The identity packs as 3 + (255 << 3) + (511
    // << 12) + (511 << 22) = 0x7FDFF7FB, lowest byte first.
    ASSERT_EQ(vector.m_Data.size(), rotations.size() * 4);
    // The identity: code 3, then x in 9 bits (255), y and z in 10 (511 each).
    EXPECT_EQ(std::vector<uint8_t>(vector.m_Data.begin(), vector.m_Data.begin() + 4),
              (std::vector<uint8_t>{0xFB, 0xF7, 0xDF, 0x7F}));
    std::vector<Quaternionf> decoded(rotations.size());
    vector.UnpackRotations(decoded.data());
    for (size_t i = 0; i < rotations.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(vector.m_Data[i * 4] & 7u, cases[i].code);
        // Nine bits over the range -1 to 1 give steps of 2 / 511, about 0.0039, which the
        // tolerance just covers.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(decoded[i][k], cases[i].decoded[k], 0.004f);
    }
    // Zero has no exact code: 255 of 511 decodes to 255 / 255.5 - 1 = -0.0019569, and 511 of 1023
    // to 511 / 511.5 - 1 = -0.00097752. The rebuilt w is the square root of 1 minus their squares,
    // a little below 1.
    EXPECT_NEAR(decoded[0].x, -0.0019569f, 1e-6f);
    EXPECT_NEAR(decoded[0].y, -0.00097752f, 1e-7f);
    EXPECT_NEAR(decoded[0].w, 0.9999971f, 1e-6f);
    EXPECT_LT(decoded[1].x, 0.0f);
}

TEST(CompressedAnimationCurve, TimesStoreHundredthsAndStartAtZero)
{
    struct Case
    {
        std::vector<float> times;
        std::vector<uint32_t> deltas;
        std::vector<float> decoded;
    };
    // The steps are differences in hundredths: 1.25 - 0.5 = 0.75 is stored as 75. The first step
    // is 0 whatever the first time is, so a curve starting at -1 comes back shifted to start at 0.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.25f}, {0, 50, 75}, {0.0f, 0.5f, 1.25f}},
        {{-1.0f, 0.0f, 1.0f}, {0, 100, 100}, {0.0f, 1.0f, 2.0f}},
        {{}, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.times.size());
        CompressedAnimationCurve record;
        CompressRotationCurve(record, CurveAt(c.times), "Root/Arm");
        EXPECT_EQ(Deltas(record.m_Times), c.deltas);
        AnimationCurveQuat back;
        core::string path;
        DecompressRotationCurve(record, back, path);
        EXPECT_EQ(Times(back), c.decoded);
        // The path survives even for the curve without keys.
        EXPECT_EQ(path, "Root/Arm");
    }
}

TEST(CompressedAnimationCurve, OutSlopesAreKeptOnlyWithANaNInSlope)
{
    for (const bool withNaN : {false, true})
    {
        SCOPED_TRACE(withNaN);
        AnimationCurveQuat curve = CurveAt({0.0f, 1.0f, 2.0f});
        // One NaN component in one key is enough to make the record keep the out slopes of all
        // three keys.
        if (withNaN)
            curve.GetKey(1).inSlope.z = std::numeric_limits<float>::quiet_NaN();
        // The two modes differ, so swapping them on the way would be caught.
        curve.SetStoredPreInfinity(kCurveWrapPingPong);
        curve.SetStoredPostInfinity(kCurveWrapRepeat);
        CompressedAnimationCurve record;
        CompressRotationCurve(record, curve, "a");
        // Three keys with four components make 12 slopes; storing the out slopes as well doubles
        // that to 24.
        EXPECT_EQ(record.m_Slopes.m_NumItems, withNaN ? 24u : 12u);
        EXPECT_EQ(record.m_Slopes.m_BitSize, 6);

        AnimationCurveQuat back;
        core::string path;
        DecompressRotationCurve(record, back, path);
        ASSERT_EQ(back.GetKeyCount(), 3);
        EXPECT_EQ(back.GetPreInfinity(), kCurveWrapPingPong);
        EXPECT_EQ(back.GetPostInfinity(), kCurveWrapRepeat);
        // 6 bits over the slopes' range: within one step of the value.
        const float step = record.m_Slopes.m_Range / 63.0f;
        // Without NaN the slopes run from -0.5 to 0.25, so a step is 0.75 / 63, about 0.012.
        for (int i = 0; i < 3; ++i)
        {
            const QuatKey& key = back.GetKey(i);
            for (int k = 0; k < 4; ++k)
            {
                if (!withNaN)
                {
                    // The original out slopes are lost in this case, and the decoder uses the in
                    // slope for both sides.
                    EXPECT_EQ(key.outSlope[k], key.inSlope[k]);
                    EXPECT_NEAR(key.inSlope[k], curve.GetKey(i).inSlope[k], step);
                }
                EXPECT_NEAR(key.value[k], curve.GetKey(i).value[k], 0.004f);
            }
        }
        if (withNaN)
        {
            // The first key went in with 0 and 0.9 here, so equal values would mean that the out
            // slopes were not read.
            EXPECT_NE(back.GetKey(0).outSlope.x, back.GetKey(0).inSlope.x);
        }
    }
}

TEST(CompressedAnimationCurve, RecordsThatDoNotFitGiveNoKeys)
{
    CompressedAnimationCurve good;
    // Three keys give 3 times, 3 rotations and 12 slopes, which the cases below put out of step
    // one at a time.
    CompressRotationCurve(good, CurveAt({0.0f, 0.5f, 1.0f}), "p");
    struct Case
    {
        const char* name;
        std::function<void(CompressedAnimationCurve&)> damage;
    };
    // Slopes come as four or eight a key, so 15 and 48 are both wrong for three keys. The intact
    // data is 12 bytes of rotations, 3 of times (three 6-bit steps) and 9 of slopes (twelve 6-bit
    // items), so the resized buffers are too short.
    const Case cases[] = {
        {"more values than times", [](CompressedAnimationCurve& r) { r.m_Values.m_NumItems = 4; }},
        {"fewer values than times", [](CompressedAnimationCurve& r) { r.m_Values.m_NumItems = 2; }},
        {"five slopes a key", [](CompressedAnimationCurve& r) { r.m_Slopes.m_NumItems = 15; }},
        {"sixteen slopes a key", [](CompressedAnimationCurve& r) { r.m_Slopes.m_NumItems = 48; }},
        {"short rotation data", [](CompressedAnimationCurve& r) { r.m_Values.m_Data.resize(11); }},
        {"short time data", [](CompressedAnimationCurve& r) { r.m_Times.m_Data.resize(1); }},
        {"short slope data", [](CompressedAnimationCurve& r) { r.m_Slopes.m_Data.resize(8); }},
        {"time bits past 32", [](CompressedAnimationCurve& r) { r.m_Times.m_BitSize = 40; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompressedAnimationCurve record = good;
        c.damage(record);
        // Starts with two keys, so that a count of 0 shows the old ones were removed.
        AnimationCurveQuat curve = CurveAt({0.0f, 1.0f});
        core::string path;
        // Has to exist before the call whose message it is to catch.
        LogCapture log;
        DecompressRotationCurve(record, curve, path);
        EXPECT_EQ(CountOf(log.Text(), "Corrupt compressed animation curve"), 1u);
        EXPECT_EQ(curve.GetKeyCount(), 0);
    }
}

TEST(CompressedAnimationCurve, StoredRecordReadsBackTheSameCurve)
{
    AnimationCurveQuat curve = CurveAt({0.0f, 0.25f, 3.0f, 3.5f});
    curve.GetKey(2).value = Quaternionf(-0.8f, 0.6f, 0.0f, 0.0f);
    CompressedAnimationCurve record;
    CompressRotationCurve(record, curve, "Hips/Spine");

    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter sink(bytes);
    BinaryWriteTransfer write;
    write.Begin(sink);
    write.TransferRoot(record, "CompressedAnimationCurve");
    ASSERT_TRUE(write.Finish());
    // The path (4 + 12 bytes), times (4 + 4 + 5 bytes of 9-bit steps padded to 8 + 4), rotations
    // (4 + 4 + 16), slopes (12 + 4 + 12 + 4), the two modes.
    EXPECT_EQ(bytes.size(), 16u + 20u + 24u + 32u + 8u);

    CompressedAnimationCurve again;
    MemoryCacheReader source(bytes);
    StreamedBinaryRead<false> read;
    read.Init(source, 0, bytes.size());
    read.TransferRoot(again, "CompressedAnimationCurve");
    ASSERT_FALSE(read.IsCorrupted());
    // Both curves come from decoding, one from the record in memory and one from the stored copy.
    // Comparing with the original curve would need tolerances.
    AnimationCurveQuat direct, stored;
    core::string directPath, storedPath;
    DecompressRotationCurve(record, direct, directPath);
    DecompressRotationCurve(again, stored, storedPath);
    EXPECT_EQ(storedPath, "Hips/Spine");
    ASSERT_EQ(stored.GetKeyCount(), 4);
    // Comparing raw bytes demands the same bits in times, values and slopes.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&stored.GetKey(i), &direct.GetKey(i), sizeof(QuatKey)), 0);
}
