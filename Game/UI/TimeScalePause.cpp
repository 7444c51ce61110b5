#include "Game/UI/TimeScalePause.h"

#include "ScriptAPI/Core/Time.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
// A flow that is a framework behaviour must have finished its own injection; any other live one
// may be read at once.
bool IsReady(const Ref<IPlaybackFlow>& flow)
{
    Ref<System::Object> object(flow.GetObject());
    Ref<Tarnwell::InjectableBehaviour> behaviour = SR::RefCast<Tarnwell::InjectableBehaviour>(object);
    if (!behaviour.IsNull())
        return Tarnwell::InjectableBehaviour::IsDependencyReady(behaviour);
    Ref<ME::Object> engineObject = SR::RefCast<ME::Object>(object);
    return engineObject.IsNull() ? !object.IsNull() : ME::EngineObjectIsAlive(engineObject);
}
} // namespace

void TimeScalePause::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    if (!IsReady(pauseState))
        return;
    ME::Time::set_timeScale(pauseState->get_IsPaused() ? kPausedTimeScale : kRunningTimeScale);
}

void TimeScalePause::OnDependenciesReleasing()
{
    InjectableBehaviour::OnDependenciesReleasing();
    ME::Time::set_timeScale(kRunningTimeScale);
}

void TimeScalePause::OnDestroyEx()
{
    ME::Time::set_timeScale(kRunningTimeScale);
    InjectableBehaviour::OnDestroyEx();
}

} // namespace Game
