#pragma once

// The one view the engine draws into and the one that receives the player's touches. It notices
// size changes and asks the main display to rebuild its surface when the size, sample count,
// colour space or depth choice changed. Main thread only.
#include "Platform/Host/HostApplication.h"

#include <cstdint>

namespace MirelMetal
{
class CAMetalLayer;
}

class MirelRenderingView : public Mirel::Host::View
{
public:
    MirelRenderingView();
    ~MirelRenderingView() override;
    MirelRenderingView(const MirelRenderingView&) = delete;
    MirelRenderingView& operator=(const MirelRenderingView&) = delete;

    // The layer kind the views are made with: OpenGL ES layers, or under Metal (4) a CAMetalLayer
    // of the kept Metal bundle besides.
    static void InitializeForAPI(int32_t api);
    // Under Metal the layer the view's display draws into (held by the view); nil otherwise.
    MirelMetal::CAMetalLayer* metalLayer() const { return m_MetalLayer; }

private:
    MirelMetal::CAMetalLayer* m_MetalLayer = nullptr;
};

class MirelView : public MirelRenderingView
{
public:
    MirelView();
    MirelView(Mirel::Host::Size frame, float scaleFactor);

    void onUpdateSurfaceSize(Mirel::Host::Size size);
    void LayoutSubviews() override;
    // The content orientation turns with the interface: set at once when from is 0, else turned
    // from what it was by the rotation between the two.
    void willRotateToOrientation(int32_t to, int32_t from);
    // After the interface turned: a pending rebuild happens at once, with one frame drawn.
    void didRotate();
    void recreateGLESSurfaceIfNeeded();
    void recreateGLESSurface();
    int32_t contentOrientation() const { return m_CurOrientation; }
    bool needsRecreate() const { return m_RecreateView; }

    void TouchesBegan(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all) override;
    void TouchesMoved(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all) override;
    void TouchesEnded(const std::vector<Mirel::Host::Touch*>& changed, const std::vector<Mirel::Host::Touch*>& all) override;
    void TouchesCancelled(const std::vector<Mirel::Host::Touch*>& changed,
                          const std::vector<Mirel::Host::Touch*>& all) override;

private:
    void initImpl(Mirel::Host::Size frame, float scaleFactor);

    Mirel::Host::Size m_SurfaceSize;
    int32_t m_CurOrientation = 0;
    bool m_RecreateView = false;
};
