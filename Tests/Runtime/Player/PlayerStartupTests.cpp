#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/BaseClasses/ManagerTable.h"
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
