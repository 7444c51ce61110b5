#pragma once

#include "Game/Levels/SavedBridges/BridgeAutoSaver.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Progress/LevelRegistry.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

// What the state-view and level-flow suites share: an auto-saver that only counts its stores, and a
// fixture with a loaded fresh profile, the start-up component and the level registry over two
// worlds ("W1": levels "A" and "B"; "W2": level "C"), under a scene named "Canyon".
namespace menu_state_test
{
using Mirel::ScriptRuntime::Ref;

class CountingSaver final : public Game::Persistence::BridgeAutoSaver
{
    MIREL_CLASS(CountingSaver, Game::Persistence::BridgeAutoSaver, "MenuStateTests", "CountingSaver")
    MIREL_FIELD(int32_t, saves) = 0;
    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override {}
    void OnDisableEx() override {}
    void SaveCurrentBridge() override { ++saves; }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)
    MIREL_METHOD(SaveCurrentBridge)
};

void RegisterMenuStateTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

class MenuStateTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    Ref<Game::WorldRecord> World(int32_t index) { return (*m_Levels->get_Worlds())[index]; }
    // By table order: 0 "A", 1 "B", 2 "C".
    Ref<Game::LevelRecord> Level(int32_t index) { return (*m_Levels->get_Levels())[index]; }
    // An inactive object: a behaviour added to it is injected only once the test activates it.
    Ref<MirelEngine::GameObject> MakeInactive(const char* name, const Ref<MirelEngine::GameObject>& parent);

    Ref<Game::Levels::GameStartup> m_Startup;
    Ref<Game::Persistence::PlayerProfile> m_Profile;
    Ref<Game::LevelRegistry> m_Levels;
    Ref<MirelEngine::GameObject> m_LevelsObject;
};

} // namespace menu_state_test
