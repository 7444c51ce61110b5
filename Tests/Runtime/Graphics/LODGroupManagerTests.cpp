/*
 * Checks how the manager picks a level of detail for each group and camera. AddLODGroup turns a
 * group's heights into a record of distances, size / height, with a fade parameter for each level.
 * UpdateCamera compares these with the camera's relative distance and writes a mask and a fade for
 * each group into arrays held per camera; ComputeLODFade turns that pair into the fade of one
 * renderer. Record 0 is a placeholder, so the first group gets index 1 and the arrays have one
 * entry more than there are groups.
 */
#include "Runtime/Graphics/LODGroupManager.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Graphics/LODGroup.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace
{
// The height is where the level ends. The width is the share of the way up to the next larger
// height that the fade band takes: between 0.5 and 1, a width of 0.5 makes the band begin at 0.75.
struct LODLevel
{
    float height;
    float width;
};

// Stand-ins for cameras: the manager keeps camera pointers for identity only.
const Camera* CameraToken(int which)
{
    // Four distinct addresses serve as cameras, so the argument runs from 0 to 3. The pointers
    // must not be read through.
    static char tokens[4];
    return reinterpret_cast<const Camera*>(&tokens[which]);
}

uint32_t Bits(float value)
{
    // As floats, -0.0f and 0.0f compare equal, yet they mean different things as fade parameters,
    // so the tests compare bits.
    return std::bit_cast<uint32_t>(value);
}

// Groups of size 1 at the origin unless told; heights 0.5, 0.25, 0.125 put the levels' ends at
// relative distances 2, 4 and 8. Cameras are orthographic unless told, so that the relative
// distance is exactly 2 * orthographic size / bias; every evaluation is 2 ms after the previous one
// on a hand-set clock.
class LODGroupManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The clock source is global, so the old one is saved here and put back in TearDown for
        // the tests that follow.
        m_PreviousClock = Mirel::Host::SetTimeSinceStartupSourceForTesting(&TestClock::Now);
        TestClock::now = 100.0;
    }
    void TearDown() override { Mirel::Host::SetTimeSinceStartupSourceForTesting(m_PreviousClock); }

    LODGroup& MakeGroup(const std::vector<LODLevel>& lods, LODGroup::FadeMode mode = LODGroup::kFadeModeNone,
                        bool animate = false, InstanceID id = 77)
    {
        LODGroup& group = m_Groups.emplace_back();
        for (const LODLevel& level : lods)
            group.m_LODs.push_back({level.height, level.width, {}});
        group.m_FadeMode = mode;
        group.m_AnimateCrossFading = animate;
        group.m_InstanceID = id;
        return group;
    }
    uint32_t Add(LODGroup& group, const Vector3f& position = Vector3f(0, 0, 0), float size = 1.0f)
    {
        // The index is written into the group because GetRendererLODMask reports it from there.
        group.m_LODGroupIndex = m_Manager.AddLODGroup(group, position, size);
        return group.m_LODGroupIndex;
    }
    static std::vector<LODLevel> ThreeLevels(float width = 0.0f)
    {
        return {{0.5f, width}, {0.25f, width}, {0.125f, width}};
    }

    void EvaluateAt(float relativeDistance, float deltaTime = 0.0f, int camera = 0)
    {
        LODCameraParameters parameters;
        parameters.isOrthographic = true;
        // Solves relative distance = 2 * size / bias for the size, so the bias cancels out:
        // distance 3 at bias 2 needs size 3, and 2 * 3 / 2 = 3.
        parameters.orthoSize = relativeDistance * 0.5f * m_Manager.GetLODBias();
        Evaluate(parameters, deltaTime, camera);
    }
    void Evaluate(const LODCameraParameters& parameters, float deltaTime = 0.0f, int camera = 0)
    {
        // The step exceeds the 1 ms within which a camera keeps its earlier result; without it a
        // second evaluation would be skipped.
        TestClock::now += 0.002;
        m_Manager.UpdateCamera(parameters, CameraToken(camera), deltaTime);
    }
    uint8_t Mask(uint32_t index, int camera = 0) const
    {
        // FindCameraData returns null for a camera it does not know, so the camera has to be
        // evaluated before its mask or fade is read.
        return m_Manager.FindCameraData(CameraToken(camera))->masks[index];
    }
    float Fade(uint32_t index, int camera = 0) const
    {
        return m_Manager.FindCameraData(CameraToken(camera))->fades[index];
    }

    LODGroupManager m_Manager;
    // The records hold pointers to the groups. A deque keeps its elements in place when it grows
    // at the end, where a vector could move them and leave those pointers dangling.
    std::deque<LODGroup> m_Groups;
    Mirel::Host::TimeSinceStartupSource m_PreviousClock = nullptr;
};
} // namespace

TEST_F(LODGroupManagerTest, RecordsHoldDistancesAndTheFadeOfEachMode)
{
    constexpr uint32_t kNegativeZero = kLODFadeContinuous;
    // A band is the end distance minus the distance where it begins. Level 0 ends at height 0.5
    // and its band begins at 0.75, which gives 2 - 1.333 = 0.667. The last level's begins at 0.125
    // + 0.5 * 0.125 = 0.1875, which gives 8 - 5.333 = 2.667.
    const float firstBand = 2.0f - 1.0f / 0.75f;
    const float lastBand = 8.0f - 1.0f / 0.1875f;
    const struct
    {
        const char* name;
        LODGroup::FadeMode mode;
        bool animate;
        float size;
        // Animated cross-fading ignores the widths and marks the first level differently from
        // later ones. Continuous fading has its own mark for all levels but the last, which gets a
        // band or an animation instead. A size near zero turns fading off but leaves the
        // distances.
        uint32_t fades[3];
    } cases[] = {
        {"no fade", LODGroup::kFadeModeNone, false, 1.0f, {0, 0, 0}},
        {"bands", LODGroup::kFadeModeCrossFade, false, 1.0f, {Bits(firstBand), 0, Bits(lastBand)}},
        {"animated",
         LODGroup::kFadeModeCrossFade,
         true,
         1.0f,
         {kLODFadeAnimatedFirst, kLODFadeAnimatedLater, kLODFadeAnimatedLater}},
        {"continuous", LODGroup::kFadeModeSpeedTree, false, 1.0f, {kNegativeZero, kNegativeZero, Bits(lastBand)}},
        {"continuous animated",
         LODGroup::kFadeModeSpeedTree,
         true,
         1.0f,
         {kNegativeZero, kNegativeZero, kLODFadeAnimatedFirst}},
        {"no size", LODGroup::kFadeModeCrossFade, true, 1e-7f, {0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        // The middle level's width is below the smallest band.
        LODGroup& group = MakeGroup({{0.5f, 0.5f}, {0.25f, 1e-6f}, {0.125f, 0.5f}}, c.mode, c.animate);
        const uint32_t index = Add(group, Vector3f(1, 2, 3), c.size);
        const LODGroupRecord& record = m_Manager.GetRecord(index);
        EXPECT_EQ(record.lodCount, 3) << c.name;
        EXPECT_EQ(record.worldReferencePoint, Vector3f(1, 2, 3)) << c.name;
        EXPECT_FLOAT_EQ(record.distances[0], c.size * 2.0f) << c.name;
        EXPECT_FLOAT_EQ(record.distances[2], c.size * 8.0f) << c.name;
        EXPECT_FLOAT_EQ(record.maxDistance, c.size * 8.0f) << c.name;
        EXPECT_EQ(record.group, &group) << c.name;
        for (int i = 0; i < 3; ++i)
        {
            // Zero and values with the sign bit set must match bit for bit; a computed band may be
            // off by rounding.
            if (c.fades[i] == 0 || (c.fades[i] & 0x80000000u) != 0)
                EXPECT_EQ(Bits(record.fadeParameters[i]), c.fades[i]) << c.name << " " << i;
            else
                EXPECT_NEAR(record.fadeParameters[i], std::bit_cast<float>(c.fades[i]), 1e-5f) << c.name << " " << i;
        }
    }
    EXPECT_EQ(m_Manager.GetRecord(0).lodCount, 0) << "the placeholder stays empty";
    // Six cases plus the placeholder.
    EXPECT_EQ(m_Manager.GetRecordCount(), 7u);
}

TEST_F(LODGroupManagerTest, EightAnimatedLevelsWarnAndFadeByBandsButTheLastDoesNotFadeOut)
{
    std::vector<LODLevel> lods;
    // The heights run from 0.8 down to 0.1, so the last two levels end at distances 5 and 10.
    for (int i = 0; i < 8; ++i)
        lods.push_back({0.8f - 0.1f * float(i), 0.25f});
    LogCapture log;
    LODGroup& group = MakeGroup(lods, LODGroup::kFadeModeCrossFade, true);
    const LODGroupRecord& record = m_Manager.GetRecord(Add(group));
    EXPECT_EQ(CountOf(log.Text(), "Animated Cross-fading is disabled for LODGroups with 8 LODs."), 1u) << log.Text();
    ASSERT_EQ(record.lodCount, 8);
    for (int i = 0; i < 7; ++i)
        EXPECT_GT(record.fadeParameters[i], 0.0f) << i;
    // The eighth level cannot fade out: the bit past it does not fit the mask byte, and a lone
    // level with a fade would read as a continuous fade.
    EXPECT_EQ(Bits(record.fadeParameters[7]), 0u);
    const uint32_t index = group.m_LODGroupIndex;
    // With its width of 0.25 a band of the eighth level would begin at 1 / 0.125 = 8, so a fade
    // would show here if there were one.
    EvaluateAt(record.distances[7] - 0.001f);
    EXPECT_EQ(Mask(index), 0x80);
    EXPECT_EQ(Fade(index), 0.0f);
    // The seventh level's band runs from 1 / 0.225 = 4.44 to 5, so 4.999 lies inside it and bits 6
    // and 7 are both set.
    EvaluateAt(record.distances[6] - 0.001f);
    EXPECT_EQ(Mask(index), 0xC0) << "the seventh still fades into the eighth";
    EXPECT_GT(Fade(index), 0.0f);

    log.Clear();
    lods.pop_back();
    // With seven levels the bit past the last one, bit 7, still fits the mask, so the animation is
    // kept and nothing is logged.
    const LODGroupRecord& seven = m_Manager.GetRecord(Add(MakeGroup(lods, LODGroup::kFadeModeCrossFade, true)));
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(Bits(seven.fadeParameters[6]), kLODFadeAnimatedLater);
}

TEST_F(LODGroupManagerTest, MoreThanEightLevelsKeepTheFirstEightWithOneError)
{
    std::vector<LODLevel> lods;
    // Level i ends at distance i + 2: the eighth at 9, the dropped tenth at 11.
    for (int i = 0; i < 10; ++i)
        lods.push_back({1.0f / float(i + 2), 0.0f});
    LogCapture log;
    LODGroup& group = MakeGroup(lods, LODGroup::kFadeModeNone, false, 1234);
    group.m_LODs[9].renderers.push_back(55);
    const uint32_t index = Add(group);
    EXPECT_EQ(CountOf(log.Text(), "LODGroup 1234 has 10 LODs; only the first 8 are used."), 1u) << log.Text();
    const LODGroupRecord& record = m_Manager.GetRecord(index);
    ASSERT_EQ(record.lodCount, 8);
    EXPECT_FLOAT_EQ(record.distances[7], 9.0f);
    EXPECT_FLOAT_EQ(record.maxDistance, 9.0f);

    EvaluateAt(8.5f);
    EXPECT_EQ(Mask(index), 0x80);
    // The tenth level would still cover this distance if it had been kept.
    EvaluateAt(9.5f);
    EXPECT_EQ(Mask(index), 0) << "culled past the eighth level";
    uint32_t groupIndex = 0;
    // Renderer 55 is in the tenth level alone. Its mask is 0, but the group's index is written all
    // the same.
    EXPECT_EQ(GetRendererLODMask(group, 55, groupIndex), 0) << "the dropped levels show nothing";
    EXPECT_EQ(groupIndex, index);
}

TEST_F(LODGroupManagerTest, SelectsTheLevelByRelativeDistanceAndCullsAtTheFurthest)
{
    const uint32_t index = Add(MakeGroup(ThreeLevels()));
    // Each level covers a half-open range: distance 2 already belongs to the second level, and 8
    // to none. The last row comes back from 100 to 0.5, which shows that culling leaves nothing
    // behind.
    const struct
    {
        float distance;
        uint8_t mask;
    } cases[] = {{0, 1}, {1.99f, 1}, {2, 2}, {3.9f, 2}, {4, 4}, {7.99f, 4}, {8, 0}, {100, 0}, {0.5f, 1}};
    for (const auto& c : cases)
    {
        EvaluateAt(c.distance);
        EXPECT_EQ(Mask(index), c.mask) << c.distance;
        EXPECT_EQ(Fade(index), 0.0f) << c.distance;
    }
}

TEST_F(LODGroupManagerTest, PerspectiveDistanceScalesWithFieldOfViewAndBias)
{
    // The distances to the camera are 1.5 and about 10.6, so the relative ones are 3 and 21.2. A
    // bias of 4 divides them to 0.75 and 5.3, which fall in the first and third levels.
    const uint32_t near = Add(MakeGroup(ThreeLevels()), Vector3f(0, 10, 11.5f));
    const uint32_t far = Add(MakeGroup(ThreeLevels()), Vector3f(3.5f, 10, 0));
    LODCameraParameters camera;
    camera.position = Vector3f(0, 10, 10);
    // 2 tan(45 degrees) = 2: the relative distance is twice the distance.
    camera.fieldOfView = 90.0f;
    Evaluate(camera);
    EXPECT_EQ(Mask(near), 2);
    EXPECT_EQ(Mask(far), 0) << "about 21 away";
    m_Manager.SetLODBias(4.0f);
    Evaluate(camera);
    EXPECT_EQ(Mask(near), 1);
    EXPECT_EQ(Mask(far), 4);
}

TEST_F(LODGroupManagerTest, OrthographicCamerasGiveEveryGroupTwiceTheSizeOverTheBias)
{
    const uint32_t a = Add(MakeGroup(ThreeLevels()), Vector3f(0, 0, 0));
    const uint32_t b = Add(MakeGroup(ThreeLevels()), Vector3f(500, -20, 7));
    LODCameraParameters camera;
    camera.isOrthographic = true;
    camera.position = Vector3f(1, 1, 1);
    // The positions play no part: size 1.5 at bias 0.5 gives 2 * 1.5 / 0.5 = 6 for both groups,
    // which is the third level.
    const struct
    {
        float size;
        float bias;
        uint8_t mask;
    } cases[] = {{1.5f, 1, 2}, {2, 1, 4}, {1.5f, 0.5f, 4}, {4, 1, 0}, {4, 2, 4}, {0.5f, 1, 1}};
    for (const auto& c : cases)
    {
        camera.orthoSize = c.size;
        m_Manager.SetLODBias(c.bias);
        Evaluate(camera);
        EXPECT_EQ(Mask(a), c.mask) << c.size << " " << c.bias;
        EXPECT_EQ(Mask(b), c.mask) << c.size << " " << c.bias;
    }
}

TEST_F(LODGroupManagerTest, MaximumLevelStartsTheSearchAndCullsSmallerGroups)
{
    const uint32_t two = Add(MakeGroup({{0.5f, 0}, {0.25f, 0}}));
    const uint32_t three = Add(MakeGroup(ThreeLevels()));
    // Levels finer than the maximum are passed over. At distance 0 the three-level group shows
    // level 2, while the two-level group has nothing left to show.
    m_Manager.SetMaximumLOD(2);
    EvaluateAt(0.0f);
    EXPECT_EQ(Mask(two), 0);
    EXPECT_EQ(Mask(three), 4);
    EvaluateAt(8.0f);
    EXPECT_EQ(Mask(three), 0);
    // Past the last level of both groups, so even distance 0 shows nothing.
    m_Manager.SetMaximumLOD(9);
    EvaluateAt(0.0f);
    EXPECT_EQ(Mask(three), 0);
    m_Manager.SetMaximumLOD(-3);
    EvaluateAt(2.5f);
    EXPECT_EQ(Mask(three), 2) << "below 0 counts as 0";
}

TEST_F(LODGroupManagerTest, FadeBandFallsFromOneWhereItBeginsTowardsZero)
{
    const uint32_t index = Add(MakeGroup(ThreeLevels(0.5f), LODGroup::kFadeModeCrossFade));
    // The fade is the distance left to the level's end divided by its band. Level 1 ends at 4 and
    // has a band of 4 - 1 / 0.375 = 1.333, so at distance 3 the fade is 1 / 1.333 = 0.75. At 2.5
    // that band has not begun, so a single bit is set and the fade is 0.
    const float band = m_Manager.GetRecord(index).fadeParameters[0];
    const float lastBand = m_Manager.GetRecord(index).fadeParameters[2];
    const struct
    {
        float distance;
        uint8_t mask;
        float fade;
    } cases[] = {
        {2.0f - band * 1.01f, 1, 0.0f},
        // Where the band begins the fade is 1 (the test is strict: just inside it).
        {2.0f - band * 0.9999f, 3, 0.9999f},
        {2.0f - band * 0.25f, 3, 0.25f},
        {1.999f, 3, 0.001f / band},
        // The last level fades out into the bit past it.
        {8.0f - lastBand * 0.5f, 12, 0.5f},
        {2.5f, 2, 0.0f},
        {3.0f, 6, 0.75f},
    };
    for (const auto& c : cases)
    {
        EvaluateAt(c.distance);
        EXPECT_EQ(Mask(index), c.mask) << c.distance;
        EXPECT_NEAR(Fade(index), c.fade, 1e-4f) << c.distance;
    }
}

TEST_F(LODGroupManagerTest, ContinuousFadeRisesAcrossEachLevel)
{
    const uint32_t index = Add(MakeGroup(ThreeLevels(), LODGroup::kFadeModeSpeedTree));
    // The fade is the position within the level: level 0 rises between distances 1 and 2 and level
    // 1 between 2 and 4, so 3.5 gives 1.5 / 2 = 0.75. The last level would use a band, and with a
    // width of 0 it has none.
    const struct
    {
        float distance;
        uint8_t mask;
        float fade;
    } cases[] = {{1.5f, 1, 0.5f}, {1.0f, 1, 0.0f}, {3.0f, 2, 0.5f}, {3.5f, 2, 0.75f}, {6.0f, 4, 0.0f}};
    for (const auto& c : cases)
    {
        EvaluateAt(c.distance);
        EXPECT_EQ(Mask(index), c.mask) << c.distance;
        EXPECT_FLOAT_EQ(Fade(index), c.fade) << c.distance;
        const LODCameraData& data = *m_Manager.FindCameraData(CameraToken(0));
        // One level in the mask together with a fade reads as a continuous fade. ComputeLODFade
        // returns it negated, which sets it apart from the positive values of a cross-fade.
        EXPECT_FLOAT_EQ(ComputeLODFade(index, c.mask, data.masks.data(), data.fades.data()), -c.fade) << c.distance;
    }
}

TEST_F(LODGroupManagerTest, ForcedMaskShowsExactlyTheForcedLevels)
{
    const uint32_t index = Add(MakeGroup(ThreeLevels(0.5f), LODGroup::kFadeModeCrossFade));
    // The forced mask overrides the distance, the bands and the culling: 1.9 lies in level 0's
    // band and 100 is past the last level.
    m_Manager.SetForceLODMask(index, 6);
    for (float distance : {0.0f, 1.9f, 100.0f})
    {
        EvaluateAt(distance);
        EXPECT_EQ(Mask(index), 6) << distance;
        EXPECT_EQ(Fade(index), 0.0f) << distance;
    }
    m_Manager.SetForceLODMask(index, 0);
    EvaluateAt(100.0f);
    EXPECT_EQ(Mask(index), 0);
}

TEST_F(LODGroupManagerTest, AnimatedCrossFadesStepOverFramesAndFadeOutTheLastLevel)
{
    const uint32_t index = Add(MakeGroup({{0.5f, 0}, {0.25f, 0}}, LODGroup::kFadeModeCrossFade, true));
    // 0.125 s frames over the 0.5 s animation: a quarter a frame.
    const float frame = 0.125f;
    // Each row is one frame and depends on the rows before it. The fade belongs to the finer of
    // the two levels, so it falls on the way to the coarser one and rises on the way back. The
    // frame that starts a fade shows its start value, and four quarters later the mask is back to
    // one bit. Bit 2 means past the end of this two-level group; it stays set while the group is
    // culled, so that coming back in can fade from it.
    const struct
    {
        float distance;
        uint8_t mask;
        float fade;
    } steps[] = {
        {1.0f, 1, 0.0f},
        // To the coarser level: both shown, the finer one falling.
        {3.0f, 3, 1.0f},
        {3.0f, 3, 0.75f},
        {3.0f, 3, 0.5f},
        {3.0f, 3, 0.25f},
        {3.0f, 2, 0.0f},
        // Back to the finer level, rising.
        {1.0f, 3, 0.0f},
        {1.0f, 3, 0.25f},
        {1.0f, 3, 0.5f},
        {1.0f, 3, 0.75f},
        {1.0f, 1, 0.0f},
        // A jump past the end without passing the coarser level: nothing to fade from.
        {9.0f, 4, 0.0f},
        // Back in from nothing, rising.
        {3.0f, 6, 0.0f},
        {3.0f, 6, 0.25f},
        {3.0f, 6, 0.5f},
        {3.0f, 6, 0.75f},
        {3.0f, 2, 0.0f},
        // Out past the end: the last level fades out.
        {9.0f, 6, 1.0f},
        {9.0f, 6, 0.75f},
        {9.0f, 6, 0.5f},
        {9.0f, 6, 0.25f},
        {9.0f, 4, 0.0f},
    };
    int step = 0;
    for (const auto& s : steps)
    {
        EvaluateAt(s.distance, frame);
        EXPECT_EQ(Mask(index), s.mask) << "step " << step;
        EXPECT_FLOAT_EQ(Fade(index), s.fade) << "step " << step;
        ++step;
    }
    // Without time passing no fade starts.
    EvaluateAt(1.0f, frame);
    // The switch to level 1 is immediate here; a started fade would show mask 3.
    EvaluateAt(3.0f, 0.0f);
    EXPECT_EQ(Mask(index), 2);
}

TEST_F(LODGroupManagerTest, ACameraEvaluatedWithinAMillisecondKeepsItsResult)
{
    const uint32_t index = Add(MakeGroup(ThreeLevels()));
    LODCameraParameters camera;
    camera.isOrthographic = true;
    // Size 0.5 is relative distance 1, in level 0; the later 1.5 is distance 3, in level 1.
    camera.orthoSize = 0.5f;
    m_Manager.UpdateCamera(camera, CameraToken(0), 0.0f);
    EXPECT_EQ(Mask(index), 1);
    camera.orthoSize = 1.5f;
    TestClock::now += 0.0009;
    m_Manager.UpdateCamera(camera, CameraToken(0), 0.0f);
    EXPECT_EQ(Mask(index), 1) << "kept";
    m_Manager.UpdateCamera(camera, CameraToken(1), 0.0f);
    EXPECT_EQ(Mask(index, 1), 2) << "another camera has its own time";
    // This is 1.1 ms after camera 0 was last really evaluated. The skipped call did not restart
    // its time, or just 0.2 ms would have passed and the old mask would stay.
    TestClock::now += 0.0002;
    m_Manager.UpdateCamera(camera, CameraToken(0), 0.0f);
    EXPECT_EQ(Mask(index), 2);
}

TEST_F(LODGroupManagerTest, CameraDataFollowsGroupsAndGoesWithItsCamera)
{
    const uint32_t first = Add(MakeGroup(ThreeLevels()));
    EXPECT_EQ(first, 1u);
    for (int camera = 0; camera < 3; ++camera)
        EvaluateAt(5.0f, 0.0f, camera);
    // Adding a group extends the arrays of the cameras already known and leaves their earlier
    // results alone. With the placeholder, two groups make three entries.
    const uint32_t second = Add(MakeGroup(ThreeLevels()));
    EXPECT_EQ(second, 2u);
    for (int camera = 0; camera < 3; ++camera)
    {
        const LODCameraData& data = *m_Manager.FindCameraData(CameraToken(camera));
        ASSERT_EQ(data.masks.size(), 3u);
        EXPECT_EQ(data.masks[1], 4);
        EXPECT_EQ(data.masks[2], 0) << "a new group starts hidden";
        EXPECT_EQ(data.fades[2], 0.0f);
    }

    m_Manager.RemoveCamera(CameraToken(0));
    EXPECT_EQ(m_Manager.FindCameraData(CameraToken(0)), nullptr);
    EXPECT_EQ(m_Manager.GetCameraCount(), 2u);
    m_Manager.RemoveCamera(CameraToken(0));
    EXPECT_EQ(m_Manager.GetCameraCount(), 2u) << "twice is harmless";

    // Camera 1 was evaluated 4 ms before camera 2; only what is older than 0.5 s goes.
    TestClock::now += 0.5 - 0.001;
    // Camera 1's result is now 0.501 s old and camera 2's 0.499 s, one to each side of the limit.
    m_Manager.ExpireCameras();
    EXPECT_EQ(m_Manager.FindCameraData(CameraToken(1)), nullptr);
    ASSERT_NE(m_Manager.FindCameraData(CameraToken(2)), nullptr);

    // Clear drops the groups but keeps the camera entries, cut back to the placeholder, and
    // indices start again at 1.
    m_Manager.Clear();
    EXPECT_EQ(m_Manager.GetRecordCount(), 1u);
    EXPECT_EQ(m_Manager.FindCameraData(CameraToken(2))->masks.size(), 1u);
    EXPECT_EQ(m_Manager.AddLODGroup(m_Groups.front(), Vector3f(0, 0, 0), 1.0f), 1u);
}

TEST(LODFade, TwoLevelsShareTheFadeAndNeverMeetAtOneHalf)
{
    // Of two fading levels the finer gets the fade and the coarser 1 minus it: mask 12 with 0.2
    // gives 0.8 to bit 3. Results are held between 1e-4 and 0.9999 and moved off 0.5, to 0.4999 or
    // 0.5001. A renderer in both levels or in neither gets 0, as does one under a mask of three
    // levels. A lone level gives the negated fade, or 0 if the stored fade is itself negative.
    const struct
    {
        uint8_t groupMask;
        float fade;
        uint8_t rendererMask;
        float expected;
    } cases[] = {
        {3, 0.3f, 1, 0.3f},  {3, 0.3f, 2, 0.7f},    {3, 0.5f, 1, 0.4999f},     {3, 0.5f, 2, 0.4999f},
        {6, 0.0f, 2, 1e-4f}, {6, 1.0f, 2, 0.9999f}, {6, 0.50001f, 2, 0.5001f}, {12, 0.2f, 8, 0.8f},
        {3, 0.3f, 3, 0.0f},  {7, 0.3f, 1, 0.0f},    {2, 0.6f, 2, -0.6f},       {2, -0.5f, 2, 0.0f},
        {0, 0.0f, 1, 0.0f},  {3, 0.3f, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        // Entry 0 is the placeholder, so the group under test has index 1.
        const uint8_t masks[2] = {0, c.groupMask};
        const float fades[2] = {0.0f, c.fade};
        const float value = ComputeLODFade(1, c.rendererMask, masks, fades);
        EXPECT_FLOAT_EQ(value, c.expected) << int(c.groupMask) << " " << c.fade << " " << int(c.rendererMask);
        EXPECT_NE(value, 0.5f);
    }
}

TEST_F(LODGroupManagerTest, DataSourcesHoldTheGlobalManagerAtIndexZero)
{
    dynamic_array<const LODGroupManager*> sources;
    // The list is indexed by data source index. Slot 0 is held for the global manager even while
    // there is none, so the fixture's own manager sits in a later slot.
    CollectLODDataSources(CameraToken(0), sources, 0);
    ASSERT_GE(sources.size(), 2u) << "this manager holds an index of its own";
    EXPECT_EQ(sources[0], nullptr) << "no global manager yet";

    CreateLODGroupManager();
    EXPECT_EQ(GetLODGroupManagerPtr()->GetDataSourceIndex(), 0u);
    EXPECT_NE(m_Manager.GetDataSourceIndex(), 0u);
    // A stale entry, to show that collecting replaces what the list held before.
    sources.push_back(&m_Manager);
    CollectLODDataSources(CameraToken(0), sources, kLODDataSourcesGlobalOnly);
    EXPECT_GT(sources.size(), size_t(m_Manager.GetDataSourceIndex()));
    EXPECT_EQ(sources[0], GetLODGroupManagerPtr());
    for (size_t i = 1; i < sources.size(); ++i)
        EXPECT_EQ(sources[i], nullptr) << i;
    // The global manager would otherwise outlive this test, and the check for a null slot 0 would
    // fail if the test ran again in the same process.
    DestroyLODGroupManager();
}

TEST_F(LODGroupManagerTest, SteadyFramesAllocateNothing)
{
    std::vector<uint32_t> indices;
    // The fade mode alternates and every third group animates, which covers all four combinations.
    for (int i = 0; i < 100; ++i)
        indices.push_back(
            Add(MakeGroup(ThreeLevels(0.3f), i % 2 == 0 ? LODGroup::kFadeModeCrossFade : LODGroup::kFadeModeSpeedTree,
                          i % 3 == 0),
                Vector3f(float(i), 0, 0)));
    LODCameraParameters camera;
    camera.fieldOfView = 30.0f;
    // The first evaluation has to set up the camera's data, so the allocation count is taken after
    // it.
    Evaluate(camera, 0.02f);
    const uint64_t warm = GetThreadAllocationCount();
    for (int frame = 0; frame < 50; ++frame)
    {
        // Moving the camera makes groups change level during the counted frames, so the fades are
        // exercised too.
        camera.position = Vector3f(float(frame), 0, -float(frame));
        Evaluate(camera, 0.02f);
    }
    EXPECT_EQ(GetThreadAllocationCount(), warm);
}

TEST(LODGroupRenderers, MaskOfTheLevelsHoldingARendererAndRemoval)
{
    LODGroup group;
    // Set by hand, as no manager is involved. The lookup reports it even for renderer 13, which is
    // in no level.
    group.m_LODGroupIndex = 5;
    // Renderer 11 is in all three levels, so its mask is 1 + 2 + 4 = 7.
    group.m_LODs = {{0.5f, 0, {10, 11}}, {0.2f, 0, {11}}, {0.1f, 0, {12, 11}}};
    const struct
    {
        InstanceID renderer;
        uint8_t mask;
    } cases[] = {{10, 1}, {11, 7}, {12, 4}, {13, 0}};
    for (const auto& c : cases)
    {
        uint32_t index = 0;
        EXPECT_EQ(GetRendererLODMask(group, c.renderer, index), c.mask) << c.renderer;
        EXPECT_EQ(index, 5u);
    }

    // Made-up addresses: removal may compare these pointers but must not read through them.
    Renderer* const renderers[3] = {reinterpret_cast<Renderer*>(0x10), reinterpret_cast<Renderer*>(0x20),
                                    reinterpret_cast<Renderer*>(0x30)};
    for (Renderer* renderer : renderers)
        group.m_Renderers.push_back(renderer);
    // Removal does not keep the order of the list, and for a renderer that is not in it nothing
    // changes.
    RemoveRendererFromGroup(group, renderers[0]);
    ASSERT_EQ(group.m_Renderers.size(), 2u);
    EXPECT_EQ(group.m_Renderers[0], renderers[2]) << "the last takes its place";
    RemoveRendererFromGroup(group, renderers[0]);
    EXPECT_EQ(group.m_Renderers.size(), 2u);
}
