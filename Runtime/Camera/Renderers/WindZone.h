#pragma once

#include <cstdint>
#include <vector>

// Wind zones: the sources of wind that particle systems feel, and the list of them.

class GameObject;

// A source of wind that particle systems feel: directional (along its transform's forward axis)
// or spherical (toward its position, fading out at its radius), with a main strength and a pulse.
// While enabled it sits in the engine's list of wind sources, in the order the sources joined.
// Main thread only: the particle update copies what it needs before its jobs start.
class WindZone
{
public:
    enum Mode : int32_t
    {
        kDirectional = 0,
        kSpherical = 1,
    };

    explicit WindZone(GameObject* gameObject = nullptr) : m_GameObject(gameObject) {}
    ~WindZone() { SetEnabled(false); }
    WindZone(const WindZone&) = delete;
    WindZone& operator=(const WindZone&) = delete;

    // Joins (at the end) or leaves the list of wind sources.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return m_Enabled; }

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    void SetGameObject(GameObject* gameObject) { m_GameObject = gameObject; }

    int32_t mode = kDirectional;
    float radius = 10.0f;
    float windMain = 1.0f;
    float windTurbulence = 0.0f; // particles do not read it
    float windPulseMagnitude = 0.0f;
    float windPulseFrequency = 0.0f;

private:
    GameObject* m_GameObject;
    bool m_Enabled = false;
};

// The enabled wind sources, in the order they joined.
const std::vector<WindZone*>& GetWindSources();
