/*
 * Builds a sphere shape from a local radius and centre and keeps it matched to the transform. The
 * setters store the field first and then, if a shape exists, push the change through ScaleChanged
 * or TransformChanged, which recompute from the fields. Loading and Reset go through the same
 * setters, so a live shape follows them too.
 */
#include "Runtime/Dynamics/Colliders/SphereCollider.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kSettingMetaFlag = 2048;
constexpr uint32_t kVectorNodeMetaFlag = 0x200000;
constexpr float kMinRadius = 1e-5f;
constexpr uint32_t kCenterMoved = 0x80000003u;
} // namespace

SphereCollider::SphereCollider(MemoryLabel label) : Collider(label)
{
}

SphereCollider::~SphereCollider() = default;

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius", kSettingMetaFlag);
    StoredVector3f<kVectorNodeMetaFlag> center{&m_Center};
    transfer.Transfer(center, "m_Center");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(SphereCollider)

void SphereCollider::InitializeAfterLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        // Transfer wrote straight into the fields; setting them to themselves carries the loaded
        // values into the live shape.
        SetRadius(m_Radius);
        SetCenter(m_Center);
    }
    Super::InitializeAfterLoad(awakeMode);
}

void SphereCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    // Fields only, unlike Reset, whose setters also update the shape.
    m_Radius = 0.5f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void SphereCollider::Reset()
{
    Super::Reset();
    LocalBounds bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalBounds(GetGameObject(), bounds))
    {
        // The largest half-size is the radius: extents of 1, 2 and 0.5 give 2. The sphere reaches
        // the faces on the longest axis but need not enclose the corners of the box.
        SetRadius(std::max(bounds.extent.x, std::max(bounds.extent.y, bounds.extent.z)));
        SetCenter(bounds.center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

float SphereCollider::ComputeScaledRadius() const
{
    const Vector3f scale = GetScale();
    // A sphere cannot stretch, so one factor serves all axes. Radius 0.5 under scale (1, -3, 2)
    // gives 1.5; the sign is dropped.
    const float largest = std::max(std::fabs(scale.x), std::max(std::fabs(scale.y), std::fabs(scale.z)));
    const float r = std::fabs(m_Radius * largest);
    // Written so that a NaN fails the test and takes the minimum as well.
    return r >= kMinRadius ? r : kMinRadius;
}

void SphereCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    // The centre goes through the full transform, while the radius uses the largest scale alone,
    // as in the shape itself.
    center = GetGameObject().GetTransform().TransformPoint(m_Center);
    const float r = ComputeScaledRadius();
    extents = Vector3f(r, r, r);
}

void SphereCollider::CreateShapeForKind(Rigidbody* ignore)
{
    DestroyShape();
    CreateActorAndShape(PhysicsKit::Geometry::Sphere(ComputeScaledRadius()), ignore);
}

void SphereCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    // Edits a copy of the current geometry, so the shape object stays and just its radius changes.
    geometry.radius = ComputeScaledRadius();
    m_Shape->setGeometry(geometry);
}

ColliderPose SphereCollider::ComputeWorldPose(const Transform&) const
{
    // A sphere looks the same from every side, so the identity rotation will do.
    return ComputeCenterFrame(m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

void SphereCollider::TransformChanged(uint32_t changeMask)
{
    PrimitiveTransformChanged(changeMask);
}

void SphereCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    // The shape must have its new radius before the body's mass distribution is worked out from
    // it.
    ScaleChanged();
    UpdateBodyMassDistribution();
}

void SphereCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kCenterMoved);
}
