#pragma once

#include "ScriptAPI/Core/Object.h"

// MirelEngine.AudioMixerGroup: the script side of one group of an audio mixer, an output a source
// can be routed to. It has no members of its own yet: scripts only hold it and hand it to sources.
// Main thread.
namespace MirelEngine
{

class AudioMixerGroup : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioMixerGroup, Object, "MirelEngine", "AudioMixerGroup")
    AudioMixerGroup() {}
};

} // namespace MirelEngine
