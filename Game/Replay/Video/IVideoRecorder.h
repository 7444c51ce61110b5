#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// The device's gameplay video recorder as the game drives it: four events (the report of a
// recording that failed, which may come during a start, then started, stopped and a finished
// upload), eight state queries, and start (which also resumes a paused recording), pause, stop,
// the sharing screen and the metadata attached to the video. The members keep their places:
// callers and implementations agree on them by position. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The recorder's reason, for the log.
using RecordingFailedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;
using VideoRecorderHandler = Mirel::ScriptRuntime::Delegate<void()>;
// Named values attached to the video: texts, int32 and float figures, boxed.
using VideoMetadata = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;

class IVideoRecorder
{
    MIREL_INTERFACE(IVideoRecorder, "Game", "IVideoRecorder")
    virtual void add_RecordingFailed(Ref<RecordingFailedHandler> handler) = 0;
    virtual void remove_RecordingFailed(Ref<RecordingFailedHandler> handler) = 0;
    virtual void add_RecordingStarted(Ref<VideoRecorderHandler> handler) = 0;
    virtual void remove_RecordingStarted(Ref<VideoRecorderHandler> handler) = 0;
    virtual void add_RecordingStopped(Ref<VideoRecorderHandler> handler) = 0;
    virtual void remove_RecordingStopped(Ref<VideoRecorderHandler> handler) = 0;
    // A recorded video finished uploading: the player shared it.
    virtual void add_UploadCompleted(Ref<VideoRecorderHandler> handler) = 0;
    virtual void remove_UploadCompleted(Ref<VideoRecorderHandler> handler) = 0;
    // The recorder exists on this platform.
    virtual bool IsSupported() = 0;
    // The back end can record.
    virtual bool IsRecordingSupported() = 0;
    // Recording may be offered on this device.
    virtual bool IsAvailable() = 0;
    // The recorder's stored on/off option.
    virtual bool IsEnabled() = 0;
    // A recording is there that has not started uploading.
    virtual bool HasRecording() = 0;
    virtual bool IsRecording() = 0;
    virtual bool IsPaused() = 0;
    // Neither recording nor paused.
    virtual bool IsStopped() = 0;
    // Starts a new recording, or resumes a paused one.
    virtual void StartRecording() = 0;
    virtual void PauseRecording() = 0;
    virtual void StopRecording() = 0;
    // Stops a running recording, then opens the sharing screen.
    virtual void ShowSharing() = 0;
    virtual void SetMetadata(Ref<VideoMetadata> metadata) = 0;
    MIREL_METHOD(add_RecordingFailed)
    MIREL_METHOD(remove_RecordingFailed)
    MIREL_METHOD(add_RecordingStarted)
    MIREL_METHOD(remove_RecordingStarted)
    MIREL_METHOD(add_RecordingStopped)
    MIREL_METHOD(remove_RecordingStopped)
    MIREL_METHOD(add_UploadCompleted)
    MIREL_METHOD(remove_UploadCompleted)
    MIREL_METHOD(IsSupported)
    MIREL_METHOD(IsRecordingSupported)
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(IsEnabled)
    MIREL_METHOD(HasRecording)
    MIREL_METHOD(IsRecording)
    MIREL_METHOD(IsPaused)
    MIREL_METHOD(IsStopped)
    MIREL_METHOD(StartRecording)
    MIREL_METHOD(PauseRecording)
    MIREL_METHOD(StopRecording)
    MIREL_METHOD(ShowSharing)
    MIREL_METHOD(SetMetadata)

protected:
    ~IVideoRecorder() = default;
};

} // namespace Game
