#pragma once

// The render plugins' delegate: told when the main display's surface exists (and then listening to
// the application's life cycle), before and after that surface is rebuilt (the parameters may be
// changed first), and when each frame has been resolved, before it goes to the screen. The array
// delegate passes every message on to those of its elements that answer it, in order. The
// application controller's renderDelegate is null unless a plugin or a subclass sets it. Main thread.
#include "Classes/AppDelegateListener.h"
#include "Classes/RenderingSurfaceParams.h"

#include <memory>
#include <vector>

struct MirelDisplaySurfaceBase;

class RenderPluginDelegate : public LifeCycleListener
{
public:
    enum : uint32_t
    {
        kRespondsToOnBeforeMainDisplaySurfaceRecreate = 1u << 0,
        kRespondsToOnAfterMainDisplaySurfaceRecreate = 1u << 1,
        kRespondsToOnFrameResolved = 1u << 2,
    };
    // The optional messages below that this delegate implements (mainDisplayInited is required).
    virtual uint32_t RespondsToRenderPluginMessages() const { return 0; }
    uint32_t RespondsToLifeCycleMessages() const override { return 0; }

    // Keeps the surface and starts listening to the life cycle.
    virtual void mainDisplayInited(MirelDisplaySurfaceBase* surface);
    virtual void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams*) {}
    virtual void onAfterMainDisplaySurfaceRecreate() {}
    virtual void onFrameResolved() {}

    MirelDisplaySurfaceBase* mainDisplaySurface = nullptr; // not owned
};

class RenderPluginArrayDelegate : public RenderPluginDelegate
{
public:
    uint32_t RespondsToRenderPluginMessages() const override;
    uint32_t RespondsToLifeCycleMessages() const override;

    void mainDisplayInited(MirelDisplaySurfaceBase* surface) override;
    void onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params) override;
    void onAfterMainDisplaySurfaceRecreate() override;
    void onFrameResolved() override;
    void didBecomeActive(const Mirel::Host::Notification& notification) override;
    void willResignActive(const Mirel::Host::Notification& notification) override;
    void didEnterBackground(const Mirel::Host::Notification& notification) override;
    void willEnterForeground(const Mirel::Host::Notification& notification) override;
    void willTerminate(const Mirel::Host::Notification& notification) override;

    std::vector<std::shared_ptr<RenderPluginDelegate>> delegateArray;
};

// The shell's sends to the application controller's render delegate, each only when it answers.
void RenderPluginMainDisplayInited(MirelDisplaySurfaceBase* surface);
void RenderPluginBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params);
void RenderPluginAfterMainDisplaySurfaceRecreate();
void RenderPluginFrameResolved();
