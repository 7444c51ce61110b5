/*
 * Implements the task reference counting that chains work, the materials with their combine rules,
 * and the single physics object that owns the rest. CreatePhysics allows one such object at a
 * time, and its release tears down what is still alive in a fixed order. Materials sit in an index
 * table whose freed entries are reused, with entry 0 serving as the default, so creating and
 * releasing them must keep the table, the live count and the lowest free index in step. Public
 * methods check their arguments, report bad ones and then reach the state through a cast to the
 * Impl class.
 */
#include "Platform/PhysicsKit/Physics.h"

#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace PhysicsKit
{
using namespace detail;

namespace
{
constexpr uint32_t kMaxMaterials = 65535;
PhysicsImpl* s_Physics = nullptr;

bool IsValidFriction(float value)
{
    // Infinity and NaN are refused, but there is no upper limit: a friction of 1.5 is valid.
    return std::isfinite(value) && value >= 0.0f;
}
} // namespace

// Tasks -----------------------------------------------------------------------------------------

void LightCpuTask::setContinuation(TaskManager& taskManager, LightCpuTask* continuation)
{
    // The count is stored as 1, not added to, so call this before anything else takes a reference
    // on this task. That 1 is the caller's own reference, and dropping it lets the task start.
    m_TaskManager.store(&taskManager, std::memory_order_release);
    // The continuation is held from here until this task's release, so it cannot be submitted
    // while this task is unfinished. Example: a continuation at 1 goes to 2 here, back to 1 when
    // this task is released, and is submitted when its creator drops the last one.
    if (continuation != nullptr)
        continuation->addReference();
    m_Continuation.store(continuation, std::memory_order_release);
    m_RefCount.store(1, std::memory_order_release);
}

void LightCpuTask::addReference()
{
    m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void LightCpuTask::removeReference()
{
    // fetch_sub returns the count before the subtraction, so 1 means this call dropped the last
    // reference. Exactly one thread sees that, and the task is submitted once.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (TaskManager* manager = m_TaskManager.load(std::memory_order_acquire))
        manager->submit(*this);
}

void LightCpuTask::release()
{
    // The exchange clears the pointer as it reads it, so a repeated release cannot drop the
    // continuation's reference twice.
    if (LightCpuTask* continuation = m_Continuation.exchange(nullptr, std::memory_order_acq_rel))
        continuation->removeReference();
}

// Materials -------------------------------------------------------------------------------------

float CombineMaterialValues(float a, CombineMode modeA, float b, CombineMode modeB)
{
    // With values 0.5 and 0.4, average against multiply gives 0.2, not 0.45, because multiply is
    // the larger mode. The result does not depend on the order of the two materials.
    switch (std::max(modeA, modeB))
    {
    case kCombineMin:
        return std::min(a, b);
    case kCombineMultiply:
        return a * b;
    case kCombineMax:
        return std::max(a, b);
    case kCombineAverage:
    default:
        return 0.5f * (a + b);
    }
}

namespace detail
{
MaterialImpl::MaterialImpl(PhysicsImpl& owner, uint16_t index, float staticFriction, float dynamicFriction,
                           float restitution)
    : physics(owner)
{
    m_Index = index;
    Set(staticFriction, dynamicFriction, restitution);
}

// Stores without checking; createMaterial validates the values before they get here.
void MaterialImpl::Set(float staticFriction, float dynamicFriction, float restitution)
{
    m_StaticFriction = staticFriction;
    m_DynamicFriction = dynamicFriction;
    m_Restitution = restitution;
}
} // namespace detail

void Material::setStaticFriction(float value)
{
    if (!IsValidFriction(value))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Material::setStaticFriction: invalid float");
        return;
    }
    m_StaticFriction = value;
}

void Material::setDynamicFriction(float value)
{
    if (!IsValidFriction(value))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Material::setDynamicFriction: invalid float");
        return;
    }
    m_DynamicFriction = value;
}

void Material::setRestitution(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(value >= 0.0f && value <= 1.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Material::setRestitution: Invalid value %f", double(value));
        return;
    }
    m_Restitution = value;
}

void Material::setFrictionCombineMode(CombineMode mode)
{
    if (mode < kCombineAverage || mode > kCombineMax)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Material::setFrictionCombineMode: invalid mode %d", int(mode));
        return;
    }
    m_FrictionCombine = mode;
}

void Material::setRestitutionCombineMode(CombineMode mode)
{
    if (mode < kCombineAverage || mode > kCombineMax)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Material::setRestitutionCombineMode: invalid mode %d", int(mode));
        return;
    }
    m_RestitutionCombine = mode;
}

void Material::release()
{
    MaterialImpl* self = static_cast<MaterialImpl*>(this);
    PhysicsImpl& physics = self->physics;
    if (self == physics.DefaultMaterial())
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Material::release: the default material cannot be released");
        return;
    }
    // Shapes that still use it fall back to the default material.
    physics.materials[m_Index] = nullptr;
    --physics.materialCount;
    // Keeps the rule that no entry below firstFreeMaterial is null; without it the freed index
    // would not be found again.
    if (m_Index < physics.firstFreeMaterial)
        physics.firstFreeMaterial = m_Index;
    Delete(self);
}

// Physics ---------------------------------------------------------------------------------------

namespace detail
{
PhysicsImpl::PhysicsImpl(const TolerancesScale& tolerances) : scale(tolerances)
{
}

PhysicsImpl::~PhysicsImpl()
{
    // Joints go before the actors they connect, and actors before their scenes. Each loop rereads
    // the size and ends only because the release takes the object off its list.
    while (liveJoints.size() > 0)
        ReleaseJoint(*liveJoints[liveJoints.size() - 1]);
    while (liveActors.size() > 0)
        liveActors[liveActors.size() - 1]->facade.release();
    while (scenes.size() > 0)
        scenes[scenes.size() - 1]->release();
    // Meshes their owners never released: the kit's memory goes with the kit.
    for (int i = 0; i < liveConvexMeshes.size(); ++i)
        Delete(liveConvexMeshes[i]);
    for (int i = 0; i < liveTriangleMeshes.size(); ++i)
        Delete(liveTriangleMeshes[i]);
    for (int i = 0; i < liveHeightFields.size(); ++i)
        Delete(liveHeightFields[i]);
    // Materials go last, after the shapes that point at them. Released entries are null, which
    // Delete ignores.
    for (int i = 0; i < materials.size(); ++i)
        Delete(materials[i]);
}
} // namespace detail

Physics* CreatePhysics(uint32_t version, Foundation& foundation, const TolerancesScale& scale)
{
    (void)foundation;
    if (version != kVersion)
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Wrong version: physics kit version is 0x03030100.");
        return nullptr;
    }
    if (s_Physics != nullptr)
    {
        PHYSICS_KIT_REPORT(kInvalidOperation, "Physics object exists already.");
        return nullptr;
    }
    if (!(scale.length > 0.0f && scale.mass > 0.0f && scale.speed > 0.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "CreatePhysics: invalid tolerances scale");
        return nullptr;
    }
    // Touches fall asleep after this long under their thresholds, as the kit's wake counter says.
    gDeactivationTime = 0.4f;
    s_Physics = New<PhysicsImpl>(scale);
    return s_Physics;
}

void Physics::release()
{
    // Ends the object and whatever it still owns, so pointers obtained from it are invalid
    // afterwards. Clearing s_Physics lets CreatePhysics succeed again.
    Delete(static_cast<PhysicsImpl*>(this));
    s_Physics = nullptr;
}

const TolerancesScale& Physics::getTolerancesScale() const
{
    return static_cast<const PhysicsImpl*>(this)->scale;
}

uint32_t Physics::getNbScenes() const
{
    return uint32_t(static_cast<const PhysicsImpl*>(this)->scenes.size());
}

Material* Physics::createMaterial(float staticFriction, float dynamicFriction, float restitution)
{
    PhysicsImpl* self = static_cast<PhysicsImpl*>(this);
    if (!IsValidFriction(staticFriction) || !IsValidFriction(dynamicFriction) || !(restitution >= 0.0f && restitution <= 1.0f))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Physics::createMaterial: invalid parameters");
        return nullptr;
    }
    // A full table returns null without a report. The cap keeps the highest index at 65534, within
    // the 16 bits an index has.
    if (self->materialCount >= kMaxMaterials)
        return nullptr;
    // Finds the lowest free index. Example: with 0, 1 and 2 in use, releasing 1 sets the start to
    // 1, so the next material gets 1; the one after starts at 2, passes it and is appended as 3.
    // The first material ever made gets 0 and becomes the default.
    int index = self->firstFreeMaterial;
    while (index < self->materials.size() && self->materials[index] != nullptr)
        ++index;
    MaterialImpl* material = New<MaterialImpl>(*self, uint16_t(index), staticFriction, dynamicFriction, restitution);
    if (index == self->materials.size())
        self->materials.push_back(material);
    else
        self->materials[index] = material;
    ++self->materialCount;
    self->firstFreeMaterial = index + 1;
    return material;
}

uint32_t Physics::getNbMaterials() const
{
    return static_cast<const PhysicsImpl*>(this)->materialCount;
}

uint32_t Physics::getMaterials(Material** buffer, uint32_t bufferSize, uint32_t startIndex) const
{
    const PhysicsImpl* self = static_cast<const PhysicsImpl*>(this);
    uint32_t written = 0;
    uint32_t seen = 0;
    for (int i = 0; i < self->materials.size() && written < bufferSize; ++i)
    {
        if (self->materials[i] == nullptr)
            continue;
        // startIndex counts live materials, not table entries: with entries A, null, C, a
        // startIndex of 1 yields C.
        if (seen++ >= startIndex)
            buffer[written++] = self->materials[i];
    }
    return written;
}

RigidStatic* Physics::createRigidStatic(const Transform& pose)
{
    if (!IsValidPose(pose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Physics::createRigidStatic: invalid pose");
        return nullptr;
    }
    // The new actor belongs to no scene yet.
    return New<StaticActor>(*static_cast<PhysicsImpl*>(this), pose);
}

RigidDynamic* Physics::createRigidDynamic(const Transform& pose)
{
    if (!IsValidPose(pose))
    {
        PHYSICS_KIT_REPORT(kInvalidParameter, "Physics::createRigidDynamic: invalid pose");
        return nullptr;
    }
    return New<DynamicActor>(*static_cast<PhysicsImpl*>(this), pose);
}

} // namespace PhysicsKit
