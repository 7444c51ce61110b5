/*
 * Turns recording commands into state changes and calls on the engine component beside it, and
 * keeps the target list that each new recording starts from. OnEnableEx has to bind the engine
 * before recording commands, state queries or GetClip can work. Register reaches both the list and
 * a recording in progress, while Unregister changes the list alone.
 */
#include "Game/Replay/Recording/ReplayRecorder.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"

#include "ScriptAPI/Core/Debug.h"
#include "Game/Replay/ReplayClip.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

void ReplayRecorder::OnEnableEx()
{
    engine = GetComponent<ReplayRecordingEngine>();
}

void ReplayRecorder::Record()
{
    // StartRecording would reset the clock and drop the recorded objects; changing only the state
    // lets a recording paused at clock 12 go on from 12.
    if (engine->get_IsPaused())
    {
        engine->state = ReplayRecordingState::Recording;
        return;
    }
    // If a target is refused, the exception leaves from here, so neither the event nor the change
    // notice goes out.
    engine->StartRecording(targets);
    ReplayRecordStarted.Raise();
    // Whether there is a recording may have changed: the replay button follows it.
    NotifyChanged();
}

void ReplayRecorder::Pause()
{
    engine->state = ReplayRecordingState::Paused;
}

void ReplayRecorder::Stop()
{
    engine->state = ReplayRecordingState::Idle;
    ReplayRecordStopped.Raise();
    NotifyChanged();
}

void ReplayRecorder::SampleNow()
{
    // The clock moves first so that the sample lands on the new time.
    engine->AdvanceClock();
    engine->Sample();
}

Ref<ReplayClip> ReplayRecorder::GetClip()
{
    Ref<ReplayClip::Tracks> tracks = ReplayClip::Tracks::New();
    Ref<ReplayRecordingEngine::RecordedList> recorded = engine->recordedObjects;
    for (int32_t i = 0; i < recorded->Count(); ++i)
        tracks->Add((*recorded)[i]->track);
    return SR::New<ReplayClip>(tracks, engine->settings);
}

void ReplayRecorder::Register(Ref<IReplayTarget> target)
{
    if (target.IsNull())
        SR::ThrowNullReference();
    // Compares the target objects, not their game objects.
    for (int32_t i = 0; i < targets->Count(); ++i)
        if ((*targets)[i].GetObject() == target.GetObject())
        {
            Ref<ME::GameObject> gameObject = target->get_TargetGameObject();
            Ref<System::String> message =
                System::String::Concat(System::String::New("The replay target is registered already: "),
                                       gameObject.IsNull() ? System::String::New("null") : gameObject->get_name());
            ME::Debug::DebugLogErrorWithContext(message, Ref<ME::Object>(gameObject.Get()));
            return;
        }
    // Done before the list add so that an exception leaves the list unchanged. While idle, the
    // next StartRecording makes the IReplayable check instead.
    if (!engine->get_IsIdle())
        engine->AddTarget(target, true);
    targets->Add(target);
}

void ReplayRecorder::Unregister(Ref<IReplayTarget> target)
{
    for (int32_t i = 0; i < targets->Count(); ++i)
        if ((*targets)[i].GetObject() == target.GetObject())
        {
            // Stopping at the first match is enough, since Register keeps duplicates out.
            targets->RemoveAt(i);
            return;
        }
}
} // namespace Game
