#include "Game/LevelState/LevelStateMachine.h"
#include "Game/Vehicles/Controls/DriveInputService.h"
#include "Game/Vehicles/Controls/VerticalNegativeButtonHold.h"
#include "Tests/Game/Presentation/CameraTestScene.h"

#include <gtest/gtest.h>

namespace camera_test
{
namespace
{
namespace ME = MirelEngine;
using Game::LevelState;

// The level's state machine (in Building once frames run), the driving input and the holder of
// its second button on the level's object.
class VerticalNegativeButtonHoldTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        m_Machine = MakeStateMachine();
        m_Drive = AddScript<Game::DriveInputService>(m_Level);
        m_Drive->isSingleton = true;
        m_Hold = AddScript<Game::VerticalNegativeButtonHold>(m_Level);
        Frames(3);
        ASSERT_TRUE(m_Hold->get_enabled()) << TakeLog();
        ASSERT_EQ(m_Machine->GetState(), int32_t(LevelState::Building));
        TakeLog();
    }

    void Change(LevelState state)
    {
        m_Machine->SetState(state);
        Frame();
    }
    bool Pressed() { return m_Drive->get_VerticalNegative()->pressed; }
    // The three other buttons, which the holder never touches.
    bool OthersPressed()
    {
        return m_Drive->get_VerticalPositive()->pressed || m_Drive->get_HorizontalPositive()->pressed ||
               m_Drive->get_HorizontalNegative()->pressed;
    }

    Ref<Game::LevelStateMachine> m_Machine;
    Ref<Game::DriveInputService> m_Drive;
    Ref<Game::VerticalNegativeButtonHold> m_Hold;
};

// The four buttons are four objects of their own; the holder presses and releases the second.
TEST_F(VerticalNegativeButtonHoldTest, PressAndReleaseTheSecondButtonOnly)
{
    Ref<Game::VirtualButton> buttons[] = {m_Drive->get_VerticalPositive(), m_Drive->get_VerticalNegative(),
                                          m_Drive->get_HorizontalPositive(), m_Drive->get_HorizontalNegative()};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            EXPECT_NE(buttons[i].Get(), buttons[j].Get());
    m_Hold->Press();
    EXPECT_TRUE(Pressed());
    EXPECT_FALSE(OthersPressed());
    m_Hold->Press();
    EXPECT_TRUE(Pressed());
    m_Hold->Release();
    EXPECT_FALSE(Pressed());
    EXPECT_EQ(TakeLog(), "");
}

// Pressed as driving starts and on every change while driving (the run's restart) it stays
// pressed; any change to another state lets it go.
TEST_F(VerticalNegativeButtonHoldTest, ReleasedByEveryChangeOutOfDrivingAndHeldWhileDriving)
{
    struct Case
    {
        LevelState leaveTo;
    };
    for (const Case& c : {Case{LevelState::Building}, Case{LevelState::Paused}, Case{LevelState::Result}})
    {
        SCOPED_TRACE(int32_t(c.leaveTo));
        m_Hold->Press();
        Change(LevelState::Driving);
        EXPECT_TRUE(Pressed());
        Change(LevelState::Driving);
        EXPECT_TRUE(Pressed());
        Change(c.leaveTo);
        EXPECT_FALSE(Pressed());
        if (c.leaveTo != LevelState::Building)
            Change(LevelState::Building);
    }
    // A press in building stays until the next change is reported.
    m_Hold->Press();
    Frames(2);
    EXPECT_TRUE(Pressed());
    Change(LevelState::BuildingOverlay);
    EXPECT_FALSE(Pressed());
    EXPECT_FALSE(OthersPressed());
    EXPECT_EQ(TakeLog(), "");
}

} // namespace
} // namespace camera_test
