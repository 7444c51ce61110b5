/*
 * Checks the calibration that moves and resizes a camera rectangle, from the start-up values
 * through held input to saving. SaveRect writes the stored rectangle first, MakeMover then builds
 * the scene and runs two frames, and the tests feed axes or buttons and read back the area, the
 * hold times or the preferences. Axis input takes effect only when a frame runs, while the accept
 * button saves during the call itself. The last test builds its own scene, because its limits have
 * to be set before the calibration starts.
 */
#include "Game/Presentation/Camera/CameraRectSetter.h"
#include "Game/Presentation/Camera/CurveCameraMover.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/Transform.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::CameraRectSetter;
using Game::Presentation::CurveCameraMover;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Compares with a tolerance, because the position and size come out of float sums such as 0.1 -
// grown * 0.5.
void ExpectRect(const ME::Rect& rect, float x, float y, float width, float height)
{
    EXPECT_NEAR(rect.RectGetX(), x, 1e-5f);
    EXPECT_NEAR(rect.RectGetY(), y, 1e-5f);
    EXPECT_NEAR(rect.RectGetWidth(), width, 1e-5f);
    EXPECT_NEAR(rect.RectGetHeight(), height, 1e-5f);
}

// value = 1 + t: two keys whose slopes make the curve a straight line.
Ref<ME::AnimationCurve> Rising()
{
    // The slope between the keys is (11 - 1) / (10 - 0) = 1, the same as the tangents, so the
    // curve does not bend: at 0.5 s it gives 1.5. Tests can then work out the expected step by
    // hand.
    Ref<ME::AnimationCurve::KeyframeArray> keys = ME::AnimationCurve::KeyframeArray::New(2);
    (*keys)[0] = ME::Keyframe{0.0f, 1.0f, 1.0f, 1.0f};
    (*keys)[1] = ME::Keyframe{10.0f, 11.0f, 1.0f, 1.0f};
    return SR::New<ME::AnimationCurve>(keys);
}

class CurveCameraMoverTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }

    // Call this before MakeMover: the rectangle is picked up during the start-up frames there.
    static void SaveRect(float x, float y, float width, float height)
    {
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectXKey), x);
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectYKey), y);
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectWidthKey), width);
        ME::PlayerPrefs::SetFloat(Text(CameraRectSetter::kRectHeightKey), height);
    }
    // The calibration with its frame object and view camera, set up by two frames; with a camera
    // rectangle setter in the scene when asked.
    Ref<CurveCameraMover> MakeMover(bool withSetter)
    {
        // The setter goes into the scene before the calibration, so it is already there when the
        // calibration starts.
        if (withSetter)
            AddScript<CameraRectSetter>(MakeGameObject("Screen Rect"));
        m_Frame = MakeGameObject("Frame");
        // A depth other than zero, so that a test can tell whether the frame object was moved.
        m_Frame->get_transform()->set_position(ME::Vector3{0.0f, 0.0f, 5.0f});
        Ref<ME::GameObject> camera = MakeGameObject("View");
        Ref<ME::GameObject> host = MakeGameObject("Calibration");
        // The host stays inactive until the target, camera and curves are assigned, so the script
        // does not start with empty fields.
        host->SetActive(false);
        Ref<CurveCameraMover> mover = AddScript<CurveCameraMover>(host);
        mover->target = m_Frame;
        mover->viewCamera = SR::RefCast<ME::Camera>(camera->AddComponent(SR::TypeOf<ME::Camera>()));
        mover->widthCurve = Rising();
        mover->heightCurve = Rising();
        host->SetActive(true);
        Frames(2);
        return mover;
    }
    Ref<ME::GameObject> m_Frame;
};

TEST_F(CurveCameraMoverTest, StartsFromTheSavedRectangleAndStaysWithoutInput)
{
    // Four different values, so a mix-up of two keys or of the axes would show.
    SaveRect(0.1f, 0.05f, 0.8f, 0.9f);
    Ref<CurveCameraMover> mover = MakeMover(true);
    ExpectRect(mover->get_Area(), 0.1f, 0.05f, 0.8f, 0.9f);
    // The frame object is scaled by the size of the area: width 0.8 in x and height 0.9 in y.
    const ME::Vector3 scale = m_Frame->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 0.8f);
    EXPECT_FLOAT_EQ(scale.y, 0.9f);
    Frames(5);
    ExpectRect(mover->get_Area(), 0.1f, 0.05f, 0.8f, 0.9f);
    EXPECT_EQ(mover->get_WidthHoldTime(), 0.0f);
    EXPECT_EQ(mover->get_HeightHoldTime(), 0.0f);
}

TEST_F(CurveCameraMoverTest, WithoutTheSetterTheCalibrationStartsOnTheFullScreenAndLeavesTheFrame)
{
    // Saved on purpose although no setter reads it: the area must still come out as 0, 0, 1, 1.
    SaveRect(0.1f, 0.1f, 0.8f, 0.8f);
    Ref<CurveCameraMover> mover = MakeMover(false);
    ExpectRect(mover->get_Area(), 0.0f, 0.0f, 1.0f, 1.0f);
    const ME::Vector3 scale = m_Frame->get_transform()->get_localScale();
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_FLOAT_EQ(m_Frame->get_transform()->get_position().z, 5.0f);
}

TEST_F(CurveCameraMoverTest, HoldingResizeGrowsAlongTheCurveAboutTheCentreUntilTheLargestWidth)
{
    SaveRect(0.1f, 0.1f, 0.8f, 0.8f);
    Ref<CurveCameraMover> mover = MakeMover(true);
    mover->widthStep = 0.01f;
    // One call is enough for several frames, since the axis keeps its value until it is set again.
    mover->OnInputAxis(Text(CurveCameraMover::kAxisNames[2]), 1.0f);
    Frame();
    Frame();
    // The second frame's step is scaled by the curve at one frame of holding.
    const float dt = mover->get_WidthHoldTime() / 2.0f;
    ASSERT_GT(dt, 0.0f);
    // The first frame holds for 0 s, so the curve gives 1 and the step is 0.01; the second gives 1
    // + dt. With dt = 1/60 the sum is about 0.02017, and x moves left by half of it to keep the
    // centre at 0.5.
    const float grown = 0.01f + 0.01f * (1.0f + dt);
    ExpectRect(mover->get_Area(), 0.1f - grown * 0.5f, 0.1f, 0.8f + grown, 0.8f);
    // About 0.18 of width is left and each step adds at least 0.01, so 40 frames are more than
    // enough to reach the limit.
    for (int i = 0; i < 40; ++i)
        Frame();
    EXPECT_FLOAT_EQ(mover->get_Area().RectGetWidth(), 1.0f);
    EXPECT_EQ(mover->get_WidthHoldTime(), 0.0f) << "reset once the largest width is reached";
    // Letting go resets both hold times.
    mover->set_resizeX(0.0f);
    Frame();
    EXPECT_EQ(mover->get_HeightHoldTime(), 0.0f);
}

TEST_F(CurveCameraMoverTest, ARectanglePushedPastABoundEndsWithItsEdgeOnIt)
{
    SaveRect(0.1f, 0.1f, 0.8f, 0.8f);
    Ref<CurveCameraMover> mover = MakeMover(true);
    // Much larger than the 0.2 of free room across the screen, so a single frame is enough to hit
    // a bound.
    mover->moveStep = 0.5f;
    struct Case
    {
        const char* axis;
        float value;
        float x, y;
    };
    // The rows run in order on one mover, so each starts where the previous one ended: x stays 0
    // after the second row. With a width of 0.8 the right edge meets 1 at x = 0.2.
    const Case cases[] = {
        {CurveCameraMover::kAxisNames[0], 1.0f, 0.2f, 0.1f},  // right edge on areaMaxX
        {CurveCameraMover::kAxisNames[0], -1.0f, 0.0f, 0.1f}, // left edge on areaMinX
        {CurveCameraMover::kAxisNames[1], 1.0f, 0.0f, 0.2f},  // upper edge on areaMaxY
        {"NoSuchAxis", 1.0f, 0.0f, 0.2f},                     // ignored
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        // Both axes are cleared because the last push would otherwise go on during this row.
        mover->set_moveX(0.0f);
        mover->set_moveY(0.0f);
        mover->OnInputAxis(Text(c.axis), c.value);
        Frame();
        ExpectRect(mover->get_Area(), c.x, c.y, 0.8f, 0.8f);
    }
    // A null axis name only has to return without a crash.
    mover->OnInputAxis(nullptr, 1.0f);
}

TEST_F(CurveCameraMoverTest, AcceptSavesTheRectangleAndCancelDoesNot)
{
    SaveRect(0.1f, 0.1f, 0.8f, 0.8f);
    Ref<CurveCameraMover> mover = MakeMover(true);
    // Differs from the saved rectangle in all four values, so each preference read at the end
    // proves a write.
    mover->set_Area(ME::RectCtor(0.05f, 0.15f, 0.9f, 0.85f));
    // None of these four calls may save: cancel pressed through both entry points, and accept with
    // a state of false.
    mover->OnCancelButton(true);
    mover->OnInputButton(Text(CurveCameraMover::kCancelButton), true);
    mover->OnInputButton(Text(CurveCameraMover::kAcceptButton), false);
    mover->OnAcceptButton(false);
    // The default of -1 is neither the old nor the new value, so a missing key fails the check
    // too.
    EXPECT_FLOAT_EQ(ME::PlayerPrefs::GetFloat(Text(CameraRectSetter::kRectXKey), -1.0f), 0.1f);
    mover->OnInputButton(Text(CurveCameraMover::kAcceptButton), true);
    EXPECT_FLOAT_EQ(ME::PlayerPrefs::GetFloat(Text(CameraRectSetter::kRectXKey), -1.0f), 0.05f);
    EXPECT_FLOAT_EQ(ME::PlayerPrefs::GetFloat(Text(CameraRectSetter::kRectYKey), -1.0f), 0.15f);
    EXPECT_FLOAT_EQ(ME::PlayerPrefs::GetFloat(Text(CameraRectSetter::kRectWidthKey), -1.0f), 0.9f);
    EXPECT_FLOAT_EQ(ME::PlayerPrefs::GetFloat(Text(CameraRectSetter::kRectHeightKey), -1.0f), 0.85f);
    TakeLog();
}

TEST_F(CurveCameraMoverTest, LimitsNarrowerThanTheBoundsAreLoggedAndKept)
{
    Ref<ME::GameObject> host = MakeGameObject("Calibration");
    host->SetActive(false);
    Ref<CurveCameraMover> mover = AddScript<CurveCameraMover>(host);
    mover->target = MakeGameObject("Frame");
    mover->viewCamera = SR::RefCast<ME::Camera>(MakeGameObject("View")->AddComponent(SR::TypeOf<ME::Camera>()));
    // Both are below the full extent of 1, so each limit has to produce its own message when the
    // host becomes active.
    mover->maxAreaWidth = 0.9f;
    mover->maxAreaHeight = 0.95f;
    // Drops earlier messages, so the search below sees only what the start-up logs.
    TakeLog();
    host->SetActive(true);
    Frames(2);
    const std::string log = TakeLog();
    EXPECT_NE(log.find(CurveCameraMover::kWidthLimitError), std::string::npos);
    EXPECT_NE(log.find(CurveCameraMover::kHeightLimitError), std::string::npos);
    // The message is all that happens: the limit is not widened to fit the bounds.
    EXPECT_FLOAT_EQ(mover->maxAreaWidth, 0.9f);
}

} // namespace
