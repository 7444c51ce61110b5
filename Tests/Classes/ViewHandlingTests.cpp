#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/UI/MirelViewControllerBaseiOS.h"
#include "Classes/UI/OrientationSupport.h"
#include "Tests/Classes/ShellTestFixture.h"
#include "Tests/TestSupport/LogCapture.h"

#include "Platform/Host/HostScript.h"
#include "Platform/Host/Views/HostViewControllers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{

Mirel::Host::AffineTransform Degrees(float degrees)
{
    return Mirel::Host::AffineTransformMakeRotation(degrees * static_cast<float>(M_PI) / 180.0f);
}

TEST(Orientation, AfterTransform)
{
    struct Case
    {
        int32_t orientation;
        float degrees;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 90, 3}, {3, 90, 2}, {4, -90, 2}, {2, 180, 1}, {2, -180, 1}, {4, 90, 1}, {1, -90, 4},
        {1, 0, 1},  {3, 0, 3},  {0, 0, 0},   {7, 0, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrientationAfterTransform(c.orientation, Degrees(c.degrees)), c.expected)
            << c.orientation << " turned by " << c.degrees;

    testing::internal::CaptureStdout();
    EXPECT_EQ(OrientationAfterTransform(0, Degrees(90)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "rotation unhandled: 90\n");
}

// The turn between two orientations is the rotation that leads from one to the other.
TEST(Orientation, TransformsBetweenOrientationsLeadThere)
{
    for (int32_t from = 1; from <= 4; ++from)
        for (int32_t to = 1; to <= 4; ++to)
            EXPECT_EQ(OrientationAfterTransform(from, TransformBetweenOrientations(from, to)), to) << from << " " << to;
    const Mirel::Host::AffineTransform identity = TransformForOrientation(0);
    EXPECT_TRUE(Mirel::Host::AffineTransformIsIdentity(identity));
    EXPECT_NEAR(TransformForOrientation(3).b, 1.0f, 1e-6f);
    EXPECT_NEAR(TransformForOrientation(4).b, -1.0f, 1e-6f);
}

// Negative codes are no orientation: they would index before the controller slots.
TEST(Orientation, ClampKeepsCodesInsideTheSlots)
{
    struct Case
    {
        int32_t value;
        int32_t expected;
        bool reported;
    };
    const Case cases[] = {{0, 0, false}, {1, 1, false}, {4, 4, false}, {5, 1, false},
                          {99, 1, false}, {-1, 1, true}, {INT_MIN, 1, true}};
    for (const Case& c : cases)
    {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(ClampOrientation(c.value), c.expected) << c.value;
        const std::string printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed.find("bad UIInterfaceOrientation") != std::string::npos, c.reported) << c.value << printed;
    }
}

TEST(Orientation, OrientViewSwapsBoundsForAQuarterTurn)
{
    FillSystemVersionFlags(kReportedSystemVersion);
    Mirel::Host::ViewController portrait;
    Mirel::Host::SetStatusBarOrientation(1);
    Mirel::Host::View view;
    view.bounds = {320, 480};
    OrientView(&portrait, &view, 3);
    EXPECT_NEAR(view.bounds.width, 480.0f, 1e-3f);
    EXPECT_NEAR(view.bounds.height, 320.0f, 1e-3f);
    OrientView(&portrait, &view, 1);
    EXPECT_NEAR(view.bounds.width, 320.0f, 1e-3f);
    EXPECT_TRUE(Mirel::Host::AffineTransformIsIdentity(view.transform));
    Mirel::Host::ResetViewControllerLayer();
}

TEST(StatusBar, FromTheInformationPropertyList)
{
    struct Case
    {
        const char* json;
        bool hidden;
        int32_t style;
    };
    const Case cases[] = {
        {"{}", true, 0},
        {R"({"UIStatusBarHidden": false, "UIStatusBarStyle": "UIStatusBarStyleBlackOpaque"})", false, 1},
        {R"({"UIStatusBarStyle": "UIStatusBarStyleBlackTranslucent"})", true, 1},
        {R"({"UIStatusBarStyle": "UIStatusBarStyleLightContent"})", true, 0},
    };
    for (const Case& c : cases)
    {
        Mirel::Host::InfoPlist info;
        std::string error;
        ASSERT_TRUE(Mirel::Host::ParseInfoPlist(c.json, std::strlen(c.json), info, error)) << error;
        EXPECT_EQ(StatusBarHiddenFromInfo(info), c.hidden) << c.json;
        EXPECT_EQ(StatusBarStyleFromInfo(info), c.style) << c.json;
    }
}

// The auto-rotating controller allows what the engine allows: bit n for orientation n.
TEST_F(HeadlessShell, AutoRotatingControllerReportsTheAllowedMask)
{
    GetFakeEngineSettings().requestedOrientation = 5;
    GetFakeEngineSettings().allowedOrientations = (1u << 1) | (1u << 3);
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_NE(controller.rootViewController(), nullptr);
    EXPECT_EQ(controller.rootViewController(), controller.viewControllerForOrientation(0));
    EXPECT_EQ(controller.rootViewController()->SupportedInterfaceOrientations(), 10);
    EXPECT_EQ(Mirel::Host::GetWindowRootViewController(), controller.rootViewController());
}

// Asked for the orientation it already shows, the auto-rotating controller still gives way to the
// locked one; a locked controller is made once and reused.
TEST_F(HeadlessShell, OrientInterfaceSwapsInTheLockedController)
{
    Launch();
    if (!m_HostStarted)
        return;
    const int32_t current = controller.curOrientation();
    ASSERT_GE(current, 1);
    ASSERT_EQ(controller.rootViewController(), controller.viewControllerForOrientation(0));
    controller.orientInterface(current);
    Mirel::Host::ViewController* locked = controller.viewControllerForOrientation(current);
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(controller.rootViewController(), locked);
    EXPECT_EQ(Mirel::Host::GetWindowRootViewController(), locked);
    EXPECT_EQ(controller.viewControllerForOrientation(0)->view, nullptr);
    EXPECT_EQ(locked->view, controller.rootView());
    // The same orientation again under the locked controller changes nothing.
    controller.orientInterface(current);
    EXPECT_EQ(controller.rootViewController(), locked);

    // A locked request: portrait swaps in the portrait controller, which tells its orientation.
    GetFakeEngineSettings().requestedOrientation = 1;
    controller.checkOrientationRequest();
    EXPECT_EQ(controller.rootViewController(), controller.viewControllerForOrientation(1));
    EXPECT_EQ(controller.curOrientation(), 1);
    EXPECT_EQ(Mirel::Host::GetStatusBarOrientation(), 1);
    EXPECT_EQ(controller.mirelView()->contentOrientation(), 1);
    // Back to automatic rotation: slot 0 again.
    GetFakeEngineSettings().requestedOrientation = 5;
    controller.checkOrientationRequest();
    EXPECT_EQ(controller.rootViewController(), controller.viewControllerForOrientation(0));
}

// The size-transition handler turns only to an orientation the controller supports, and then the
// content orientation turns when the transition completes.
TEST_F(HeadlessShell, SizeTransitionTurnsOnlyToSupportedOrientations)
{
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_NE(MirelViewControllerBase::InstalledRotationHandlers().willTransition, nullptr);
    EXPECT_EQ(MirelViewControllerBase::InstalledRotationHandlers().willRotate, nullptr);
    Mirel::Host::SetStatusBarOrientation(1);
    controller.updateAppOrientation(1);

    MirelPortraitOnlyViewController portraitOnly;
    Mirel::Host::TransitionCoordinator refused;
    refused.targetTransform = Degrees(90);
    portraitOnly.ViewWillTransitionToSize({480, 320}, &refused);
    refused.Complete();
    EXPECT_EQ(controller.curOrientation(), 1);

    Mirel::Host::ViewController* root = controller.rootViewController();
    Mirel::Host::TransitionCoordinator taken;
    taken.targetTransform = Degrees(90);
    root->ViewWillTransitionToSize({480, 320}, &taken);
    EXPECT_EQ(controller.curOrientation(), 3);
    EXPECT_EQ(controller.mirelView()->contentOrientation(), 3);
    taken.Complete();
}

// Before system 8.0 the older pair of rotation messages turns the interface, and posts the
// orientation notifications that the size transition does not.
TEST_F(HeadlessShell, RotationMessagesBeforeSystem8)
{
    StartHost();
    if (!m_HostStarted)
        return;
    // After the host's start, which reports the player's own version.
    MirelViewControllerBase::UninstallRotationHandlersForTesting();
    FillSystemVersionFlags("7.1");
    SetAppController(&controller);
    controller.DidFinishLaunching();
    const MirelViewControllerBase::RotationHandlers& handlers = MirelViewControllerBase::InstalledRotationHandlers();
    EXPECT_EQ(handlers.willTransition, nullptr);
    ASSERT_NE(handlers.willRotate, nullptr);
    std::vector<std::string> posted;
    for (const char* name : {"kMirelInterfaceWillChangeOrientation", "kMirelInterfaceDidChangeOrientation"})
        Mirel::Host::AddNotificationObserver(&posted, name, [&](const Mirel::Host::Notification& n) { posted.push_back(n.name); });
    Mirel::Host::ViewController* root = controller.rootViewController();
    controller.updateAppOrientation(3);
    root->WillRotateToInterfaceOrientation(1, 0.3);
    // The system resizes the view between the two messages.
    const Mirel::Host::Size size = controller.mirelView()->bounds;
    controller.mirelView()->bounds = {size.height, size.width};
    root->DidRotateFromInterfaceOrientation(3);
    EXPECT_EQ(controller.curOrientation(), 1);
    EXPECT_EQ(controller.mirelView()->contentOrientation(), 1);
    EXPECT_EQ(posted, (std::vector<std::string>{"kMirelInterfaceWillChangeOrientation", "kMirelInterfaceDidChangeOrientation"}));
    Mirel::Host::RemoveNotificationObserver(&posted);
    MirelViewControllerBase::UninstallRotationHandlersForTesting();
    FillSystemVersionFlags(kReportedSystemVersion);
}

// A window resized across portrait and landscape turns the interface a quarter, as the device
// would; within its shape it only resizes.
TEST_F(HeadlessShell, WindowResizeAcrossItsShapeTurnsTheInterface)
{
    const std::string text = "screen 320 240\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    m_Script = &script;
    Launch();
    if (!m_HostStarted)
        return;
    EXPECT_FALSE(Mirel::Host::RotateInterfaceForWindowSize({400, 300}));
    ASSERT_TRUE(Mirel::Host::RotateInterfaceForWindowSize({240, 320}));
    EXPECT_EQ(Mirel::Host::GetStatusBarOrientation(), 1);
    EXPECT_EQ(controller.mirelView()->contentOrientation(), 1);
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    EXPECT_EQ(width, 240);
    EXPECT_EQ(height, 320);
}

// The script's rotate line: an orientation the root controller does not support changes nothing;
// a supported one turns the interface, the content orientation and the engine's screen size.
struct RotationCase
{
    uint32_t allowed;
    int32_t to;
    int32_t orientation;
    int32_t width, height;
};

class ScriptedRotation : public HeadlessShell, public testing::WithParamInterface<RotationCase>
{
};

TEST_P(ScriptedRotation, TurnsOnlyToSupportedOrientations)
{
    const RotationCase& c = GetParam();
    GetFakeEngineSettings().requestedOrientation = 5;
    GetFakeEngineSettings().allowedOrientations = c.allowed;
    const std::string text = "screen 320 240\n5 rotate " + std::to_string(c.to) + "\n10 quit\n";
    Mirel::Host::HostScript script;
    std::string error;
    ASSERT_TRUE(Mirel::Host::ParseHostScript(text.data(), text.size(), script, error)) << error;
    StartHost(&script);
    if (!m_HostStarted)
        return;
    EXPECT_EQ(Mirel::Host::ApplicationMain(controller), 0);
    EXPECT_EQ(Mirel::Host::GetStatusBarOrientation(), c.orientation);
    EXPECT_EQ(controller.mirelView()->contentOrientation(), c.orientation);
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptedRotation,
                         testing::Values(RotationCase{(1u << 1) | (1u << 3), 2, 3, 320, 240},
                                         RotationCase{(1u << 1) | (1u << 3), 1, 1, 240, 320},
                                         RotationCase{(1u << 3) | (1u << 4), 4, 4, 320, 240}));

} // namespace
