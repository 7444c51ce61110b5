/*
 * Launches the shell over the engine with a 640 x 480 screen and checks what reaches the screen
 * layer and how the display surface is built. Each test leaves early if the host did not start,
 * then changes a size, a camera or the surface, runs a frame, repaint or present, and compares.
 * Tests that look at pixels set m_ReadBackFrames before Launch. Surface changes may be deferred to
 * a later repaint or present, so several tests check the state on both sides of that call. Direct
 * GL calls are made under a ContextCurrentGuard.
 */
#include "EngineShellFixture.h"

#include "Classes/GlesHelper.h"

#include "Platform/Host/HostGLES.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/ScreenManager.h"

#include <cmath>

namespace
{

// Checks that the presented picture has one colour, allowing each channel to be off by 1 for
// rounding to 8 bits. A failed ASSERT returns from this helper alone, so the calling test
// continues.
void ExpectUniform(const Mirel::Host::Layer& layer, uint32_t width, uint32_t height, const uint8_t (&rgba)[4])
{
    ASSERT_EQ(layer.PresentedWidth(), width);
    ASSERT_EQ(layer.PresentedHeight(), height);
    const std::vector<uint8_t>& pixels = layer.PresentedPixels();
    // The loop steps four bytes at a time and the message reads the first pixel, so the size has
    // to be right before either.
    ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
    // Counts channels, not pixels: one pixel can add up to four.
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(pixels[i + size_t(c)]) - int(rgba[c])) > 1)
                ++wrong;
    EXPECT_EQ(wrong, 0u) << "first pixel " << int(pixels[0]) << "," << int(pixels[1]) << "," << int(pixels[2]) << ","
                         << int(pixels[3]);
}

// Clears whatever the engine draws into to one colour and presents, as a frame would.
void ClearAndPresent(DisplayConnection* display, float r, float g, float b)
{
    // Fetched on each call, because a test may have recreated the surface since the last one.
    MirelDisplaySurfaceGLES* s = display->surfaceGLES();
    ContextCurrentGuard guard(s);
    // These are the buffers the engine itself draws into, so the clear passes through the target
    // or multisample buffer when the surface has one. The viewport is therefore the render size,
    // not the screen size.
    HostSetBackBuffer(s->engineColor, s->engineDepth);
    glViewport(0, 0, GLsizei(s->renderWidth), GLsizei(s->renderHeight));
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    display->present();
}

// Without cameras a frame of the engine clears its back buffer and presents it: the red that the
// screen held before is gone after one frame.
TEST_F(EngineShell, AFrameClearsTheBackBufferAndPresentsIt)
{
    m_ReadBackFrames = true;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    EXPECT_EQ(MirelSelectedRenderingAPI(), apiOpenGLES3);
    EXPECT_GE(ScreenLayer()->PresentCount(), 1u);
    ClearAndPresent(controller.mainDisplay(), 1.0f, 0.0f, 0.0f);
    ExpectUniform(*ScreenLayer(), 640, 480, {255, 0, 0, 255});
    // Taken after ClearAndPresent, whose own present counts too, so that the frame must add
    // exactly one.
    const uint64_t presents = ScreenLayer()->PresentCount();
    ShellFrame();
    EXPECT_EQ(ScreenLayer()->PresentCount(), presents + 1);
    ExpectUniform(*ScreenLayer(), 640, 480, {0, 0, 0, 255});
}

// A camera over the right half with a solid background: its half shows the background, the other
// half the display's own clear colour.
TEST_F(EngineShell, ACameraClearsItsViewportOverTheDisplaysClear)
{
    m_ReadBackFrames = true;
    Launch();
    if (!m_HostStarted)
        return;
    GameObject& object = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Camera* camera = object.QueryComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    // Starts at half the width and covers half of it: columns 320 to 639 of 640.
    camera->SetNormalizedViewportRect(Rectf{0.5f, 0.0f, 0.5f, 1.0f});
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf{0.0f, 1.0f, 0.0f, 1.0f});
    ShellFrame();
    const Mirel::Host::Layer& layer = *ScreenLayer();
    ASSERT_EQ(layer.PresentedWidth(), 640u);
    ASSERT_EQ(layer.PresentedHeight(), 480u);
    const std::vector<uint8_t>& pixels = layer.PresentedPixels();
    ASSERT_EQ(pixels.size(), 640u * 480u * 4u);
    size_t wrong = 0;
    for (size_t y = 0; y < 480; ++y)
        for (size_t x = 0; x < 640; ++x)
        {
            const uint8_t* p = &pixels[(y * 640 + x) * 4];
            const uint8_t green = x >= 320 ? 255 : 0;
            // No tolerance is needed, since channel values of 0 and 1 become exactly 0 and 255.
            // The left half must be opaque black.
            if (p[0] != 0 || p[1] != green || p[2] != 0 || p[3] != 255)
                ++wrong;
        }
    // The samples are the green channels at the two ends of the first row.
    EXPECT_EQ(wrong, 0u) << "left " << int(pixels[1]) << ", right " << int(pixels[(639) * 4 + 1]);
    DestroyObjectHighLevel(&object);
}

// A new screen size reaches the cameras whose aspect follows their rect; an explicit aspect stays.
TEST_F(EngineShell, ARebuiltScreenUpdatesTheCamerasAspects)
{
    Launch();
    if (!m_HostStarted)
        return;
    GameObject& following = CreateGameObject("Following", "Transform", "Camera", nullptr);
    GameObject& fixed = CreateGameObject("Fixed", "Transform", "Camera", nullptr);
    Camera* camera = following.QueryComponent<Camera>();
    // Setting an aspect by hand ends the link to the screen size for this camera.
    fixed.QueryComponent<Camera>()->SetAspect(3.0f);
    EXPECT_NEAR(camera->GetAspect(), 640.0f / 480.0f, 1e-5f);
    GetScreenManager()->RequestResolution(200, 320, 1, 60);
    controller.repaint();
    // The size is read back from the screen manager, so the test does not assume that the request
    // was met exactly.
    const float width = float(GetScreenManager()->GetWidth());
    const float height = float(GetScreenManager()->GetHeight());
    // With an unchanged ratio the next check would pass even if the camera had not been updated.
    ASSERT_NE(width / height, 640.0f / 480.0f);
    EXPECT_NEAR(camera->GetAspect(), width / height, 1e-5f);
    // The stored value is returned untouched, so it is compared exactly.
    EXPECT_EQ(fixed.QueryComponent<Camera>()->GetAspect(), 3.0f);
    DestroyObjectHighLevel(&following);
    DestroyObjectHighLevel(&fixed);
}

// The window's road: a resize lays the view out at its new bounds, which give the screen its new
// size at once, and the surface rebuilt at the next repaint takes the cameras' aspects along.
TEST_F(EngineShell, AWindowResizedUpdatesTheCamerasAspectsAtTheRebuild)
{
    Launch();
    if (!m_HostStarted)
        return;
    GameObject& following = CreateGameObject("Following", "Transform", "Camera", nullptr);
    Camera* camera = following.QueryComponent<Camera>();
    ASSERT_NEAR(camera->GetAspect(), 640.0f / 480.0f, 1e-5f);
    MirelView* view = controller.mirelView();
    using Mirel::Host::Size;
    // The ratios are about 1.78, 1 and 1.33. Each differs from the one before it, so no pass can
    // succeed on a stale aspect.
    for (const Size size : {Size{960.0f, 540.0f}, Size{480.0f, 480.0f}, Size{640.0f, 480.0f}})
    {
        view->bounds = size;
        view->LayoutSubviews();
        controller.repaint();
        EXPECT_NEAR(camera->GetAspect(), size.width / size.height, 1e-5f) << size.width << " x " << size.height;
    }
    DestroyObjectHighLevel(&following);
}

// Nothing reads a frame's pixels unless the test asks: the presents go on, none is read back.
TEST_F(EngineShell, FramesAreReadBackOnlyWhenAsked)
{
    Launch();
    if (!m_HostStarted)
        return;
    const uint64_t presents = ScreenLayer()->PresentCount();
    ShellFrame();
    EXPECT_EQ(ScreenLayer()->PresentCount(), presents + 1);
    // The layer still records the size of the presented frame; the pixel list alone stays empty.
    EXPECT_EQ(ScreenLayer()->PresentedWidth(), 640u);
    EXPECT_TRUE(ScreenLayer()->PresentedPixels().empty());
}

// At the screen's own size and without multisampling the engine draws straight into the screen
// framebuffer. The target and multisample framebuffers are then 0, and no separate system colour
// buffer exists.
TEST_F(EngineShell, ScreenAtItsOwnSizeHasNoTargetAndADepthBuffer)
{
    Launch();
    if (!m_HostStarted)
        return;
    MirelDisplaySurfaceGLES* s = controller.mainDisplay()->surfaceGLES();
    EXPECT_EQ(s->targetFramebuffer, 0u);
    EXPECT_EQ(s->msaaFramebuffer, 0u);
    EXPECT_EQ(s->systemColorBuffer, nullptr);
    ASSERT_NE(s->depthRenderbuffer, 0u);
    EXPECT_EQ(s->depthFormat, GLenum(GL_DEPTH24_STENCIL8_OES));

    ContextCurrentGuard guard(s);
    glBindFramebuffer(GL_FRAMEBUFFER, s->screenFramebuffer);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    // Starts at a value other than GL_RENDERBUFFER, so a query that writes nothing fails the
    // check.
    GLint depthType = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depthType);
    EXPECT_EQ(depthType, GL_RENDERBUFFER);
}

// A smaller render size goes through the target texture, multisampled or not, and is copied
// into the screen buffer before present; without depth the engine gets a placeholder.
TEST_F(EngineShell, RenderTargetsResolveAndCopyIntoTheScreen)
{
    m_ReadBackFrames = true;
    Launch();
    if (!m_HostStarted)
        return;
    DisplayConnection* display = controller.mainDisplay();
    struct Case
    {
        RenderingSurfaceParams params;
        bool target, msaa, depth;
    };
    // The parameters begin with the sample count and the render width and height; a 1 in the fifth
    // place leaves out the depth buffer. Sizes of -1 and 0 both mean the screen's own size: each
    // follows a case with a smaller surface and still expects no target.
    const Case cases[] = {
        {{0, 320, 240, 0, 0, 0}, true, false, true},
        {{4, 320, 240, 0, 0, 0}, true, true, true},
        {{4, -1, -1, 0, 0, 0}, false, true, true},
        {{0, 160, 120, 0, 1, 0}, true, false, false},
        {{0, 0, 0, 0, 0, 0}, false, false, true},
    };
    // Raised by 40 before each clear, giving 80, 120, 160, 200 and 240. Each case has its own
    // colour, so a picture left from the case before cannot pass, and the value stays within 8
    // bits.
    uint8_t shade = 40;
    for (const Case& c : cases)
    {
        display->recreateSurface(c.params);
        MirelDisplaySurfaceGLES* s = display->surfaceGLES();
        EXPECT_EQ(s->targetFramebuffer != 0, c.target);
        EXPECT_EQ(s->msaaFramebuffer != 0, c.msaa);
        EXPECT_EQ(s->depthRenderbuffer != 0, c.depth);
        // A separate resolved texture is needed when multisampled pixels must be resolved first
        // and then scaled to the screen.
        EXPECT_EQ(s->resolvedColor != nullptr, c.target && c.msaa);
        // Exists whenever the engine draws somewhere other than the screen buffer.
        EXPECT_EQ(s->systemColorBuffer != nullptr, c.target || c.msaa);
        EXPECT_NE(s->engineDepth, nullptr);
        shade = uint8_t(shade + 40);
        ClearAndPresent(display, 0.0f, shade / 255.0f, 1.0f);
        // The presented picture stays 640 x 480 whatever the render size was.
        ExpectUniform(*ScreenLayer(), 640, 480, {0, shade, 255, 255});
    }
}

TEST_F(EngineShell, RequestedResolutionTakesEffectAfterThePresent)
{
    Launch();
    if (!m_HostStarted)
        return;
    DisplayConnection* display = controller.mainDisplay();
    display->requestRenderingResolution({200.0f, 100.0f});
    // The request is merely noted at first; the surface keeps its old size until present has run.
    EXPECT_EQ(display->surface()->renderWidth, 640u);
    display->present();
    EXPECT_EQ(display->surface()->renderWidth, 200u);
    EXPECT_EQ(display->surface()->renderHeight, 100u);
    // 200 x 100 differs from the screen size, so the rebuilt surface needs a target to be copied
    // from.
    EXPECT_NE(display->surfaceGLES()->targetFramebuffer, 0u);
}

TEST_F(EngineShell, OnlyTheColourSpaceChangedRebuildsNothing)
{
    Launch();
    if (!m_HostStarted)
        return;
    DisplayConnection* display = controller.mainDisplay();
    const GLuint screen = display->surfaceGLES()->screenFramebuffer;
    RenderSurfaceBase* color = display->surface()->engineColor;
    // Sample count and size ask for what the surface already has, and the fourth value alone
    // differs. The flag is stored, while the framebuffer and the colour surface stay the same
    // objects.
    display->recreateSurface({0, -1, -1, 1, 0, 0});
    EXPECT_EQ(display->surfaceGLES()->screenFramebuffer, screen);
    EXPECT_EQ(display->surface()->engineColor, color);
    EXPECT_EQ(display->surface()->linearColor, 1);
}

TEST_F(EngineShell, WithoutMultisampleSupportSamplesAreStoredAsZero)
{
    m_ReadBackFrames = true;
    Launch();
    if (!m_HostStarted)
        return;
    SetGLESCapabilitiesForTesting(false, false, false);
    DisplayConnection* display = controller.mainDisplay();
    display->recreateSurface({4, -1, -1, 0, 0, 0});
    // Four samples were asked for. The surface stores 0, so later code that reads sampleCount sees
    // what was really built.
    EXPECT_EQ(display->surface()->sampleCount, 0);
    EXPECT_EQ(display->surfaceGLES()->msaaFramebuffer, 0u);
    // Without packed depth-stencil the depth buffer is depth only.
    display->recreateSurface({0, 320, 240, 0, 0, 0});
    EXPECT_EQ(display->surfaceGLES()->depthFormat, GLenum(GL_DEPTH_COMPONENT24_OES));
    ClearAndPresent(display, 1.0f, 1.0f, 0.0f);
    ExpectUniform(*ScreenLayer(), 640, 480, {255, 255, 0, 255});
    InitRenderingGLES();
}

// A size change seen at layout rebuilds the surface at the next repaint.
TEST_F(EngineShell, BoundsChangeRebuildsAtTheNextRepaint)
{
    Launch();
    if (!m_HostStarted)
        return;
    MirelView* view = controller.mirelView();
    view->bounds = {320.0f, 200.0f};
    view->LayoutSubviews();
    // Layout just sets the flag; the surface is rebuilt by the repaint below, which clears it.
    EXPECT_TRUE(view->needsRecreate());
    controller.repaint();
    EXPECT_FALSE(view->needsRecreate());
    EXPECT_EQ(controller.mainDisplay()->surface()->screenWidth, 320u);
    // The repaint also presents, so the layer already has the new size.
    EXPECT_EQ(ScreenLayer()->PresentedWidth(), 320u);
    EXPECT_EQ(ScreenLayer()->PresentedHeight(), 200u);

    // The same through a rotation: rebuilt and drawn at once.
    view->bounds = {200.0f, 320.0f};
    view->LayoutSubviews();
    view->didRotate();
    // No repaint is called here: didRotate itself rebuilds the surface, clears the flag and
    // presents at 200 x 320.
    EXPECT_FALSE(view->needsRecreate());
    EXPECT_EQ(ScreenLayer()->PresentedWidth(), 200u);
    EXPECT_EQ(ScreenLayer()->PresentedHeight(), 320u);
}

} // namespace
