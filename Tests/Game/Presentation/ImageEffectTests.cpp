/*
 * Runs the blur effect without real drawing by replacing the engine's blit and immediate-mode
 * calls with recorders that append to file-level lists. AddBlur puts the effect on the fixture's
 * camera and runs its start-up frame, RenderImage then calls the effect directly with a new source
 * and destination, and the tests read the recorded passes and sizes. The lists outlive a single
 * test: SetUp clears the blits, and a test that renders repeatedly clears them again between
 * steps. The fixture also swaps the graphics device and capabilities, which TearDown puts back.
 */
#include "Game/Presentation/Effects/ImageEffects.h"
#include "Platform/ScriptRuntime/TracedVector.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Graphics/GL.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Materials/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

// The blur effect on the framework's headless engine over a recording device: the blits it hands
// the engine (recorded in place of the engine's), their passes and sizes, freeze mode and the
// camera's culling, and the start-up checks of the effect base.
namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

// Sizes are copied as numbers at the time of the call, so a record stays readable after its
// textures are released.
struct Blit
{
    int32_t sourceWidth;
    int32_t destWidth;  // -1: the screen
    int32_t destHeight;
    int32_t pass;       // -2: a plain copy
    bool intoDestination;
};
std::vector<Blit> s_Blits;
// Set by RenderImage before the effect runs. It is only compared by address, never dereferenced;
// m_Textures keeps the texture itself.
System::Object* s_Destination = nullptr;

::Texture* NativeOf(System::Object* texture)
{
    // A null target stands for the screen, which the size helpers turn into -1.
    if (texture == nullptr)
        return nullptr;
    // Goes through ::Object before the downcast, so the pointer is adjusted from the right base.
    // The type is not checked: the argument must be a texture.
    return static_cast<::Texture*>(static_cast<::Object*>(static_cast<ME::Object*>(texture)->EngineObjectGetNativePointer()));
}
int32_t WidthOf(System::Object* texture)
{
    ::Texture* native = NativeOf(texture);
    return native != nullptr ? native->GetDataWidth() : -1;
}
int32_t HeightOf(System::Object* texture)
{
    ::Texture* native = NativeOf(texture);
    return native != nullptr ? native->GetDataHeight() : -1;
}
// The parameters follow the signature this is registered under; the material and the last flag are
// not recorded.
void RecordBlitMaterial(System::Object* source, System::Object* dest, System::Object*, int32_t pass, int32_t)
{
    s_Blits.push_back({WidthOf(source), WidthOf(dest), HeightOf(dest), pass, dest == s_Destination});
}
void RecordBlit(System::Object* source, System::Object* dest)
{
    s_Blits.push_back({WidthOf(source), WidthOf(dest), HeightOf(dest), -2, dest == s_Destination});
}

// The immediate drawing: each Begin, and the vertices as (x, y, z, u, v).
std::vector<int32_t> s_Begins;
std::vector<std::array<float, 5>> s_Vertices;
float s_U = 0.0f, s_V = 0.0f;
void RecordBegin(int32_t mode)
{
    s_Begins.push_back(mode);
}
// There is nothing to record, but End has to be replaced together with Begin, or the engine would
// receive an End whose Begin it never saw.
void RecordEnd() {}
// The coordinate is held until the next vertices are recorded, so the effect must set it before
// each corner; a corner without its own would repeat the previous one.
void RecordTexCoord(float u, float v)
{
    s_U = u;
    s_V = v;
}
void RecordVertex(float x, float y, float z)
{
    s_Vertices.push_back({x, y, z, s_U, s_V});
}

class BlurImageEffectTest : public framework_test::FrameworkTest
{
protected:
    static void SetUpTestSuite()
    {
        // The key is the full managed signature, parameter types included, which keeps this blit
        // apart from the plain one registered next.
        SR::RegisterInternalCall("MirelEngine.Graphics::Internal_BlitMaterial(MirelEngine.Texture,"
                                 "MirelEngine.RenderTexture,MirelEngine.Material,System.Int32,System.Boolean)",
                                 &RecordBlitMaterial);
        SR::RegisterInternalCall("MirelEngine.Graphics::Blit(MirelEngine.Texture,MirelEngine.RenderTexture)",
                                 &RecordBlit);
        SR::RegisterInternalCall("MirelEngine.GL::Begin(System.Int32)", &RecordBegin);
        SR::RegisterInternalCall("MirelEngine.GL::End()", &RecordEnd);
        SR::RegisterInternalCall("MirelEngine.GL::TexCoord2(System.Single,System.Single)", &RecordTexCoord);
        SR::RegisterInternalCall("MirelEngine.GL::Vertex3(System.Single,System.Single,System.Single)", &RecordVertex);
        OpenAssemblies();
    }

    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The result is kept because TearDown writes it back over the global capabilities.
        m_SavedCaps = SupportRenderTextures();
        // The tests use sizes such as 63 x 33 and 40 x 20, which are not powers of two.
        GetGraphicsCaps().npotSupportRT = kNPOTFull;
        SetGfxDevice(&m_Device);
        s_Blits.clear();
        // Five passes cover what the effect asks for: 0 for the downsample, 1 and 2 for the blur
        // with kernel 0, 3 and 4 with the other kernel tested.
        m_Shader = MaterialTesting::MakeShader({{Game::BlurImageEffect::kOffsetsProperty, kShaderPropertyVector, {}}}, 5,
                                               true);
        m_Camera = MakeGameObject("Menu camera");
        m_Camera->AddComponent(SR::TypeOf<ME::Camera>());
    }

    // The order matters: textures, scene objects and the shader go while the recording device is
    // still installed, and the shader goes after the scene whose material uses it. Only then are
    // the device and the capabilities put back.
    void TearDown() override
    {
        // A texture may already have been destroyed, so each one is checked before it is destroyed
        // here.
        for (const Ref<ME::RenderTexture>& texture : m_Textures)
            if (ME::EngineObjectIsAlive(Ref<ME::Object>(texture.Get())))
                ME::Object::DestroyImmediate(Ref<ME::Object>(texture.Get()), true);
        m_Textures.clear();
        FrameworkTest::TearDown();
        DestroySingleObject(m_Shader);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // The managed object for the native shader; m_Shader is still the one that TearDown destroys.
    Ref<ME::Shader> ShaderTwin() { return Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_Shader)); }
    Ref<ME::Camera> CameraOf() { return m_Camera->GetComponent<ME::Camera>(); }

    Ref<Game::BlurImageEffect> AddBlur(bool freeze, int32_t iterations, int32_t shift)
    {
        // The fields are set before the first frame, because the start-up check runs in that frame
        // and disables an effect that has no shader.
        Ref<Game::BlurImageEffect> blur = AddScript<Game::BlurImageEffect>(m_Camera);
        blur->blurShader = ShaderTwin();
        blur->freezeResult = freeze;
        blur->iterations = iterations;
        blur->downsampleShift = shift;
        Frame();
        return blur;
    }

    Ref<ME::RenderTexture> NewTexture(int32_t width, int32_t height)
    {
        m_Textures.push_back(SR::New<ME::RenderTexture>(width, height, 0));
        return m_Textures.back();
    }

    // One image-effect step from a source of that size into a destination texture.
    void RenderImage(Ref<Game::BlurImageEffect> blur, int32_t width, int32_t height)
    {
        Ref<ME::RenderTexture> source = NewTexture(width, height);
        Ref<ME::RenderTexture> destination = NewTexture(width, height);
        // Must be set before the call, or the final blit would not be recognised as going into the
        // destination.
        s_Destination = destination.Get();
        blur->OnRenderImage(source, destination);
    }

    GraphicsCapabilities m_SavedCaps;
    // Installed by address, so TearDown has to uninstall it before the fixture is destroyed.
    RecordingGfxDevice m_Device;
    Shader* m_Shader = nullptr;
    Ref<ME::GameObject> m_Camera;
    Mirel::ScriptRuntime::TracedVector<Ref<ME::RenderTexture>> m_Textures;
};

// The passes and target sizes of one unfrozen frame: the downsample into source >> shift (odd
// sizes truncated), one vertical-plus-horizontal round per iteration, and the copy out.
TEST_F(BlurImageEffectTest, EachFrameDownsamplesThenBlursItsIterationsAndCopiesOut)
{
    // In the second row 64 x 32 shifted by 1 gives 32 x 16, then passes 1 and 2 run twice. The
    // third row shows that a non-zero kernel selects passes 3 and 4. In the last, 63 >> 2 = 15 and
    // 33 >> 2 = 8.
    const struct
    {
        int32_t iterations;
        int32_t shift;
        int32_t kernel;
        int32_t width;
        int32_t height;
        std::vector<int32_t> passes;
        int32_t blurWidth;
        int32_t blurHeight;
    } cases[] = {
        {0, 1, 0, 64, 32, {0, -2}, 32, 16},
        {2, 1, 0, 64, 32, {0, 1, 2, 1, 2, -2}, 32, 16},
        {1, 1, 7, 64, 32, {0, 3, 4, -2}, 32, 16},
        {1, 0, 0, 64, 32, {0, 1, 2, -2}, 64, 32},
        {1, 2, 0, 63, 33, {0, 1, 2, -2}, 15, 8},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.iterations << " iterations, shift " << c.shift << ", kernel " << c.kernel);
        Ref<Game::BlurImageEffect> blur = AddBlur(false, c.iterations, c.shift);
        blur->kernel = c.kernel;
        s_Blits.clear();
        RenderImage(blur, c.width, c.height);
        std::vector<int32_t> passes;
        for (const Blit& b : s_Blits)
            passes.push_back(b.pass);
        EXPECT_EQ(passes, c.passes);
        // Leaves out the last blit, which goes to the full-size destination. Writing i + 1 on the
        // left avoids the unsigned wrap of size() - 1 on an empty list.
        for (size_t i = 0; i + 1 < s_Blits.size(); ++i)
        {
            EXPECT_EQ(s_Blits[i].destWidth, c.blurWidth);
            EXPECT_EQ(s_Blits[i].destHeight, c.blurHeight);
        }
        // Stops here on an empty list, since back() would be undefined.
        ASSERT_FALSE(s_Blits.empty());
        EXPECT_TRUE(s_Blits.back().intoDestination);
        EXPECT_EQ(s_Blits.back().sourceWidth, c.blurWidth);
        EXPECT_TRUE(blur->frozenTexture.IsNull());
        // All bits set: without freezing, the camera keeps drawing every layer.
        EXPECT_EQ(CameraOf()->get_cullingMask(), -1);
        // All rows share one camera, so this effect has to go before the next row adds its own.
        ME::Object::DestroyImmediate(Ref<ME::Object>(blur.Get()), false);
    }
}

// The offsets grow by the iteration and are scaled by the downsampling.
TEST_F(BlurImageEffectTest, TheOffsetVectorIsTheSpreadAtTheDownsampledSizePlusTheIteration)
{
    Ref<Game::BlurImageEffect> blur = AddBlur(false, 3, 1);
    blur->spread = 4.0f;
    RenderImage(blur, 32, 32);
    // The material still holds the vector of the last round. The spread of 4 at shift 1 becomes 4
    // / 2 = 2, and the third iteration, index 2, adds 2, giving 4 and -4.
    const ME::Vector4 offsets =
        blur->blurMaterial->GetVector(Ref<System::String>(System::String::New(Game::BlurImageEffect::kOffsetsProperty)));
    EXPECT_FLOAT_EQ(offsets.x, 2.0f + 2.0f);
    EXPECT_FLOAT_EQ(offsets.y, -2.0f - 2.0f);
}

// Freeze mode: the first frame blurs and keeps its result and empties the culling mask; later
// frames copy the kept texture; two refresh requests make one recomputation; disabling restores
// the camera's own mask and lets the texture go.
TEST_F(BlurImageEffectTest, FreezeModeBlursOnceShowsTheKeptFrameAndRestoresCullingOnDisable)
{
    // Set before the effect is added, and neither 0 nor -1, so a restored mask cannot be confused
    // with the emptied one or with the default.
    CameraOf()->set_cullingMask(0x35);
    Ref<Game::BlurImageEffect> blur = AddBlur(true, 1, 1);

    RenderImage(blur, 64, 64);
    // Downsample, vertical, horizontal and the copy out.
    EXPECT_EQ(s_Blits.size(), 4u);
    EXPECT_FALSE(blur->frozenTexture.IsNull());
    EXPECT_EQ(CameraOf()->get_cullingMask(), 0);

    s_Blits.clear();
    RenderImage(blur, 64, 64);
    ASSERT_EQ(s_Blits.size(), 1u);
    EXPECT_EQ(s_Blits[0].pass, -2);
    // 64 >> 1 = 32, so the copy is made from the kept texture and not from the new 64-wide frame.
    EXPECT_EQ(s_Blits[0].sourceWidth, 32);
    EXPECT_EQ(CameraOf()->get_cullingMask(), 0);

    // Both requests arrive before the next frame and count as one: 4 blits to recompute plus 1
    // copy makes 5, where two recomputations would make 8.
    blur->Refresh();
    blur->RequestRefresh();
    s_Blits.clear();
    RenderImage(blur, 64, 64);
    RenderImage(blur, 64, 64);
    EXPECT_EQ(s_Blits.size(), 5u) << "one recomputation, then one copy";
    EXPECT_EQ(CameraOf()->get_cullingMask(), 0);

    blur->set_enabled(false);
    EXPECT_EQ(CameraOf()->get_cullingMask(), 0x35);
    EXPECT_TRUE(blur->frozenTexture.IsNull());
    EXPECT_TRUE(blur->blurMaterial.IsNull());
}

// A frozen frame that went missing is logged and blurred again.
TEST_F(BlurImageEffectTest, AMissingFrozenFrameIsLoggedAndRecomputed)
{
    Ref<Game::BlurImageEffect> blur = AddBlur(true, 0, 1);
    // Withdraws the pending request before any image was rendered, which leaves freeze mode with
    // neither a kept texture nor a reason to make one.
    blur->refreshRequested = false;
    TakeLog();
    RenderImage(blur, 16, 16);
    EXPECT_NE(TakeLog().find(Game::BlurImageEffect::kFrozenMissing), std::string::npos);
    // With no iterations, a recomputation is just the downsample and the copy.
    EXPECT_EQ(s_Blits.size(), 2u);
}

// Without a shader the effect disables itself with a message and passes the frame through.
TEST_F(BlurImageEffectTest, WithoutAShaderTheEffectDisablesItselfAndCopiesTheFrame)
{
    // Added directly, since AddBlur would assign the shader.
    Ref<Game::BlurImageEffect> blur = AddScript<Game::BlurImageEffect>(m_Camera);
    TakeLog();
    Frame();
    EXPECT_NE(TakeLog().find(Game::ImageEffectBase::kMissingShader), std::string::npos);
    EXPECT_FALSE(blur->get_enabled());
    // Calls the effect by hand although it is disabled; the source width of 16 below shows that
    // the frame was not downsampled on the way.
    RenderImage(blur, 16, 16);
    ASSERT_EQ(s_Blits.size(), 1u);
    EXPECT_EQ(s_Blits[0].pass, -2);
    EXPECT_EQ(s_Blits[0].sourceWidth, 16);
    EXPECT_TRUE(s_Blits[0].intoDestination);
}

// The border: per pass of the material one quad batch of four one-texel bands at depth 0.1, each
// with the texture corners (0,1), (1,1), (1,0), (0,0).
TEST_F(BlurImageEffectTest, DrawBorderDrawsFourOneTexelBandsForEachPass)
{
    Ref<Game::BlurImageEffect> blur = AddBlur(false, 1, 1);
    // One texel is 1/40 = 0.025 wide and 1/20 = 0.05 high; the unequal sides reveal swapped axes.
    Ref<ME::RenderTexture> target = NewTexture(40, 20);
    // SetUp does not clear these two lists, so it is done here, just before drawing.
    s_Begins.clear();
    s_Vertices.clear();
    blur->DrawBorder(target, blur->blurMaterial);
    EXPECT_EQ(s_Begins, std::vector<int32_t>(5, ME::GL::QUADS));
    // Four bands of four corners make 16 vertices per pass, 80 in all.
    ASSERT_EQ(s_Vertices.size(), 5u * 16u);
    // (x0, x1, y0, y1) of the left, right, bottom and top bands.
    const float bands[4][4] = {{0.0f, 0.025f, 0.0f, 1.0f},
                               {0.975f, 1.0f, 0.0f, 1.0f},
                               {0.0f, 1.0f, 0.0f, 0.05f},
                               {0.0f, 1.0f, 0.95f, 1.0f}};
    const float uv[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    for (size_t v = 0; v < s_Vertices.size(); ++v)
    {
        const auto& vertex = s_Vertices[v];
        // Vertex 22 is in quad 22 / 4 = 5, which is band 5 % 4 = 1 of the second pass, the right
        // one. Its corner is 22 % 4 = 2, so x1 and y1 are expected, with texture corner (1, 0).
        const float* band = bands[(v / 4) % 4];
        const size_t corner = v % 4;
        SCOPED_TRACE(v);
        EXPECT_NEAR(vertex[0], corner == 0 || corner == 3 ? band[0] : band[1], 1e-6f);
        EXPECT_NEAR(vertex[1], corner < 2 ? band[2] : band[3], 1e-6f);
        EXPECT_FLOAT_EQ(vertex[2], 0.1f);
        EXPECT_EQ(vertex[3], uv[corner][0]);
        EXPECT_EQ(vertex[4], uv[corner][1]);
    }
    // Leaves no render target active when TearDown destroys the texture.
    ME::RenderTexture::set_active(nullptr);
}

} // namespace
