#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/TracedVector.h"
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/Subsystems/CullingGroupEvents.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/Graphics/CullingGroup.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// The script culling group over native groups: the delivery of event batches to the handler, a
// handler that unsubscribes itself part-way through a cull's batch, and the release by Dispose and
// by the finaliser, on the main thread and from another.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace Script = MirelEngine;
using SR::Ref;
using script_api_test::Raised;

constexpr const char* kNotDisposed = "Culling group was not disposed. You have to call Dispose explicitly from the "
                                     "main thread. This will likely result in a crash.";

// What the handlers saw, in order.
std::vector<Script::CullingGroupEvent> s_Seen;

void Record(Script::CullingGroupEvent event)
{
    s_Seen.push_back(event);
}

class ScriptCullingGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OwnList = CullingGroups::Get() == nullptr;
        if (m_OwnList)
            CullingGroups::Create();
        s_Seen.clear();
    }
    void TearDown() override
    {
        for (const Ref<Script::CullingGroup>& group : m_Groups)
            group->Dispose();
        for (ScriptingGCHandle handle : m_Handles)
            ScriptingGCHandleFree(handle);
        if (m_OwnList)
            CullingGroups::Destroy();
    }

    // A script group holding a new native group that names it.
    Ref<Script::CullingGroup> NewGroup()
    {
        Ref<Script::CullingGroup> group = SR::New<Script::CullingGroup>();
        const ScriptingGCHandle handle = ScriptingGCHandleNew(reinterpret_cast<ManagedObject*>(group.Get()));
        m_Handles.push_back(handle);
        group->m_Ptr.value = MIREL_NEW(CullingGroup, kMemCulling, handle, 0);
        m_Groups.push_back(group);
        return group;
    }
    static CullingGroup& Native(const Ref<Script::CullingGroup>& group)
    {
        return *static_cast<CullingGroup*>(group->m_Ptr.value);
    }

    LogCapture m_Log;
    bool m_OwnList = false;
    Mirel::ScriptRuntime::TracedVector<Ref<Script::CullingGroup>> m_Groups;
    std::vector<ScriptingGCHandle> m_Handles;
};

TEST_F(ScriptCullingGroupTest, SendEventsRunsTheHandlerOncePerEventInOrder)
{
    // The engine's records: index, previous state, current state, two bytes of padding.
    const CullingGroupEvent records[3] = {{4, 0x00, 0x80, {0, 0}}, {1, 0x80, 0x00, {0, 0}}, {7, 0x81, 0x82, {0, 0}}};
    const System::IntPtr events{const_cast<CullingGroupEvent*>(records)};
    struct Case
    {
        const char* name;
        bool handler;
        int32_t count;
        size_t calls;
    };
    const Case cases[] = {{"no handler", false, 3, 0}, {"no events", true, 0, 0}, {"a negative count", true, -2, 0},
                          {"three events", true, 3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<Script::CullingGroup> group = NewGroup();
        if (c.handler)
            group->m_OnStateChanged = Script::CullingGroupStateChanged::Bind<&Record>();
        s_Seen.clear();
        Script::CullingGroup::SendEvents(group, events, c.count);
        ASSERT_EQ(s_Seen.size(), c.calls);
        for (size_t i = 0; i < c.calls; ++i)
        {
            EXPECT_EQ(s_Seen[i].m_Index, int32_t(records[i].index));
            EXPECT_EQ(s_Seen[i].m_PrevState, records[i].previousState);
            EXPECT_EQ(s_Seen[i].m_ThisState, records[i].currentState);
        }
    }
    EXPECT_EQ(Raised([&] { Script::CullingGroup::SendEvents(nullptr, events, 3); }).first, "NullReferenceException");
}

// The handler unsubscribes itself on the first of two visible spheres of one cull: the second
// delivery raises NullReferenceException, which the engine logs; the native group stays whole (both
// changes count as delivered, the next cull sends nothing, Dispose frees it).
TEST_F(ScriptCullingGroupTest, AHandlerRemovingItselfEndsTheBatchAndTheNativeGroupStaysWhole)
{
    const bool ownJobs = GetJobSystem() == nullptr;
    if (ownJobs)
        CreateJobSystemWithWorkerCount(0, "Culling", "Culling worker");
    SetCullingGroupEventSender(&SendCullingGroupEventsToScripts);

    Ref<Script::CullingGroup> group = NewGroup();
    static Ref<Script::CullingGroup> s_Group;
    s_Group = group;
    group->m_OnStateChanged = Script::CullingGroupStateChanged::FromLambda([](Script::CullingGroupEvent event) {
        s_Seen.push_back(event);
        s_Group->m_OnStateChanged = Script::CullingGroupStateChanged::Remove(s_Group->m_OnStateChanged.Get(),
                                                                             s_Group->m_OnStateChanged.Get());
    });
    CullingGroup& native = Native(group);
    const std::vector<Sphere> spheres = {{{0, 0, 0}, 1}, {{0, 0, 2}, 1}};
    ASSERT_TRUE(native.SetBoundingSpheres(spheres.data(), 2, 2));
    native.SetTargetCamera(5);
    CullingParameters parameters;
    const Plane planes[2] = {{{0, 0, 1}, 10}, {{0, 0, -1}, 10}};
    SetCullingPlanes(parameters, planes, 2);

    CullingGroups::Get()->Process(parameters, 5, JobGroupHandle());
    ASSERT_EQ(s_Seen.size(), 1u);
    EXPECT_EQ(s_Seen[0].m_Index, 0);
    EXPECT_TRUE(group->m_OnStateChanged.IsNull());
    EXPECT_TRUE(Contains(m_Log.Text(), "NullReferenceException")) << m_Log.Text();

    // Both changes were delivered as far as the group knows: a new handler hears nothing more.
    group->m_OnStateChanged = Script::CullingGroupStateChanged::Bind<&Record>();
    s_Seen.clear();
    CullingGroups::Get()->Process(parameters, 5, JobGroupHandle());
    EXPECT_TRUE(s_Seen.empty());
    const size_t before = CullingGroups::Get()->GetCount();
    group->Dispose();
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before - 1);
    EXPECT_EQ(group->m_Ptr.value, nullptr);
    s_Group = nullptr;

    SetCullingGroupEventSender(nullptr);
    if (ownJobs)
        DestroyJobSystem();
}

// A disposed group's finaliser is silent; an undisposed one's logs the error and frees the group on
// the main thread: at once there, and from another thread only when the main thread's frame frees
// the queued groups.
TEST_F(ScriptCullingGroupTest, TheFinaliserOfAnUndisposedGroupLogsAndFreesItOnTheMainThread)
{
    Ref<Script::CullingGroup> disposed = NewGroup();
    disposed->Dispose();
    disposed->Finalize();
    EXPECT_FALSE(Contains(m_Log.Text(), kNotDisposed));

    const size_t before = CullingGroups::Get()->GetCount();
    Ref<Script::CullingGroup> here = NewGroup();
    here->Finalize();
    EXPECT_EQ(CountOf(m_Log.Text(), kNotDisposed), 1u);
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before);
    EXPECT_EQ(here->m_Ptr.value, nullptr);

    Ref<Script::CullingGroup> elsewhere = NewGroup();
    Script::CullingGroup* object = elsewhere.Get();
    std::thread([object] { object->FinalizerFailure(); }).join();
    EXPECT_EQ(CountOf(m_Log.Text(), kNotDisposed), 2u);
    EXPECT_EQ(elsewhere->m_Ptr.value, nullptr);
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before + 1) << "still there until the main thread's frame";
    CullingGroup::FreeGroupsFinalizedOffMainThread();
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before);
    // Nothing is queued twice.
    CullingGroup::FreeGroupsFinalizedOffMainThread();
    EXPECT_EQ(CullingGroups::Get()->GetCount(), before);
}
} // namespace
