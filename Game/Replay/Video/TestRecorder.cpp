/*
 * Start, pause and stop set their flags before raising an event or notifying, so a listener that
 * queries the recorder during the call sees the new state.
 */
#include "Game/Replay/Video/TestRecorder.h"

namespace Game
{

void TestRecorder::StartRecording()
{
    if (paused)
    {
        paused = false;
        recording = true;
        NotifyChanged();
        return;
    }
    ++startCount;
    if (failStart)
    {
        // recorded is left alone, so an earlier recording still counts after a refused start.
        recording = false;
        RecordingFailed.Raise(Ref<System::String>(System::String::New(kStartRefused)));
        NotifyChanged();
        return;
    }
    recording = true;
    recorded = true;
    RecordingStarted.Raise();
    NotifyChanged();
}

void TestRecorder::PauseRecording()
{
    if (!recording)
        return;
    recording = false;
    paused = true;
    NotifyChanged();
}

void TestRecorder::StopRecording()
{
    ++stopCount;
    recording = false;
    paused = false;
    RecordingStopped.Raise();
    NotifyChanged();
}

void TestRecorder::ShowSharing()
{
    panelOpen = true;
    NotifyChanged();
}

void TestRecorder::ClosePanel()
{
    panelOpen = false;
    NotifyChanged();
}

void TestRecorder::FinishShare()
{
    // Upload listeners run while panelOpen is still true; ClosePanel then clears it and notifies.
    UploadCompleted.Raise();
    ClosePanel();
}

} // namespace Game
