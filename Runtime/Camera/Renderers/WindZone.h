#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <vector>

// Wind zones: the sources of wind that particle systems and trees feel, and the list of them.

class GameObject;
struct AABB;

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

    // The unit direction and the main strength this zone gives a box, without attenuation; false
    // when it does not act there: a spherical zone acts only while 1 - q / radius^2 > 0, q being the
    // squared distance from its position to the box. A zone without a transform acts nowhere.
    bool ComputeWindVector(const AABB& bounds, Vector3f& direction, float& strength) const;
    // The pulsed force on a box at time t: direction x main strength in xyz, turbulence in w, a
    // spherical zone's fading toward its radius applied to all four.
    Vector4f ComputeWindForce(const AABB& bounds, float time) const;

    int32_t mode = kDirectional;
    float radius = 10.0f;
    float windMain = 1.0f;
    float windTurbulence = 0.0f; // particles do not read it; the force carries it
    float windPulseMagnitude = 0.0f;
    float windPulseFrequency = 0.0f;

private:
    // Where the zone blows from and toward; false without a transform.
    bool GetPlacement(Vector3f& position, Vector3f& forward) const;
    // The factor a spherical zone gives a box (acting only when > 0); 1 for a directional zone.
    float GetAttenuation(const AABB& bounds, const Vector3f& position) const;

    GameObject* m_GameObject;
    bool m_Enabled = false;
};

// The enabled wind sources, in the order they joined.
const std::vector<WindZone*>& GetWindSources();

// The sum of every listed zone's force on the box at the game time (the time manager's current
// time plus its level-load offset); zero without a time manager.
Vector4f ComputeWindForceAt(const AABB& bounds);
