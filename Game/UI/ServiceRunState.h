#pragma once

#include "Game/Framework/Components/ServiceFacade.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// What the screens know of the device's native service: the service-control interface and its
// two implementations, ServiceRunState, which mirrors the framework's service facade, and
// NullServiceControl, for builds and scenes without the service. The screens never talk to the
// facade themselves. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using ServiceStatusHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;
using ServiceEventHandler = Mirel::ScriptRuntime::Delegate<void()>;

// The operations keep their places: callers and implementations agree on them by position.
class IServiceControl
{
    MIREL_INTERFACE(IServiceControl, "Game", "IServiceControl")
    virtual void add_StatusChanged(Ref<ServiceStatusHandler> handler) = 0;
    virtual void remove_StatusChanged(Ref<ServiceStatusHandler> handler) = 0;
    virtual void add_Started(Ref<ServiceEventHandler> handler) = 0;
    virtual void remove_Started(Ref<ServiceEventHandler> handler) = 0;
    virtual void add_Stopped(Ref<ServiceEventHandler> handler) = 0;
    virtual void remove_Stopped(Ref<ServiceEventHandler> handler) = 0;
    virtual void add_Cancelled(Ref<ServiceEventHandler> handler) = 0;
    virtual void remove_Cancelled(Ref<ServiceEventHandler> handler) = 0;
    virtual bool IsSupported() = 0;
    virtual bool IsAvailable() = 0;
    virtual bool IsAvailableNow() = 0;
    virtual bool IsEnabledOption() = 0;
    virtual bool IsActive() = 0;
    virtual bool IsBusy() = 0;
    virtual bool IsStopping() = 0;
    virtual bool IsIdle() = 0;
    virtual void StartOperation() = 0;
    virtual void StopOperation() = 0;
    virtual void RequestThird() = 0;
    virtual void RequestRepeatable() = 0;
    virtual void RequestFifth() = 0;
    MIREL_METHOD(add_StatusChanged)
    MIREL_METHOD(remove_StatusChanged)
    MIREL_METHOD(add_Started)
    MIREL_METHOD(remove_Started)
    MIREL_METHOD(add_Stopped)
    MIREL_METHOD(remove_Stopped)
    MIREL_METHOD(add_Cancelled)
    MIREL_METHOD(remove_Cancelled)
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsAvailableNow)
    MIREL_METHOD(IsEnabledOption)
    MIREL_METHOD(IsActive)
    MIREL_METHOD(IsBusy)
    MIREL_METHOD(IsStopping)
    MIREL_METHOD(IsIdle)
    MIREL_METHOD(StartOperation)
    MIREL_METHOD(StopOperation)
    MIREL_METHOD(RequestThird)
    MIREL_METHOD(RequestRepeatable)
    MIREL_METHOD(RequestFifth)

protected:
    ~IServiceControl() = default;
};

// Mirrors the facade: idle (0) until the facade reports a start, running (1) until it reports a
// finish or a cancellation, stopping (2) from the stop command until then. The facade is a
// persistent singleton made at start-up; without one the queries that need it answer false and
// the commands that need it log a warning and do nothing.
class ServiceRunState : public Tarnwell::InjectableBehaviour, public IServiceControl
{
    MIREL_CLASS(ServiceRunState, Tarnwell::InjectableBehaviour, "Game", "ServiceRunState")
    MIREL_IMPLEMENTS(IServiceControl)

    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kRunning = 1;
    static constexpr int32_t kStopping = 2;

    // The log lines, before the figures they name.
    static constexpr const char* kEnabledLine = "ServiceRunState: facade available = ";
    static constexpr const char* kAvailableNowLine = "ServiceRunState: asking ServiceFacade, available = ";
    static constexpr const char* kStartLine = "ServiceRunState: start requested";
    static constexpr const char* kThirdLine = "ServiceRunState: third request";
    static constexpr const char* kRepeatableLine = "ServiceRunState: repeatable request in state ";
    static constexpr const char* kQueueLine = "ServiceRunState: an operation runs; the facade issues or queues it";
    static constexpr const char* kStartedLine = "ServiceRunState: operation started, busy = ";
    static constexpr const char* kFinishedLine = "ServiceRunState: operation finished, busy = ";
    static constexpr const char* kNoFacadeWarning = "ServiceRunState: there is no ServiceFacade; ignored ";

    MIREL_FIELD(bool, enabledOption) = true;
    MIREL_FIELD_F(bool, available, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, active, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int32_t, state, Mirel::ScriptRuntime::kFieldPrivate) = kIdle;
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, StatusChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Started, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Stopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Cancelled, Mirel::ScriptRuntime::kFieldPrivate);
    // Kept for the screens that subscribe to it; this class never raises it, nor StatusChanged.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Ended, Mirel::ScriptRuntime::kFieldPrivate);
    // The handlers this component hands the facade, made once, so that they can be removed.
    MIREL_FIELD_F(Ref<Tarnwell::ServiceNotification>, onStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::ServiceNotification>, onFinished, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::ServiceNotification>, onCancelled, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)

    void OnOperationStarted();
    void OnOperationFinished();
    void OnOperationCancelled();
    MIREL_METHOD(OnOperationStarted)
    MIREL_METHOD(OnOperationFinished)
    MIREL_METHOD(OnOperationCancelled)

    // 0 idle, 1 running, 2 stopping (the injection state is the base's get_State).
    int32_t get_RunState() const { return state; }

    void add_StatusChanged(Ref<ServiceStatusHandler> handler) override { StatusChanged += handler.Get(); }
    void remove_StatusChanged(Ref<ServiceStatusHandler> handler) override { StatusChanged -= handler.Get(); }
    void add_Started(Ref<ServiceEventHandler> handler) override { Started += handler.Get(); }
    void remove_Started(Ref<ServiceEventHandler> handler) override { Started -= handler.Get(); }
    void add_Stopped(Ref<ServiceEventHandler> handler) override { Stopped += handler.Get(); }
    void remove_Stopped(Ref<ServiceEventHandler> handler) override { Stopped -= handler.Get(); }
    void add_Cancelled(Ref<ServiceEventHandler> handler) override { Cancelled += handler.Get(); }
    void remove_Cancelled(Ref<ServiceEventHandler> handler) override { Cancelled -= handler.Get(); }
    void add_Ended(Ref<ServiceEventHandler> handler) { Ended += handler.Get(); }
    void remove_Ended(Ref<ServiceEventHandler> handler) { Ended -= handler.Get(); }
    MIREL_METHOD(add_StatusChanged)
    MIREL_METHOD(remove_StatusChanged)
    MIREL_METHOD(add_Started)
    MIREL_METHOD(remove_Started)
    MIREL_METHOD(add_Stopped)
    MIREL_METHOD(remove_Stopped)
    MIREL_METHOD(add_Cancelled)
    MIREL_METHOD(remove_Cancelled)
    MIREL_METHOD(add_Ended)
    MIREL_METHOD(remove_Ended)

    bool IsSupported() override { return true; }
    bool IsAvailable() override { return available; }
    bool IsAvailableNow() override;
    bool IsEnabledOption() override { return enabledOption; }
    bool IsActive() override { return active; }
    bool IsBusy() override;
    bool IsStopping() override { return state == kStopping; }
    bool IsIdle() override { return state == kIdle; }
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsAvailableNow)
    MIREL_METHOD(IsEnabledOption)
    MIREL_METHOD(IsActive)
    MIREL_METHOD(IsBusy)
    MIREL_METHOD(IsStopping)
    MIREL_METHOD(IsIdle)

    // Refused outside idle.
    void StartOperation() override;
    // From any state, idle included: the next finish returns to idle.
    void StopOperation() override;
    void RequestThird() override;
    void RequestRepeatable() override;
    void RequestFifth() override {}
    MIREL_METHOD(StartOperation)
    MIREL_METHOD(StopOperation)
    MIREL_METHOD(RequestThird)
    MIREL_METHOD(RequestRepeatable)
    MIREL_METHOD(RequestFifth)

private:
    // The live facade; null, with a warning naming the command, when there is none.
    Ref<Tarnwell::ServiceFacade> FacadeFor(const char* command);
};

// Answers every query with false and ignores every command; its events keep their subscribers,
// but nothing raises them.
class NullServiceControl : public System::Object, public IServiceControl
{
    MIREL_CLASS(NullServiceControl, System::Object, "Game", "NullServiceControl")
    MIREL_IMPLEMENTS(IServiceControl)

    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, StatusChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Started, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Stopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, Cancelled, Mirel::ScriptRuntime::kFieldPrivate);

    void add_StatusChanged(Ref<ServiceStatusHandler> handler) override { StatusChanged += handler.Get(); }
    void remove_StatusChanged(Ref<ServiceStatusHandler> handler) override { StatusChanged -= handler.Get(); }
    void add_Started(Ref<ServiceEventHandler> handler) override { Started += handler.Get(); }
    void remove_Started(Ref<ServiceEventHandler> handler) override { Started -= handler.Get(); }
    void add_Stopped(Ref<ServiceEventHandler> handler) override { Stopped += handler.Get(); }
    void remove_Stopped(Ref<ServiceEventHandler> handler) override { Stopped -= handler.Get(); }
    void add_Cancelled(Ref<ServiceEventHandler> handler) override { Cancelled += handler.Get(); }
    void remove_Cancelled(Ref<ServiceEventHandler> handler) override { Cancelled -= handler.Get(); }
    MIREL_METHOD(add_StatusChanged)
    MIREL_METHOD(remove_StatusChanged)
    MIREL_METHOD(add_Started)
    MIREL_METHOD(remove_Started)
    MIREL_METHOD(add_Stopped)
    MIREL_METHOD(remove_Stopped)
    MIREL_METHOD(add_Cancelled)
    MIREL_METHOD(remove_Cancelled)

    bool IsSupported() override { return false; }
    bool IsAvailable() override { return false; }
    bool IsAvailableNow() override { return false; }
    bool IsEnabledOption() override { return false; }
    bool IsActive() override { return false; }
    bool IsBusy() override { return false; }
    bool IsStopping() override { return false; }
    bool IsIdle() override { return false; }
    void StartOperation() override {}
    void StopOperation() override {}
    void RequestThird() override {}
    void RequestRepeatable() override {}
    void RequestFifth() override {}
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsAvailableNow)
    MIREL_METHOD(IsEnabledOption)
    MIREL_METHOD(IsActive)
    MIREL_METHOD(IsBusy)
    MIREL_METHOD(IsStopping)
    MIREL_METHOD(IsIdle)
    MIREL_METHOD(StartOperation)
    MIREL_METHOD(StopOperation)
    MIREL_METHOD(RequestThird)
    MIREL_METHOD(RequestRepeatable)
    MIREL_METHOD(RequestFifth)
};

} // namespace Game
