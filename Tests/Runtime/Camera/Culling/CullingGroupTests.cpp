/*
 * Runs bounding-sphere culling groups through CullingGroups::Process and checks the state bytes
 * they keep and the event batches they send. MakeGroup aims a group at kTarget and gives it a
 * sphere array owned by the test, Process culls that against a fixed box, and the static sender
 * Record copies each batch into s_Sent for the test to read. For its target camera a group sends
 * two batches, spheres now visible first, then those now invisible. In a state byte 0x80 means
 * visible and the low bits hold the distance band. The second fixture's sender can dispose of or
 * change groups during the walk.
 */
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace
{
// What the script object would receive: one entry per event-sender call.
struct SentBatch
{
    // Kept instead of a pointer, because a group may already be freed when the test looks at its
    // batch.
    uint64_t scriptHandle;
    std::vector<CullingGroupEvent> events;
};

class CullingGroupTest : public testing::Test
{
protected:
    // MakeGroup aims its groups at kTarget, so Process(kOther) culls for a camera none of them is
    // aimed at.
    static constexpr InstanceID kTarget = 100;
    static constexpr InstanceID kOther = 200;

    void SetUp() override
    {
        s_Sent.clear();
        SetCullingGroupEventSender(&Record);
        // A plane keeps the points with n . p + d >= 0: {1, 0, 0} with 10 means x >= -10. The six
        // together keep a box that reaches 10 from the origin along each axis.
        const Plane planes[6] = {{{1, 0, 0}, 10}, {{-1, 0, 0}, 10}, {{0, 1, 0}, 10},
                                 {{0, -1, 0}, 10}, {{0, 0, 1}, 10}, {{0, 0, -1}, 10}};
        SetCullingPlanes(m_Parameters, planes, 6);
    }
    void TearDown() override
    {
        // The fixture owns what MakeGroup allocated. A test that disposes of a group itself must
        // also take it out of m_Groups, or it is disposed of twice.
        for (CullingGroup* group : m_Groups)
            CullingGroup::Dispose(group);
        SetCullingGroupEventSender(nullptr);
    }

    CullingGroup& MakeGroup(uint64_t handle, std::vector<Sphere>& spheres)
    {
        m_Groups.push_back(MIREL_NEW(CullingGroup, kMemCulling, handle, 0));
        CullingGroup& group = *m_Groups.back();
        group.SetTargetCamera(kTarget);
        // The arguments are the array, its length and the count in use. The group goes on reading
        // the test's array afterwards, so tests move spheres in place, and the vector must not
        // reallocate while its group is still processed.
        EXPECT_TRUE(group.SetBoundingSpheres(spheres.data(), int32_t(spheres.size()), int32_t(spheres.size())));
        return group;
    }

    void Process(InstanceID camera) { CullingGroups::Get()->Process(m_Parameters, camera, JobGroupHandle()); }

    static void Record(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
    {
        // Copies the events, so a batch outlives the call; an empty batch is recorded too.
        s_Sent.push_back({group.GetScriptHandle(), std::vector<CullingGroupEvent>(events, events + count)});
    }

    // Static because the sender is a plain function with no fixture to reach; SetUp clears what
    // the previous test left.
    static inline std::vector<SentBatch> s_Sent;
    CullingParameters m_Parameters;
    std::vector<CullingGroup*> m_Groups;
};

TEST_F(CullingGroupTest, MovingToTheNextBandWhileVisibleIsOneFirstPassEvent)
{
    std::vector<Sphere> spheres = {{{0, 0, 3}, 1}, {{0, 0, 30}, 1}};
    CullingGroup& group = MakeGroup(7, spheres);
    const float distances[] = {2, 5, 8};
    ASSERT_TRUE(group.SetBoundingDistances(distances, 3, 3));
    Process(kTarget);
    ASSERT_EQ(s_Sent.size(), 2u);
    ASSERT_EQ(s_Sent[0].events.size(), 1u);
    // 0x80 for visible plus band 1: the sphere centred at 3 is past the first limit, 2, and short
    // of the second, 5.
    EXPECT_EQ(s_Sent[0].events[0].currentState, 0x81);
    // The far sphere is outside the frustum and beyond the last band: invisible, band 3.
    ASSERT_EQ(s_Sent[1].events.size(), 1u);
    EXPECT_EQ(s_Sent[1].events[0].index, 1u);
    EXPECT_EQ(s_Sent[1].events[0].currentState, 0x03);

    s_Sent.clear();
    // Centred at 6 the sphere passes the limit 5 into band 2 but stays inside the planes, so only
    // its band changes: 0x81 becomes 0x82.
    spheres[0].center = Vector3f(0, 0, 6);
    Process(kTarget);
    ASSERT_EQ(s_Sent.size(), 2u);
    ASSERT_EQ(s_Sent[0].events.size(), 1u);
    EXPECT_EQ(s_Sent[0].scriptHandle, 7u);
    EXPECT_EQ(s_Sent[0].events[0].index, 0u);
    EXPECT_EQ(s_Sent[0].events[0].previousState, 0x81);
    EXPECT_EQ(s_Sent[0].events[0].currentState, 0x82);
    EXPECT_TRUE(s_Sent[1].events.empty());
    // Once the events are sent the previous state has caught up with the current one, so the same
    // change is not reported again.
    EXPECT_EQ(group.GetPreviousState(0), 0x82);
}

TEST_F(CullingGroupTest, BeyondTheLastBandIsInvisibleUnlessKept)
{
    for (bool keep : {false, true})
    {
        SCOPED_TRACE(keep);
        // The sphere reaches 9.5, inside the planes at 10, so only the band rule can hide it.
        std::vector<Sphere> spheres = {{{0, 0, 9}, 0.5f}};
        CullingGroup& group = MakeGroup(1, spheres);
        const float distances[] = {2, 5};
        ASSERT_TRUE(group.SetBoundingDistances(distances, 2, 2));
        group.SetKeepBeyondLastBand(keep);
        Process(kTarget);
        // Two limits give bands 0 and 1, and 2 stands for beyond the last. The band is stored
        // either way; keeping only decides the visible bit.
        EXPECT_EQ(group.GetState(0), keep ? 0x82 : 0x02);
        // The sphere vector dies with this iteration, so its group must go too, or the next
        // Process would read freed memory.
        CullingGroup::Dispose(m_Groups.back());
        m_Groups.pop_back();
    }
}

TEST_F(CullingGroupTest, AnotherCameraRunsBandTestsOnlyAndSendsNothing)
{
    std::vector<Sphere> spheres = {{{0, 0, 3}, 1}};
    CullingGroup& banded = MakeGroup(1, spheres);
    const float distances[] = {1, 10};
    ASSERT_TRUE(banded.SetBoundingDistances(distances, 2, 2));
    std::vector<Sphere> plainSpheres = {{{0, 0, 0}, 1}};
    CullingGroup& plain = MakeGroup(2, plainSpheres);
    Process(kTarget);
    EXPECT_EQ(banded.GetState(0), 0x81);
    EXPECT_EQ(plain.GetState(0), 0x80);

    s_Sent.clear();
    spheres[0].center = Vector3f(0, 0, 20);
    Process(kOther);
    EXPECT_TRUE(s_Sent.empty());
    EXPECT_EQ(banded.GetState(0), 0x02);
    // The plain sphere has not moved and is still inside the planes, yet its visible bit is gone:
    // for another camera a group without distances ends at 0.
    EXPECT_EQ(plain.GetState(0), 0x00);
}

TEST_F(CullingGroupTest, NoSpheresStillSendsTwoEmptyBatches)
{
    std::vector<Sphere> none;
    // An empty vector's data() may be null, so a group has to accept such an array with length and
    // count 0.
    MakeGroup(3, none);
    Process(kTarget);
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_TRUE(s_Sent[0].events.empty());
    EXPECT_TRUE(s_Sent[1].events.empty());
}

TEST_F(CullingGroupTest, CountsLongerThanTheirArraysAreRefused)
{
    std::vector<Sphere> spheres = {{{0, 0, 0}, 1}, {{1, 0, 0}, 1}};
    CullingGroup& group = MakeGroup(1, spheres);
    const float distances[] = {1, 2};
    LogCapture capture;
    EXPECT_FALSE(group.SetBoundingSphereCount(3));
    EXPECT_FALSE(group.SetBoundingSpheres(spheres.data(), 2, 5));
    EXPECT_FALSE(group.SetBoundingSpheres(spheres.data(), 2, -1));
    EXPECT_FALSE(group.SetBoundingDistances(distances, 2, 3));
    // A refused call changes nothing: the two spheres set by MakeGroup remain in use.
    EXPECT_EQ(group.GetSphereCount(), 2);
    EXPECT_NE(capture.Text().find("Bounding sphere count 3 is outside the array of 2 spheres."), std::string::npos);
    EXPECT_NE(capture.Text().find("Bounding distance count 3 is outside the array of 2 distances."),
              std::string::npos);
    EXPECT_TRUE(group.SetBoundingSphereCount(1));
    Process(kTarget);
    ASSERT_EQ(s_Sent.size(), 2u);
    // Both spheres lie inside the planes, but with the count lowered to 1 only the first is
    // reported.
    EXPECT_EQ(s_Sent[0].events.size(), 1u);
}

TEST_F(CullingGroupTest, TheListMovesItsLastGroupIntoAFreedSlot)
{
    std::vector<Sphere> none;
    CullingGroup& first = MakeGroup(1, none);
    MakeGroup(2, none);
    CullingGroup& third = MakeGroup(3, none);
    // Indices are taken relative to the first group's, so groups already in the list do not
    // matter.
    const size_t base = size_t(first.GetListIndex());
    LogCapture capture;
    CullingGroup::DestroyFromFinalizer(m_Groups[0]);
    m_Groups.erase(m_Groups.begin());
    EXPECT_NE(capture.Text().find("Culling group was not disposed. You have to call Dispose explicitly from the main "
                                  "thread. This will likely result in a crash."),
              std::string::npos);
    // With base 0 the list goes from 1, 2, 3 to 3, 2: the last group takes the freed index instead
    // of the others shifting down.
    EXPECT_EQ(size_t(third.GetListIndex()), base);
    EXPECT_EQ(CullingGroups::Get()->GetCount(), base + 2);
}
} // namespace

namespace
{
// A handler that disposes of its own group in the first pass and of a later group, or changes its
// own sphere count: disposed groups hear nothing more and are freed once the walk is over; the
// second pass reads the count afresh.
class CullingGroupDisposeTest : public CullingGroupTest
{
protected:
    static void DisposeFromHandler(CullingGroup& group, const CullingGroupEvent* events, int32_t count)
    {
        // Records before calling the handler, so the handler can tell the pass from s_Sent.size()
        // and may dispose of the group.
        Record(group, events, count);
        if (s_OnSend)
            s_OnSend(group);
    }
    void SetUp() override
    {
        CullingGroupTest::SetUp();
        // Has to follow the base SetUp, which installs Record.
        SetCullingGroupEventSender(&DisposeFromHandler);
    }
    void TearDown() override
    {
        // The handler captures locals of the test body by reference, and those are gone by now.
        s_OnSend = nullptr;
        CullingGroupTest::TearDown();
    }
    // Disposes of the test's group by hand, as a script does.
    void Dispose(CullingGroup& group)
    {
        // The group must still be in m_Groups: erasing the end iterator that a failed find returns
        // is undefined.
        m_Groups.erase(std::find(m_Groups.begin(), m_Groups.end(), &group));
        CullingGroup::Dispose(&group);
    }

    static inline std::function<void(CullingGroup&)> s_OnSend;
};

TEST_F(CullingGroupDisposeTest, AGroupDisposedInItsCallbackHearsNothingMoreAndIsFreedAfterTheWalk)
{
    std::vector<Sphere> spheres = {{{0, 0, 0}, 1}, {{0, 0, 0}, 1}};
    CullingGroup& first = MakeGroup(1, spheres);
    CullingGroup& second = MakeGroup(2, spheres);
    CullingGroup& third = MakeGroup(3, spheres);
    const size_t before = CullingGroups::Get()->GetCount();
    s_OnSend = [&](CullingGroup& group) {
        if (&group != &first)
            return;
        Dispose(first);
        Dispose(second);
        EXPECT_EQ(CullingGroups::Get()->GetCount(), before) << "freed only after the walk";
    };
    Process(kTarget);
    ASSERT_EQ(s_Sent.size(), 3u) << "the first group's first pass, then the third's two";
    EXPECT_EQ(s_Sent[0].scriptHandle, 1u);
    EXPECT_EQ(s_Sent[0].events.size(), 2u);
    EXPECT_EQ(s_Sent[1].scriptHandle, 3u);
    EXPECT_EQ(s_Sent[2].scriptHandle, 3u);
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before - 2);
    // With no other groups before is 3: two are freed after the walk, one is left, and the third
    // group has moved to index 0.
    EXPECT_EQ(third.GetListIndex(), int32_t(before - 3));

    // Outside a walk disposal is immediate.
    Dispose(third);
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before - 3);
}

TEST_F(CullingGroupDisposeTest, TheSecondPassReadsTheSphereCountAfresh)
{
    // All seen, then all but the first gone: the second pass would report the others.
    std::vector<Sphere> spheres(64, Sphere {{0, 0, 0}, 1});
    CullingGroup& group = MakeGroup(1, spheres);
    Process(kTarget);
    s_Sent.clear();
    for (size_t i = 1; i < spheres.size(); ++i)
        spheres[i].center = Vector3f(50, 0, 0);
    s_OnSend = [&](CullingGroup& sent) {
        // Record has already stored the batch, so a size of 1 means the first pass. With the old
        // count of 64 the second pass would report 63 spheres turned invisible.
        if (s_Sent.size() == 1)
        {
            EXPECT_TRUE(sent.SetBoundingSphereCount(1));
        }
    };
    Process(kTarget);
    ASSERT_EQ(s_Sent.size(), 2u);
    EXPECT_TRUE(s_Sent[0].events.empty());
    EXPECT_TRUE(s_Sent[1].events.empty()) << "the spheres dropped in the first pass are not reported";
    EXPECT_EQ(group.GetSphereCount(), 1);
}
} // namespace
