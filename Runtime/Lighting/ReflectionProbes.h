#pragma once

#include "Runtime/Serialize/PPtr.h"

// The reflection-probe manager: so far only the default reflection the scene's render settings
// hand it, and its intensity. Made and freed with the render settings' class. Main thread.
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

private:
    InstanceID m_DefaultReflection = 0;
    float m_DefaultReflectionIntensity = 1.0f;
};

void CreateReflectionProbes();
void DestroyReflectionProbes();
// Null outside the render settings' class lifetime.
ReflectionProbes* GetReflectionProbes();
