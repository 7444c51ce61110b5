#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/Assets/ScriptableObject.h"
#include "ScriptAPI/Audio/AudioClip.h"

// Game.ReplayAudioLibrary: the audio clips a replay's sound sources play back, by the clip names a
// recording keeps. A settings asset, set in the scene; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayAudioEntry final : public System::Object
{
    MIREL_CLASS(ReplayAudioEntry, System::Object, "Game", "ReplayAudioEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<MirelEngine::AudioClip>, clip);
};

class ReplayAudioLibrary : public MirelEngine::ScriptableObject
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayAudioLibrary, MirelEngine::ScriptableObject, "Game", "ReplayAudioLibrary")
    ReplayAudioLibrary() : ScriptableObject() {}

    using EntryArray = Mirel::ScriptRuntime::ManagedArray<Ref<ReplayAudioEntry>>;
    MIREL_FIELD(Ref<EntryArray>, entries);

    // The clip of the first entry of that name (ordinal); null when none has it.
    Ref<MirelEngine::AudioClip> FindClip(Ref<System::String> name);
    MIREL_METHOD(FindClip)
};
} // namespace Game
