/*
 * Mirrors the facade's three notifications in a small state, raises events for the screens and
 * passes their commands on. Enabling subscribes the handlers and disabling removes them, with the
 * facade looked up anew each time and never kept. A start command leaves the state alone, as it
 * changes when the facade reports the start. The stop command changes it at once, and the finish
 * or cancellation brings it back to idle.
 */
#include "Game/UI/ServiceRunState.h"

#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Tarnwell::ServiceFacade;

namespace
{
void Log(const char* line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line)));
}

void LogWith(const char* line, Ref<System::Object> figure)
{
    ME::Debug::DebugLogMessage(
        Ref<System::Object>(System::String::Concat(System::String::New(line), figure->ToString())));
}
} // namespace

Ref<ServiceFacade> ServiceRunState::FacadeFor(const char* command)
{
    Ref<ServiceFacade> facade = ServiceFacade::GetExistingInstance();
    if (facade.IsNull())
        ME::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::Concat(System::String::New(kNoFacadeWarning), System::String::New(command))));
    return facade;
}

void ServiceRunState::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    Ref<ServiceFacade> facade = ServiceFacade::GetExistingInstance();
    if (facade.IsNull())
        return;
    // Null until the first enable that finds a facade; OnDisableEx takes the null to mean that
    // nothing was ever subscribed.
    if (onStarted.IsNull())
    {
        Ref<ServiceRunState> self(this);
        onStarted = Tarnwell::ServiceNotification::FromLambda([self] { self->OnOperationStarted(); });
        onFinished = Tarnwell::ServiceNotification::FromLambda([self] { self->OnOperationFinished(); });
        onCancelled = Tarnwell::ServiceNotification::FromLambda([self] { self->OnOperationCancelled(); });
    }
    facade->add_OperationStarted(onStarted);
    facade->add_OperationFinished(onFinished);
    facade->add_OperationCancelled(onCancelled);
    // A snapshot: IsAvailable answers with it until the next enable that finds a facade, while
    // IsAvailableNow asks the facade itself.
    available = facade->get_IsAvailable();
    LogWith(kEnabledLine, SR::Box(available));
}

void ServiceRunState::OnDisableEx()
{
    InjectableBehaviour::OnDisableEx();
    Ref<ServiceFacade> facade = ServiceFacade::GetExistingInstance();
    if (facade.IsNull() || onStarted.IsNull())
        return;
    facade->remove_OperationStarted(onStarted);
    facade->remove_OperationFinished(onFinished);
    facade->remove_OperationCancelled(onCancelled);
}

void ServiceRunState::OnOperationStarted()
{
    // Both fields are set before the event, so a subscriber that asks IsActive or IsIdle from its
    // handler sees the running state.
    active = true;
    state = kRunning;
    LogWith(kStartedLine, SR::Box(IsBusy()));
    Started.Raise();
    NotifyChanged();
}

void ServiceRunState::OnOperationFinished()
{
    // Idle comes before Stopped is raised, so a subscriber can call StartOperation from its
    // handler without being refused.
    state = kIdle;
    LogWith(kFinishedLine, SR::Box(IsBusy()));
    Stopped.Raise();
    NotifyChanged();
}

void ServiceRunState::OnOperationCancelled()
{
    state = kIdle;
    Cancelled.Raise();
    active = false;
    NotifyChanged();
}

bool ServiceRunState::IsAvailableNow()
{
    Ref<ServiceFacade> facade = FacadeFor("IsAvailableNow");
    if (facade.IsNull())
        return false;
    LogWith(kAvailableNowLine, SR::Box(facade->get_IsAvailable()));
    return facade->get_IsAvailable();
}

bool ServiceRunState::IsBusy()
{
    // Does not go through FacadeFor, so asking without a facade gives false and logs no warning.
    Ref<ServiceFacade> facade = ServiceFacade::GetExistingInstance();
    return !facade.IsNull() && facade->get_IsBusy();
}

void ServiceRunState::StartOperation()
{
    if (state != kIdle)
        return;
    Ref<ServiceFacade> facade = FacadeFor("StartOperation");
    if (facade.IsNull())
        return;
    Log(kStartLine);
    facade->RequestStart();
}

void ServiceRunState::StopOperation()
{
    // Without a facade no finish can come to end the stop, so the state stays.
    Ref<ServiceFacade> facade = FacadeFor("StopOperation");
    if (facade.IsNull())
        return;
    // Set before the request: if the facade reported the finish from inside RequestStop, setting
    // it afterwards would overwrite idle with stopping.
    state = kStopping;
    facade->RequestStop();
}

void ServiceRunState::RequestThird()
{
    Ref<ServiceFacade> facade = FacadeFor("RequestThird");
    if (facade.IsNull())
        return;
    Log(kThirdLine);
    facade->RequestThird();
}

void ServiceRunState::RequestRepeatable()
{
    Ref<ServiceFacade> facade = FacadeFor("RequestRepeatable");
    if (facade.IsNull())
        return;
    LogWith(kRepeatableLine, SR::Box(state));
    // In states 1 and 2 the facade decides between issuing and queueing; in state 0 the request
    // goes to it directly.
    if (state == kRunning || state == kStopping)
    {
        Log(kQueueLine);
        facade->IssueOrQueueRepeatable();
        return;
    }
    facade->RequestRepeatable();
}

} // namespace Game
