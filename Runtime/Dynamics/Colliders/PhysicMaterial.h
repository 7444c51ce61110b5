#pragma once

#include "Runtime/BaseClasses/NamedObject.h"

#include <cstdint>

// The physic material asset: friction and bounciness for colliders.

namespace PhysicsKit
{
class Material;
}

// The asset that gives colliders their friction and bounciness. It owns one kit material that
// mirrors its five values (made by its set-up after load, released by its clean-up); one material
// may also stand in for the kit's default material through the physics settings. Main thread only.
class PhysicMaterial : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject, 134)

public:
    explicit PhysicMaterial(MemoryLabel label);
    ~PhysicMaterial() override;

    // Registers the old field name "bouncyness".
    static void InitializeClass();

    void CleanupBeforeDestroy() override;
    // Creates the kit material when there is none and applies the values, to the default material
    // too when this is the settings' default material.
    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;

    // Friction, restitution (bounciness held to 0 ... 1) and combine modes, in that order.
    void ApplyTo(PhysicsKit::Material& material) const;
    void ReleaseMaterial();
    // Null until set-up after load made it, and when the kit refused it.
    PhysicsKit::Material* GetMaterial() const { return m_Material; }

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    int32_t GetFrictionCombine() const { return m_FrictionCombine; }
    int32_t GetBounceCombine() const { return m_BounceCombine; }

private:
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f;
    int32_t m_FrictionCombine = 0;
    int32_t m_BounceCombine = 0;
    PhysicsKit::Material* m_Material = nullptr;
};
