#pragma once

// The stand-in for the phone's screen-recording plugin: it records nothing. Starting and stopping
// a capture are journalled (ServiceJournal.h) and answered a frame later as the plugin answers,
// through the plugin event relay's outside sender (PluginRelaySender.h): a start with the relay's
// run-started entry, a stop with its run-ended entry. Any thread.
namespace Mirel::Services
{
constexpr const char* kVideoCaptureServiceName = "VideoCapture";

void StartVideoCapture();
void StopVideoCapture();
} // namespace Mirel::Services
