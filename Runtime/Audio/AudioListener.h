#pragma once

// The component that hears the scene, as far as the audio manager's listener list needs it.

#include "Runtime/Audio/sound/SoundWeakData.h"

// A listener as the audio manager keeps it: in its listener list while enabled, the newest one
// being the active listener. Its position, velocity and filters are not here yet. The manager
// unlinks it when it is destroyed. Main thread only.
class AudioListener
{
public:
    AudioListener() = default;
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    // The per-frame and fixed-step updates the manager runs for every enabled listener.
    void Update();
    void FixedUpdate();

    bool IsInListenerList() const { return m_Node.IsInList(); }

private:
    friend class AudioManager;

    SoundListNode<AudioListener> m_Node{this};
};
