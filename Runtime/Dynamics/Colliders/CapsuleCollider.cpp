#include "Runtime/Dynamics/Colliders/CapsuleCollider.h"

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
constexpr float kMinSize = 1e-5f;
constexpr uint32_t kCenterMoved = 0x80000003u;
constexpr uint32_t kMassChanged = 0x80000000u;

// Turns the kit's x-axis capsule onto local x, y or z.
Quaternionf AxisRotation(int32_t axis)
{
    switch (axis)
    {
    case 0:
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    case 2:
        return Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    default:
        return Quaternionf(0.0f, 0.0f, -0.70710677f, 0.70710677f);
    }
}
} // namespace

CapsuleCollider::CapsuleCollider(MemoryLabel label) : Collider(label)
{
}

CapsuleCollider::~CapsuleCollider() = default;

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Radius, "m_Radius", kSettingMetaFlag);
    transfer.Transfer(m_Height, "m_Height", kSettingMetaFlag);
    transfer.Transfer(m_Direction, "m_Direction");
    StoredVector3f<kVectorNodeMetaFlag> center{&m_Center};
    transfer.Transfer(center, "m_Center");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(CapsuleCollider)

int32_t CapsuleCollider::GetAxis() const
{
    // A stored direction outside the three axes would index past the scale vector.
    return m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 1;
}

void CapsuleCollider::InitializeAfterLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetRadius(m_Radius);
        SetHeight(m_Height);
        SetCenter(m_Center);
        TransformChanged(kMassChanged);
    }
    Super::InitializeAfterLoad(awakeMode);
}

void CapsuleCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CapsuleCollider::Reset()
{
    Super::Reset();
    LocalBounds bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalBounds(GetGameObject(), bounds))
    {
        SetRadius(std::max(bounds.extent.x, bounds.extent.z));
        SetHeight(bounds.extent.y * 2.0f);
        SetCenter(bounds.center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
    }
    m_Direction = 1;
    if (m_Shape != nullptr)
        TransformChanged(kMassChanged);
}

void CapsuleCollider::ComputeSize(float& radius, float& halfHeight) const
{
    const Vector3f scale = GetScale();
    const int32_t d = GetAxis();
    float h = std::fabs(m_Height * scale[d]);
    h = h >= kMinSize ? h : kMinSize;
    const float a = std::fabs(scale[(d + 1) % 3]);
    const float b = std::fabs(scale[(d + 2) % 3]);
    const float r = m_Radius * std::max(a, b);
    float length = h - 2.0f * r;
    if (!(length >= kMinSize))
        length = kMinSize;
    radius = r >= kMinSize ? r : kMinSize;
    halfHeight = length * 0.5f;
}

void CapsuleCollider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    const Transform& transform = GetGameObject().GetTransform();
    center = transform.TransformPoint(m_Center);
    float radius = 0.0f;
    float halfHeight = 0.0f;
    ComputeSize(radius, halfHeight);
    Vector3f axis(0.0f, 0.0f, 0.0f);
    axis[GetAxis()] = halfHeight;
    const Vector3f world = transform.TransformDirection(axis);
    extents = Vector3f(std::fabs(world.x) + radius, std::fabs(world.y) + radius, std::fabs(world.z) + radius);
}

void CapsuleCollider::CreateShapeForKind(Rigidbody* ignore)
{
    DestroyShape();
    float radius = 0.0f;
    float halfHeight = 0.0f;
    ComputeSize(radius, halfHeight);
    CreateActorAndShape(PhysicsKit::Geometry::Capsule(radius, halfHeight), ignore);
}

void CapsuleCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    ComputeSize(geometry.radius, geometry.halfHeight);
    m_Shape->setGeometry(geometry);
}

ColliderPose CapsuleCollider::ComputeWorldPose(const Transform&) const
{
    return ComputeCenterFrame(m_Center, AxisRotation(GetAxis()));
}

void CapsuleCollider::TransformChanged(uint32_t changeMask)
{
    PrimitiveTransformChanged(changeMask);
}

void CapsuleCollider::SetRadius(float radius)
{
    m_Radius = radius;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateBodyMassDistribution();
}

void CapsuleCollider::SetHeight(float height)
{
    m_Height = height;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateBodyMassDistribution();
}

void CapsuleCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Shape != nullptr)
        TransformChanged(kCenterMoved);
}
