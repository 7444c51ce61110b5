/*
 * Checks script-facing drawing calls by resolving each one by its registered name and then looking
 * at exceptions, log text, device state or pixels. The fixture keeps one job system for the whole
 * suite but starts and stops a device around each test. Objects a test creates are noted by
 * instance ID, and the teardown destroys them while the device still exists. A test that cannot
 * get its context is skipped, and the teardown allows for the device being null then.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/InternalCalls/Graphics/GraphicsBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tests/Runtime/Mono/InternalCallTesting.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The immediate-drawing calls of Graphics, GL and Gizmos and the on-request camera render, called
// by name as compiled scripts call them, over the OpenGL ES device on a headless context.

namespace
{
using internal_call_testing::Call;
using internal_call_testing::Exception;
using internal_call_testing::Raised;

int32_t s_PluginEvents = 0;
void PluginRenderEvent(int32_t eventID)
{
    // Adds the ID instead of counting calls, so one check covers both: a single call with 5 gives
    // 5, while a second call would give 10.
    s_PluginEvents += eventID;
}

class GraphicsCallsGLESTest : public HeadlessGLESScene
{
protected:
    // Culling runs on the job system.
    static void SetUpTestSuite()
    {
        // The base suite is set up before the workers start, and TearDownTestSuite undoes the two
        // in reverse order.
        HeadlessGLESScene::SetUpTestSuite();
        CreateJobSystemWithWorkerCount(1, "Culling", "Culling worker");
    }
    static void TearDownTestSuite()
    {
        DestroyJobSystem();
        HeadlessGLESScene::TearDownTestSuite();
    }

    void SetUp() override
    {
        HeadlessGLES::SetUp();
        // The base SetUp may skip the test, and returning here keeps StartDevice from running in
        // that case.
        if (IsSkipped())
            return;
        StartDevice(3);
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown after a skipped SetUp too, so the device may be null here.
        if (m_Device != nullptr)
        {
            LogCapture quiet;
            // The render test leaves its texture bound as the target, so it is unbound before the
            // objects are destroyed.
            RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
            // Newest first, so a render texture goes before the camera object made ahead of it.
            // The lookup by ID passes over objects that are already gone.
            for (auto it = m_MadeIDs.rbegin(); it != m_MadeIDs.rend(); ++it)
                if (Object* object = FindObjectInInstanceIDMap(*it))
                    DestroyObjectHighLevel(object);
            // The pooled buffers have to go before StopDevice takes the device away.
            GetTempBufferPool().DestroyAll();
        }
        StopDevice();
        HeadlessGLES::TearDown();
    }

    // IDs instead of pointers, because an ID can still be looked up after its object was
    // destroyed. Tests add an ID right after making the object, so a failed assertion later on
    // still leaves it to be cleaned up.
    std::vector<InstanceID> m_MadeIDs;
};
} // namespace

TEST_F(GraphicsCallsGLESTest, BeginTakesOnlyTheFourModesAndTheStacksLogAtTheirEnds)
{
    auto* begin = Call<void(int32_t)>("MirelEngine.GL::Begin(System.Int32)");
    auto* end = Call<void()>("MirelEngine.GL::End()");
    auto* vertex = Call<void(float, float, float)>("MirelEngine.GL::Vertex3(System.Single,System.Single,System.Single)");
    auto* push = Call<void()>("MirelEngine.GL::PushMatrix()");
    auto* pop = Call<void()>("MirelEngine.GL::PopMatrix()");
    auto* invalidate = Call<void()>("MirelEngine.GL::InvalidateState()");

    // A refused mode raises, so no End is needed after it.
    for (int32_t mode : {2, 0, 3, 6, 8, -1})
        EXPECT_EQ(Raised([&] { begin(mode); }), Exception("MirelException", "Invalid mode for GL.Begin")) << mode;
    for (int32_t mode : {1, 4, 5, 7})
    {
        // Each accepted Begin is closed with End before the next mode is tried.
        EXPECT_EQ(Raised([&] { begin(mode); }).first, "<nothing raised>") << mode;
        vertex(0, 0, 0);
        end();
    }

    {
        LogCapture log;
        // Each stack starts with one entry, so 15 pushes bring it to 16 and the last push finds it
        // full. The message appears three times, once for each of the world, view and projection
        // stacks.
        for (int i = 0; i < 16; ++i)
            push();
        EXPECT_EQ(CountOf(log.Text(), "Matrix stack full depth reached"), 3u);
        // Fifteen pops lead from 16 entries back to the first one without a message. The next pop
        // has nothing left to take and logs once per stack.
        for (int i = 0; i < 15; ++i)
            pop();
        EXPECT_EQ(CountOf(log.Text(), "Matrix stack empty"), 0u);
        pop();
        EXPECT_EQ(CountOf(log.Text(), "Matrix stack empty"), 3u);
    }
    {
        // The state invalidation pushes and pops around itself and leaves the stacks as they were.
        LogCapture log;
        invalidate();
        EXPECT_EQ(log.Text().find("Matrix stack"), std::string::npos) << log.Text();
        for (MatrixStack* stack : {&GetWorldMatrixStack(), &GetViewMatrixStack(), &GetProjectionMatrixStack()})
            EXPECT_EQ(stack->depth, 1);
    }
}

TEST_F(GraphicsCallsGLESTest, OrthoAndPixelMatricesMapTheirCornersAndResetTheView)
{
    auto* loadOrtho = Call<void()>("MirelEngine.GL::LoadOrtho()");
    auto* loadPixels = Call<void(float, float, float, float)>(
        "MirelEngine.GL::LoadPixelMatrixArgs(System.Single,System.Single,System.Single,System.Single)");
    auto* invertCulling = Call<void(int32_t)>("MirelEngine.GL::set_invertCulling(System.Boolean)");

    struct Case
    {
        const char* name;
        // Wrapped as a function without arguments so that both loaders, which take different
        // parameters, run through the same loop.
        std::function<void()> load;
        Vector3f lowCorner, highCorner;
    };
    const Case cases[] = {
        {"ortho", [&] { loadOrtho(); }, {0, 0, 0}, {1, 1, 0}},
        // Left, right, bottom, top.
        {"pixels", [&] { loadPixels(10, 210, 20, 120); }, {10, 20, 0}, {210, 120, 0}},
    };
    for (const Case& c : cases)
    {
        // A view shifted by 5 along x is set first. If a loader left the view alone, the last
        // check of the loop would read 5 instead of 0.
        Matrix4x4f moved;
        moved.SetIdentity();
        moved.Get(0, 3) = 5.0f;
        m_Device->SetViewMatrix(moved);
        c.load();
        const Matrix4x4f projection = m_Device->GetProjectionMatrix();
        // The low corner has to land on -1 and the high corner on 1. For the pixel case x = 10
        // gives -1 and x = 210 gives 1, which puts x = 110 in the middle at 0.
        const Vector3f low = projection.MultiplyPoint3(c.lowCorner);
        const Vector3f high = projection.MultiplyPoint3(c.highCorner);
        EXPECT_NEAR(low.x, -1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(low.y, -1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(high.x, 1.0f, 1e-5f) << c.name;
        EXPECT_NEAR(high.y, 1.0f, 1e-5f) << c.name;
        EXPECT_EQ(m_Device->GetViewMatrix().Get(0, 3), 0.0f) << c.name;
    }
    // The boolean travels as an int32_t. Passing 5 instead of 1 shows that a nonzero value other
    // than 1 counts as true.
    invertCulling(5);
    EXPECT_TRUE(m_Device->GetInvertCulling());
    invertCulling(0);
    EXPECT_FALSE(m_Device->GetInvertCulling());
}

TEST_F(GraphicsCallsGLESTest, MeshDrawsWithoutAPassAreRefusedAndGizmosStayWhite)
{
    auto drawNow1 = Call<void(ManagedObject*, const Vector3f*, const Quaternionf*, int32_t)>(
        "MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1");
    auto drawNow2 =
        Call<void(ManagedObject*, const Matrix4x4f*, int32_t)>("MirelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2");
    auto setColor = Call<void(const ColorRGBAf*)>("MirelEngine.Gizmos::INTERNAL_set_color");
    auto getColor = Call<void(ColorRGBAf*)>("MirelEngine.Gizmos::INTERNAL_get_color");

    // Forgets a material pass that earlier drawing may have set, since the draws below must find
    // none.
    ClearImmediateModeState();
    const Vector3f position(0, 0, 0);
    const Quaternionf rotation(0, 0, 0, 1);
    Matrix4x4f matrix;
    matrix.SetIdentity();
    {
        LogCapture log;
        // The mesh is null as well, yet the message is about the missing pass, so one line per
        // call is expected.
        drawNow1(nullptr, &position, &rotation, 0);
        drawNow2(nullptr, &matrix, 0);
        EXPECT_EQ(CountOf(log.Text(), "DrawMesh requires material.SetPass before!"), 2u);
    }

    const ColorRGBAf red(1, 0, 0, 0.5f);
    setColor(&red);
    // Starts at zero, so the ones compared below must have been written by the getter. The red set
    // just before does not come back.
    ColorRGBAf read(0, 0, 0, 0);
    getColor(&read);
    EXPECT_EQ((std::vector<float> {read.r, read.g, read.b, read.a}), (std::vector<float> {1, 1, 1, 1}));
}

TEST_F(GraphicsCallsGLESTest, BlitsWantAMaterialAndTexturesDrawnWithoutOneAreLogged)
{
    auto* blitMaterial = Call<void(ManagedObject*, ManagedObject*, ManagedObject*, int32_t, int32_t)>(
        "MirelEngine.Graphics::Internal_BlitMaterial");
    auto* drawTexture = Call<void(const ScriptingDrawTextureArguments*)>("MirelEngine.Graphics::DrawTexture");

    // Source and destination are null too, but the exception names the material.
    EXPECT_EQ(Raised([&] { blitMaterial(nullptr, nullptr, nullptr, 0, 1); }),
              Exception("ArgumentException", "material is null"));
    // The rectangles are filled in while the texture keeps its default, so the missing texture is
    // what gets reported. It ends in a log line and not in an exception.
    ScriptingDrawTextureArguments record {};
    record.screenRect = {0, 0, 4, 4};
    record.sourceRect = {0, 0, 1, 1};
    LogCapture log;
    EXPECT_EQ(Raised([&] { drawTexture(&record); }).first, "<nothing raised>");
    EXPECT_NE(log.Text().find("DrawGUITexture: texture is null"), std::string::npos) << log.Text();
}

TEST_F(GraphicsCallsGLESTest, PluginEventsCallOnlyWhatALoadedPluginGave)
{
    auto* issue = Call<void(void*, int32_t)>("MirelEngine.GL::IssuePluginEventInternal(System.IntPtr,System.Int32)");
    s_PluginEvents = 0;
    {
        LogCapture log;
        // The function exists but no plugin has registered it yet, so the call is refused with a
        // log line and the counter stays at 0.
        issue(reinterpret_cast<void*>(&PluginRenderEvent), 5);
        EXPECT_EQ(s_PluginEvents, 0);
        EXPECT_NE(log.Text().find("not one a loaded native plugin gave"), std::string::npos) << log.Text();
        issue(nullptr, 5);
        EXPECT_EQ(s_PluginEvents, 0);
    }
    AddNativePlugin(NativePluginRecord {"TestPlugin", nullptr, &PluginRenderEvent, nullptr});
    // Without a plugin list the registration has no effect, and the accepted case cannot be
    // tested.
    if (FindPluginRenderEventFunction(reinterpret_cast<uintptr_t>(&PluginRenderEvent)) == nullptr)
        GTEST_SKIP() << "no plugin list in this process";
    // The same pointer and ID as in the refused call; only the registration has changed.
    issue(reinterpret_cast<void*>(&PluginRenderEvent), 5);
    EXPECT_EQ(s_PluginEvents, 5);
}

TEST_F(GraphicsCallsGLESTest, RenderFillsTheCamerasTargetWithItsClearColour)
{
    auto* render = Call<void(ManagedObject*)>("MirelEngine.Camera::Render()");
    GameObject& object = CreateGameObject("Shot", "Transform", "Camera", nullptr);
    m_MadeIDs.push_back(object.GetInstanceID());
    Camera& camera = *object.QueryComponent<Camera>();
    auto* target =
        static_cast<RenderTexture*>(ProduceObject(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_MadeIDs.push_back(target->GetInstanceID());
    target->SetWidth(16);
    target->SetHeight(16);
    camera.SetTargetTexture(target->GetInstanceID());
    camera.SetClearFlags(Camera::kClearSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    // The camera is disabled, so what is drawn comes from the explicit Render call.
    camera.SetEnabled(false);

    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    // White would read back as 255 in every channel, so the colours checked below can only come
    // from the camera's own clear.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
    render(static_cast<ManagedObject*>(ObjectToScriptingObject(&camera)));
    // ReadPixels is given no texture, so the target is bound again in case rendering changed the
    // binding.
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(ReadPixels(pixels, 16, 16));
    // Row 8, column 8 of a 16 pixel wide image with 4 bytes per pixel: (8 * 16 + 8) * 4 = 544. The
    // expected bytes are the background times 255, so 0.2 gives 51, 0.4 gives 102 and 0.6 gives
    // 153.
    const uint8_t* centre = &pixels[(8 * 16 + 8) * 4];
    EXPECT_NEAR(centre[0], 51, 1);
    EXPECT_NEAR(centre[1], 102, 1);
    EXPECT_NEAR(centre[2], 153, 1);
    // Detaches the texture, because the teardown destroys it before the camera.
    camera.SetTargetTexture(0);

    EXPECT_EQ(Raised([&] { render(nullptr); }), Exception("NullReferenceException", ""));
}
