#pragma once

#include "Game/Replay/Recording/ReplaySettings.h"
#include "ScriptAPI/Core/GameObject.h"

// Game.ReplayObjectRecorder: the component recorders of one recorded or played game object, in
// their fixed order: the game object and its transform always, then the bridge part, renderer, UI
// text, blend shapes, particle system, vehicle damage colour, toggle and sound source that the
// object itself carries (not its children). Made once per recording or playback of the object;
// main thread.

namespace Game
{
class IReplayComponentRecorder;
class ReplayAudioLibrary;
} // namespace Game

namespace Game::Persistence
{
class RecordedObject;
} // namespace Game::Persistence

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayObjectRecorder final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayObjectRecorder, System::Object, "Game", "ReplayObjectRecorder")
    using RecorderList = System::Collections::Generic::List<Ref<IReplayComponentRecorder>>;

    ReplayObjectRecorder();
    // Without a record the set stays empty; a game object that is gone raises
    // NullReferenceException once the first recorder is made. The audio library is the
    // playback's (none while recording).
    ReplayObjectRecorder(Ref<MirelEngine::GameObject> gameObject, Ref<Persistence::RecordedObject> track,
                         ReplaySettings settings, bool worldSpace, Ref<ReplayAudioLibrary> audioLibrary);

    MIREL_FIELD(Ref<RecorderList>, recorders);

    void Record(float time);
    // Recorders whose tracks hold nothing are passed over: such a track throws at every read, and
    // would keep the recorders after it from being applied.
    void Apply(float time);
    MIREL_METHOD(Record)
    MIREL_METHOD(Apply)
};
} // namespace Game
