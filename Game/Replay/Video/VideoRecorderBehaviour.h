/*
 * Holds the handlers of the recorder events and implements the subscribing part of the recorder
 * interface, leaving its queries and commands to the derived classes. A handler comes in through
 * an add method, is called when the derived recorder raises the matching field, and leaves through
 * the remove method.
 */
#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Replay/Video/IVideoRecorder.h"

// What the game's own recorders share: the recorder's four events, raised by the recorder
// that derives from this. Main thread.
namespace Game
{

// Being both an injectable component and an IVideoRecorder, one reference of this type serves for
// alive checks, change subscriptions and recorder commands, which is how the video recording
// service uses it.
class VideoRecorderBehaviour : public Tarnwell::InjectableBehaviour, public IVideoRecorder
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecorderBehaviour, Tarnwell::InjectableBehaviour, "Game",
                                    "VideoRecorderBehaviour")
    MIREL_IMPLEMENTS(IVideoRecorder)
    VideoRecorderBehaviour() : InjectableBehaviour() {}

    // Carries the reason text, so its handlers have their own delegate type, apart from the other
    // three events.
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void(Ref<System::String>)>, RecordingFailed,
                  Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Mirel::ScriptRuntime::Event<void()>, UploadCompleted, Mirel::ScriptRuntime::kFieldPrivate);

    // A remove has to name the handler that was added; the video recording service keeps its
    // delegates in fields and passes the same ones to both.
    void add_RecordingFailed(Ref<RecordingFailedHandler> handler) override { RecordingFailed += handler.Get(); }
    void remove_RecordingFailed(Ref<RecordingFailedHandler> handler) override { RecordingFailed -= handler.Get(); }
    void add_RecordingStarted(Ref<VideoRecorderHandler> handler) override { RecordingStarted += handler.Get(); }
    void remove_RecordingStarted(Ref<VideoRecorderHandler> handler) override { RecordingStarted -= handler.Get(); }
    void add_RecordingStopped(Ref<VideoRecorderHandler> handler) override { RecordingStopped += handler.Get(); }
    void remove_RecordingStopped(Ref<VideoRecorderHandler> handler) override { RecordingStopped -= handler.Get(); }
    void add_UploadCompleted(Ref<VideoRecorderHandler> handler) override { UploadCompleted += handler.Get(); }
    void remove_UploadCompleted(Ref<VideoRecorderHandler> handler) override { UploadCompleted -= handler.Get(); }
    MIREL_METHOD(add_RecordingFailed)
    MIREL_METHOD(remove_RecordingFailed)
    MIREL_METHOD(add_RecordingStarted)
    MIREL_METHOD(remove_RecordingStarted)
    MIREL_METHOD(add_RecordingStopped)
    MIREL_METHOD(remove_RecordingStopped)
    MIREL_METHOD(add_UploadCompleted)
    MIREL_METHOD(remove_UploadCompleted)
};

} // namespace Game
