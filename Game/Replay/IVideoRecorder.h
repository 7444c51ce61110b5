#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The device's gameplay video recorder as the game's recording flow drives it: start, pause,
// resume and stop a recording, the two state queries the pause follows, and the report of a
// recording that failed (the device refused or lost it), which may come during a start. Main
// thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The recorder's reason, for the log.
using RecordingFailedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;

class IVideoRecorder
{
    MIREL_INTERFACE(IVideoRecorder, "Game", "IVideoRecorder")
    virtual bool IsRecording() = 0;
    virtual bool IsPaused() = 0;
    virtual void StartRecording() = 0;
    virtual void PauseRecording() = 0;
    virtual void ResumeRecording() = 0;
    virtual void StopRecording() = 0;
    virtual void add_RecordingFailed(Ref<RecordingFailedHandler> handler) = 0;
    virtual void remove_RecordingFailed(Ref<RecordingFailedHandler> handler) = 0;
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(ResumeRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(add_RecordingFailed)
    MIREL_METHOD(remove_RecordingFailed)

protected:
    ~IVideoRecorder() = default;
};

} // namespace Game
