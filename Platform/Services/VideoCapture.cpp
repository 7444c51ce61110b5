/*
 * Journals video capture and sharing calls and answers the support queries from two flags.
 * Starting and stopping a capture also queue a relay entry, which arrives a frame later, not
 * inside the call. The flags are false until SetVideoSharingAnswers sets them; the other sharing
 * calls just leave a line.
 */
#include "Platform/Services/VideoCapture.h"

#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/ServiceJournal.h"

#include <atomic>
#include <string>

namespace Mirel::Services
{
void StartVideoCapture()
{
    JournalCall(kVideoCaptureServiceName, "StartCapture", {});
    SendToPluginRelay("OnRunStarted", "");
}

void StopVideoCapture()
{
    JournalCall(kVideoCaptureServiceName, "StopCapture", {});
    SendToPluginRelay("OnRunEnded", "");
}

namespace
{
std::atomic<bool> s_SharingSupported{false};
std::atomic<bool> s_RecordingSupported{false};

const char* BoolText(bool value)
{
    return value ? "true" : "false";
}
} // namespace

void SetVideoSharingAnswers(bool supported, bool recordingSupported)
{
    s_SharingSupported.store(supported);
    s_RecordingSupported.store(recordingSupported);
}

bool VideoSharingIsSupported()
{
    // Read once, so the journalled answer and the returned one agree even if another thread
    // changes the flag in between.
    const bool answer = s_SharingSupported.load();
    JournalCall(kVideoSharingServiceName, "IsSupported", {{"answer", BoolText(answer)}});
    return answer;
}

bool VideoSharingIsRecordingSupported()
{
    const bool answer = s_RecordingSupported.load();
    JournalCall(kVideoSharingServiceName, "IsRecordingSupported", {{"answer", BoolText(answer)}});
    return answer;
}

void VideoSharingExcludeSingleCore(bool exclude)
{
    JournalCall(kVideoSharingServiceName, "ExcludeSingleCore", {{"exclude", BoolText(exclude)}});
}

void VideoSharingCommand(std::string_view operation)
{
    JournalCall(kVideoSharingServiceName, operation, {});
}

void VideoSharingMergeMetadata(int32_t entryCount)
{
    // A named local, because the journal argument holds just a view of the digits.
    const std::string count = std::to_string(entryCount);
    JournalCall(kVideoSharingServiceName, "MergeMetadata", {{"entries", count}});
}
} // namespace Mirel::Services
