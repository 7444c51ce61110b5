#include "Runtime/Player/StandInSystemView.h"

#include "Platform/Host/Views/HostControls.h"
#include "Platform/Services/GameKitStandIn.h"
#include "Runtime/IMGUI/GUIEventManager.h"
#include "Runtime/Network/GameCenterBridge.h"

#include <gtest/gtest.h>

namespace
{
namespace Kit = Mirel::Services;

constexpr int32_t kEscape = 27;

class StandInSystemViewKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kit::ResetGameKitStandIn();
        ResetGameCenterBridgeForTests();
        ASSERT_NE(GetGUIEventManager(), nullptr);
        GetGUIEventManager()->Clear();
    }
    void TearDown() override
    {
        GetGUIEventManager()->Clear();
        ResetGameCenterBridgeForTests();
        Kit::ResetGameKitStandIn();
    }
    static size_t QueuedKeys() { return GetGUIEventManager()->GetEventCount(); }
};

// The host's keys as the player's key listener gets them: while the achievements page is up none
// reaches the game, typed characters neither; Escape finishes the page as Done does, and the next
// Escape is the game's again.
TEST_F(StandInSystemViewKeys, ThePageTakesEveryKeyAndEscapeFinishesItAsDoneDoes)
{
    GameCenterCalls::Internal_ShowAchievementsUI();
    ASSERT_EQ(Kit::GameKitPresentedView(), 1);
    Mirel::Host::DeliverHardwareKey('a', 0);
    Mirel::Host::DeliverHardwareKey(13, 0);
    Mirel::Host::DeliverTextInput("x");
    EXPECT_EQ(Kit::GameKitPresentedView(), 1) << "a key other than Escape closed the page";
    EXPECT_EQ(QueuedKeys(), 0u) << "the screen under the page got a key";

    Mirel::Host::DeliverHardwareKey(kEscape, 0);
    EXPECT_EQ(Kit::GameKitPresentedView(), -1) << "Escape did not close the page";
    EXPECT_EQ(QueuedKeys(), 0u) << "the Escape that closed the page reached the screen under it";

    Mirel::Host::DeliverHardwareKey(kEscape, 0);
    EXPECT_EQ(QueuedKeys(), 1u) << "with the page gone, Escape is not the game's";
    EXPECT_FALSE(StandInSystemView::TakesKey(kEscape));
}
} // namespace
