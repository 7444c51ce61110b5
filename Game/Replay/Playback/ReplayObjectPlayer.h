#pragma once

#include "Game/Replay/Recording/ReplaySettings.h"
#include "ScriptAPI/Core/GameObject.h"

// Game.ReplayObjectPlayer: plays one object track of a clip. The first time the playback time lies
// in the track's span it makes its copy: a root track's from the prefab library, stripped to the
// kept component types and left inactive so that none of its scripts ever start; a child track's
// found by name inside its parent's copy. Inside the span the object's recorders write the track's
// values into the copy; outside it the copy is deactivated, not destroyed. A copy that could not be
// made is not tried again until a reset. Owned by the playback engine; main thread.

namespace Game
{
class ReplayAudioLibrary;
class ReplayObjectRecorder;
class ReplayPrefabLibrary;
} // namespace Game

namespace Game::Persistence
{
class RecordedObject;
} // namespace Game::Persistence

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayObjectPlayer final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayObjectPlayer, System::Object, "Game", "ReplayObjectPlayer")
    using TypeArray = System::TypeArrayOf<System::Type>;

    // A recorded name holding this is never searched for: such objects get names at run time that
    // a copy cannot match.
    static constexpr const char* kUnfindableMarker = "[Unfindable]";
    static constexpr const char* kNoPrefab = "Replay: no prefab in the library for the key ";
    static constexpr const char* kNoRootCopy = "Replay: no copy could be made of the recorded object ";
    static constexpr const char* kNoChildCopy = "Replay: no copy was found of the recorded object ";
    static constexpr const char* kInParent = " under ";
    static constexpr const char* kNotFoundIn = "Replay: no object named ";
    static constexpr const char* kNotFoundInside = " inside ";
    static constexpr const char* kNoReplayable = "Replay: the copy has no IReplayable, its pose is taken as local: ";
    static constexpr const char* kStripFailed = "Replay: not every component could be stripped from the copy ";
    static constexpr const char* kBadParentKind = "Replay: unknown parent kind of a recorded root object.";

    ReplayObjectPlayer();
    ReplayObjectPlayer(Ref<ReplayPrefabLibrary> prefabs, Ref<TypeArray> kept, Ref<Persistence::RecordedObject> track,
                       Ref<ReplayObjectPlayer> parent, ReplaySettings settings, Ref<ReplayAudioLibrary> audio);

    MIREL_FIELD(Ref<System::String>, instanceName);
    MIREL_FIELD(Ref<Persistence::RecordedObject>, track);
    // None for a root track.
    MIREL_FIELD(Ref<ReplayObjectPlayer>, parent);
    // None until the copy exists.
    MIREL_FIELD(Ref<ReplayObjectRecorder>, recorder);
    MIREL_FIELD(Ref<ReplayPrefabLibrary>, prefabLibrary);
    MIREL_FIELD(Ref<ReplayAudioLibrary>, audioLibrary);
    MIREL_FIELD(Ref<TypeArray>, keptTypes);
    MIREL_FIELD(ReplaySettings, settings) = {};
    MIREL_FIELD(Ref<MirelEngine::GameObject>, instance);
    // An attempt to get the copy was made.
    MIREL_FIELD(bool, created) = false;
    MIREL_FIELD(bool, worldSpace) = false;

    // The copy at time t; while paused sound sources are stopped instead of driven.
    void Apply(bool paused, float time);
    // A root's copy is destroyed (its children's with it); the next apply makes a new one.
    void Reset();
    Ref<MirelEngine::GameObject> get_Instance();
    MIREL_METHOD(Apply)
    MIREL_METHOD(Reset)
    MIREL_METHOD(get_Instance)

private:
    void Create();
    Ref<MirelEngine::GameObject> Spawn();
    void Strip(Ref<MirelEngine::GameObject> copy);
    Ref<MirelEngine::GameObject> FindInParent();
    bool IsKept(Ref<System::Type> type);
};

} // namespace Game
