/*
 * Looks up a replay's audio clips by name with a linear scan of the serialized entries, comparing
 * names ordinally.
 */
#include "Game/Replay/Playback/ReplayAudioLibrary.h"

namespace Game
{

Ref<MirelEngine::AudioClip> ReplayAudioLibrary::FindClip(Ref<System::String> name)
{
    // A library whose array was never set behaves like an empty one.
    if (entries.IsNull())
        return nullptr;
    for (int32_t i = 0; i < entries->GetLength(); ++i)
    {
        Ref<ReplayAudioEntry> entry = (*entries)[i];
        if (!entry.IsNull() && System::String::Equals(entry->name, name))
            return entry->clip;
    }
    return nullptr;
}
} // namespace Game
