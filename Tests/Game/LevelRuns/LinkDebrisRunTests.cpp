// A world level's links breaking under its vehicles, on the engine started the player's way over
// the built data: W1L1's default bridge, three plain decks with no support, driven at full
// throttle, its middle deck broken. The broken link throws its debris burst at its middle, which
// shows particles the frame after it was placed (the break sound is the link's own, which
// GameSoundsRunTests hears).
// Unscaled time is the test's own clock, 20 ms a frame.
#include "Game/Presentation/Effects/EffectBursts.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/LevelRuns/LevelRunSupport.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace link_debris_runs
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

using namespace level_run_support;

// The suite's frames step the shared test clock (LevelRunSupport.h).
constexpr auto& Frame = SteppedFrame;
constexpr auto& TestClock = SteppedClock;

// The vehicles spawn within this many frames of Drive.
constexpr int kRunFrames = 120;

class LinkDebrisRuns : public testing::Test
{
protected:
    static void SetUpTestSuite() { s_Engine.Start("LinkDebrisRunsXXXXXX", MIREL_DATA_DIR, &Frame, &TestClock); }
    static void TearDownTestSuite() { s_Engine.Stop(); }

    void SetUp() override { s_Engine.ExpectBootedIntoMenu(); }

    static inline SuiteEngine s_Engine;
};

// The live debris bursts and the particles each shows.
std::vector<int32_t> DebrisParticles()
{
    std::vector<int32_t> counts;
    Ref<System::TypeArrayOf<Game::ParticleBurst>> bursts = ME::Object::FindObjectsOfType<Game::ParticleBurst>();
    for (int32_t i = 0; i < bursts->GetLength(); ++i)
    {
        Ref<Game::ParticleBurst> burst = (*bursts)[i];
        if (burst->get_gameObject()->get_name()->ToUTF8() == "DebrisBurst(Clone)")
            counts.push_back(burst->CountParticles());
    }
    return counts;
}

TEST_F(LinkDebrisRuns, EachBrokenLinkThrowsItsDebris)
{
    LogCapture log;
    LevelServices level;
    // The level's default bridge: three plain decks over the gap, which give way under the cars.
    ASSERT_NO_FATAL_FAILURE(EnterLevel(&Frame, "W1L1", level, log, LevelEntry{false, {}}));
    ASSERT_EQ(level.controller->GetLinks(false)->Count(), 3) << log.Text();
    Frame();
    EXPECT_TRUE(DebrisParticles().empty()) << "debris before anything broke";
    BrokenLinkCounter broken(level.controller);
    level.machine->SetState(Game::LevelState::Driving);

    // The run under way, its middle deck breaks as an overload breaks it.
    Ref<FullThrottle> driver(SR::New<FullThrottle>());
    for (int frame = 0; frame < kRunFrames && !level.vehicles->HasVehicles(); ++frame)
    {
        HoldThrottle(level.vehicles, driver);
        Frame();
    }
    ASSERT_TRUE(level.vehicles->HasVehicles()) << log.Text();
    Ref<Game::BridgeLink> deck = (*level.controller->GetLinks(false))[1];
    const ME::Vector3 middle = deck->get_transform()->TransformPoint(ME::Vector3{-0.5f, 0.0f, 0.0f});
    deck->Break();
    ASSERT_EQ(broken.Count(), 1) << log.Text();
    // The burst is placed when the link breaks and emits in the frame's particle update.
    Frame();
    Frame();
    const std::vector<int32_t> counts = DebrisParticles();
    ASSERT_EQ(counts.size(), 1u) << log.Text();
    EXPECT_GT(counts[0], 0);
    Ref<System::TypeArrayOf<Game::ParticleBurst>> bursts = ME::Object::FindObjectsOfType<Game::ParticleBurst>();
    for (int32_t i = 0; i < bursts->GetLength(); ++i)
    {
        if ((*bursts)[i]->get_gameObject()->get_name()->ToUTF8() == "DebrisBurst(Clone)")
        {
            EXPECT_LT(ME::Vector3Distance((*bursts)[i]->get_transform()->get_position(), middle), 0.01f);
        }
    }
    EXPECT_TRUE(Contains(log.Text(), "ParticleBurst: DebrisBurst(Clone) ")) << log.Text();
    EXPECT_FALSE(Contains(log.Text(), "ParticleBurst: DebrisBurst(Clone) 0 particles")) << log.Text();
    EXPECT_FALSE(Contains(log.Text(), "xception")) << log.Text();
}

} // namespace link_debris_runs
