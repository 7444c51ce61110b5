#pragma once

#include <cstdint>
#include <string_view>

// The stand-in for the phone's screen-recording plugin: it records nothing. Starting and stopping
// a capture are journalled (ServiceJournal.h) and answered a frame later as the plugin answers,
// through the plugin event relay's outside sender (PluginRelaySender.h): a start with the relay's
// run-started entry, a stop with its run-ended entry. It also stands for the gameplay recording
// and sharing service behind the game's recorder: its two answers (off until set, as on a
// platform without the service), and its commands, each journalled. Any thread.

namespace Mirel::Services
{
constexpr const char* kVideoCaptureServiceName = "VideoCapture";

void StartVideoCapture();
void StopVideoCapture();

constexpr const char* kVideoSharingServiceName = "VideoSharing";
// What the service answers from now on: whether it runs on this device, whether it can record.
void SetVideoSharingAnswers(bool supported, bool recordingSupported);
bool VideoSharingIsSupported();
bool VideoSharingIsRecordingSupported();
void VideoSharingExcludeSingleCore(bool exclude);
// One of StartRecording, StopRecording, PauseRecording, ResumeRecording, ShowSharing.
void VideoSharingCommand(std::string_view operation);
void VideoSharingMergeMetadata(int32_t entryCount);
} // namespace Mirel::Services
