#include "Game/Levels/Replay/RecordingController.h"

#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"

namespace Game
{
namespace
{
Ref<System::Collections::IEnumerator> StartAfterAFrame(Ref<RecordingController> controller)
{
    co_yield Ref<System::Object>();
    controller->BeginRecording();
}
} // namespace

Ref<Tarnwell::DependencySet> RecordingController::DeclareDependencies()
{
    return Inject<ReplayRecorder>(Ref<InjectableBehaviour>(this), recorder, nullptr, false, false);
}

void RecordingController::StartRecording()
{
    if (started)
        return;
    started = true;
    if (routine.IsNull())
        routine = StartOwnedRoutine(StartAfterAFrame(Ref<RecordingController>(this)));
}

void RecordingController::BeginRecording()
{
    RecordingStarted.Raise();
    if (!recorder.IsNull())
        recorder->Record();
    routine = nullptr;
}

void RecordingController::StopRecording()
{
    ResetRecording();
    if (!recorder.IsNull() && (recorder->IsRecording() || recorder->IsPaused()))
        recorder->Stop();
}

void RecordingController::ResetRecording()
{
    started = false;
    if (!routine.IsNull())
    {
        routine->Stop();
        routine = nullptr;
    }
}

void RecordingController::OnAdvertisement(bool showing)
{
    if (recorder.IsNull())
        return;
    if (showing)
    {
        if (recorder->IsRecording())
            recorder->Pause();
    }
    else if (recorder->IsPaused())
        recorder->Record();
}

} // namespace Game
