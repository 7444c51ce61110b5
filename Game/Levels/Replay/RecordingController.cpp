#include "Game/Levels/Replay/RecordingController.h"

namespace Game
{

void RecordingController::StopRecording()
{
    started = false;
    if (!routine.IsNull())
    {
        routine->Stop();
        routine = nullptr;
    }
}

} // namespace Game
