/*
 * Mirrors a set of friction and bounce values into a kit material. Loading or resetting changes
 * the fields alone; InitializeAfterLoad then creates the kit object if needed and ApplyTo pushes
 * the values, cleaned to ranges the kit accepts. The same ApplyTo also writes the kit's default
 * material when the physics settings name this asset.
 */
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"

#include "Platform/PhysicsKit/Physics.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Serialize/RenameRegistry.h"

#include <cmath>

namespace
{
constexpr uint32_t kSettingMetaFlag = 2048;

float ClampedRestitution(float bounciness)
{
    // A NaN becomes 0 as well: the kit takes 0 ... 1 only.
    return bounciness >= 1.0f ? 1.0f : (bounciness > 0.0f ? bounciness : 0.0f);
}

// A stored mode outside the four reaches the kit as the nearest one.
PhysicsKit::CombineMode ToCombineMode(int32_t mode)
{
    return PhysicsKit::CombineMode(mode < 0 ? 0 : (mode > 3 ? 3 : mode));
}

// Frictions the kit refuses (negative or not finite) reach it as 0.
float ToFriction(float friction)
{
    // A NaN or an infinity fails isfinite, so both give 0; there is no upper limit, and 2.5 passes
    // unchanged.
    return std::isfinite(friction) && friction > 0.0f ? friction : 0.0f;
}
} // namespace

PhysicMaterial::PhysicMaterial(MemoryLabel label) : NamedObject(label)
{
}

PhysicMaterial::~PhysicMaterial() = default;

void PhysicMaterial::InitializeClass()
{
    // Lets data stored under the old spelling load into the field that Transfer calls
    // "bounciness".
    RegisterFieldRename("PhysicMaterial", "bouncyness", "bounciness");
}

template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DynamicFriction, "dynamicFriction", kSettingMetaFlag);
    transfer.Transfer(m_StaticFriction, "staticFriction", kSettingMetaFlag);
    transfer.Transfer(m_Bounciness, "bounciness", kSettingMetaFlag);
    transfer.Transfer(m_FrictionCombine, "frictionCombine");
    transfer.Transfer(m_BounceCombine, "bounceCombine");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(PhysicMaterial)

void PhysicMaterial::ResetToDefaults()
{
    // Touches the fields alone; an existing kit material keeps its old values until
    // InitializeAfterLoad applies these.
    m_DynamicFriction = 0.6f;
    m_StaticFriction = 0.6f;
    m_Bounciness = 0.0f;
    m_FrictionCombine = 0;
    m_BounceCombine = 0;
}

void PhysicMaterial::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    PhysicsKit::Physics* physics = GetPhysics();
    if (physics == nullptr)
        return;
    // Created once and reused afterwards, so a reload updates the same kit object that GetMaterial
    // has handed out.
    if (m_Material == nullptr)
    {
        m_Material = physics->createMaterial(ToFriction(m_StaticFriction), ToFriction(m_DynamicFriction),
                                             ClampedRestitution(m_Bounciness));
        if (m_Material == nullptr)
            LogMessage("Could not create Material. Maybe you have too many materials in your scene. Only 65535 are allowed.",
                       0, "", 0, kLogError, GetInstanceID(), 0, 0);
    }
    // Needed after creation as well: createMaterial takes no combine modes.
    if (m_Material != nullptr)
        ApplyTo(*m_Material);
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Independent of m_Material: the default material gets the values even when this asset's own
    // could not be created.
    if (manager != nullptr && manager->GetCachedDefaultMaterial() == this)
    {
        if (PhysicsKit::Material* defaultMaterial = GetDefaultKitMaterial())
            ApplyTo(*defaultMaterial);
    }
}

void PhysicMaterial::ApplyTo(PhysicsKit::Material& material) const
{
    material.setDynamicFriction(ToFriction(m_DynamicFriction));
    material.setStaticFriction(ToFriction(m_StaticFriction));
    material.setRestitution(ClampedRestitution(m_Bounciness));
    material.setFrictionCombineMode(ToCombineMode(m_FrictionCombine));
    material.setRestitutionCombineMode(ToCombineMode(m_BounceCombine));
}

void PhysicMaterial::ReleaseMaterial()
{
    if (m_Material != nullptr)
        m_Material->release();
    // Clearing the pointer makes a second call harmless and lets InitializeAfterLoad create a new
    // material.
    m_Material = nullptr;
}

void PhysicMaterial::CleanupBeforeDestroy()
{
    ReleaseMaterial();
    Super::CleanupBeforeDestroy();
}
