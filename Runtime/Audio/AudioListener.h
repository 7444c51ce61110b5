#pragma once

// The component that hears the scene: the active listener's place goes to the kit, and the script
// filters on its game object process the whole effects mix.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundWeakData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

// The ears of the scene (class id 81). While enabled it is in the audio manager's listener list,
// the newest one being the active listener whose position, velocity and orientation the kit hears
// from and whose position and matrix the sources measure against. Its stored form is the
// behaviour's. The manager unlinks it when it is destroyed. Main thread only.
class AudioListener : public AudioBehaviour
{
    MIREL_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)

public:
    explicit AudioListener(MemoryLabel label) : AudioBehaviour(label) {}
    AudioListener(const AudioListener&) = delete;
    AudioListener& operator=(const AudioListener&) = delete;

    // The per-frame and fixed-step updates the manager runs for every enabled listener: each one
    // refreshes the kit's listener in its own velocity mode.
    void Update() override;
    void FixedUpdate() override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // Moves the filter units of the game object's script components onto the manager's
    // "FX_IgnoreVol" group, except those an audio source already uses.
    void ApplyFilters();
    // Releases the filter units of the game object's script components.
    void ReleaseFilters();
    // Takes the transform's place into the kit's listener 0.
    void DoUpdate();

    const Vector3f& GetPosition() const { return m_LastPosition; }
    // The transform's inverse as of the last update.
    const Matrix4x4f& GetWorldToLocalMatrix() const { return m_WorldToLocal; }
    VelocityUpdateMode GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    bool IsInListenerList() const { return m_Node.IsInList(); }

    // The handler that re-applies the filters when a component is added to the game object.
    static void InitializeClass();

private:
    friend class AudioManager;


    Vector3f m_LastPosition{0.0f, 0.0f, 0.0f};
    VelocityUpdateMode m_VelocityUpdateMode = kVelocityUpdateAuto;
    Matrix4x4f m_WorldToLocal = Matrix4x4f::Identity();
    SoundListNode<AudioListener> m_Node{this};
};
