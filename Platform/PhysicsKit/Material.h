#pragma once

#include "Platform/PhysicsKit/PhysicsKitTypes.h"

// The physics kit's material: friction and restitution of the shapes that use it.

namespace PhysicsKit
{

// Friction and restitution of the shapes that use it. Owned by the physics object; at most 65535
// exist at once, and the physics object's first one is its default material. Main thread only.
class Material
{
public:
    void setStaticFriction(float value);
    void setDynamicFriction(float value);
    // 0 ... 1; other values are refused with an invalid-parameter report.
    void setRestitution(float value);
    void setFrictionCombineMode(CombineMode mode);
    void setRestitutionCombineMode(CombineMode mode);
    float getStaticFriction() const { return m_StaticFriction; }
    float getDynamicFriction() const { return m_DynamicFriction; }
    float getRestitution() const { return m_Restitution; }
    CombineMode getFrictionCombineMode() const { return m_FrictionCombine; }
    CombineMode getRestitutionCombineMode() const { return m_RestitutionCombine; }
    // The material's index within its physics object, 0 for the default material.
    uint16_t getIndex() const { return m_Index; }
    void release();

    void* userData = nullptr;

protected:
    Material() = default;
    ~Material() = default;

    float m_StaticFriction = 0.0f;
    float m_DynamicFriction = 0.0f;
    float m_Restitution = 0.0f;
    CombineMode m_FrictionCombine = kCombineAverage;
    CombineMode m_RestitutionCombine = kCombineAverage;
    uint16_t m_Index = 0;
};

// The value two materials give a contact: the larger of their two combine modes decides.
float CombineMaterialValues(float a, CombineMode modeA, float b, CombineMode modeB);

} // namespace PhysicsKit
