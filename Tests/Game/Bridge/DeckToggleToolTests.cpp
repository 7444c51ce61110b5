// The deck toggle tool on the building screen's touch side: taps go through the touch input's
// finger handlers, and the tool picks road links through the building tools' link picker.
#include "Game/Levels/Flow/DeckToggleTool.h"

#include "Game/Levels/Views/StateBoundComponents.h"
#include "Tests/Game/Bridge/TouchInputTestFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::BridgeLink;
using Game::LevelState;
using Game::PartMaterial;
using ME::Vector2;
using SR::Ref;

// The link from (0, 0) to (2, 0) beside an anchor, tapped at its middle.
constexpr Vector2 kStart{0.0f, 0.0f};
constexpr Vector2 kEnd{2.0f, 0.0f};
constexpr Vector2 kMiddle{1.0f, 0.0f};

// The tool and its link picker below the building object, with the tutorial's switch on; the
// controller's BridgeChanged and the tool's RoleToggled are written down in the order raised.
class DeckToggleToolTest : public bridge_test::TouchInputTest
{
protected:
    void SetUp() override
    {
        TouchInputTest::SetUp();
        m_Tutorial->set_DeckToggleAllowed(true);
        Ref<ME::GameObject> host = MakeGameObject("DeckTool", m_Touch->get_gameObject());
        AddScript<Game::LinkPicker>(host);
        m_Tool = AddScript<Game::DeckToggleTool>(host);
        Frames(3);
        ASSERT_TRUE(m_Tool->get_enabled()) << TakeLog();
        m_Controller->add_BridgeChanged(
            Ref<Game::BridgeEventHandler>(Game::BridgeEventHandler::FromLambda([this] { m_Events += "changed "; })));
        m_Tool->add_RoleToggled(
            Ref<Game::BridgeEventHandler>(Game::BridgeEventHandler::FromLambda([this] { m_Events += "toggled "; })));
        Anchor(kStart, 3);
        EXPECT_EQ(TakeLog(), "");
    }

    // A link of the material between the two points with a collider at its middle.
    Ref<BridgeLink> BuildRoad(PartMaterial material)
    {
        Ref<BridgeLink> link = Build(kStart, kEnd, material);
        Collide(link, kMiddle);
        return link;
    }
    // A short press at the grid point, well apart in time from the one before, so that no two
    // make a double tap.
    void TapAt(Vector2 grid)
    {
        Frames(30);
        m_Touch->OnFingerDown(0, Screen(grid));
        m_Touch->OnFingerUp(0, Screen(grid), 0.1f);
    }
    // The built link between the two points, given a collider again: a placed link is a fresh
    // copy of its look, which carries none.
    Ref<BridgeLink> CurrentLink()
    {
        Ref<BridgeLink> link = m_Controller->FindLinkBetween(kStart, kEnd);
        if (!link.IsNull())
            Collide(link, kMiddle);
        return link;
    }
    std::string TakeEvents()
    {
        std::string events;
        events.swap(m_Events);
        return events;
    }

    Ref<Game::DeckToggleTool> m_Tool;
    std::string m_Events;
};

TEST_F(DeckToggleToolTest, ATapOnARoadLinkTogglesItsRoleAndASecondTapTogglesItBack)
{
    for (PartMaterial material : {PartMaterial::Basic, PartMaterial::Reinforced})
    {
        SCOPED_TRACE(static_cast<int>(material));
        const bool wasDeck = BuildRoad(material)->isDeck;
        for (bool deck : {!wasDeck, wasDeck})
        {
            TapAt(kMiddle);
            Ref<BridgeLink> link = CurrentLink();
            ASSERT_FALSE(link.IsNull()) << TakeLog();
            EXPECT_EQ(link->isDeck, deck);
            EXPECT_EQ(link->material, material);
            EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
            EXPECT_EQ(TakeEvents(), "changed toggled ");
            // The tap is the placement's gesture point, which a later tap at the same spot joins.
            ASSERT_TRUE(m_Controller->undoHistory->LastGesturePoint().has_value());
            EXPECT_FLOAT_EQ(m_Controller->undoHistory->LastGesturePoint()->x, Screen(kMiddle).x);
            EXPECT_FLOAT_EQ(m_Controller->undoHistory->LastGesturePoint()->y, Screen(kMiddle).y);
        }
        m_Controller->ClearBridge();
        TakeEvents();
    }
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DeckToggleToolTest, ACableLinkAnEmptyPointDrivingOrTheTutorialsSwitchOffLeaveTheBridgeAlone)
{
    struct Case
    {
        const char* name;
        PartMaterial material;
        Vector2 at;
        LevelState state;
        bool allowed;
    };
    const Case cases[] = {
        {"cable", PartMaterial::Cable, kMiddle, LevelState::Building, true},
        {"empty point", PartMaterial::Basic, {1.0f, 6.0f}, LevelState::Building, true},
        {"driving", PartMaterial::Basic, kMiddle, LevelState::Driving, true},
        {"switch off", PartMaterial::Reinforced, kMiddle, LevelState::Building, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Ref<BridgeLink> link = BuildRoad(c.material);
        const bool deck = link->isDeck;
        if (c.state != LevelState::Building)
            m_Level->SetState(c.state);
        m_Tutorial->set_DeckToggleAllowed(c.allowed);
        const int32_t steps = m_Controller->undoHistory->get_Count();
        TakeEvents();
        TapAt(c.at);
        EXPECT_EQ(m_Controller->FindLinkBetween(kStart, kEnd).Get(), link.Get());
        EXPECT_EQ(link->isDeck, deck);
        EXPECT_EQ(m_Controller->undoHistory->get_Count(), steps);
        EXPECT_EQ(TakeEvents(), "");
        if (c.state != LevelState::Building)
            m_Level->SetState(LevelState::Building);
        m_Tutorial->set_DeckToggleAllowed(true);
        m_Controller->ClearBridge();
    }

    // A disabled tool no longer hears the taps.
    Ref<BridgeLink> link = BuildRoad(PartMaterial::Basic);
    m_Tool->set_enabled(false);
    TapAt(kMiddle);
    EXPECT_EQ(m_Controller->FindLinkBetween(kStart, kEnd).Get(), link.Get());
    EXPECT_EQ(TakeEvents(), "");
    EXPECT_EQ(TakeLog(), "");
}

TEST_F(DeckToggleToolTest, OneUndoAfterAToggleRestoresTheLinkWithItsFormerRole)
{
    for (PartMaterial material : {PartMaterial::Basic, PartMaterial::Reinforced})
    {
        SCOPED_TRACE(static_cast<int>(material));
        const bool wasDeck = BuildRoad(material)->isDeck;
        const int32_t steps = m_Controller->undoHistory->get_Count();
        TapAt(kMiddle);
        ASSERT_EQ(CurrentLink()->isDeck, !wasDeck) << TakeLog();
        ASSERT_TRUE(m_Controller->Undo());
        Ref<BridgeLink> restored = m_Controller->FindLinkBetween(kStart, kEnd);
        ASSERT_FALSE(restored.IsNull());
        EXPECT_EQ(restored->isDeck, wasDeck);
        EXPECT_EQ(restored->material, material);
        EXPECT_EQ(m_Controller->GetBuiltLinkCount(), 1);
        EXPECT_EQ(m_Controller->undoHistory->get_Count(), steps);
        // The group was closed: the next step is a group of its own.
        EXPECT_EQ(m_Controller->undoHistory->openGroups, 0);
        m_Controller->ClearBridge();
    }
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
