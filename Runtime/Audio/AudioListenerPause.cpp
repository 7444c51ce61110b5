/*
 * Holds the listener pause flag; a change goes through the manager when one exists, which stores
 * it back here with StoreAudioListenerPause.
 */
#include "Runtime/Audio/AudioListenerPause.h"

#include "Runtime/Audio/AudioManager.h"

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
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->SetPause(paused);
    else
        s_ListenerPaused = paused;
}

void StoreAudioListenerPause(bool paused)
{
    s_ListenerPaused = paused;
}
