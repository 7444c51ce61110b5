#include "Game/Levels/Replay/VideoRecordingFlow.h"

#include "ScriptAPI/Core/Time.h"

#include <limits>

namespace Game
{

VideoRecordingFlow::VideoRecordingFlow()
{
    startTime = std::numeric_limits<float>::quiet_NaN();
    duration = std::numeric_limits<float>::quiet_NaN();
}

void VideoRecordingFlow::Stop()
{
    active = false;
    if (!beginRoutine.IsNull())
    {
        beginRoutine->Stop();
        beginRoutine = nullptr;
    }
    duration = MirelEngine::Time::get_time() - startTime;
}

} // namespace Game
