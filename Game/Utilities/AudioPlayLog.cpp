#include "Game/Utilities/AudioPlayLog.h"

#include "Game/Framework/Audio/AudioController.h"
#include "ScriptAPI/Core/Debug.h"

namespace Game
{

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
        starts->Add(start);
        bool known = false;
        for (int32_t j = 0; !seen.IsNull() && j < seen->Count() && !known; ++j)
            known = (*seen)[j].Get() == object.Get() && (*seenStarts)[j] == start;
        if (known)
            continue;
        Ref<System::String> id = object->get_audioId();
        MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::Concat(
            Ref<System::String>(System::String::New(kLinePrefix)),
            id.IsNull() ? Ref<System::String>(System::String::New("")) : id).Get()));
    }
    seen = playing;
    seenStarts = starts;
}

} // namespace Game
