/*
 * Checks what a canvas scaler writes to its canvas, the scale factor and the reference pixels per
 * unit, for each scale mode and for canvases it must leave alone. The fixture answers the host's
 * screen callbacks from its own fields, so a test sets a size or density, configures the scaler,
 * and calls Frame to have the result reach the canvas. Disabling the scaler and its clamping
 * setters take effect at once, so those checks run no frame. The callbacks point back at the
 * fixture, so they must be withdrawn before it is destroyed.
 */
#include "Platform/Host/HostScreen.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptAPI/Canvas/Canvas.h"
#include "ScriptAPI/UI/Layout/CanvasScaler.h"
#include "Tests/ScriptAPI/UI/UITestFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
namespace UI = MirelEngine::UI;
using SR::Ref;

// A root canvas with a scaler on a device screen whose size and density each test sets; the
// headless screen comes back after.
class CanvasScalerTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        // The lambdas below capture nothing, so this pointer is how they reach the fixture. They
        // read its fields at call time, which lets a test change the screen after SetUp.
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
        // The screen manager is created after the callbacks are registered, and only if none
        // exists; an existing one belongs to someone else and must outlive the test.
        if (GetScreenManager() == nullptr)
        {
            CreateScreenManager();
            m_MadeScreen = true;
        }
    }
    void TearDown() override
    {
        // The base fixture is torn down first, while the screen manager and the callbacks are
        // still in place.
        UITest::TearDown();
        if (m_MadeScreen)
            ReleaseScreenManager();
        // The callbacks carry a pointer to this fixture, which gtest destroys after the test, so
        // leaving them registered would leave that pointer dangling.
        Mirel::Host::SetScreenCallbacks(nullptr);
    }
    static CanvasScalerTest& Self(void* user) { return *static_cast<CanvasScalerTest*>(user); }

    // An overlay canvas (a new canvas is in world space).
    Ref<ME::Canvas> MakeCanvas(const char* name, const Ref<ME::Transform>& parent = nullptr)
    {
        Ref<ME::RectTransform> rect = MakeRect(name, parent);
        Ref<ME::Canvas> canvas =
            SR::RefCast<ME::Canvas>(rect->get_gameObject()->AddComponent(SR::TypeOf<ME::Canvas>()));
        // In world space the scaler would skip the screen rules and take the dynamic pixels per
        // unit instead.
        Native(canvas).SetRenderMode(int32_t(ME::RenderMode::ScreenSpaceOverlay));
        return canvas;
    }
    Ref<UI::CanvasScaler> AddScaler(const Ref<ME::Canvas>& canvas)
    {
        return AddScript<UI::CanvasScaler>(canvas->get_gameObject());
    }
    // Gives the native canvas behind the script object. The pointer is dereferenced unchecked, so
    // the canvas must be non-null and still have its native object.
    static ::UI::Canvas& Native(const Ref<ME::Canvas>& canvas)
    {
        return *static_cast<::UI::Canvas*>(ScriptingObjectGetNativePointer(canvas.GetObject()));
    }

    Mirel::Host::ScreenCallbacks m_Callbacks{};
    int32_t m_Width = 1920;
    int32_t m_Height = 1080;
    // 0 stands for an unknown density, for which the scaler uses its fallback of 96.
    float m_Dpi = 0.0f;
    bool m_MadeScreen = false;
};

// Each rule against the screen: the factor and the reference pixels per unit it writes after one
// frame.
TEST_F(CanvasScalerTest, RulesScaleTheCanvasToTheScreen)
{
    struct Case
    {
        const char* name;
        int32_t width, height;
        float dpi;
        UI::ScaleMode mode;
        UI::ScreenMatchMode match;
        float matchWidthOrHeight;
        UI::PhysicalUnit unit;
        // Expected values on the canvas, not settings for the scaler.
        float scale, referencePixelsPerUnit;
    };
    using M = UI::ScreenMatchMode;
    using S = UI::ScaleMode;
    using U = UI::PhysicalUnit;
    // No row sets the reference resolution, so the figures rest on a default of 800 x 600. At 1920
    // x 1080 the ratios are 1920 / 800 = 2.4 and 1080 / 600 = 1.8: expand takes the smaller,
    // shrink the larger, and a match of 0.5 gives sqrt(4.32). For physical sizes the scale is the
    // density over the units per inch, and the reference is 100 times those units over 96, so
    // points give 100 * 72 / 96 = 75.
    const Case cases[] = {
        {"twice the reference, match", 1600, 1200, 0, S::ScaleWithScreenSize, M::MatchWidthOrHeight, 0.3f, U::Points, 2, 100},
        {"twice the reference, expand", 1600, 1200, 0, S::ScaleWithScreenSize, M::Expand, 0, U::Points, 2, 100},
        {"twice the reference, shrink", 1600, 1200, 0, S::ScaleWithScreenSize, M::Shrink, 0, U::Points, 2, 100},
        {"match width", 1920, 1080, 0, S::ScaleWithScreenSize, M::MatchWidthOrHeight, 0, U::Points, 2.4f, 100},
        {"match height", 1920, 1080, 0, S::ScaleWithScreenSize, M::MatchWidthOrHeight, 1, U::Points, 1.8f, 100},
        {"match half way: the geometric mean", 1920, 1080, 0, S::ScaleWithScreenSize, M::MatchWidthOrHeight, 0.5f,
         U::Points, std::sqrt(2.4f * 1.8f), 100},
        {"match above 1 counts as 1", 1920, 1080, 0, S::ScaleWithScreenSize, M::MatchWidthOrHeight, 1.5f, U::Points,
         1.8f, 100},
        {"expand", 1920, 1080, 0, S::ScaleWithScreenSize, M::Expand, 0, U::Points, 1.8f, 100},
        {"shrink", 1920, 1080, 0, S::ScaleWithScreenSize, M::Shrink, 0, U::Points, 2.4f, 100},
        {"points at 326 dpi", 1920, 1080, 326, S::ConstantPhysicalSize, M::Expand, 0, U::Points, 326.0f / 72.0f, 75},
        {"unknown density: the fallback", 1920, 1080, 0, S::ConstantPhysicalSize, M::Expand, 0, U::Points,
         96.0f / 72.0f, 75},
        {"centimetres at 264 dpi", 1920, 1080, 264, S::ConstantPhysicalSize, M::Expand, 0, U::Centimeters,
         264.0f / 2.54f, 100.0f * 2.54f / 96.0f},
        {"an unknown unit counts one to the inch", 1920, 1080, 150, S::ConstantPhysicalSize, M::Expand, 0, U(9), 150,
         100.0f / 96.0f},
        {"constant pixel size", 1920, 1080, 0, S::ConstantPixelSize, M::Expand, 0, U::Points, 3, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Width = c.width;
        m_Height = c.height;
        m_Dpi = c.dpi;
        // A new canvas and scaler for each row, so no value written for an earlier row can satisfy
        // this one.
        Ref<ME::Canvas> canvas = MakeCanvas("Canvas");
        Ref<UI::CanvasScaler> scaler = AddScaler(canvas);
        scaler->set_uiScaleMode(c.mode);
        scaler->set_screenMatchMode(c.match);
        scaler->set_matchWidthOrHeight(c.matchWidthOrHeight);
        scaler->set_physicalUnit(c.unit);
        // Set in every row but expected only in the constant pixel size row; the others show that
        // their modes ignore it.
        scaler->set_scaleFactor(3);
        Frame(0.02);
        EXPECT_NEAR(canvas->get_scaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas->get_referencePixelsPerUnit(), c.referencePixelsPerUnit, 1e-4f);
    }
    // The worked figures, as the design names them.
    EXPECT_NEAR(std::sqrt(2.4f * 1.8f), 2.078f, 0.001f);
    // These two lines check only the arithmetic behind the table; no scaler is involved.
    EXPECT_NEAR(326.0f / 72.0f, 4.528f, 0.001f);
}

// A world-space canvas takes the dynamic pixels per unit whatever the mode; a nested canvas and an
// object without a canvas are left alone.
TEST_F(CanvasScalerTest, WorldSpaceNestedAndMissingCanvases)
{
    Ref<ME::Canvas> world = MakeCanvas("World");
    Native(world).SetRenderMode(int32_t(ME::RenderMode::WorldSpace));
    Ref<UI::CanvasScaler> scaler = AddScaler(world);
    scaler->set_uiScaleMode(UI::ScaleMode::ScaleWithScreenSize);
    // The screen rule at 1920 x 1080 would give a factor between 1.8 and 2.4, so a 3 on the canvas
    // can only come from this setting.
    scaler->set_dynamicPixelsPerUnit(3);
    scaler->set_referencePixelsPerUnit(50);
    Frame(0.02);
    EXPECT_FLOAT_EQ(world->get_scaleFactor(), 3);
    EXPECT_FLOAT_EQ(world->get_referencePixelsPerUnit(), 50);

    Ref<ME::Canvas> root = MakeCanvas("Root");
    Ref<ME::Canvas> nested = MakeCanvas("Nested", root->get_transform());
    nested->set_overrideSorting(true);
    AddScaler(nested)->set_scaleFactor(4);
    Ref<ME::RectTransform> bare = MakeRect("Bare");
    Ref<UI::CanvasScaler> alone = AddScript<UI::CanvasScaler>(bare->get_gameObject());
    alone->set_scaleFactor(4);
    Frame(0.02);
    // The root has no scaler, so a 4 here would mean that the nested one had written through to
    // it.
    EXPECT_FLOAT_EQ(root->get_scaleFactor(), 1);
    alone->set_enabled(false); // back to neutral values it never left: nothing to write, nothing raised
}

// The canvas is written only when a value changes; disabling returns it to 1 and 100.
TEST_F(CanvasScalerTest, WritesOnlyChangesAndDisablingRestoresNeutralValues)
{
    Ref<ME::Canvas> canvas = MakeCanvas("Canvas");
    Ref<UI::CanvasScaler> scaler = AddScaler(canvas);
    // No mode is set: the test relies on the default one using this factor as it stands.
    scaler->set_scaleFactor(2);
    scaler->set_referencePixelsPerUnit(64);
    Frame(0.02);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2);

    // Changed behind the scaler's back: the same rule result is not written again.
    canvas->set_scaleFactor(5);
    Frame(0.02);
    // The scaler compares with the value it last wrote, 2, not with what the canvas holds now, so
    // the 5 stays.
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 5);
    // 2.5 differs from the last written 2, so this time the canvas is written and the 5 is lost.
    scaler->set_scaleFactor(2.5f);
    Frame(0.02);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 2.5f);

    // No frame follows: the neutral values are written during the disabling itself.
    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(canvas->get_scaleFactor(), 1);
    EXPECT_FLOAT_EQ(canvas->get_referencePixelsPerUnit(), 100);
}

TEST_F(CanvasScalerTest, SettersKeepTheScaleAndTheReferenceAwayFromZero)
{
    Ref<UI::CanvasScaler> scaler = AddScaler(MakeCanvas("Canvas"));
    scaler->set_scaleFactor(0);
    EXPECT_FLOAT_EQ(scaler->get_scaleFactor(), 0.01f);
    // Each axis is clamped by magnitude and keeps its sign: 0 counts as positive and becomes
    // 0.00001, while -0.000005 becomes -0.00001. The screen size is divided by these values, so
    // neither may be zero.
    scaler->set_referenceResolution(ME::Vector2{0.0f, -0.000005f});
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().y, -0.00001f);
    // Only closeness to zero is corrected; a negative value of larger magnitude passes unchanged.
    scaler->set_referenceResolution(ME::Vector2{1024.0f, -3.0f});
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, 1024.0f);
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().y, -3.0f);
}

} // namespace
