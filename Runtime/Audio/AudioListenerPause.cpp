#include "Runtime/Audio/AudioListenerPause.h"

namespace
{
bool s_ListenerPaused = false;
}

bool GetAudioListenerPause()
{
    return s_ListenerPaused;
}

void SetAudioListenerPause(bool paused)
{
    s_ListenerPaused = paused;
}
