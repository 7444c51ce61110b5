#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The game's side of the device's video recording service: whether recording is available on this
// device and the service's two readiness answers, which both hold before a recording can start.
// What stands here so far is the three answers, which the recording set-up writes through the
// setters; each change tells the dependants. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class VideoRecordingWrapper : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VideoRecordingWrapper, Tarnwell::InjectableBehaviour, "Game",
                                    "VideoRecordingWrapper")
    VideoRecordingWrapper() : InjectableBehaviour() {}

    MIREL_FIELD(bool, recordingAvailable) = false;
    MIREL_FIELD(bool, readyA) = false;
    MIREL_FIELD(bool, readyB) = false;

    bool IsRecordingAvailable() { return recordingAvailable; }
    bool IsReadyA() { return readyA; }
    bool IsReadyB() { return readyB; }
    MIREL_METHOD(IsRecordingAvailable)
    MIREL_METHOD(IsReadyA)
    MIREL_METHOD(IsReadyB)

    void SetAnswers(bool available, bool firstReady, bool secondReady)
    {
        recordingAvailable = available;
        readyA = firstReady;
        readyB = secondReady;
        NotifyChanged();
    }
    MIREL_METHOD(SetAnswers)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
