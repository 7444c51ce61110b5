#include "Platform/Services/VideoCapture.h"

#include "Platform/Services/PluginRelaySender.h"
#include "Platform/Services/ServiceJournal.h"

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
} // namespace Mirel::Services
