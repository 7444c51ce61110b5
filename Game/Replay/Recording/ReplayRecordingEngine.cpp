#include "Game/Replay/Recording/ReplayRecordingEngine.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Audio/AudioObject.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Persistence/ReplayMessages.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"
#include "Game/Replay/Recording/ReplayTarget.h"

#include <algorithm>

namespace Game
{
namespace ME = MirelEngine;
namespace P = Persistence;
namespace SR = Mirel::ScriptRuntime;

ReplayRecordedObject::ReplayRecordedObject(Ref<ME::GameObject> gameObject, Ref<P::RecordedObject> track,
                                           ReplaySettings settings, bool worldSpace)
    : name(gameObject->get_name()), gameObject(gameObject), track(track), settings(settings),
      recorder(SR::New<ReplayObjectRecorder>(gameObject, track, settings, worldSpace, nullptr))
{
}

void ReplayRecordedObject::Sample(float time)
{
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(gameObject.Get())))
        return;
    if (!track->get_HasSamples())
        track->firstTime = time;
    track->lastTime = time;
    recorder->Record(time);
}

bool ReplayRecordingEngine::get_HasData()
{
    for (int32_t i = 0; i < recordedObjects->Count(); ++i)
        if ((*recordedObjects)[i]->track->get_HasSamples())
            return true;
    return false;
}

Ref<IReplayable> ReplayRecordingEngine::ReplayableOf(const Ref<IReplayTarget>& target)
{
    if (target.IsNull())
        SR::ThrowNullReference();
    Ref<IReplayable> replayable = SR::RefCast<IReplayable>(Ref<System::Object>(target.GetObject()));
    if (replayable.IsNull())
    {
        Ref<ME::GameObject> gameObject = target->get_TargetGameObject();
        const std::string name = gameObject.IsNull() ? std::string("null") : gameObject->get_name()->ToUTF8();
        SR::Raise<System::InvalidOperationException>("%s%s", kNotReplayable, name.c_str());
    }
    return replayable;
}

void ReplayRecordingEngine::StartRecording(Ref<TargetList> targets)
{
    // A target destroyed without unregistering has nothing left to record, and must not keep
    // every later recording from starting.
    const auto gone = [&](int32_t i) { return (*targets)[i] == nullptr; };
    // Checked before anything changes: a refused target must not cost the recording it replaces.
    for (int32_t i = 0; i < targets->Count(); ++i)
        if (!gone(i))
            ReplayableOf((*targets)[i]);
    clock = 0.0f;
    lastSampleTime = -std::numeric_limits<float>::infinity();
    state = ReplayRecordingState::Recording;
    recordedObjects = RecordedList::New();
    for (int32_t i = 0; i < targets->Count(); ++i)
        if (!gone(i))
            AddTarget((*targets)[i], false);
    Sample();
}

void ReplayRecordingEngine::AddTarget(Ref<IReplayTarget> target, bool sampleNow)
{
    Ref<IReplayable> replayable = ReplayableOf(target);
    Ref<ME::GameObject> root = target->get_TargetGameObject();
    if (root.IsNull())
        SR::ThrowNullReference();
    bool known = false;
    for (int32_t i = 0; i < recordedObjects->Count() && !known; ++i)
        known = (*recordedObjects)[i]->gameObject.Get() == root.Get();
    if (!known)
    {
        const bool worldSpace = replayable->get_UsesWorldSpace();
        Ref<P::RecordedObject> rootTrack =
            SR::New<P::RecordedObject>(replayable->get_PrefabKey(),
                                       static_cast<P::RecordedObjectKind>(replayable->get_ParentKind()));
        recordedObjects->Add(SR::New<ReplayRecordedObject>(root, rootTrack, settings, worldSpace));
        AddDescendants(root->get_transform(), rootTrack, worldSpace);
    }
    if (sampleNow)
        SampleAdded(root);
}

void ReplayRecordingEngine::AddDescendants(const Ref<ME::Transform>& parent, const Ref<P::RecordedObject>& rootTrack,
                                           bool worldSpace)
{
    // Depth first, inactive objects included: the engine's hierarchy order. A descendant that is
    // replayable itself is recorded only when it is registered, and then with everything below
    // it; taking that part here as well would record those objects twice, under two roots.
    const int32_t count = parent->get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::Transform> transform = parent->GetChild(i);
        Ref<ME::GameObject> child = transform->get_gameObject();
        if (!child->GetComponent(SR::TypeOf<IReplayable>()).IsNull())
            continue;
        // A voice of the audio controller only stands under the object while it plays: it is lent
        // from the controller's pool, no copy of the object has it, and it goes back unseen.
        if (!child->GetComponent(SR::TypeOf<AudioObject>()).IsNull())
            continue;
        recordedObjects->Add(
            SR::New<ReplayRecordedObject>(child, SR::New<P::RecordedObject>(rootTrack), settings, worldSpace));
        AddDescendants(transform, rootTrack, worldSpace);
    }
}

void ReplayRecordingEngine::SampleAdded(const Ref<ME::GameObject>& gameObject)
{
    Ref<P::RecordedObject> rootTrack;
    for (int32_t i = 0; i < recordedObjects->Count(); ++i)
        if (Ref<ReplayRecordedObject> entry = (*recordedObjects)[i]; entry->gameObject.Get() == gameObject.Get())
        {
            entry->Sample(clock);
            rootTrack = entry->track;
        }
    if (rootTrack.IsNull())
        return;
    for (int32_t i = 0; i < recordedObjects->Count(); ++i)
        if (Ref<ReplayRecordedObject> entry = (*recordedObjects)[i]; entry->track->parent.Get() == rootTrack.Get())
            entry->Sample(clock);
}

void ReplayRecordingEngine::AdvanceClock()
{
    // Unscaled and capped: the game's pause and time scale must not stop the recording's clock,
    // and one long frame (a load, a breakpoint) must not jump it.
    clock += std::min(ME::Time::get_unscaledDeltaTime(), ME::Time::get_maximumDeltaTime());
}

void ReplayRecordingEngine::Sample()
{
    if (clock > kMaximumClock)
        return;
    for (int32_t i = 0; i < recordedObjects->Count(); ++i)
        (*recordedObjects)[i]->Sample(clock);
    lastSampleTime = clock;
    lastSampleFrame = ME::Time::get_frameCount();
}

void ReplayRecordingEngine::Update()
{
    if (ME::Time::get_frameCount() == lastSampleFrame || state != ReplayRecordingState::Recording)
        return;
    AdvanceClock();
    if (clock >= lastSampleTime + settings.interval)
        Sample();
}
} // namespace Game
