/*
 * Callers reach the recording service through static functions that forward to bound members,
 * converting between bool and the 32-bit integers the bindings use. Traffic the other way enters
 * through the Notify functions, which raise the matching static event with its argument unchanged.
 * The class keeps no recording state of its own, so a listener such as VideoRecordingWrapper has
 * to track it from the events.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// The gameplay recording and sharing service's script layer: static queries and commands that go
// to the platform's service, and the service's five notifications as static events (ready for
// recording, recording started and stopped, upload started and completed), raised by the Notify
// entries when the service reports. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoSharingLayer : public System::Object
{
    MIREL_CLASS(VideoSharingLayer, System::Object, "Game", "VideoSharingLayer")

    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(bool)>, ReadyForRecording,
                         Mirel::ScriptRuntime::kFieldPrivate);
    // The events are static and belong to no instance, so a handler stays attached until it is
    // removed; VideoRecordingWrapper does that when it is disabled.
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStarted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void()>, RecordingStopped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, UploadStarted,
                         Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Mirel::ScriptRuntime::Event<void(int32_t)>, UploadCompleted,
                         Mirel::ScriptRuntime::kFieldPrivate);

    using ReadyHandler = Mirel::ScriptRuntime::Delegate<void(bool)>;
    using NoticeHandler = Mirel::ScriptRuntime::Delegate<void()>;
    using UploadHandler = Mirel::ScriptRuntime::Delegate<void(int32_t)>;

    // Any non-zero answer counts as true. The bound members may be declared further down because
    // member function bodies see the complete class.
    static bool IsSupported() { return s_IsSupported() != 0; }
    static bool IsRecordingSupported() { return s_IsRecordingSupported() != 0; }
    static void ExcludeSingleCore(bool exclude) { s_ExcludeSingleCore(exclude ? 1 : 0); }
    // The commands return nothing; a start or a stop is reported later through
    // NotifyRecordingStarted or NotifyRecordingStopped. Pausing has no event of its own, so the
    // caller has to remember it.
    static void StartRecording() { s_StartRecording(); }
    static void StopRecording() { s_StopRecording(); }
    static void PauseRecording() { s_PauseRecording(); }
    static void ResumeRecording() { s_ResumeRecording(); }
    static void ShowSharing() { s_ShowSharing(); }
    // Takes a count and not the entries themselves.
    static void MergeMetadata(int32_t entryCount) { s_MergeMetadata(entryCount); }

    static void NotifyReadyForRecording(bool enabled) { ReadyForRecording.Raise(enabled); }
    static void NotifyRecordingStarted() { RecordingStarted.Raise(); }
    static void NotifyRecordingStopped() { RecordingStopped.Raise(); }
    // The id reaches the listeners as given; upload handlers must therefore take an int32_t even
    // if they ignore it.
    static void NotifyUploadStarted(int32_t videoId) { UploadStarted.Raise(videoId); }
    static void NotifyUploadCompleted(int32_t videoId) { UploadCompleted.Raise(videoId); }
    MIREL_METHOD(NotifyReadyForRecording)
    MIREL_METHOD(NotifyRecordingStarted)
    MIREL_METHOD(NotifyRecordingStopped)
    MIREL_METHOD(NotifyUploadStarted)
    MIREL_METHOD(NotifyUploadCompleted)

    MIREL_BOUND_MEMBER(s_IsSupported, int32_t(), "Mirel.Services.VideoSharing::IsSupported()");
    MIREL_BOUND_MEMBER(s_IsRecordingSupported, int32_t(), "Mirel.Services.VideoSharing::IsRecordingSupported()");
    // The bound signature names a Boolean while the C++ side passes int32_t, which is why
    // ExcludeSingleCore above reduces its argument to exactly 1 or 0.
    MIREL_BOUND_MEMBER(s_ExcludeSingleCore, void(int32_t),
                       "Mirel.Services.VideoSharing::ExcludeSingleCore(System.Boolean)");
    MIREL_BOUND_MEMBER(s_StartRecording, void(), "Mirel.Services.VideoSharing::StartRecording()");
    MIREL_BOUND_MEMBER(s_StopRecording, void(), "Mirel.Services.VideoSharing::StopRecording()");
    MIREL_BOUND_MEMBER(s_PauseRecording, void(), "Mirel.Services.VideoSharing::PauseRecording()");
    MIREL_BOUND_MEMBER(s_ResumeRecording, void(), "Mirel.Services.VideoSharing::ResumeRecording()");
    MIREL_BOUND_MEMBER(s_ShowSharing, void(), "Mirel.Services.VideoSharing::ShowSharing()");
    MIREL_BOUND_MEMBER(s_MergeMetadata, void(int32_t), "Mirel.Services.VideoSharing::MergeMetadata(System.Int32)");
};

} // namespace Game
