/*
 * Plays one recorded track by lazily obtaining a scene object for it and letting that object's
 * recorders write keyframes into it. Apply is the driver: the first call inside the track's span
 * runs Create, which spawns and strips a root copy or searches the parent's copy for a child. The
 * instance, created and recorder fields together tell an untried track from a failed or a working
 * one, and Reset returns them to untried. A child reads its parent's instance and worldSpace, so
 * the parent's player has to be applied first.
 */
#include "Game/Replay/Playback/ReplayObjectPlayer.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Objects/ComponentRemoval.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Replay/Playback/ReplayRoots.h"
#include "Game/Replay/Recording/ReplayComponentRecorders.h"
#include "Game/Replay/Recording/ReplayTarget.h"
#include "Game/Utilities/PrefabPlaceholder.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Transform.h"
#include "Game/Replay/Playback/ReplayPrefabLibrary.h"
#include "Game/Replay/Recording/ReplayObjectRecorder.h"

namespace Game
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using System::String;
using Text = Ref<String>;

namespace
{
Text Literal(const char* text)
{
    return Text(String::New(text));
}

Text Quoted(const Text& text)
{
    return Tarnwell::StringHelpers::Quote(text);
}

bool Alive(const Ref<ME::GameObject>& object)
{
    // Asks the engine rather than testing the reference, because a destroyed object can still be
    // referenced.
    return ME::IsAlive(Ref<ME::Object>(object.Get()));
}

// The recorded name of the object a track belongs to.
Text RecordedName(const Ref<Persistence::RecordedObject>& track)
{
    return track->gameObject.IsNull() ? Text(String::Empty()) : track->gameObject->name;
}

void LogError(const Text& message, const Ref<ME::GameObject>& context)
{
    Ref<System::Object> boxed(message.Get());
    // A dead or null context is dropped, so callers may pass whatever they have.
    if (Alive(context))
        ME::Debug::DebugLogErrorWithContext(boxed, Ref<ME::Object>(context.Get()));
    else
        ME::Debug::DebugLogErrorMessage(boxed);
}
} // namespace

ReplayObjectPlayer::ReplayObjectPlayer() = default;

// Only stores its inputs; no scene object is touched until Apply reaches the span.
ReplayObjectPlayer::ReplayObjectPlayer(Ref<ReplayPrefabLibrary> prefabs, Ref<TypeArray> kept,
                                       Ref<Persistence::RecordedObject> track_, Ref<ReplayObjectPlayer> parent_,
                                       ReplaySettings settings_, Ref<ReplayAudioLibrary> audio)
    : track(track_), parent(parent_), prefabLibrary(prefabs), audioLibrary(audio), keptTypes(kept), settings(settings_)
{
}

Ref<ME::GameObject> ReplayObjectPlayer::get_Instance()
{
    // A destroyed copy is reported as null, which lets FindInParent get by with a plain null test.
    return Alive(instance) ? instance : nullptr;
}

void ReplayObjectPlayer::Apply(bool paused, float time)
{
    if (!track->get_HasSamples())
        return;
    // The copy failed or was destroyed from outside. Without this return, every frame inside the
    // span would attempt and log it again.
    if (!Alive(instance) && created)
        return;
    // Both ends are inclusive. With a span of 2 to 5, time 1.9 creates nothing, 2.0 creates the
    // copy, 5.0 still applies and 5.1 deactivates it.
    if (track->firstTime <= time && time <= track->lastTime)
    {
        if (!Alive(instance))
            Create();
        // Create may just have failed, which leaves the recorder null.
        if (!Alive(instance) || recorder.IsNull())
            return;
        Ref<ReplayObjectRecorder::RecorderList> recorders = recorder->recorders;
        for (int32_t i = 0; i < recorders->Count(); ++i)
        {
            Ref<IReplayComponentRecorder> each = (*recorders)[i];
            if (paused)
                if (Ref<ReplayAudioSourceRecorder> audio = SR::RefCast<ReplayAudioSourceRecorder>(each);
                    !audio.IsNull())
                {
                    // Skips the keyframes as well, since applying them could start the sound again
                    // while the time stands still.
                    audio->Stop();
                    continue;
                }
            // A recorder without keyframes has no value to write, so its component is left as it
            // is.
            if (each->HasKeyframes())
                each->Apply(time);
        }
    }
    else if (Alive(instance))
        instance->SetActive(false);
}

void ReplayObjectPlayer::Reset()
{
    // A child's instance lies inside the root's hierarchy and goes with it, so only the root
    // destroys anything.
    if (Alive(instance) && track->get_IsRoot())
        ME::Object::ObjectDestroyOneArg(Ref<ME::Object>(instance.Get()));
    instance = nullptr;
    // Clearing this flag is what permits a new attempt after a failure.
    created = false;
    recorder = nullptr;
}

void ReplayObjectPlayer::Create()
{
    // Set before the attempt, so that a failure counts as tried too.
    created = true;
    if (track->get_IsRoot())
    {
        instance = Spawn();
        if (Alive(instance))
        {
            // Has to be read before Strip, which may remove the very component that implements the
            // interface.
            Ref<IReplayable> replayable = Tarnwell::GameObjectHelpers::ComponentOfType<IReplayable>(instance);
            if (replayable.IsNull())
            {
                ME::Debug::DebugLogWarningWithContext(
                    Ref<System::Object>(String::Concat(Literal(kNoReplayable), Quoted(instance->get_name())).Get()),
                    Ref<ME::Object>(instance.Get()));
                worldSpace = false;
            }
            else
                worldSpace = replayable->get_UsesWorldSpace();
            Strip(instance);
        }
    }
    else
    {
        // A child has no query of its own: the root's choice is passed down, level by level, from
        // parent to child.
        worldSpace = parent->worldSpace;
        // Children are not stripped here, because the root's strip already covered its whole
        // hierarchy.
        instance = FindInParent();
    }
    if (!Alive(instance))
    {
        // Replaces a possibly dead reference with a plain null; the recorder stays null too, so
        // Apply does nothing for this track until a reset.
        instance = nullptr;
        if (track->get_IsRoot())
            LogError(String::Concat(Literal(kNoRootCopy), Quoted(RecordedName(track))), nullptr);
        else
            LogError(String::Concat(Literal(kNoChildCopy), Quoted(RecordedName(track)), Literal(kInParent),
                                    Quoted(RecordedName(parent->track))),
                     parent->get_Instance());
        return;
    }
    instanceName = instance->get_name();
    // Built last, once stripping has settled which components the copy still has.
    recorder = SR::New<ReplayObjectRecorder>(instance, track, settings, worldSpace, audioLibrary);
}

Ref<ME::GameObject> ReplayObjectPlayer::Spawn()
{
    // A missing library is handled like a missing key: logged here, then reported again by Create
    // under the recorded object's name.
    Ref<ReplayPrefabEntry> entry = prefabLibrary.IsNull() ? nullptr : prefabLibrary->FindEntry(track->identifier);
    if (entry.IsNull())
    {
        LogError(String::Concat(Literal(kNoPrefab), Quoted(track->identifier)), nullptr);
        return nullptr;
    }
    Ref<ME::GameObject> parentObject;
    // The recorded kind selects the parent: Kind0 goes under the replay root, Kind1 under the
    // anchor, and any other value raises.
    switch (track->kind)
    {
    case Persistence::RecordedObjectKind::Kind0:
        parentObject = ReplayRoots::get_Root();
        break;
    case Persistence::RecordedObjectKind::Kind1:
        parentObject = ReplayRoots::get_Anchor();
        break;
    default:
        SR::Raise<System::InvalidOperationException>("%s", kBadParentKind);
    }
    // A missing anchor leaves the copy at the top of the scene rather than losing it.
    Ref<ME::Transform> parentTransform = Alive(parentObject) ? parentObject->get_transform() : nullptr;
    // Spawned inactive so that no script of the prefab starts before Strip has removed it.
    return Tarnwell::GameObjectHelpers::InstantiateNamed(entry->prefab, parentTransform, std::nullopt, std::nullopt,
                                                         std::nullopt, nullptr, Tarnwell::SpawnActivation::Inactive);
}

bool ReplayObjectPlayer::IsKept(Ref<System::Type> type)
{
    // The engine never removes a transform; asking it to would only make the strip report failure.
    if (SR::TypeOf<ME::Transform>()->IsAssignableFrom(type))
        return true;
    // Without a list only transforms are kept.
    if (keptTypes.IsNull())
        return false;
    for (int32_t i = 0; i < keptTypes->GetLength(); ++i)
    {
        Ref<System::Type> kept = (*keptTypes)[i];
        // Tests assignability rather than equality, so listing a base class also keeps its
        // subclasses.
        if (!kept.IsNull() && kept->IsAssignableFrom(type))
            return true;
    }
    return false;
}

void ReplayObjectPlayer::Strip(Ref<ME::GameObject> copy)
{
    // Placeholders are built before the components are gathered, so that anything a build adds
    // below the copy is stripped as well. Passing true includes inactive objects, which matters
    // because the copy itself is inactive.
    Ref<System::TypeArrayOf<PrefabPlaceholder>> nested = copy->GetComponentsInChildren<PrefabPlaceholder>(true);
    for (int32_t i = 0; i < nested->GetLength(); ++i)
        if (ME::IsAlive(Ref<ME::Object>((*nested)[i].Get())))
            (*nested)[i]->BuildRecursive();

    Ref<ME::GameObject::ComponentArray> components = copy->GetComponentsInChildren(SR::TypeOf<ME::Component>(), true);
    // Components are collected first and removed in one call, which leaves their removal order to
    // RemoveInOrder.
    Ref<Tarnwell::ComponentRemoval::ComponentList> doomed = Tarnwell::ComponentRemoval::ComponentList::New();
    for (int32_t i = 0; i < components->GetLength(); ++i)
    {
        Ref<ME::Component> component = (*components)[i];
        if (!component.IsNull() && !IsKept(Ref<System::Type>(component->GetType())))
            doomed->Add(component);
    }
    // A failed strip is only logged; the copy is still used.
    if (!Tarnwell::ComponentRemoval::RemoveInOrder(doomed))
        LogError(String::Concat(Literal(kStripFailed), Quoted(copy->get_name())), copy);
}

Ref<ME::GameObject> ReplayObjectPlayer::FindInParent()
{
    const Text name = RecordedName(track);
    // Returns without a search or a message of its own; Create still logs the missing copy.
    if (!name.IsNull() && name->Contains(Literal(kUnfindableMarker)))
        return nullptr;
    // A parent whose own copy failed has nothing to search: the child is simply not found.
    Ref<ME::GameObject> root = parent->get_Instance();
    if (root.IsNull())
    {
        LogError(String::Concat(Literal(kNotFoundIn), Quoted(name), Literal(kNotFoundInside),
                                Quoted(RecordedName(parent->track))),
                 nullptr);
        return nullptr;
    }
    // The search includes the parent's copy itself as well as inactive descendants.
    Ref<System::TypeArrayOf<ME::Transform>> all = root->GetComponentsInChildren<ME::Transform>(true);
    for (int32_t i = 0; i < all->GetLength(); ++i)
    {
        Ref<ME::GameObject> candidate = (*all)[i]->get_gameObject();
        // The first match in array order wins when several objects share the name.
        if (String::Equals(candidate->get_name(), name))
            return candidate;
    }
    LogError(String::Concat(Literal(kNotFoundIn), Quoted(name), Literal(kNotFoundInside), Quoted(root->get_name())),
             root);
    return nullptr;
}

} // namespace Game
