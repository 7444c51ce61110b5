#include "Game/Presentation/Camera/CameraNudge.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "ScriptAPI/Core/Time.h"
#include "Tests/Game/Presentation/CameraTestScene.h"
#include "Tests/Game/Presentation/CameraTestScripts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace camera_test
{
namespace
{
namespace ME = MirelEngine;
using Game::CameraNudge;
using ME::Vector2;
using ME::Vector3;

// The nudge on the level's object with the building input, the joint editor and the camera
// controller as doubles (the controller records its pans), and the camera 45 units before the
// building plane: zoom 22.5. Fixed steps of 0.02 s under frames of 1/60 s.
class CameraNudgeTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        MakeStateMachine();
        m_Building = AddScript<BuildingInputDouble>(m_Level);
        m_Joints = AddScript<JointEditingDouble>(m_Level);
        m_Camera = MakeCamera(Vector3{0.0f, 0.0f, -45.0f});
        m_Controller = AddScript<BuildCameraControllerDouble>(m_Camera);
        for (Tarnwell::InjectableBehaviour* service :
             {static_cast<Tarnwell::InjectableBehaviour*>(m_Building.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Joints.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_Controller.Get()),
              static_cast<Tarnwell::InjectableBehaviour*>(m_View.Get())})
            service->isSingleton = true;
        // The singletons register as they start.
        Frame();
        m_Nudge = AddScript<CameraNudge>(m_Level);
        Frames(3);
        ASSERT_TRUE(m_Nudge->get_enabled()) << TakeLog();
        ASSERT_FLOAT_EQ(m_View->Zoom(), 22.5f);
        ASSERT_FLOAT_EQ(ME::Time::get_fixedDeltaTime(), 0.02f);
        m_Building->EnableInput();
        TakeLog();
    }

    // The pans recorded so far, and the fixed steps they came in.
    std::vector<Vector2> Pans()
    {
        std::vector<Vector2> pans;
        for (int32_t i = 0; i < m_Controller->pans->Count(); ++i)
            pans.push_back((*m_Controller->pans)[i]);
        return pans;
    }
    std::vector<float> PanTimes()
    {
        std::vector<float> times;
        for (int32_t i = 0; i < m_Controller->panTimes->Count(); ++i)
            times.push_back((*m_Controller->panTimes)[i]);
        return times;
    }
    void ClearPans()
    {
        m_Controller->pans->Clear();
        m_Controller->panTimes->Clear();
    }
    // The pans a nudge of the amount makes when left to run a third of a second.
    std::vector<Vector2> PansOf(float amount, float duration)
    {
        ClearPans();
        m_Nudge->Nudge(amount, duration);
        Frames(20);
        return Pans();
    }
    static void ExpectPans(const std::vector<Vector2>& pans, size_t count, Vector2 each)
    {
        ASSERT_EQ(pans.size(), count);
        for (const Vector2& pan : pans)
            ExpectNear(pan, each, 1e-6f);
    }
    void PlaceCameraAtZoom(float zoom)
    {
        m_View->set_CameraPosition(Vector3{0.0f, 0.0f, -2.0f * zoom});
    }

    Ref<BuildingInputDouble> m_Building;
    Ref<JointEditingDouble> m_Joints;
    Ref<ME::GameObject> m_Camera;
    Ref<BuildCameraControllerDouble> m_Controller;
    Ref<CameraNudge> m_Nudge;
};

// Half a zoom of 10 or less nudges by 0.5, of 35 or more by 2.0, and straight between.
TEST_F(CameraNudgeTest, TheDistanceRunsWithTheZoomBetweenItsLimits)
{
    struct Case
    {
        float zoom, distance;
    };
    for (const Case& c : {Case{4.0f, 0.5f}, Case{10.0f, 0.5f}, Case{16.25f, 0.875f}, Case{22.5f, 1.25f},
                          Case{35.0f, 2.0f}, Case{80.0f, 2.0f}})
    {
        SCOPED_TRACE(c.zoom);
        PlaceCameraAtZoom(c.zoom);
        EXPECT_NEAR(m_Nudge->GetNudgeDistance(), c.distance, 1e-5f);
    }
}

// The joint editor's pick-up nudges up and its release down: 0.1 s at a fixed step of 0.02 s is 5
// pans of a fifth of 1.25 each, against the nudge, the first at once and one a fixed step after.
TEST_F(CameraNudgeTest, TheEditorsEventsNudgeUpAndDownInFiveFixedSteps)
{
    struct Case
    {
        bool selected;
        float sign;
    };
    for (const Case& c : {Case{true, -1.0f}, Case{false, 1.0f}})
    {
        SCOPED_TRACE(c.selected ? "selected" : "released");
        ClearPans();
        if (c.selected)
            m_Joints->JointSelected.Raise(nullptr);
        else
            m_Joints->JointReleased.Raise(nullptr);
        ASSERT_EQ(Pans().size(), 1u);
        Frames(20);
        ExpectPans(Pans(), 5, Vector2{0.0f, c.sign * 0.25f});
        const std::vector<float> times = PanTimes();
        for (size_t i = 2; i < times.size(); ++i)
            EXPECT_NEAR(times[i] - times[i - 1], 0.02f, 1e-5f) << i;
        EXPECT_GT(times[1], times[0]);
    }
    EXPECT_EQ(TakeLog(), "");
}

// The step count is the duration in fixed steps rounded to the nearest, halves to even: shorter
// than half a step pans nothing, half a step rounds to none and one and a half to two; a duration
// that is negative or not a number pans nothing.
TEST_F(CameraNudgeTest, TheStepCountRoundsToTheNearestEvenHalf)
{
    struct Case
    {
        float duration;
        size_t steps;
    };
    for (const Case& c : {Case{0.009f, 0u}, Case{0.01f, 0u}, Case{0.011f, 1u}, Case{0.03f, 2u}, Case{0.1f, 5u},
                          Case{-0.1f, 0u}, Case{NAN, 0u}})
    {
        SCOPED_TRACE(c.duration);
        const std::vector<Vector2> pans = PansOf(1.0f, c.duration);
        if (c.steps > 0)
            ExpectPans(pans, c.steps, Vector2{0.0f, -1.0f / float(c.steps)});
        else
            EXPECT_TRUE(pans.empty());
    }
}

// Nothing while the building input refuses input; a nudge that runs stops as soon as building
// starts, and one that replaces it keeps what the first had panned and pans its own way in full.
TEST_F(CameraNudgeTest, RefusedInputBuildingAndReplacementShortenNudges)
{
    m_Building->DisableInput();
    EXPECT_TRUE(PansOf(1.0f, 0.1f).empty());
    m_Building->EnableInput();

    ClearPans();
    m_Nudge->Nudge(1.0f, 0.1f);
    Frames(2);
    m_Building->mode = Game::BuildingInput::kDragging;
    const size_t before = Pans().size();
    EXPECT_GE(before, 2u);
    EXPECT_LT(before, 5u);
    Frames(20);
    EXPECT_EQ(Pans().size(), before);
    m_Building->mode = Game::BuildingInput::kIdle;

    ClearPans();
    m_Nudge->Nudge(1.0f, 0.1f);
    Frames(2);
    const size_t first = Pans().size();
    m_Nudge->Nudge(-2.0f, 0.1f);
    Frames(20);
    const std::vector<Vector2> pans = Pans();
    ASSERT_EQ(pans.size(), first + 5);
    for (size_t i = 0; i < pans.size(); ++i)
        ExpectNear(pans[i], Vector2{0.0f, i < first ? -0.2f : 0.4f}, 1e-6f);
    EXPECT_EQ(TakeLog(), "");
}

// Disabled, it hears the editor's events no more; enabled again, once each.
TEST_F(CameraNudgeTest, TheEventsAreHeardOnlyWhileEnabled)
{
    m_Nudge->set_enabled(false);
    Frame();
    ClearPans();
    m_Joints->JointSelected.Raise(nullptr);
    Frames(20);
    EXPECT_TRUE(Pans().empty());
    m_Nudge->set_enabled(true);
    Frame();
    m_Joints->JointSelected.Raise(nullptr);
    Frames(20);
    ExpectPans(Pans(), 5, Vector2{0.0f, -0.25f});
}

} // namespace
} // namespace camera_test
