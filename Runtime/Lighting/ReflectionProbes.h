#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

class Camera;
class Transform;

// What the capture of one reflection probe reads from it. No probe component exists yet; the
// manager fills these for the probes it renders.
struct ReflectionProbe
{
    // Where the probe sits and how it is turned and scaled.
    Transform* transform = nullptr;
    // 0 a cube probe, 1 a planar one; no other mode is captured.
    int32_t mode = 0;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 100.0f;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // Camera clear flags.
    int32_t clearFlags = 1;
    ColorRGBAf backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
};

// The reflection-probe manager: the default reflection the scene's render settings hand it, its
// intensity, and the hidden camera probes are captured with. Made and freed with the render
// settings' class. Main thread.
class ReflectionProbes
{
public:
    void SetDefaultReflection(InstanceID cubemap, float intensity)
    {
        m_DefaultReflection = cubemap;
        m_DefaultReflectionIntensity = intensity;
    }
    InstanceID GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultReflectionIntensity() const { return m_DefaultReflectionIntensity; }

    // The hidden "Reflection Probes Camera" (hide flags 61, its camera disabled), made when the
    // one kept no longer resolves.
    Camera* CreateReflectionProbeCamera();

private:
    InstanceID m_DefaultReflection = 0;
    float m_DefaultReflectionIntensity = 1.0f;
    InstanceID m_Camera = 0;
};

void CreateReflectionProbes();
void DestroyReflectionProbes();
// Null outside the render settings' class lifetime.
ReflectionProbes* GetReflectionProbes();
