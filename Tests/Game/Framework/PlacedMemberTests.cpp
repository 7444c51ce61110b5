#include "Game/Utilities/LogConsole.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "ScriptAPI/Core/Screen.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using Mirel::ScriptRuntime::Ref;

class PlacedMemberTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    // The console reads the screen's size when it is made.
    void SetUp() override
    {
        FrameworkTest::SetUp();
        CreateScreenManager();
    }
    void TearDown() override
    {
        FrameworkTest::TearDown();
        ReleaseScreenManager();
    }
};

// The debug console starts with its reference layout, no scrolling finger and a style, a
// measuring content and a log processing of its own.
TEST_F(PlacedMemberTest, TheDebugConsoleStartsWithItsDefaultsAndItsOwnGuiObjects)
{
    Ref<Game::LogConsole> console = AddScript<Game::LogConsole>(MakeGameObject("Console"));
    EXPECT_EQ(console->buttonWidth, 110.0f);
    EXPECT_EQ(console->referenceHeight, 480.0f);
    EXPECT_EQ(console->scrollFingerId, -1);
    EXPECT_EQ(console->screenWidth, MirelEngine::Screen::get_width());
    EXPECT_TRUE(console->panelButtonEnabled);
    ASSERT_FALSE(console->lineStyle.IsNull());
    EXPECT_NE(console->lineStyle->m_Ptr.value, nullptr) << "a native default style";
    ASSERT_FALSE(console->lineContent.IsNull());
    EXPECT_EQ(console->lineContent->get_text()->ToUTF8(), "");
    EXPECT_TRUE(console->lineContent->get_image().IsNull());
    EXPECT_FALSE(console->processor.IsNull());
    EXPECT_EQ(console->zoneCentres->GetLength(), 2);
}

} // namespace
