/*
 * Checks that a pause change takes effect and reaches the registered callback only when it should.
 * A global environment brings up the class, message and screen systems once before the tests run.
 * The test then installs build and player settings as managers, drives the pause state through
 * direct calls and the run-in-background flag, and compares the state with the list its callback
 * fills.
 */
#include "Runtime/Player/PlayerPause.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Player/RegisterAllClasses.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class PlayerPauseEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
        FillManagerClassIds();
        MessageRegistry::Initialize();
        GetMessageHandler()->BuildTables();
        RunClassInitCallbacks();
        CreateScreenManager();
    }
    void TearDown() override
    {
        // Takes things down in the reverse of the set-up order, the screen manager first and the
        // message registry last.
        ReleaseScreenManager();
        RunClassCleanupCallbacks();
        MessageRegistry::Cleanup();
    }
};

// GoogleTest owns and deletes the environment; the pointer exists only so that its initializer
// registers it before the tests run.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new PlayerPauseEnvironment);

std::vector<bool>& Changes()
{
    static std::vector<bool> changes;
    return changes;
}

void RecordChange(bool paused)
{
    Changes().push_back(paused);
}

TEST(PlayerPause, ChangesRunTheCallbacksOnceAndOnlyWithTheBuildSettingsLoaded)
{
    GetGlobalCallbacks().pauseChanged.Register(&RecordChange);
    // Before the build settings exist nothing changes.
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);

    Object* build = ProduceObject(141, 0, kMemBaseObject, kCreateObjectDefault);
    Object* player = ProduceObject(129, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(build, nullptr);
    ASSERT_NE(player, nullptr);
    player->ResetToDefaults();
    SetGlobalManager(kManagerBuildSettings, build);
    SetGlobalManager(kManagerPlayerSettings, player);

    SetPlayerPause(kPlayerPaused);
    SetPlayerPause(kPlayerPaused);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    // One entry for three pause requests: the one before the settings existed and the repeated one
    // recorded nothing.
    EXPECT_EQ(Changes(), std::vector<bool>{true});
    EXPECT_FALSE(GetScreenManager()->GetShowCursor());

    // With false as second argument the state still changes, but the callback is not run, so the
    // list stays at one entry.
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    EXPECT_EQ(Changes(), std::vector<bool>{true});

    // Turning run-in-background on resumes; when it is already on nothing happens.
    SetPlayerPause(kPlayerPaused);
    SetRunInBackground(true);
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetPlayerPause(kPlayerPaused);
    SetRunInBackground(true);
    EXPECT_EQ(GetPlayerPause(), kPlayerPaused);
    SetPlayerPause(kPlayerRunning);

    GetGlobalCallbacks().pauseChanged.Unregister(&RecordChange);
    // The table's slots are emptied before the objects are destroyed, so no manager pointer is
    // left dangling.
    SetGlobalManager(kManagerBuildSettings, nullptr);
    SetGlobalManager(kManagerPlayerSettings, nullptr);
    DestroySingleObject(build);
    DestroySingleObject(player);
}
} // namespace
