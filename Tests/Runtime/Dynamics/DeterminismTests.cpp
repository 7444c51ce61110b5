#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Dynamics/PhysicsKitHost.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Tests/Platform/PhysicsKit/DeckScene.h"
#include "Tests/Runtime/Dynamics/AnotherProcess.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
constexpr int kSteps = 600;

struct DeckRun
{
    uint64_t hash = 0;
    int broken = 0;
    // What the kit allocated in the last 100 steps.
    uint64_t lateAllocations = 0;
};

// The deck in a fresh engine scene, stepped as the fixed step steps it, with the job workers
// standing by. The scene is made anew (it is empty, so an unload recreates it)
// because Bullet's broadphase remembers its history.
DeckRun RunDeck(int workers)
{
    const bool ownJobSystem = workers >= 0;
    if (ownJobSystem)
        CreateJobSystemWithWorkerCount(uint32_t(workers), "Mirel Job System", "Worker Thread");
    RecreateSceneIfEmpty();
    deck::KitDeck scene;
    scene.Build(*GetPhysics(), *GetDynamicsScene(), nullptr);
    uint64_t allocations = 0;
    for (int i = 0; i < kSteps; ++i)
    {
        if (i == kSteps - 100)
            allocations = GetPhysicsKitHost().allocator.GetAllocationCount();
        SimulateAndFetch(*GetDynamicsScene(), deck::kStep, GetPhysicsKitHost().completionTasks[0]);
    }
    DeckRun run{scene.Hash(), scene.Broken(), GetPhysicsKitHost().allocator.GetAllocationCount() - allocations};
    scene.Release();
    if (ownJobSystem)
        DestroyJobSystem();
    return run;
}

// Run by the test below in a second process: prints the hash of a run without workers.
TEST(PhysicsDeterminism, PrintsTheDeckHashWhenAsked)
{
    if (std::getenv("MIREL_PRINT_DECK_HASH") == nullptr)
        GTEST_SKIP() << "only in the second process";
    const DeckRun run = RunDeck(0);
    std::printf("deck hash %016" PRIx64 "\n", run.hash);
}

TEST(PhysicsDeterminism, TheDeckEndsBitIdenticalWithAnyWorkerCountAndInAnotherProcess)
{
    ASSERT_NE(GetPhysics(), nullptr);
    const DeckRun alone = RunDeck(0);
    const DeckRun workers = RunDeck(4);
    EXPECT_EQ(alone.hash, workers.hash);
    EXPECT_EQ(alone.broken, workers.broken);
    // The load breaks part of the deck, not all of it.
    EXPECT_GT(alone.broken, 0);
    EXPECT_LT(alone.broken, deck::kLanes * (deck::kPlanks + 1));
    // Warmed up, the steps allocate nothing.
    EXPECT_EQ(alone.lateAllocations, 0u);
    EXPECT_EQ(workers.lateAllocations, 0u);

    char expected[17];
    std::snprintf(expected, sizeof(expected), "%016" PRIx64, alone.hash);
    EXPECT_EQ(PrintedByAnotherProcess("MIREL_PRINT_DECK_HASH", "PhysicsDeterminism.PrintsTheDeckHashWhenAsked", "deck hash "),
              expected);
}
} // namespace
