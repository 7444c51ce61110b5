// The kit's host: a step through SimulateAndFetch runs on the calling thread even while job workers
// stand by, and completes with the scene's results fetched.
#include "Runtime/Dynamics/PhysicsKitHost.h"

#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Shape.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Dynamics/PhysicsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
std::thread::id s_SteppingThread;
std::atomic<int> s_Filtered{0};
std::atomic<int> s_FilteredElsewhere{0};

// Counts the pairs the step filters, and those filtered off the thread that steps.
PhysicsKit::FilterFlag RecordingFilter(PhysicsKit::FilterObjectAttributes, PhysicsKit::FilterData,
                                       PhysicsKit::FilterObjectAttributes, PhysicsKit::FilterData, uint32_t& pairFlags,
                                       const void*, uint32_t)
{
    ++s_Filtered;
    if (std::this_thread::get_id() != s_SteppingThread)
        ++s_FilteredElsewhere;
    pairFlags = PhysicsKit::kPairSolveContact | PhysicsKit::kPairDetectDiscreteContact;
    return PhysicsKit::kFilterDefault;
}

TEST(PhysicsKitHost, AStepRunsOnTheCallingThreadWhileWorkersStandBy)
{
    PhysicsKit::Physics* physics = GetPhysics();
    ASSERT_NE(physics, nullptr);
    const bool ownJobSystem = GetJobSystem() == nullptr;
    if (ownJobSystem)
        CreateJobSystemWithWorkerCount(4, "Mirel Job System", "Worker Thread");
    PhysicsKit::SceneDesc desc(physics->getTolerancesScale());
    desc.gravity = {0.0f, -9.81f, 0.0f};
    desc.filterShader = &RecordingFilter;
    desc.cpuDispatcher = &GetPhysicsKitHost().dispatcher;
    PhysicsKit::Scene* scene = physics->createScene(desc);
    ASSERT_NE(scene, nullptr);
    // Boxes dropped in a column onto a floor, close enough that pairs are found from the first step.
    PhysicsKit::RigidActor* floor = physics->createRigidStatic({{}, {0.0f, -0.5f, 0.0f}});
    floor->createShape(PhysicsKit::Geometry::Box({10.0f, 0.5f, 10.0f}), nullptr);
    scene->addActor(*floor);
    PhysicsKit::RigidDynamic* boxes[6];
    for (int i = 0; i < 6; ++i)
    {
        boxes[i] = physics->createRigidDynamic({{}, {0.0f, 0.55f + 1.02f * float(i), 0.0f}});
        boxes[i]->createShape(PhysicsKit::Geometry::Box({0.5f, 0.5f, 0.5f}), nullptr);
        scene->addActor(*boxes[i]);
    }

    s_SteppingThread = std::this_thread::get_id();
    s_Filtered = 0;
    s_FilteredElsewhere = 0;
    CompletionTask completion;
    for (int step = 0; step < 30; ++step)
    {
        SimulateAndFetch(*scene, 0.02f, completion);
        ASSERT_TRUE(completion.IsDone()) << step;
    }
    EXPECT_GT(s_Filtered.load(), 0);
    EXPECT_EQ(s_FilteredElsewhere.load(), 0);
    // The column stands on the floor: the steps ran and their results were fetched.
    EXPECT_NEAR(boxes[0]->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_NEAR(boxes[5]->getGlobalPose().p.y, 5.5f, 0.1f);

    for (PhysicsKit::RigidDynamic* box : boxes)
        box->release();
    floor->release();
    scene->release();
    if (ownJobSystem)
        DestroyJobSystem();
}
} // namespace
