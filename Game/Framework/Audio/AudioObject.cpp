#include "Game/Framework/Audio/AudioObject.h"

#include "ScriptAPI/Core/Time.h"

namespace Game
{

namespace
{
double Now()
{
    return MirelEngine::Time::get_realtimeSinceStartup();
}
} // namespace

bool AudioObject::IsPlaying()
{
    return sourcePlaying || scheduledStart > Now();
}

void AudioObject::Pause()
{
    const double now = Now();
    if (scheduledStart > now)
    {
        pausedTimeLeft = scheduledStart - now;
        scheduledStart = kScheduledFarAway;
    }
    sourceWasPlaying = sourcePlaying;
    sourcePlaying = false;
}

void AudioObject::ResumeDelayed(float seconds)
{
    if (seconds > 0.0f)
        scheduledStart = Now() + seconds;
    else
    {
        scheduledStart = 0.0;
        sourcePlaying = true;
    }
    pausedTimeLeft = 0.0;
    isPaused = false;
    sourceWasPlaying = false;
}

void AudioObject::PauseOnce()
{
    if (isPaused)
        return;
    isPaused = true;
    Pause();
}

void AudioObject::Stop()
{
    sourcePlaying = false;
    sourceWasPlaying = false;
    scheduledStart = 0.0;
    pausedTimeLeft = 0.0;
    isPaused = false;
}

} // namespace Game
