/*
 * Checks the conversions from a screen's pixels and dpi to centimetres and what is built on them:
 * the large-screen test, the move tolerance and the interface scale. The fixture's host callbacks
 * read three fields that SetScreen writes, so each case describes a device and then calls the code
 * directly or runs frames. A dpi of 0 stands for an unknown density, and the helpers answer it
 * differently: some estimate, some raise, some fall back to a default. Raised turns a managed
 * exception into text so that both outcomes can be compared.
 */
#include "Game/UI/Input/BuildInputSettings.h"
#include "Game/UI/Input/DpiInputHelper.h"
#include "Game/UI/Input/InputHelpers.h"
#include "Game/UI/Scaling/ScreenMetrics.h"
#include "Game/UI/Scaling/ScreenSizeUiScale.h"
#include "Platform/Host/HostScreen.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// The class and message of what the call raised; empty when it raised nothing.
std::string Raised(const auto& call)
{
    // Managed exceptions alone are turned into text; another C++ exception passes through and
    // fails the test.
    try
    {
        call();
    }
    catch (const SR::ManagedException& raised)
    {
        return std::string(raised.GetException()->GetRuntimeClass()->name) + ": " +
               raised.GetException()->get_Message()->ToUTF8();
    }
    return "";
}

// A device screen whose size and density each test sets; the headless screen comes back after.
class ScreenMetricsTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies(); }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The callbacks capture nothing, so they find the fixture through this pointer, which Self
        // casts back.
        m_Callbacks.userData = this;
        m_Callbacks.getWidth = [](void* user) { return Self(user).m_Width; };
        m_Callbacks.getHeight = [](void* user) { return Self(user).m_Height; };
        m_Callbacks.getDPI = [](void* user) { return Self(user).m_Dpi; };
        m_Callbacks.isIdleTimerEnabled = [](void*) { return true; };
        m_Callbacks.setIdleTimerEnabled = [](void*, bool) {};
        m_Callbacks.requestSize = [](void*, int32_t, int32_t) {};
        m_Callbacks.getOrientation = [](void*) { return 3; };
        m_Callbacks.requestOrientation = [](void*, int32_t) {};
        m_Callbacks.attemptRotationToDeviceOrientation = [](void*) {};
        Mirel::Host::SetScreenCallbacks(&m_Callbacks);
    }
    void TearDown() override
    {
        // Withdrawn while the fixture and its callback table still exist, and before the framework
        // shuts down.
        Mirel::Host::SetScreenCallbacks(nullptr);
        FrameworkTest::TearDown();
    }
    // Writes the fields and notifies nobody: the new size counts from the next time the code under
    // test asks the host.
    void SetScreen(int32_t width, int32_t height, float dpi)
    {
        m_Width = width;
        m_Height = height;
        m_Dpi = dpi;
    }
    static ScreenMetricsTest& Self(void* user) { return *static_cast<ScreenMetricsTest*>(user); }

    Mirel::Host::ScreenCallbacks m_Callbacks{};
    int32_t m_Width = 1024;
    int32_t m_Height = 768;
    float m_Dpi = 0.0f;
};

TEST_F(ScreenMetricsTest, PixelsPerCentimetreComeFromTheDpiOrFromATouchScreenOfNinePointThreeCentimetres)
{
    struct Case
    {
        int32_t width;
        float dpi;
        float expected;
    };
    // With a dpi the width plays no part. Without one the screen is taken to be 9.3 cm wide, so
    // 1024 pixels give 1024 / 9.3 = 110.108, and a width of 0 gives 0 rather than an error.
    const Case cases[] = {
        {2048, 326.0f, 128.346f}, // 326 / 2.54, whatever the width
        {640, 326.0f, 128.346f},
        {2048, 0.0f, 220.215f}, // 2048 / 9.3: this build is a touch build
        {1024, 0.0f, 110.108f},
        {0, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SetScreen(c.width, 768, c.dpi);
        EXPECT_NEAR(Game::ScreenMetrics::PixelsPerCentimetre(), c.expected, 0.005f) << c.width << " px, " << c.dpi;
    }
}

TEST_F(ScreenMetricsTest, CentimetresNeedADpiAndEachSideSaysSoInItsOwnWords)
{
    // 254 dpi is exactly 100 pixels per centimetre, so 1500 x 840 pixels read as 15 by 8.4 cm.
    SetScreen(1500, 840, 254.0f);
    EXPECT_TRUE(Game::DpiInputHelper::HasDpi());
    EXPECT_FLOAT_EQ(Game::DpiInputHelper::ScreenWidthInCentimetres(), 15.0f);
    EXPECT_FLOAT_EQ(Game::DpiInputHelper::ScreenHeightInCentimetres(), 8.4f);
    EXPECT_FLOAT_EQ(Game::InputHelpers::ScreenWidthInCentimetres(), 15.0f);

    // These helpers do not use the 9.3 cm estimate that PixelsPerCentimetre falls back on; without
    // a dpi they raise.
    SetScreen(1500, 840, 0.0f);
    EXPECT_FALSE(Game::DpiInputHelper::HasDpi());
    const std::string width = Raised([] { Game::DpiInputHelper::ScreenWidthInCentimetres(); });
    const std::string height = Raised([] { Game::DpiInputHelper::ScreenHeightInCentimetres(); });
    EXPECT_EQ(width, std::string("InvalidOperationException: ") + Game::DpiInputHelper::kNoDpiForWidth);
    EXPECT_EQ(height, std::string("InvalidOperationException: ") + Game::DpiInputHelper::kNoDpiForHeight);
    // The input helper's answer is the same conversion with the same message.
    EXPECT_EQ(Raised([] { Game::InputHelpers::ScreenWidthInCentimetres(); }), width);
}

TEST_F(ScreenMetricsTest, AScreenIsLargeOnlyPastFourteenCentimetresAcrossAndNeverWithoutADpi)
{
    struct Case
    {
        int32_t width, height;
        float dpi;
        bool large;
    };
    // The bound itself is not large: 8.4² + 11.2² = 196 = 14². Two more pixels of width give 8.42²
    // + 11.2² = 196.34, a diagonal of 14.01 cm, which is.
    const Case cases[] = {
        {840, 1120, 254.0f, false}, // 8.4 by 11.2 cm: a diagonal of exactly 14
        {842, 1120, 254.0f, true},
        {2048, 1536, 326.0f, true},
        {640, 480, 326.0f, false},
        {2048, 1536, 0.0f, false}, // no dpi: false, and nothing raised
    };
    for (const Case& c : cases)
    {
        SetScreen(c.width, c.height, c.dpi);
        // Starts as the opposite of the expected answer, so a call that leaves it unassigned
        // cannot pass.
        bool large = !c.large;
        EXPECT_EQ(Raised([&large] { large = Game::DpiInputHelper::IsLargeScreen(); }), "");
        EXPECT_EQ(large, c.large) << c.width << " x " << c.height << " at " << c.dpi;
    }
}

TEST_F(ScreenMetricsTest, TheMoveToleranceIsTheCentimetresInPixelsButNeverBelowTheMinimum)
{
    Ref<Game::BuildInputSettings> settings = AddScript<Game::BuildInputSettings>(MakeGameObject("Input"));
    // The getter answers 0.4, not the second value of 0.25 that is stored beside it.
    EXPECT_FLOAT_EQ(settings->GetJointMovementValue(), 0.4f);
    EXPECT_FLOAT_EQ(settings->jointMovement->secondValue, 0.25f);

    struct Case
    {
        int32_t width;
        float dpi;
        float inCentimeters, minimumInPixels;
        float expected;
    };
    // The result is the larger of the converted centimetres and the minimum. At 100 dpi, 0.14 x
    // 100 / 2.54 = 5.5 loses to 10; at 326 dpi 17.969 wins over 10 but loses to 40. NaN compares
    // false with every number, so the order of the comparison decides whether the minimum survives
    // it.
    const Case cases[] = {
        {1024, 0.0f, 0.14f, 10.0f, 15.415f},  // 0.14 x 1024 / 9.3
        {1024, 100.0f, 0.14f, 10.0f, 10.0f},  // 5.5 pixels' worth: the minimum
        {1024, 326.0f, 0.14f, 10.0f, 17.969f}, // 0.14 x 326 / 2.54
        {1024, 326.0f, 0.0f, 0.0f, 0.0f},
        {1024, 326.0f, 0.14f, 40.0f, 40.0f},
        {1024, 326.0f, std::nanf(""), 10.0f, 10.0f}, // a broken setting: the minimum
    };
    for (const Case& c : cases)
    {
        SetScreen(c.width, 768, c.dpi);
        // One settings object serves all the cases, so both inputs are written each time.
        settings->moveTolerance->inCentimeters = c.inCentimeters;
        settings->moveTolerance->minimumInPixels = c.minimumInPixels;
        const Game::MoveTolerance tolerance = settings->GetMoveTolerance();
        EXPECT_NEAR(tolerance.inPixels, c.expected, 0.005f) << c.dpi << " dpi, " << c.inCentimeters << " cm";
        // NaN is not equal to itself, so the comparison would fail even for a value passed on
        // unchanged.
        if (!std::isnan(c.inCentimeters))
        {
            EXPECT_EQ(tolerance.inCentimeters, c.inCentimeters);
        }
        EXPECT_EQ(tolerance.minimumInPixels, c.minimumInPixels);
    }
}

TEST_F(ScreenMetricsTest, TheInterfaceScaleFollowsTheDisplaysWidthWithInclusiveBounds)
{
    Ref<Game::ScreenSizeUiScale> scale = AddScript<Game::ScreenSizeUiScale>(MakeGameObject("Canvas"));
    // The bounds belong to the lower step: exactly 15 cm still gives 1.0 and exactly 25 cm still
    // gives 1.3.
    EXPECT_FLOAT_EQ(scale->ScaleForWidth(15.0f), 1.0f);
    EXPECT_FLOAT_EQ(scale->ScaleForWidth(15.01f), 1.3f);
    EXPECT_FLOAT_EQ(scale->ScaleForWidth(25.0f), 1.3f);
    EXPECT_FLOAT_EQ(scale->ScaleForWidth(25.01f), 1.6f);

    // Measured by the start routine: at 254 dpi a pixel is a hundredth of a centimetre. A dpi
    // outside 25 ... 1000 keeps the default, which is 0.5 here to tell it apart.
    struct Case
    {
        int32_t width;
        float dpi;
        bool byScreenSize;
        float expected;
    };
    // 1501 pixels at 254 dpi are 15.01 cm, just past the first bound. 1024 pixels are 104 cm at 25
    // dpi and 2.6 cm at 1000 dpi, so both ends of the accepted dpi range are still measured.
    const Case cases[] = {
        {1500, 254.0f, true, 1.0f},  {1501, 254.0f, true, 1.3f}, {2500, 254.0f, true, 1.3f},
        {2501, 254.0f, true, 1.6f},  {1024, 25.0f, true, 1.6f},  {1024, 1000.0f, true, 1.0f},
        {1024, 24.9f, true, 0.5f},   {1024, 1000.1f, true, 0.5f}, {1024, 0.0f, true, 0.5f},
        {1024, std::nanf(""), true, 0.5f}, // not a number: unusable, not a large display
        {1501, 254.0f, false, 0.5f},
    };
    scale->DefaultScale = 0.5f;
    for (const Case& c : cases)
    {
        SetScreen(c.width, 768, c.dpi);
        scale->ScaleByScreenSize = c.byScreenSize;
        // 7 is no possible result, so a routine that wrote nothing would show.
        scale->Scale = 7.0f;
        TakeLog();
        // The scale is read right after this call, so the routine has to finish in its first step.
        scale->StartOwnedRoutine(Game::ScreenSizeUiScale::MeasureScreen(scale));
        EXPECT_FLOAT_EQ(scale->get_Scale(), c.expected) << c.width << " px at " << c.dpi;
        // The width is logged exactly when it was measured; an expected 0.5 marks the cases that
        // were not.
        EXPECT_EQ(Contains(TakeLog(), Game::ScreenSizeUiScale::kWidthLabel), c.expected != 0.5f);
    }

    // The engine-invoked default only while the scale does not follow the screen.
    scale->Scale = 7.0f;
    // While the scale follows the screen, ApplyDefault must leave the value alone, or it would
    // overwrite a measurement.
    scale->ScaleByScreenSize = true;
    scale->ApplyDefault();
    EXPECT_FLOAT_EQ(scale->Scale, 7.0f);
    scale->ScaleByScreenSize = false;
    scale->ApplyDefault();
    EXPECT_FLOAT_EQ(scale->Scale, 0.5f);
}

TEST_F(ScreenMetricsTest, TheScaleIsMeasuredOnceTheComponentIsInjectedAndItsRoutineCannotBeReset)
{
    SetScreen(2501, 768, 254.0f);
    Ref<ME::GameObject> canvas = MakeGameObject("Canvas");
    // Kept inactive so that ScaleByScreenSize is set before the component's start can read it.
    canvas->SetActive(false);
    Ref<Game::ScreenSizeUiScale> scale = AddScript<Game::ScreenSizeUiScale>(canvas);
    scale->ScaleByScreenSize = true;
    canvas->SetActive(true);
    Frames(2);
    EXPECT_FLOAT_EQ(scale->get_Scale(), 1.6f) << TakeLog();

    // A later change of resolution counts only at the next start.
    SetScreen(1024, 768, 1000.0f);
    Frames(2);
    // The new screen is 1024 / 1000 x 2.54 = 2.6 cm wide, which would give 1.0 if it were measured
    // again.
    EXPECT_FLOAT_EQ(scale->get_Scale(), 1.6f);

    Ref<System::Collections::IEnumerator> routine = Game::ScreenSizeUiScale::MeasureScreen(scale);
    // False on the first call means the routine ran to its end without yielding, and the scale
    // below shows that it did measure.
    EXPECT_FALSE(routine->MoveNext());
    EXPECT_FLOAT_EQ(scale->get_Scale(), 1.0f);
    // A routine cannot be rewound; measuring again takes a new one from MeasureScreen.
    EXPECT_TRUE(Contains(Raised([&routine] { routine->Reset(); }), "NotSupportedException"));
}

} // namespace
