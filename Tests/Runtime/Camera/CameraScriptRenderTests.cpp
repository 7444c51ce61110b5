/*
 * Drives a real camera through its three on-request render calls against a recording device, and
 * checks both what was drawn and what was put back. The fixture installs that device globally and
 * hooks global camera callbacks, which write into file-level records that the tests then read. A
 * test sets up distinctive state, makes the call, and compares the records and the restored state.
 * Because the device, capabilities, callbacks and stereo display are all process-wide, setup and
 * teardown have to mirror each other or one test leaks into the next.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Tests/Runtime/Camera/RenderTextureCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Cameras rendered on request, into cubemaps and per eye of a stereo display, through the
// recording device: what renders, and what is back afterwards.

namespace
{
// The callbacks are plain functions with no fixture to write to, so their records live at file
// level, and SetUp clears them for each test.
std::vector<Matrix4x4f> s_RenderedViews;
int s_FromScript = 0;

void NoteRender(Camera& camera)
{
    // The matrix is stored by value during the callback, because the camera has its own view back
    // by the time a test looks.
    s_RenderedViews.push_back(camera.GetWorldToCameraMatrix());
}
void NoteFromScript(Camera&)
{
    ++s_FromScript;
}
int s_AfterRender = 0;
void NoteAfterRender(Camera&)
{
    ++s_AfterRender;
}

// The x offset lands in element 12 of the column-major matrix, the element the stereo test
// compares.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0.0f, 0.0f));
    return m;
}

// A stereo display whose eyes look from x = -1 (eye 0) and x = +1 (eye 1); it notes the eyes it
// is told about.
class FakeStereoDisplay final : public IVRDisplay
{
public:
    bool IsActive() const override { return true; }
    bool HandlesPause() const override { return false; }
    bool MustKeepRunning() const override { return false; }
    void Pause() override {}
    bool IsPresent() const override { return true; }
    void BeginStereoFrame() override { ++frames; }
    void EndStereoFrame() override { ++ended; }
    void SelectEye(int eye) override { selected.push_back(eye); }
    void EyeDone(int eye) override { done.push_back(eye); }
    bool GetEyeViewMatrix(int eye, Matrix4x4f& out) const override
    {
        // A view matrix is the inverse of the eye's placement, so the sign flips: the eye at x =
        // -1 needs +1 to bring its own position to 0.
        out = Translation(eye == 0 ? 1.0f : -1.0f);
        return true;
    }
    bool GetEyeProjectionMatrix(int, Matrix4x4f& out) const override
    {
        out.SetPerspective(90.0f, 1.0f, 0.3f, 100.0f);
        return true;
    }
    void GetCullingMatrices(Matrix4x4f& view, Matrix4x4f& projection) const override
    {
        view.SetIdentity();
        projection.SetPerspective(120.0f, 1.0f, 0.3f, 100.0f);
    }
    float GetFieldOfView() const override { return 90.0f; }
    float GetAspect() const override { return 1.0f; }

    int frames = 0;
    int ended = 0;
    std::vector<int> selected;
    std::vector<int> done;
};

class CameraScriptRenderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are saved before the cubemap flag is set below, so that flag is undone
        // with the rest in TearDown.
        m_SavedCaps = SupportRenderTextures();
        GetGraphicsCaps().hasRenderToCubemap = true;
        RenderSurfaceBase* color = device.AllocRenderSurface(true);
        color->width = 320;
        color->height = 200;
        device.SetBackBufferColorDepthSurface(color, nullptr);
        device.DeallocRenderSurface(color);
        SetGfxDevice(&device);
        object = &CreateGameObject("Camera", "Transform", "Camera", nullptr);
        camera = object->QueryComponent<Camera>();
        camera->SetClearFlags(Camera::kClearSolidColor);
        s_RenderedViews.clear();
        s_FromScript = 0;
        s_AfterRender = 0;
        GetGlobalCallbacks().beforeCameraRender.Register(&NoteRender);
        GetGlobalCallbacks().cameraRenderedFromScript.Register(&NoteFromScript);
        GetGlobalCallbacks().afterCameraRender.Register(&NoteAfterRender);
    }
    void TearDown() override
    {
        // The callback lists outlive the fixture; functions left registered would go on recording
        // cameras rendered by other tests.
        GetGlobalCallbacks().beforeCameraRender.Unregister(&NoteRender);
        GetGlobalCallbacks().cameraRenderedFromScript.Unregister(&NoteFromScript);
        GetGlobalCallbacks().afterCameraRender.Unregister(&NoteAfterRender);
        // The stereo display is a local of its test body, so the global pointer to it is cleared
        // before the camera is destroyed.
        SetVRDisplayInterface(nullptr);
        DestroyObjectHighLevel(object);
        for (Object* made : m_Made)
            DestroySingleObject(made);
        DestroySingleObject(Mirel::Material::GetInternalDefaultMaterial());
        DestroyTempBufferPool();
        SetCurrentCameraView(nullptr);
        GetCameraManager().SetCurrentCameraID(0);
        // The device is a member of this fixture and dies with it, so the global pointer must not
        // outlast TearDown. It is cleared only after the objects and pooled buffers made while it
        // was installed are gone.
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    template <class T>
    T* Make()
    {
        // The cast relies on the class ID naming exactly T. The object is owned by m_Made and
        // destroyed in TearDown, so a test must not destroy it itself.
        auto* made = static_cast<T*>(ProduceObject(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(made);
        return made;
    }

    RecordingGfxDevice device;
    GameObject* object = nullptr;
    Camera* camera = nullptr;

private:
    GraphicsCapabilities m_SavedCaps;
    std::vector<Object*> m_Made;
};

// A disabled camera rendered from script renders once (the script-render callbacks told), and the
// current camera, the viewport and the device matrices are the caller's again afterwards.
TEST_F(CameraScriptRenderTest, RenderFromScriptRendersDisabledCameraAndRestoresTheState)
{
    // A second camera is made current so that putting back its ID can be told from merely
    // resetting the ID to 0. It is never rendered, so the single recorded view belongs to the
    // other camera.
    GameObject& outerObject = CreateGameObject("Outer", "Transform", "Camera", nullptr);
    Camera* outer = outerObject.QueryComponent<Camera>();
    GetCameraManager().SetCurrentCameraID(outer->GetInstanceID());
    // Four different non-zero values, so a swapped or zeroed field fails its comparison.
    const RectInt viewport{3, 4, 50, 60};
    device.SetViewport(viewport);
    Matrix4x4f projection;
    projection.SetOrtho(-2, 2, -1, 1, 0.5f, 7.0f);
    // View and world get different offsets, 5 and -3, so restoring one into the other would show
    // in element 12.
    const Matrix4x4f view = Translation(5.0f);
    const Matrix4x4f world = Translation(-3.0f);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    camera->SetEnabled(false);

    camera->RenderFromScript(2, nullptr, "");
    EXPECT_EQ(s_RenderedViews.size(), 1u);
    EXPECT_EQ(s_FromScript, 1);
    // The views drawn over a finished render were asked once, after it.
    EXPECT_EQ(s_AfterRender, 1);
    EXPECT_EQ(GetCameraManager().GetCurrentCameraID(), outer->GetInstanceID());
    const RectInt after = device.GetViewport();
    EXPECT_EQ(after.x, viewport.x);
    EXPECT_EQ(after.y, viewport.y);
    EXPECT_EQ(after.width, viewport.width);
    EXPECT_EQ(after.height, viewport.height);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(device.GetProjectionMatrix()[i], projection[i]) << i;
        EXPECT_FLOAT_EQ(device.GetViewMatrix()[i], view[i]) << i;
        EXPECT_FLOAT_EQ(device.GetWorldMatrix()[i], world[i]) << i;
    }
    // This object is outside the fixture's bookkeeping, so the test destroys it.
    DestroyObjectHighLevel(&outerObject);
}

// The eyes a stereo camera renders follow targetEye (bit 0 the left eye, bit 1 the right), each
// with its own view from the display; without a display nothing renders, and the camera's own
// matrices are back afterwards.
TEST_F(CameraScriptRenderTest, StereoRenderRendersTheTargetEyes)
{
    camera->StereoRender(1);
    EXPECT_TRUE(s_RenderedViews.empty()) << "no display";

    FakeStereoDisplay display;
    SetVRDisplayInterface(&display);
    const Matrix4x4f own = camera->GetWorldToCameraMatrix();
    struct Case
    {
        int32_t targetEye;
        std::vector<int> eyes;
    };
    // Mask 3 is binary 11 and gives eyes 0 and 1 in that order, while mask 2 is binary 10 and
    // gives eye 1 alone. Mask 0 covers an active display with no eye to render.
    const Case cases[] = {{3, {0, 1}}, {2, {1}}, {1, {0}}, {0, {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.targetEye);
        display.selected.clear();
        display.done.clear();
        s_RenderedViews.clear();
        camera->SetTargetEye(c.targetEye);
        camera->StereoRender(1);
        // The sizes must agree before the loop indexes the recorded views by eye.
        ASSERT_EQ(s_RenderedViews.size(), c.eyes.size());
        for (size_t i = 0; i < c.eyes.size(); ++i)
        {
            Matrix4x4f expected;
            display.GetEyeViewMatrix(c.eyes[i], expected);
            EXPECT_FLOAT_EQ(s_RenderedViews[i][12], expected[12]) << "eye " << c.eyes[i];
        }
        // Eye 0 is selected once more after the last eye, even if none rendered: mask 2 selects
        // {1, 0} but finishes only {1}, and mask 0 selects {0} and finishes none.
        std::vector<int> selected = c.eyes;
        selected.push_back(0);
        EXPECT_EQ(display.selected, selected);
        EXPECT_EQ(display.done, c.eyes);
        EXPECT_FALSE(camera->IsStereoRendering());
        EXPECT_EQ(camera->GetWorldToCameraMatrix()[12], own[12]) << "the camera's own view is back";
    }
    // These counters are not cleared between cases. Four means that mask 0 also begins and ends a
    // frame, and that the earlier call without a display did not reach this one.
    EXPECT_EQ(display.frames, 4);
    EXPECT_EQ(display.ended, 4);
}

// Only a readable ARGB32 or RGB24 Cubemap or a cube render texture is rendered into; the others
// are refused with the reason. A face mask of 0 renders nothing but still takes the temporary
// and gives it back.
TEST_F(CameraScriptRenderTest, RenderToCubemapChecksItsTarget)
{
    Cubemap* readable = Make<Cubemap>();
    ASSERT_TRUE(readable->Resize(16, 16, kTexFormatARGB32, 0, 6, 1, nullptr));
    Cubemap* locked = Make<Cubemap>();
    ASSERT_TRUE(locked->Resize(16, 16, kTexFormatARGB32, 0, 6, 1, nullptr));
    // The format is a supported one, so readability is the only ground for refusing this cubemap.
    locked->SetIsReadable(false);
    Cubemap* alphaOnly = Make<Cubemap>();
    ASSERT_TRUE(alphaOnly->Resize(16, 16, kTexFormatAlpha8, 0, 6, 1, nullptr));
    RenderTexture* flat = Make<RenderTexture>();
    flat->SetWidth(16);
    flat->SetHeight(16);
    struct Case
    {
        Texture* texture;
        const char* message;
    };
    const Case refused[] = {
        {locked, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {alphaOnly, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {flat, "Render texture must be a cubemap"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : refused)
    {
        LogCapture capture;
        // 63 is binary 111111, all six faces, so a refusal cannot be put down to an empty mask.
        EXPECT_FALSE(camera->RenderToCubemap(c.texture, 63)) << c.message;
        EXPECT_NE(capture.Text().find(c.message), std::string::npos) << capture.Text();
    }
    EXPECT_TRUE(s_RenderedViews.empty());

    // The pool's count is compared as a difference, so buffers created earlier do not matter.
    const int32_t created = GetTempBufferPool().GetCreatedCount();
    EXPECT_TRUE(camera->RenderToCubemap(readable, 0));
    EXPECT_TRUE(s_RenderedViews.empty());
    EXPECT_EQ(GetTempBufferPool().GetCreatedCount(), created + 1) << "the temporary was taken";
    EXPECT_EQ(GetTempBufferPool().GetTakenCount(), 0u) << "and given back";
    EXPECT_EQ(camera->GetTargetTextureInstanceID(), 0);
    // A cube face spans 90 degrees, so the camera's default of 60 must be in place again after the
    // call.
    EXPECT_FLOAT_EQ(camera->GetFieldOfView(), 60.0f);

    // Two faces: each renders once through its own view, and the camera's settings are back.
    camera->SetRenderingPath(Camera::kRenderPathDeferred);
    // 1 | 16 sets bits 0 and 4, which in the face order +X, -X, +Y, -Y, +Z, -Z are +X and +Z.
    EXPECT_TRUE(camera->RenderToCubemap(readable, 1 | 16));
    ASSERT_EQ(s_RenderedViews.size(), 2u);
    // Element 0 is how much of world x goes to the camera's right: none when looking along x, all
    // of it when looking along +Z.
    EXPECT_FLOAT_EQ(s_RenderedViews[0][0], 0.0f) << "+X looks along x";
    EXPECT_FLOAT_EQ(s_RenderedViews[1][0], 1.0f) << "+Z";
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathDeferred);
    EXPECT_EQ(camera->GetTargetTextureInstanceID(), 0);
    // Inverted culling is device state; left on, it would flip which triangles later draws
    // discard.
    EXPECT_FALSE(device.GetInvertCulling());
}
} // namespace
