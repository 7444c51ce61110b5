#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Math/Vector4.h"

// The game flow's playback of a recorded run, as the screens drive it: whether there is a run to
// play, the time line, the play, pause and stop controls, the speed and the playback window (the
// start and end of the played stretch and two more figures of the flow's own, as one four-float
// value). The operations keep their places: callers and implementations agree on them by position.
// Main thread only.
namespace Game
{

class IPlaybackFlow
{
    MIREL_INTERFACE(IPlaybackFlow, "Game", "IPlaybackFlow")
    virtual bool get_HasRecording() = 0;
    virtual float get_Duration() = 0;
    virtual float get_CurrentTime() = 0;
    virtual void SetTime(float seconds) = 0;
    virtual bool get_IsPaused() = 0;
    virtual void Stop() = 0;
    virtual void Rewind() = 0;
    virtual MirelEngine::Vector4 get_PlaybackWindow() = 0;
    virtual float get_Speed() = 0;
    // The window as the flow can play it (kept within the recording).
    virtual MirelEngine::Vector4 ClampPlaybackWindow(MirelEngine::Vector4 window) = 0;
    virtual bool get_IsPlaying() = 0;
    virtual void set_Speed(float speed) = 0;
    virtual bool get_IsAtEnd() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void set_PlaybackWindow(MirelEngine::Vector4 window) = 0;
    MIREL_METHOD(get_HasRecording)
    MIREL_METHOD(get_Duration)
    MIREL_METHOD(get_CurrentTime)
    MIREL_METHOD(SetTime)
    MIREL_METHOD(get_IsPaused)
    MIREL_METHOD(Stop)
    MIREL_METHOD(Rewind)
    MIREL_METHOD(get_PlaybackWindow)
    MIREL_METHOD(get_Speed)
    MIREL_METHOD(ClampPlaybackWindow)
    MIREL_METHOD(get_IsPlaying)
    MIREL_METHOD(set_Speed)
    MIREL_METHOD(get_IsAtEnd)
    MIREL_METHOD(Play)
    MIREL_METHOD(Pause)
    MIREL_METHOD(set_PlaybackWindow)

protected:
    ~IPlaybackFlow() = default;
};

} // namespace Game
