/*
 * Commands go out to VideoSharingLayer, while the recorder's state comes back through that layer's
 * notifications. The handlers are bound once in the constructor, attached in OnEnableEx and
 * detached in OnDisableEx, so the state follows the service just while the behaviour is enabled.
 * Each notification handler updates its fields first and then raises events, so listeners that
 * query the recorder see the new state. The availability answer stands apart: it is worked out on
 * the first call and then repeated.
 */
#include "Game/Replay/Video/VideoRecordingWrapper.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Game/Replay/Video/VideoSharingLayer.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/SystemInfo.h"

#include <string>

namespace Game
{
namespace ME = MirelEngine;

namespace
{
void Log(Ref<System::String> line)
{
    ME::Debug::DebugLogMessage(Ref<System::Object>(line.GetObject()));
}

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}
} // namespace

VideoRecordingWrapper::VideoRecordingWrapper() : VideoRecorderBehaviour()
{
    excludedDeviceModels = Ref<TextArray>(TextArray::New(0));
    Ref<VideoRecordingWrapper> self(this);
    // The delegates are kept in fields so that OnEnableEx and OnDisableEx add and remove the same
    // objects.
    readyHandler = ReadyHandler::Bind<&VideoRecordingWrapper::OnReadyForRecording>(self);
    startedHandler = VideoRecorderHandler::Bind<&VideoRecordingWrapper::OnRecordingStarted>(self);
    stoppedHandler = VideoRecorderHandler::Bind<&VideoRecordingWrapper::OnRecordingStopped>(self);
    uploadStartedHandler = UploadHandler::Bind<&VideoRecordingWrapper::OnUploadStarted>(self);
    uploadCompletedHandler = UploadHandler::Bind<&VideoRecordingWrapper::OnUploadCompleted>(self);
}

void VideoRecordingWrapper::OnEnableEx()
{
    // The base is enabled before the handlers are attached, and OnDisableEx undoes this in the
    // opposite order.
    VideoRecorderBehaviour::OnEnableEx();
    VideoSharingLayer::ReadyForRecording += readyHandler.Get();
    VideoSharingLayer::RecordingStarted += startedHandler.Get();
    VideoSharingLayer::RecordingStopped += stoppedHandler.Get();
    VideoSharingLayer::UploadStarted += uploadStartedHandler.Get();
    VideoSharingLayer::UploadCompleted += uploadCompletedHandler.Get();
}

void VideoRecordingWrapper::OnDisableEx()
{
    VideoSharingLayer::ReadyForRecording -= readyHandler.Get();
    VideoSharingLayer::RecordingStarted -= startedHandler.Get();
    VideoSharingLayer::RecordingStopped -= stoppedHandler.Get();
    VideoSharingLayer::UploadStarted -= uploadStartedHandler.Get();
    VideoSharingLayer::UploadCompleted -= uploadCompletedHandler.Get();
    VideoRecorderBehaviour::OnDisableEx();
}

bool VideoRecordingWrapper::IsAvailable()
{
    if (availabilityChecked)
        return availableAnswer;
    // Set before the work, so both exits below leave a final answer behind.
    availabilityChecked = true;
    Ref<System::String> model = ME::SystemInfo::get_deviceModel();
    const int32_t count = excludedDeviceModels.IsNull() ? 0 : excludedDeviceModels->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<System::String> entry = (*excludedDeviceModels)[i];
        // Blank entries are skipped. A null model matches no entry, so a device that reports no
        // model is not excluded.
        if (entry.IsNull() || entry->get_Length() == 0 || model.IsNull())
            continue;
        // The whole text has to match: an entry "AB1" does not exclude a model "AB12".
        if (System::String::Equals(entry, model))
        {
            Log(System::String::Concat(System::String::Concat(Text(kExcludedBefore), Tarnwell::StringHelpers::Quote(model)),
                                       Text(kExcludedAfter)));
            deviceExcluded = true;
            availableAnswer = false;
            return false;
        }
    }
    Log(Text(kNotExcluded));
    EnsureInitialised();
    availableAnswer = VideoSharingLayer::IsSupported() && VideoSharingLayer::IsRecordingSupported();
    return availableAnswer;
}

void VideoRecordingWrapper::EnsureInitialised()
{
    // With this flag set, recordingSupported changes only through OnReadyForRecording.
    if (skipInitialisation)
        return;
    VideoSharingLayer::ExcludeSingleCore(false);
    recordingSupported = VideoSharingLayer::IsRecordingSupported();
    const bool supported = VideoSharingLayer::IsSupported();
    Log(Text(std::string(kInitialisedSupported) + (supported ? "True" : "False") + kInitialisedRecording +
             (recordingSupported ? "True" : "False")));
}

void VideoRecordingWrapper::StartRecording()
{
    EnsureInitialised();
    // A call while recording sends no command. The state is not changed here; it becomes
    // kRecording when OnRecordingStarted runs.
    if (state == kPaused)
        VideoSharingLayer::ResumeRecording();
    else if (state == kStopped)
        VideoSharingLayer::StartRecording();
}

void VideoRecordingWrapper::PauseRecording()
{
    EnsureInitialised();
    // Set here because the layer has no notification for a pause.
    state = kPaused;
    VideoSharingLayer::PauseRecording();
}

void VideoRecordingWrapper::StopRecording()
{
    EnsureInitialised();
    // The state stays as it is until OnRecordingStopped arrives.
    VideoSharingLayer::StopRecording();
}

void VideoRecordingWrapper::ShowSharing()
{
    EnsureInitialised();
    if (state == kRecording || state == kPaused)
        VideoSharingLayer::StopRecording();
    VideoSharingLayer::ShowSharing();
}

void VideoRecordingWrapper::SetMetadata(Ref<VideoMetadata> metadata)
{
    EnsureInitialised();
    // Just the number of entries is passed on; null metadata is sent as 0.
    VideoSharingLayer::MergeMetadata(metadata.IsNull() ? 0 : metadata->get_Count());
}

void VideoRecordingWrapper::OnReadyForRecording(bool enabled)
{
    recordingSupported = enabled;
    ReadyForRecordingChanged.Raise(enabled);
    NotifyChanged();
}

void VideoRecordingWrapper::OnRecordingStarted()
{
    hasRecording = true;
    state = kRecording;
    RecordingStarted.Raise();
    NotifyChanged();
}

void VideoRecordingWrapper::OnRecordingStopped()
{
    // hasRecording is left alone, so a stopped recording still counts as present until an upload
    // starts.
    state = kStopped;
    RecordingStopped.Raise();
    NotifyChanged();
}

void VideoRecordingWrapper::OnUploadStarted(int32_t videoId)
{
    static_cast<void>(videoId);
    // Cleared when the upload starts, not when it completes; the next OnRecordingStarted sets it
    // again.
    hasRecording = false;
    NotifyChanged();
}

void VideoRecordingWrapper::OnUploadCompleted(int32_t videoId)
{
    static_cast<void>(videoId);
    UploadCompleted.Raise();
    NotifyChanged();
}

} // namespace Game
