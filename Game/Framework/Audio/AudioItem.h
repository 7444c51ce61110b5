#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// One entry of the audio toolkit's sound table as a started sound carries it. Only the loop flag is
// kept so far: the level's music sets it on the track it starts, so that a track outlasts a long
// build or drive. Plain data; main thread.
namespace Game
{

class AudioItem final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioItem, System::Object, "Game", "AudioItem")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    AudioItem() = default;

    // Plays again from its start when it ends.
    MIREL_FIELD(bool, loop) = false;
};

} // namespace Game
