#pragma once

// Every screen is a DisplayConnection: the screen, a window and view on it, and the drawing
// surface the engine renders into. The DisplayManager keeps one connection per screen, hands the
// list to the engine, and starts, ends and presents frame rendering on every display with a
// surface. This player has one screen. Main thread only.
#include "Classes/GlesHelper.h"
#include "Classes/RenderingSurfaceParams.h"

#include "Platform/Host/HostApplication.h"
#include "Runtime/PlayerHost/Boundary/HostInterface.h"

#include <functional>
#include <memory>
#include <vector>

// The screen's pixels per point.
float ScreenScaleFactor(const Mirel::Host::Screen* screen);

class DisplayConnection
{
public:
    explicit DisplayConnection(Mirel::Host::Screen* screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    void createWithWindow(Mirel::Host::View* window, Mirel::Host::View* view);
    void createView(bool useForRendering, bool showRightAway = true);
    void initRendering();
    void recreateSurface(const RenderingSurfaceParams& params);
    void requestRenderingResolution(Mirel::Host::Size size);
    void present();

    Mirel::Host::Screen* screen() const { return m_Screen; }
    Mirel::Host::View* window() const { return m_Window; }
    Mirel::Host::View* view() const { return m_View; }
    Mirel::Host::Size screenSize() const { return m_ScreenSize; }
    MirelDisplaySurfaceBase* surface() const { return m_Surface; }
    MirelDisplaySurfaceGLES* surfaceGLES() const;
    MirelDisplaySurfaceMTL* surfaceMTL() const;

private:
    bool m_NeedRecreateSurface = false;
    Mirel::Host::Size m_RequestedRenderingSize{-1.0f, -1.0f};
    Mirel::Host::Screen* m_Screen;
    Mirel::Host::View* m_Window = nullptr;
    Mirel::Host::View* m_View = nullptr;
    std::unique_ptr<Mirel::Host::View> m_OwnedWindow;
    std::unique_ptr<Mirel::Host::View> m_OwnedView;
    Mirel::Host::Size m_ScreenSize;
    MirelDisplaySurfaceBase* m_Surface = nullptr;
};

class DisplayManager
{
public:
    static void Initialize();
    static DisplayManager* Instance();
    // Releases the shared instance and every connection (at termination, and between tests).
    static void Destroy();

    DisplayConnection* display(Mirel::Host::Screen* screen) const;
    bool displayAvailable(Mirel::Host::Screen* screen) const { return display(screen) != nullptr; }
    DisplayConnection* mainDisplay() const { return m_MainDisplay; }
    int32_t displayCount() const { return static_cast<int32_t>(m_Connections.size()); }

    void enumerateDisplaysWithBlock(const std::function<void(DisplayConnection*)>& block);
    void startFrameRendering();
    void endFrameRendering();
    void present();
    void updateDisplayListInMirel();
    void registerScreen(Mirel::Host::Screen* screen);
    void screenDidDisconnect(Mirel::Host::Screen* screen);

private:
    DisplayManager();
    std::vector<std::pair<Mirel::Host::Screen*, std::unique_ptr<DisplayConnection>>> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};
