/*
 * Moves between idle, recording and paused through two flags that these methods never set
 * together, and notifies the dependants after each change.
 */
#include "Game/Replay/TestRecorder.h"

namespace Game
{

void TestRecorder::StartRecording()
{
    ++startCount;
    // A refused start is still counted. The flags are cleared before the event, so its handlers
    // already find the recorder idle.
    if (failStart)
    {
        recording = false;
        paused = false;
        RecordingFailed.Raise(Ref<System::String>(System::String::New(kStartRefused)));
        NotifyChanged();
        return;
    }
    recording = true;
    paused = false;
    recorded = true;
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

void TestRecorder::ResumeRecording()
{
    if (!paused)
        return;
    paused = false;
    recording = true;
    NotifyChanged();
}

void TestRecorder::StopRecording()
{
    ++stopCount;
    recording = false;
    paused = false;
    NotifyChanged();
}

} // namespace Game
