#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/Math/Gradient.h"
#include "ScriptAPI/Graphics/GL.h"
#include "ScriptAPI/Graphics/Gizmos.h"
#include "ScriptAPI/Graphics/Gradient.h"
#include "ScriptAPI/Graphics/Graphics.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

// The direct-drawing classes as scripts call them. The natives that would draw are replaced, for
// this program, by recorders entered under the members' full signatures before any call site
// resolves, so each test sees exactly what the script side handed over; GL.Begin, the gizmo colour
// and the gradient reach the engine's own natives.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;
using script_api_test::Raised;

struct Recorded
{
    std::vector<SR::BindingDrawTextureArguments> drawTextures;
    std::vector<std::array<float, 4>> pixelMatrices;
    std::vector<int32_t> pluginEvents;
    std::vector<std::pair<void*, int32_t>> pluginCallbacks;
    std::vector<std::array<int32_t, 2>> blits;
    std::vector<int32_t> iconScaling;
};
Recorded s_Recorded;

void RecordDrawTexture(const SR::BindingDrawTextureArguments* arguments)
{
    s_Recorded.drawTextures.push_back(*arguments);
}
void RecordPixelMatrix(float left, float right, float bottom, float top)
{
    s_Recorded.pixelMatrices.push_back({left, right, bottom, top});
}
void RecordPluginEvent(int32_t id)
{
    s_Recorded.pluginEvents.push_back(id);
}
void RecordPluginCallback(void* callback, int32_t id)
{
    s_Recorded.pluginCallbacks.push_back({callback, id});
}
void RecordBlit(System::Object*, System::Object*, System::Object*, int32_t pass, int32_t setTarget)
{
    s_Recorded.blits.push_back({pass, setTarget});
}
void RecordIcon(const SR::BindingVector3*, System::String*, int32_t allowScaling)
{
    s_Recorded.iconScaling.push_back(allowScaling);
}

class ScriptGraphicsTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        SR::RegisterInternalCall("MirelEngine.Graphics::DrawTexture(MirelEngine.InternalDrawTextureArguments&)",
                                 &RecordDrawTexture);
        SR::RegisterInternalCall(
            "MirelEngine.GL::LoadPixelMatrixArgs(System.Single,System.Single,System.Single,System.Single)",
            &RecordPixelMatrix);
        SR::RegisterInternalCall("MirelEngine.GL::IssuePluginEvent(System.Int32)", &RecordPluginEvent);
        SR::RegisterInternalCall("MirelEngine.GL::IssuePluginEventInternal(System.IntPtr,System.Int32)",
                                 &RecordPluginCallback);
        SR::RegisterInternalCall("MirelEngine.Graphics::Internal_BlitMaterial(MirelEngine.Texture,"
                                 "MirelEngine.RenderTexture,MirelEngine.Material,System.Int32,System.Boolean)",
                                 &RecordBlit);
        SR::RegisterInternalCall(
            "MirelEngine.Gizmos::INTERNAL_CALL_DrawIcon(MirelEngine.Vector3&,System.String,System.Boolean)", &RecordIcon);
    }
    void SetUp() override { s_Recorded = Recorded(); }
};

// The public overload fills a zeroed record: both areas, the borders in the order left, right,
// top, bottom, and mid-grey at half alpha whatever the caller holds.
TEST_F(ScriptGraphicsTest, DrawTextureHandsOverTheRecordWithItsFixedTint)
{
    ME::Graphics::DrawTexture(ME::RectCtor(1, 2, 30, 40), nullptr, ME::RectCtor(0.25f, 0.5f, 0.5f, 0.25f), 3, 5, 7,
                              11, nullptr);
    ASSERT_EQ(s_Recorded.drawTextures.size(), 1u);
    const SR::BindingDrawTextureArguments& r = s_Recorded.drawTextures[0];
    EXPECT_EQ((std::array<float, 4>{r.screenRect.x, r.screenRect.y, r.screenRect.width, r.screenRect.height}),
              (std::array<float, 4>{1, 2, 30, 40}));
    EXPECT_EQ((std::array<float, 4>{r.sourceRect.x, r.sourceRect.y, r.sourceRect.width, r.sourceRect.height}),
              (std::array<float, 4>{0.25f, 0.5f, 0.5f, 0.25f}));
    EXPECT_EQ((std::array<int32_t, 4>{r.leftBorder, r.rightBorder, r.topBorder, r.bottomBorder}),
              (std::array<int32_t, 4>{3, 5, 7, 11}));
    EXPECT_EQ((std::array<int32_t, 4>{r.color.r, r.color.g, r.color.b, r.color.a}),
              (std::array<int32_t, 4>{128, 128, 128, 128}));
    EXPECT_EQ(r.texture, nullptr);
    EXPECT_EQ(r.material, nullptr);

    // Blits: no pass is every pass; both set the render target.
    ME::Graphics::Blit(nullptr, nullptr, nullptr);
    ME::Graphics::Blit(nullptr, nullptr, nullptr, 2);
    EXPECT_EQ(s_Recorded.blits, (std::vector<std::array<int32_t, 2>>{{-1, 1}, {2, 1}}));
}

// Records that hold references cross to native code only by address: their field-by-field
// conversion refuses both ways, naming the first reference field.
TEST_F(ScriptGraphicsTest, RecordsWithReferencesRefuseMarshalling)
{
    using Direction = ME::MarshalDirection;
    const std::string tail = ": Reference type field marshaling is not supported.";
    for (Direction direction : {Direction::ToPlatform, Direction::FromPlatform})
    {
        EXPECT_EQ(Raised([&] { ME::InternalDrawTextureArguments::MarshalForPlatformCall(direction); }),
                  std::make_pair(std::string("MarshalDirectiveException"),
                                 "Cannot marshal field 'texture' of type 'InternalDrawTextureArguments'" + tail));
        EXPECT_EQ(Raised([&] { ME::SliderHandler::MarshalForPlatformCall(direction); }),
                  std::make_pair(std::string("MarshalDirectiveException"),
                                 "Cannot marshal field 'slider' of type 'SliderHandler'" + tail));
    }
}

TEST_F(ScriptGraphicsTest, GLForwardsItsArgumentsAndRefusesABadModeAndAZeroCallback)
{
    ME::GL::LoadPixelMatrix(0, 640, 0, 480);
    EXPECT_EQ(s_Recorded.pixelMatrices, (std::vector<std::array<float, 4>>{{0, 640, 0, 480}}));

    for (const int32_t mode : {0, 2, 3, 6, 8, -1})
    {
        EXPECT_EQ(Raised([&] { ME::GL::Begin(mode); }),
                  std::make_pair(std::string("MirelException"), std::string("Invalid mode for GL.Begin")))
            << mode;
    }

    // The integer form never raises; a zero callback raises and nothing reaches the native side.
    ME::GL::IssuePluginEvent(0);
    ME::GL::IssuePluginEvent(7);
    EXPECT_EQ(s_Recorded.pluginEvents, (std::vector<int32_t>{0, 7}));
    EXPECT_EQ(Raised([] { ME::GL::IssuePluginEvent(System::IntPtr{nullptr}, 3); }).first, "ArgumentException");
    EXPECT_TRUE(s_Recorded.pluginCallbacks.empty());
    int marker = 0;
    ME::GL::IssuePluginEvent(System::IntPtr{&marker}, 4);
    ASSERT_EQ(s_Recorded.pluginCallbacks.size(), 1u);
    EXPECT_EQ(s_Recorded.pluginCallbacks[0], std::make_pair(static_cast<void*>(&marker), 4));
}

TEST_F(ScriptGraphicsTest, GizmosDoNothingAndTheirColourStaysWhite)
{
    ME::Gizmos::set_color(ME::ColorRed());
    const ME::Color colour = ME::Gizmos::get_color();
    EXPECT_EQ((std::array<float, 4>{colour.r, colour.g, colour.b, colour.a}), (std::array<float, 4>{1, 1, 1, 1}));
    ME::Gizmos::DrawLine(ME::Vector3{0, 0, 0}, ME::Vector3{1, 1, 1});
    ME::Gizmos::DrawWireCube(ME::Vector3{0, 0, 0}, ME::Vector3{1, 1, 1});
    // The short icon form allows scaling.
    ME::Gizmos::DrawIcon(ME::Vector3{0, 0, 0}, System::String::New("icon"));
    ME::Gizmos::DrawIcon(ME::Vector3{0, 0, 0}, System::String::New("icon"), false);
    EXPECT_EQ(s_Recorded.iconScaling, (std::vector<int32_t>{1, 0}));
}

// A new gradient owns a native gradient in its default state until its finaliser releases it.
TEST_F(ScriptGraphicsTest, AGradientOwnsItsNativeGradientUntilFinalised)
{
    Ref<ME::Gradient> gradient = SR::New<ME::Gradient>();
    const auto* native = static_cast<const ::Gradient*>(gradient->nativeHandle.value);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->m_NumColorKeys, 2);
    EXPECT_EQ(native->m_NumAlphaKeys, 2);
    gradient->Finalize();
    EXPECT_EQ(gradient->nativeHandle.value, nullptr);
    // A second release of an empty handle is ignored.
    gradient->Finalize();
    EXPECT_EQ(gradient->nativeHandle.value, nullptr);
}
} // namespace
