#pragma once

#include "Game/Framework/Audio/AudioObject.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"

// A debug aid of the test levels and the described levels: once a frame, after the scripts' updates,
// it logs one line "AudioPlayLog: play <audio id> at dsp <seconds>" for every sound the audio
// controller started since the last frame, with the audio clock then, so that a player run's log shows
// which sounds the game played and when they sound in its output. A sound is new when its audio object
// was not listed before or has started again since (a pooled object handed out anew, an element of a
// loop sequence). A sound that starts and ends within one frame is not seen. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AudioPlayLog : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AudioPlayLog, MirelEngine::MonoBehaviour, "Game", "AudioPlayLog")

    static constexpr const char* kLinePrefix = "AudioPlayLog: play ";

    using ObjectList = System::Collections::Generic::List<Ref<AudioObject>>;
    using TimeList = System::Collections::Generic::List<double>;

    // The objects listed at the last frame and the object time each had started its play at.
    MIREL_FIELD_F(Ref<ObjectList>, seen, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<TimeList>, seenStarts, Mirel::ScriptRuntime::kFieldPrivate);

    void LateUpdate();
    MIREL_METHOD(LateUpdate)
};

} // namespace Game
