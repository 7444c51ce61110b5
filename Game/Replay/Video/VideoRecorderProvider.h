#pragma once

#include "Game/Replay/Video/VideoRecordingWrapper.h"
#include "ScriptAPI/Core/Component.h"

// Which recorder the video recording service on the same object connects to: the recorder over
// the sharing service while the player's recording preference is on and it is set, else the
// fallback recorder (none: the service records nothing). Main thread.
namespace Game
{

class VideoRecorderProvider : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(VideoRecorderProvider, MirelEngine::MonoBehaviour, "Game", "VideoRecorderProvider")

    MIREL_FIELD(Ref<VideoRecordingWrapper>, wrapper);
    MIREL_FIELD(Ref<VideoRecorderBehaviour>, fallback);
    // The player's recording preference, written by the options screen before it reconnects.
    MIREL_FIELD(bool, recordingPreferred) = true;

    Ref<VideoRecorderBehaviour> GetRecorder()
    {
        if (recordingPreferred && MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(wrapper.Get())))
            return Ref<VideoRecorderBehaviour>(wrapper.Get());
        return fallback;
    }
    MIREL_METHOD(GetRecorder)
};

} // namespace Game
