/*
 * Runs one culling pass over a group of two spheres and checks what reaches the script side. The
 * group is built with a GC handle to a managed object, Process culls against two planes, and
 * TakeSent hands back the recorded calls. The job system and the group list are created here when
 * the process has none yet.
 */
#include "Runtime/Camera/Culling/CullingFilters.h"
#include "Runtime/Camera/Culling/CullingGroup.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Tests/Runtime/Mono/MonoTestEnvironment.h"
#include "Tests/Runtime/Mono/MonoTestScripts.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A group whose script object is an instance of the test assembly's "MirelEngine.CullingGroup":
// both event passes reach its "SendEvents" with the object, the 8-byte events and their count.
TEST(CullingGroupEvents, SendEventsReceivesTheScriptObjectAndTheEvents)
{
    mono_test::Manager();
    // Remembered so that the end of the test destroys the list only if it was made here.
    const bool ownList = CullingGroups::Get() == nullptr;
    if (ownList)
        CullingGroups::Create();
    const bool ownJobs = GetJobSystem() == nullptr;
    if (ownJobs)
        CreateJobSystemWithWorkerCount(0, "Culling", "Culling worker");

    RuntimeClass* klass = FindClassInAssemblies("MirelEngine", "CullingGroup");
    ASSERT_NE(klass, nullptr);
    ManagedObject* object = ScriptingObjectNew(klass);
    const ScriptingGCHandle handle = ScriptingGCHandleNew(object);
    CullingGroup* group = MIREL_NEW(CullingGroup, kMemCulling, handle, 0);
    std::vector<Sphere> spheres = {{{0, 0, 50}, 1}, {{0, 0, 0}, 1}};
    ASSERT_TRUE(group->SetBoundingSpheres(spheres.data(), 2, 2));
    group->SetTargetCamera(5);
    CullingParameters parameters;
    // The planes keep z between -10 and 10. The sphere at z = 50 lies 40 beyond the second plane,
    // more than its radius of 1, so the sphere at index 1 is the visible one.
    const Plane planes[2] = {{{0, 0, 1}, 10}, {{0, 0, -1}, 10}};
    SetCullingPlanes(parameters, planes, 2);
    // Drops calls recorded earlier, so the two counted below come from Process.
    MonoTestEngine::CullingGroup::TakeSent();

    CullingGroups::Get()->Process(parameters, 5, JobGroupHandle());
    const auto sent = MonoTestEngine::CullingGroup::TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].target, static_cast<void*>(object));
    EXPECT_EQ(sent[1].target, static_cast<void*>(object));
    ASSERT_EQ(sent[0].events.size(), 1u);
    EXPECT_EQ(sent[0].events[0], (std::vector<uint8_t> {1, 0, 0, 0, 0x00, 0x80, 0, 0}));
    EXPECT_TRUE(sent[1].events.empty());

    CullingGroup::Dispose(group);
    ScriptingGCHandleFree(handle);
    if (ownJobs)
        DestroyJobSystem();
    if (ownList)
        CullingGroups::Destroy();
}
} // namespace
