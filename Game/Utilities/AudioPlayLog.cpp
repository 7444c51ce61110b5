/*
 * Compares the sounds playing now with the two lists kept from the last completed pass, and logs
 * each one whose object and start time have no match there.
 */
#include "Game/Utilities/AudioPlayLog.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Audio/AudioSettings.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

void AudioPlayLog::LateUpdate()
{
    if (AudioController::get_InstanceIfExists().IsNull())
        return;
    Ref<ObjectList> playing = AudioController::GetPlayingAudioObjects(true);
    Ref<TimeList> starts = TimeList::New();
    for (int32_t i = 0; i < playing->Count(); ++i)
    {
        Ref<AudioObject> object = (*playing)[i];
        const double start = object->get_PlayCallTime();
        // Added before a known sound can skip the rest of the loop, so starts keeps one entry per
        // playing object.
        starts->Add(start);
        bool known = false;
        // On the first pass seen is null, so each playing sound counts as new.
        for (int32_t j = 0; !seen.IsNull() && j < seen->Count() && !known; ++j)
            known = (*seen)[j].Get() == object.Get() && (*seenStarts)[j] == start;
        if (known)
            continue;
        Ref<System::String> id = object->get_audioId();
        const std::string line = std::string(kLinePrefix) + (id.IsNull() ? std::string() : SR::ToUTF8(id.Get())) +
                                 " at dsp " + std::to_string(MirelEngine::AudioSettings::get_dspTime());
        MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str())));
    }
    // Replaced together, since seenStarts[j] belongs to seen[j].
    seen = playing;
    seenStarts = starts;
}

} // namespace Game
