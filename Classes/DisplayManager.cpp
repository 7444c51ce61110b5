/*
 * Keeps one connection per registered screen, each joining a window, a view and a GLES or Metal
 * surface, and rebuilds only the parts of a surface that a change affects. Activating a display
 * creates its view and surface on first need; the frame calls then go over the connections that
 * have a surface, and presenting also applies a pending change of resolution. A single manager
 * owns the connections, and the free Shell functions reach them through its Instance method.
 */
#include "Classes/DisplayManager.h"

#include "Classes/MirelAppController.h"
#include "Classes/MirelView.h"
#include "Classes/ShellReport.h"

#include "Runtime/PlayerHost/Boundary/ShellInterface.h"

#include <cmath>

using Mirel::Host::Screen;
using Mirel::Host::View;

namespace
{
// Released by Destroy at termination, never by a static destructor: a process that exits from
// inside a frame (a quit, a failed start) would release GL objects after the host layer is gone.
DisplayManager* g_DisplayManager = nullptr;
} // namespace

// Falls back to 1.0 for a null screen and for a scale that is not a number, so sizes multiplied by
// it stay usable.
float ScreenScaleFactor(const Screen* screen)
{
    if (screen == nullptr)
        return 1.0f;
    return std::isnan(screen->nativeScale) ? 1.0f : screen->nativeScale;
}

// A first size in pixels, from the screen alone: bounds of 400 x 300 at scale 2 give 800 x 600. It
// is replaced once a view is attached.
DisplayConnection::DisplayConnection(Screen* screen) : m_Screen(screen)
{
    m_ScreenSize = {screen->bounds.width * screen->scale, screen->bounds.height * screen->scale};
}

DisplayConnection::~DisplayConnection()
{
    if (m_Surface != nullptr)
    {
        if (m_Surface->api != apiMetal)
        {
            // GL objects belong to a context, so they are released before the context is destroyed
            // below.
            MirelDisplaySurfaceGLES* s = surfaceGLES();
            ReleaseScreenSurfaceGLES(s);
            ReleaseRenderTargetGLES(s);
            ReleaseDepthBufferGLES(s);
            ReleaseEngineSurfacesGLES(s);
            // The phone leaves the context to its owner; here the connection owns it.
            Mirel::Host::DestroyGLContext(s->context);
            delete s;
        }
        else
        {
            DestroyDisplaySurfaceMTL(surfaceMTL());
        }
        m_Surface = nullptr;
    }
}

// The cast relies on the surface's api field, which must match the type that was allocated. A null
// surface passes the check and is returned as null.
MirelDisplaySurfaceGLES* DisplayConnection::surfaceGLES() const
{
    SHELL_ASSERT(m_Surface == nullptr || m_Surface->api != apiMetal);
    return static_cast<MirelDisplaySurfaceGLES*>(m_Surface);
}

MirelDisplaySurfaceMTL* DisplayConnection::surfaceMTL() const
{
    SHELL_ASSERT(m_Surface == nullptr || m_Surface->api == apiMetal);
    return static_cast<MirelDisplaySurfaceMTL*>(m_Surface);
}

// Stores bare pointers, so whoever owns the window and view must keep them alive as long as this
// connection uses them. The view is read at once and must not be null.
void DisplayConnection::createWithWindow(View* window, View* view)
{
    m_Window = window;
    m_View = view;
    const float scale = view->contentScaleFactor;
    // Rounds in points before scaling: a width of 100.4 at scale 2 becomes 100 * 2 = 200, not
    // 200.8.
    m_ScreenSize = {std::round(view->bounds.width) * scale, std::round(view->bounds.height) * scale};
}

// Gives a screen other than the main one a window and view that the connection itself owns. If a
// view is already attached it is kept and nothing is created.
void DisplayConnection::createView(bool useForRendering, bool showRightAway)
{
    MirelAppController* controller = GetAppController();
    SHELL_ASSERT(controller == nullptr || controller->mainDisplay() != this,
                 "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
    if (m_View != nullptr)
        return;
    m_OwnedWindow = std::make_unique<View>();
    m_OwnedWindow->bounds = m_Screen->bounds;
    // The view's type matters to initRendering, which can take a Metal layer only from a
    // MirelRenderingView; a plain View gives it a null layer.
    m_OwnedView = useForRendering ? std::make_unique<MirelRenderingView>() : std::make_unique<View>();
    m_OwnedView->bounds = m_Screen->bounds;
    // Must be set before createWithWindow, which reads it to work out the screen size.
    m_OwnedView->contentScaleFactor = ScreenScaleFactor(m_Screen);
    createWithWindow(m_OwnedWindow.get(), m_OwnedView.get());
    (void)showRightAway;
}

// Creates the surface object and, for GLES, its context, but no framebuffers; recreateSurface
// builds those. Later calls do nothing, so the API chosen at the first call stays for the
// surface's life.
void DisplayConnection::initRendering()
{
    if (m_Surface != nullptr)
        return;
    if (MirelSelectedRenderingAPI() == apiMetal)
    {
        auto* view = dynamic_cast<MirelRenderingView*>(m_View);
        m_Surface = CreateDisplaySurfaceMTL(ShellMetal().device, view != nullptr ? view->metalLayer() : nullptr);
        return;
    }
    auto* s = new MirelDisplaySurfaceGLES;
    // Without a view the layer stays null for now, and recreateSurface fills it in once there is
    // one.
    s->layer = m_View != nullptr ? m_View->GetLayer() : nullptr;
    s->context = CreateSharedGLContext(ShellMainContext(), MirelSelectedRenderingAPI());
    // This field decides every later cast and every choice between the GLES and Metal paths.
    s->api = MirelSelectedRenderingAPI();
    m_Surface = s;
}

// Brings the surface in line with the view's present size and the given parameters. It first
// compares old values with new, then stores the new ones, then rebuilds what the comparisons call
// for. A render width or height of 0 or less means the screen's own.
void DisplayConnection::recreateSurface(const RenderingSurfaceParams& p)
{
    initRendering();
    MirelDisplaySurfaceBase* s = m_Surface;
    // The surface exists by now, but without a view there is no size to build it for.
    if (m_View == nullptr)
        return;
    const bool metal = s->api == apiMetal;
    MirelDisplaySurfaceGLES* gles = metal ? nullptr : surfaceGLES();
    if (gles != nullptr && gles->layer == nullptr)
        gles->layer = m_View->GetLayer();

    const float scale = ScreenScaleFactor(m_Screen);
    const float w = m_View->bounds.width * scale;
    const float h = m_View->bounds.height * scale;
    m_ScreenSize = {w, h};
    // The fraction is cut off here, so a change of less than one whole pixel may cause no rebuild.
    const uint32_t W = static_cast<uint32_t>(w);
    const uint32_t H = static_cast<uint32_t>(h);

    // Metal always counts as multisampling.
    const bool multisample = metal || GLESHasMultisample();
    // These comparisons need the previous values, so they must all stay above the assignments that
    // overwrite the fields.
    const bool screenSizeChanged = W != s->screenWidth || H != s->screenHeight;
    const bool samplesChanged = multisample && s->sampleCount != p.sampleCount;
    const bool cacheChanged = s->useVideoCache != p.useVideoCache;
    const bool depthChanged = s->noDepthStencil != p.noDepthStencil;
    // With no size requested, the old render size is compared with the old screen size. If the
    // screen was 800 x 600 and the target 400 x 300, a request of -1 x -1 counts as a change and
    // the target becomes 800 x 600. A change of the screen itself is covered by screenSizeChanged.
    const bool targetSizeChanged =
        (p.renderWidth > 0 && static_cast<uint32_t>(p.renderWidth) != s->renderWidth) ||
        (p.renderHeight > 0 && static_cast<uint32_t>(p.renderHeight) != s->renderHeight) ||
        (p.renderWidth <= 0 && s->renderWidth != s->screenWidth) ||
        (p.renderHeight <= 0 && s->renderHeight != s->screenHeight);

    s->noDepthStencil = p.noDepthStencil;
    s->screenWidth = W;
    s->screenHeight = H;
    // Each axis falls back separately: on an 800 x 600 screen, a request of 400 x -1 gives 400 x
    // 600.
    s->renderWidth = p.renderWidth > 0 ? static_cast<uint32_t>(p.renderWidth) : s->screenWidth;
    s->renderHeight = p.renderHeight > 0 ? static_cast<uint32_t>(p.renderHeight) : s->screenHeight;
    // Without multisampling the count is held at 0 whatever was asked, and samplesChanged stays
    // false, so such a request causes no rebuild.
    s->sampleCount = multisample ? p.sampleCount : 0;
    s->useVideoCache = p.useVideoCache;
    s->linearColor = p.linearColor;

    if (metal)
    {
        MirelDisplaySurfaceMTL* mtl = surfaceMTL();
        // A colorFormat of 0 marks a screen surface that has not been built, which forces the
        // first build even if the size is unchanged.
        const bool screenBuilt = screenSizeChanged || mtl->colorFormat == 0;
        const bool targetBuilt = samplesChanged || cacheChanged || screenSizeChanged || targetSizeChanged;
        if (screenBuilt)
            BuildScreenSurfaceMTL(mtl);
        if (targetBuilt)
            BuildRenderTargetMTL(mtl);
        // The engine's depth handle wraps the depth textures, so it follows them.
        if (targetBuilt || screenBuilt)
        {
            BuildDepthBufferMTL(mtl);
            BuildEngineSurfacesMTL(mtl);
        }
        return;
    }

    bool screenBuilt = false, targetBuilt = false;
    // Framebuffer 0 likewise means that no screen framebuffer has been built yet.
    if (screenSizeChanged || gles->screenFramebuffer == 0)
    {
        BuildScreenSurfaceGLES(gles);
        screenBuilt = true;
    }
    if (samplesChanged || cacheChanged || screenSizeChanged || targetSizeChanged)
    {
        BuildRenderTargetGLES(gles);
        targetBuilt = true;
    }
    // A new screen framebuffer has no depth attached yet, so a fresh screen needs the depth too.
    if (samplesChanged || depthChanged || screenSizeChanged || targetSizeChanged || screenBuilt)
        BuildDepthBufferGLES(gles);
    // Comes last because it follows the screen and target built above; a change of depth alone
    // does not lead here.
    if (screenBuilt || targetBuilt)
        BuildEngineSurfacesGLES(gles);
}

// Only records the request. The surface is rebuilt at the end of the next present, and a second
// request before then replaces the first.
void DisplayConnection::requestRenderingResolution(Mirel::Host::Size size)
{
    m_RequestedRenderingSize = size;
    m_NeedRecreateSurface = true;
}

void DisplayConnection::present()
{
    if (m_Surface == nullptr)
        return;
    MirelDisplaySurfaceBase* s = m_Surface;
    if (s->api == apiMetal)
    {
        PreparePresentMTL(surfaceMTL());
        PresentScreenMTL(surfaceMTL(), HostCurrentCommandBufferMTL());
    }
    else
    {
        PreparePresentGLES(surfaceGLES());
        PresentScreenGLES(surfaceGLES());
    }
    // Done after presenting, so the finished frame is shown from the surface it was drawn into and
    // the next one starts on the new size.
    if (m_NeedRecreateSurface)
    {
        // Everything but the size is carried over from the current surface. The size is cut to
        // whole numbers, so a request of 0 x 0 makes the target follow the screen.
        const RenderingSurfaceParams params = {s->sampleCount,
                                               static_cast<int32_t>(m_RequestedRenderingSize.width),
                                               static_cast<int32_t>(m_RequestedRenderingSize.height),
                                               s->linearColor,
                                               s->noDepthStencil,
                                               s->videoTextureCache != nullptr ? 1 : 0};
        recreateSurface(params);
        m_NeedRecreateSurface = false;
        // Records the size really in use, which differs from the request when that was 0 or less.
        m_RequestedRenderingSize = {static_cast<float>(s->renderWidth), static_cast<float>(s->renderHeight)};
    }
}

DisplayManager::DisplayManager()
{
    // The main screen has to be registered before the lookup on the next line can find it. If
    // there is no main screen, nothing is registered and the main display is null.
    registerScreen(Mirel::Host::GetMainScreen());
    m_MainDisplay = display(Mirel::Host::GetMainScreen());
}

void DisplayManager::Initialize()
{
    SHELL_ASSERT(g_DisplayManager == nullptr, "[DisplayManager Initialize] called after creating handler");
    if (g_DisplayManager != nullptr)
        return;
    g_DisplayManager = new DisplayManager;
}

// Creates the manager on first use, so it does not return null, and a call after Destroy makes a
// new one. The pointer is set only when the constructor has returned, so code run by the
// constructor must not call Instance.
DisplayManager* DisplayManager::Instance()
{
    if (g_DisplayManager == nullptr)
        g_DisplayManager = new DisplayManager;
    return g_DisplayManager;
}

void DisplayManager::Destroy()
{
    delete g_DisplayManager;
    g_DisplayManager = nullptr;
}

// Returns null for a screen that is not registered.
DisplayConnection* DisplayManager::display(Screen* screen) const
{
    for (const auto& [key, connection] : m_Connections)
        if (key == screen)
            return connection.get();
    return nullptr;
}

// Null and already registered screens are ignored, so each screen has at most one connection.
// Connections are held by unique_ptr, so pointers such as m_MainDisplay stay valid as more screens
// are added.
void DisplayManager::registerScreen(Screen* screen)
{
    if (screen == nullptr || display(screen) != nullptr)
        return;
    m_Connections.emplace_back(screen, std::make_unique<DisplayConnection>(screen));
}

void DisplayManager::screenDidDisconnect(Screen* screen)
{
    for (auto it = m_Connections.begin(); it != m_Connections.end(); ++it)
    {
        if (it->first != screen)
            continue;
        // The engine must hear of this while its surfaces still exist; erasing the entry below
        // destroys them.
        if (MirelDisplaySurfaceBase* s = it->second->surface())
            HostSurfacesWillBeDestroyed(s->engineColor, s->engineDepth);
        // Cleared before the erase frees the connection. From then on the functions that look up
        // the main display get null and must check for it.
        if (m_MainDisplay == it->second.get())
            m_MainDisplay = nullptr;
        m_Connections.erase(it);
        // The iterator is no longer valid after the erase, so the loop must end here.
        break;
    }
    updateDisplayListInMirel();
}

// Connections without a surface are skipped, so the block can use surface() unchecked. It must not
// register or disconnect a screen, as that would change the list being walked.
void DisplayManager::enumerateDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block)
{
    for (const auto& [screen, connection] : m_Connections)
        if (connection->surface() != nullptr)
            block(connection.get());
}

void DisplayManager::startFrameRendering()
{
    // Only Metal surfaces have per-frame work: each takes its drawable.
    enumerateDisplaysWithBlock([](DisplayConnection* connection) {
        if (connection->surface()->api == apiMetal)
            BeginDisplayFrameMTL(connection->surfaceMTL());
    });
}

void DisplayManager::endFrameRendering()
{
    enumerateDisplaysWithBlock([](DisplayConnection* connection) {
        if (connection->surface()->api == apiMetal)
            EndDisplayFrameMTL(connection->surfaceMTL());
    });
}

void DisplayManager::present()
{
    enumerateDisplaysWithBlock([](DisplayConnection* connection) { connection->present(); });
}

void DisplayManager::updateDisplayListInMirel()
{
    HostUpdateDisplayList();
}

int32_t ShellDisplayCount()
{
    return DisplayManager::Instance()->displayCount();
}

bool ShellIsDisplayAvailable(Screen* screen)
{
    return DisplayManager::Instance()->displayAvailable(screen);
}

// Can be called repeatedly: a display whose view and surface are already built is left as it is.
void ShellActivateDisplay(DisplayConnection* c)
{
    if (c == nullptr)
        return;
    if (c->view() == nullptr)
        c->createView(true);
    if (c->surface() != nullptr && c->surface()->api == apiMetal)
    {
        // The surface object can exist before its screen part is built, and only then is there
        // work to do. A display with no surface yet, on either API, is handled further down.
        if (c->surfaceMTL()->colorFormat == 0)
            c->recreateSurface({0, -1, -1, 0, HostDisableDepthAndStencil() ? 1 : 0, 0});
        return;
    }
    // Metal surfaces have returned by now, so surfaceGLES is valid whenever the surface is not
    // null.
    if (c->surface() == nullptr || c->surfaceGLES()->screenFramebuffer == 0)
    {
        // Asks for no multisampling and no video cache; the two -1 values make the target as large
        // as the screen.
        c->recreateSurface({0, -1, -1, 0, HostDisableDepthAndStencil() ? 1 : 0, 0});
        Mirel::Host::SetCurrentGLContext(ShellMainDisplayContext());
    }
}

// Leaves both outputs untouched when the screen is not registered or has no surface, so callers
// should set them beforehand. Either pointer may be null if that value is not wanted.
void ShellGetDisplayRenderingSize(Screen* screen, int32_t* width, int32_t* height)
{
    DisplayConnection* c = DisplayManager::Instance()->display(screen);
    if (c == nullptr)
        return;
    // The size is known only once the surface is built, so asking for it may create the display's
    // view and surface.
    ShellActivateDisplay(c);
    if (c->surface() == nullptr)
        return;
    if (width != nullptr)
        *width = static_cast<int32_t>(c->surface()->renderWidth);
    if (height != nullptr)
        *height = static_cast<int32_t>(c->surface()->renderHeight);
}

// Null on Metal, without a main display, or before its surface exists.
Mirel::Host::GLContext* ShellMainDisplayContext()
{
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api == apiMetal)
        return nullptr;
    return main->surfaceGLES()->context;
}

// The Metal counterpart: null on GLES and in the same two cases of a missing display or surface.
MirelMetal::MTLCommandQueue* ShellMainCommandQueue()
{
    DisplayConnection* main = DisplayManager::Instance()->mainDisplay();
    if (main == nullptr || main->surface() == nullptr || main->surface()->api != apiMetal)
        return nullptr;
    return main->surfaceMTL()->commandQueue;
}

void ShellStartFrameRendering()
{
    DisplayManager::Instance()->startFrameRendering();
}
