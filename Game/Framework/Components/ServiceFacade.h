#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Component.h"

// The script side of one native device service: one live instance for the program, kept across
// scene loads, that forwards the game's requests to the native side through four request
// delegates and hears the native side's answers as named messages. It runs one operation at a
// time: the repeatable request is queued while an operation runs and issued once it finishes (and
// after every finish while auto-repeat is set). Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

using ServiceRequest = Mirel::ScriptRuntime::Delegate<void()>;
using ServiceNotification = Mirel::ScriptRuntime::Delegate<void()>;

class ServiceFacade : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ServiceFacade, MirelEngine::MonoBehaviour, "Tarnwell", "ServiceFacade")

    // The name of the object that carries the live facade; the native side sends to it.
    static constexpr const char* kObjectName = "ServiceFacade";
    // The messages through which the native side answers.
    static constexpr const char* kStartedMessage = "OnNativeOperationStarted";
    static constexpr const char* kFinishedMessage = "OnNativeOperationFinished";
    static constexpr const char* kCancelledMessage = "OnNativeOperationCancelled";

    MIREL_STATIC_FIELD_F(Ref<ServiceFacade>, instance, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_FIELD(bool, isAvailable) = false;
    MIREL_FIELD_F(bool, isBusy, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, isQueued, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD(bool, autoRepeat) = false;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, OperationStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, OperationFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, OperationCancelled, Mirel::ScriptRuntime::kFieldPrivate);
    // Set by the native bridge; a request without a delegate does nothing.
    MIREL_FIELD(Ref<ServiceRequest>, startRequest);
    MIREL_FIELD(Ref<ServiceRequest>, stopRequest);
    MIREL_FIELD(Ref<ServiceRequest>, thirdRequest);
    MIREL_FIELD(Ref<ServiceRequest>, repeatableRequest);

    // The live facade, or null; never makes one.
    static Ref<ServiceFacade> GetExistingInstance();
    MIREL_METHOD(GetExistingInstance)

    bool get_IsAvailable() { return isAvailable; }
    bool get_IsBusy() { return isBusy; }
    bool get_IsQueued() { return isQueued; }
    MIREL_METHOD(get_IsAvailable)
    MIREL_METHOD(get_IsBusy)
    MIREL_METHOD(get_IsQueued)

    void add_OperationStarted(Ref<ServiceNotification> handler) { OperationStarted += handler.Get(); }
    void remove_OperationStarted(Ref<ServiceNotification> handler) { OperationStarted -= handler.Get(); }
    void add_OperationFinished(Ref<ServiceNotification> handler) { OperationFinished += handler.Get(); }
    void remove_OperationFinished(Ref<ServiceNotification> handler) { OperationFinished -= handler.Get(); }
    void add_OperationCancelled(Ref<ServiceNotification> handler) { OperationCancelled += handler.Get(); }
    void remove_OperationCancelled(Ref<ServiceNotification> handler) { OperationCancelled -= handler.Get(); }
    MIREL_METHOD(add_OperationStarted)
    MIREL_METHOD(remove_OperationStarted)
    MIREL_METHOD(add_OperationFinished)
    MIREL_METHOD(remove_OperationFinished)
    MIREL_METHOD(add_OperationCancelled)
    MIREL_METHOD(remove_OperationCancelled)

    void RequestStart() { Issue(startRequest); }
    void RequestStop() { Issue(stopRequest); }
    void RequestThird() { Issue(thirdRequest); }
    void RequestRepeatable() { Issue(repeatableRequest); }
    // Issues the repeatable request now, or queues it while an operation runs.
    void IssueOrQueueRepeatable();
    MIREL_METHOD(RequestStart)
    MIREL_METHOD(RequestStop)
    MIREL_METHOD(RequestThird)
    MIREL_METHOD(RequestRepeatable)
    MIREL_METHOD(IssueOrQueueRepeatable)

    // The native side's answers.
    void OnNativeOperationStarted();
    void OnNativeOperationFinished();
    void OnNativeOperationCancelled();
    MIREL_METHOD(OnNativeOperationStarted)
    MIREL_METHOD(OnNativeOperationFinished)
    MIREL_METHOD(OnNativeOperationCancelled)

    // The first facade to wake takes the slot and its object is kept across loads; a later one
    // stays an ordinary component.
    void Awake();
    void OnDestroy();

private:
    static void Issue(const Ref<ServiceRequest>& request)
    {
        if (!request.IsNull())
            request->Invoke();
    }
};

} // namespace Tarnwell
