#pragma once

namespace Mirel::AudioKit
{
class System;
}

// The sound layer's manager: loads of sounds, their integration on the main thread and the plays
// that wait for a sound still loading. Owned by the audio manager from the system's set-up to its
// close. So far only its life and its update, which has nothing to integrate yet. Main thread.
class SoundManager
{
public:
    explicit SoundManager(Mirel::AudioKit::System* system) : m_System(system) {}
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void Update() {}
    Mirel::AudioKit::System* GetSystem() const { return m_System; }

private:
    Mirel::AudioKit::System* m_System;
};
