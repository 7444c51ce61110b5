/*
 * Turns the view's size and orientation into the engine's screen size and keeps the main display's
 * surface in step with them. A layout with a new size marks the surface as stale; the rebuild
 * follows after the rotation or at the next repaint, which also compares the surface with the
 * engine's current settings. A rebuild reports the new buffers to the engine and, once the engine
 * has started, redraws without presenting. Touches go straight through to the engine.
 */
#include "Classes/MirelView.h"

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/MirelAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"

#include "Runtime/PlayerHost/Boundary/HostInterface.h"
#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

using Mirel::Host::Size;

namespace
{
// Read by the constructor below, so InitializeForAPI has to run before a view is made.
int32_t g_LayerAPI = 0;
}

void MirelRenderingView::InitializeForAPI(int32_t api)
{
    g_LayerAPI = api;
}

MirelRenderingView::MirelRenderingView()
{
    const ShellMetalContext& metal = ShellMetal();
    // On another API, or without a loaded bundle, no layer is made; the code below therefore tests
    // metalLayer() before each use.
    if (g_LayerAPI == apiMetal && metal.bundle != nullptr)
        m_MetalLayer = MirelMetal::NewInstance<MirelMetal::CAMetalLayer>(*metal.bundle, "CAMetalLayer");
}

MirelRenderingView::~MirelRenderingView()
{
    MirelMetal::Release(m_MetalLayer);
}

MirelView::MirelView()
{
    Mirel::Host::Screen* screen = Mirel::Host::GetMainScreen();
    initImpl(screen->bounds, ScreenScaleFactor(screen));
}

MirelView::MirelView(Size frame, float scaleFactor)
{
    initImpl(frame, scaleFactor);
}

void MirelView::initImpl(Size frame, float scaleFactor)
{
    bounds = frame;
    multipleTouchEnabled = true;
    exclusiveTouch = true;
    // Must precede onUpdateSurfaceSize, which multiplies by this scale.
    contentScaleFactor = scaleFactor;
    // The window does not turn here: the interface shows the orientation of its shape.
    m_CurOrientation = frame.width > frame.height ? 3 : 1;
    onUpdateSurfaceSize(frame);
    // Its drawables are copied into and read back, so the layer is not framebuffer-only.
    if (MirelMetal::CAMetalLayer* layer = metalLayer())
        layer->setFramebufferOnly(false);
}

// Converts points to pixels. The engine gets whole pixels, rounded down, while the layer gets the
// exact product: a width of 100.5 at scale 1.5 is 150 for the engine and 150.75 for the layer.
void MirelView::onUpdateSurfaceSize(Size size)
{
    m_SurfaceSize = size;
    const uint32_t pixelWidth = static_cast<uint32_t>(size.width * contentScaleFactor);
    const uint32_t pixelHeight = static_cast<uint32_t>(size.height * contentScaleFactor);
    m_CurOrientation = HostSetScreenSize(static_cast<int32_t>(pixelWidth), static_cast<int32_t>(pixelHeight),
                                         contentOrientation());
    if (MirelMetal::CAMetalLayer* layer = metalLayer())
        layer->setDrawableSize({size.width * contentScaleFactor, size.height * contentScaleFactor});
}

void MirelView::LayoutSubviews()
{
    // Compared before the call below, which overwrites m_SurfaceSize and would hide the change.
    if (m_SurfaceSize.width != bounds.width || m_SurfaceSize.height != bounds.height)
        m_RecreateView = true;
    onUpdateSurfaceSize(bounds);
}

// Orientations above 4 count as 1. With from at 0 there is nothing to turn from, so the target is
// taken as it is; otherwise the current orientation is turned by the step between the two.
void MirelView::willRotateToOrientation(int32_t to, int32_t from)
{
    const int32_t target = to > 4 ? 1 : to;
    if (from == 0)
    {
        m_CurOrientation = target;
        return;
    }
    const int32_t source = from > 4 ? 1 : from;
    m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(source, target));
}

void MirelView::didRotate()
{
    if (!m_RecreateView)
        return;
    recreateGLESSurface();
    // The rebuild's own frame was not presented, so another is run here to show the new size at
    // once.
    if (IsEngineStarted() && !HostIsPaused())
        ShellFrame();
}

void MirelView::recreateGLESSurfaceIfNeeded()
{
    int32_t width = 0, height = 0;
    HostGetScreenSize(&width, &height);
    const int32_t samples = HostGetMSAASamples(0);
    const int32_t linear = HostIsLinearColorSpace() ? 1 : 0;

    MirelAppController* controller = GetAppController();
    DisplayConnection* main = controller != nullptr ? controller->mainDisplay() : nullptr;
    MirelDisplaySurfaceBase* s = main != nullptr ? main->surface() : nullptr;
    // A missing surface or any difference in size, depth setting, samples or colour space leads to
    // a rebuild. The sample count is ignored on OpenGL ES without multisampling: a request for 4
    // samples on a surface holding 1 would otherwise never match and would rebuild at every
    // repaint.
    if (!m_RecreateView && s != nullptr && s->renderWidth == static_cast<uint32_t>(width) &&
        s->renderHeight == static_cast<uint32_t>(height) &&
        s->noDepthStencil == (HostDisableDepthAndStencil() ? 1 : 0) &&
        (s->sampleCount == samples || !(s->api == apiMetal || GLESHasMultisample())) && s->linearColor == linear)
        return;
    recreateGLESSurface();
}

void MirelView::recreateGLESSurface()
{
    MirelAppController* controller = GetAppController();
    if (controller != nullptr && IsGraphicsReady() && controller->mainDisplay() != nullptr)
    {
        int32_t width = 0, height = 0;
        HostGetScreenSize(&width, &height);
        RenderingSurfaceParams params = {HostGetMSAASamples(0),      width, height, HostIsLinearColorSpace() ? 1 : 0,
                                         HostDisableDepthAndStencil() ? 1 : 0, 0};
        DisplayConnection* main = controller->mainDisplay();
        RenderPluginBeforeMainDisplaySurfaceRecreate(&params);
        main->recreateSurface(params);
        RenderPluginAfterMainDisplaySurfaceRecreate();
        // Follows the rebuild, since the engine needs the new buffers before the frame below draws
        // into them.
        HostMainSurfaceRebuilt(main->surface()->engineColor, main->surface()->engineDepth);
        if (IsEngineStarted())
        {
            // Makes callbackPresent return early, so this frame fills the new surface without
            // being shown.
            SetPresentSuppressed(true);
            if (!HostIsPaused())
                ShellFrame();
            SetPresentSuppressed(false);
        }
    }
    // Cleared even if nothing was rebuilt; callbackGfxInited calls this method directly once
    // graphics are ready.
    m_RecreateView = false;
}

// Like the three handlers below, passes both lists on unchanged, whether or not the engine is
// paused.
void MirelView::TouchesBegan(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    HostTouchesBegan(changed, all);
}

void MirelView::TouchesMoved(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    HostTouchesMoved(changed, all);
}

void MirelView::TouchesEnded(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all)
{
    HostTouchesEnded(changed, all);
}

void MirelView::TouchesCancelled(const std::vector<Mirel::Host::Touch*>& changed,
                                 const std::vector<Mirel::Host::Touch*>& all)
{
    HostTouchesCancelled(changed, all);
}
