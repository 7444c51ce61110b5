#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Loading/SceneRecord.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Tests/Runtime/Files/TempFolder.h"
#include "Tests/Runtime/Player/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A data folder without the global managers stops the start-up with its one line, whether or not
// a player data archive is there.
TEST(PlayerStartup, AFolderWithoutTheGlobalManagersIsRefused)
{
    TempFolder empty;
    ASSERT_TRUE(empty.IsValid());
    LogCapture capture;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(empty.PathOf("").c_str(), empty.PathOf("").c_str()));
    EXPECT_TRUE(Contains(capture.Text(), "No GlobalGameManagers file was found, quitting player!\n")) << capture.Text();
    EXPECT_FALSE(HasGlobalManager(kManagerTimeManager));
    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_TRUE(Contains(GetEngineVersionText(), "5.3.7f1 ("));
}
} // namespace

namespace
{
// The whole sequence on the content builder's player data, as the player runs it.
TEST(PlayerStartup, StartsOnThePlayerDataLoadsTheFirstSceneAndShutsDown)
{
    ASSERT_TRUE(PlayerInitEngineNoGraphics(MIREL_DATA_DIR, MIREL_DATA_DIR));
    EXPECT_TRUE(HasGlobalManager(kManagerPlayerSettings));
    EXPECT_TRUE(HasGlobalManager(kManagerBuildSettings));
    {
        LogCapture capture;
        EXPECT_TRUE(PlayerInitEngineGraphics()) << capture.Text();
        EXPECT_TRUE(Contains(capture.Text(), std::string("Initialize engine version: ") + GetEngineVersionText() + "\n"))
            << capture.Text();
    }
    EXPECT_TRUE(HasGlobalManager(kManagerTimeManager));
    {
        LogCapture capture;
        EXPECT_TRUE(PlayerInitEngineGraphics());
        EXPECT_FALSE(Contains(capture.Text(), "Initialize engine version"));
    }
    PlayerLoadFirstScene();
    SceneRecord* scene = GetRuntimeSceneManager()->GetActiveScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->GetBuildIndex(), 0);
    EXPECT_EQ(scene->CountRoots(), 2u);

    EXPECT_TRUE(PlayerCleanup(true));
    EXPECT_FALSE(HasGlobalManager(kManagerTimeManager));
}
} // namespace
