/*
 * Carries the main display's events to the render delegate and lets an array delegate pass one
 * message on to many. The free functions at the end are where the events come in: each looks the
 * delegate up through the application controller, tests the answer bit of an optional message and
 * makes the call. An array delegate passes that test for the three optional messages, then repeats
 * it for each element. Life cycle messages come another way: a delegate gets them as a registered
 * listener, which it becomes when the main display is announced.
 */
#include "Classes/RenderPluginDelegate.h"

#include "Classes/MirelAppController.h"

using Mirel::Host::Notification;

void RenderPluginDelegate::mainDisplayInited(MirelDisplaySurfaceBase* surface)
{
    mainDisplaySurface = surface;
    RegisterLifeCycleListener(this);
}

uint32_t RenderPluginArrayDelegate::RespondsToRenderPluginMessages() const
{
    // The array answers for all three messages whatever its elements answer, so the mask is 1 | 2
    // | 4 = 7 and the choice falls to the per-element tests below. An element answering 4 gets
    // onFrameResolved and neither of the others.
    return kRespondsToOnBeforeMainDisplaySurfaceRecreate | kRespondsToOnAfterMainDisplaySurfaceRecreate |
           kRespondsToOnFrameResolved;
}

uint32_t RenderPluginArrayDelegate::RespondsToLifeCycleMessages() const
{
    return kRespondsToDidBecomeActive | kRespondsToWillResignActive | kRespondsToDidEnterBackground |
           kRespondsToWillEnterForeground | kRespondsToWillTerminate;
}

void RenderPluginArrayDelegate::mainDisplayInited(MirelDisplaySurfaceBase* surface)
{
    RenderPluginDelegate::mainDisplayInited(surface);
    for (const auto& element : delegateArray)
        if (element != nullptr)
            element->mainDisplayInited(surface);
}

void RenderPluginArrayDelegate::onBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    // The elements share one params pointer, so a change made by an earlier element is what the
    // next one sees. The loop walks the vector itself, so an element must not add to or remove
    // from delegateArray during the call.
    for (const auto& element : delegateArray)
        if (element != nullptr && (element->RespondsToRenderPluginMessages() & kRespondsToOnBeforeMainDisplaySurfaceRecreate))
            element->onBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginArrayDelegate::onAfterMainDisplaySurfaceRecreate()
{
    for (const auto& element : delegateArray)
        if (element != nullptr && (element->RespondsToRenderPluginMessages() & kRespondsToOnAfterMainDisplaySurfaceRecreate))
            element->onAfterMainDisplaySurfaceRecreate();
}

void RenderPluginArrayDelegate::onFrameResolved()
{
    for (const auto& element : delegateArray)
        if (element != nullptr && (element->RespondsToRenderPluginMessages() & kRespondsToOnFrameResolved))
            element->onFrameResolved();
}

#define MIREL_FORWARD_LIFE_CYCLE(message, bit)                                                                         \
    void RenderPluginArrayDelegate::message(const Notification& notification)                                        \
    {                                                                                                                  \
        for (const auto& element : delegateArray)                                                                      \
            if (element != nullptr && (element->RespondsToLifeCycleMessages() & (bit)))                               \
                element->message(notification);                                                                        \
    }
MIREL_FORWARD_LIFE_CYCLE(didBecomeActive, kRespondsToDidBecomeActive)
MIREL_FORWARD_LIFE_CYCLE(willResignActive, kRespondsToWillResignActive)
MIREL_FORWARD_LIFE_CYCLE(didEnterBackground, kRespondsToDidEnterBackground)
MIREL_FORWARD_LIFE_CYCLE(willEnterForeground, kRespondsToWillEnterForeground)
MIREL_FORWARD_LIFE_CYCLE(willTerminate, kRespondsToWillTerminate)
#undef MIREL_FORWARD_LIFE_CYCLE

namespace
{
RenderPluginDelegate* Delegate()
{
    // Asked afresh at each send, so a delegate set later is picked up from the next message on.
    const MirelAppController* controller = GetAppController();
    return controller != nullptr ? controller->renderDelegate : nullptr;
}
} // namespace

void RenderPluginMainDisplayInited(MirelDisplaySurfaceBase* surface)
{
    // No answer bit exists for this message, so a delegate that is set gets it untested.
    if (RenderPluginDelegate* delegate = Delegate())
        delegate->mainDisplayInited(surface);
}

void RenderPluginBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* params)
{
    RenderPluginDelegate* delegate = Delegate();
    if (delegate != nullptr &&
        (delegate->RespondsToRenderPluginMessages() & RenderPluginDelegate::kRespondsToOnBeforeMainDisplaySurfaceRecreate))
        delegate->onBeforeMainDisplaySurfaceRecreate(params);
}

void RenderPluginAfterMainDisplaySurfaceRecreate()
{
    RenderPluginDelegate* delegate = Delegate();
    if (delegate != nullptr &&
        (delegate->RespondsToRenderPluginMessages() & RenderPluginDelegate::kRespondsToOnAfterMainDisplaySurfaceRecreate))
        delegate->onAfterMainDisplaySurfaceRecreate();
}

void RenderPluginFrameResolved()
{
    RenderPluginDelegate* delegate = Delegate();
    if (delegate != nullptr && (delegate->RespondsToRenderPluginMessages() & RenderPluginDelegate::kRespondsToOnFrameResolved))
        delegate->onFrameResolved();
}
