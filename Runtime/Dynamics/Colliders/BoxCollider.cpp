#include "Runtime/Dynamics/Colliders/BoxCollider.h"

#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Graphics/LocalBounds.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace
{
constexpr uint32_t kSettingMetaFlag = 2048;
constexpr uint32_t kVectorNodeMetaFlag = 0x200000;
constexpr float kMinHalfExtent = 1.1920929e-7f;
constexpr uint32_t kCenterMoved = 0x80000003u;

float HalfExtent(float size, float scale)
{
    const float e = std::fabs(size * scale) * 0.5f;
    // A NaN fails the comparison and takes the floor too.
    return e >= kMinHalfExtent ? e : kMinHalfExtent;
}
} // namespace

BoxCollider::BoxCollider(MemoryLabel label) : Collider(label)
{
}

BoxCollider::~BoxCollider() = default;

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    bool sizeDone = false;
    if constexpr (TransferFunction::IsConvertingRead())
    {
        if (!transfer.IsCurrentVersion())
        {
            // Older boxes stored half sizes.
            Vector3f extents = m_Size * 0.5f;
            StoredVector3f<kVectorNodeMetaFlag> stored{&extents};
            transfer.Transfer(stored, "m_Extents", kSettingMetaFlag);
            if (transfer.DidReadLastField())
                m_Size = extents * 2.0f;
            sizeDone = true;
        }
    }
    if (!sizeDone)
    {
        StoredVector3f<kVectorNodeMetaFlag> size{&m_Size};
        transfer.Transfer(size, "m_Size", kSettingMetaFlag);
    }
    StoredVector3f<kVectorNodeMetaFlag> center{&m_Center};
    transfer.Transfer(center, "m_Center");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(BoxCollider)

void BoxCollider::InitializeAfterLoad(int awakeMode)
{
    if (m_Shape != nullptr)
    {
        SetSize(m_Size);
        SetCenter(m_Center);
    }
    Super::InitializeAfterLoad(awakeMode);
}

void BoxCollider::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector3f(1.0f, 1.0f, 1.0f);
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void BoxCollider::Reset()
{
    Super::Reset();
    LocalBounds bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalBounds(GetGameObject(), bounds))
    {
        SetSize(bounds.extent * 2.0f);
        SetCenter(bounds.center);
        return;
    }
    SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    SetCenter(Vector3f(0.0f, 0.0f, 0.0f));
}

Vector3f BoxCollider::ComputeHalfExtents() const
{
    const Vector3f scale = GetScale();
    return Vector3f(HalfExtent(m_Size.x, scale.x), HalfExtent(m_Size.y, scale.y), HalfExtent(m_Size.z, scale.z));
}

void BoxCollider::CreateShapeForKind(Rigidbody* ignore)
{
    DestroyShape();
    CreateActorAndShape(PhysicsKit::Geometry::Box(ToKit(ComputeHalfExtents())), ignore);
}

void BoxCollider::ScaleChanged()
{
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Geometry geometry = m_Shape->getGeometry();
    geometry.halfExtents = ToKit(ComputeHalfExtents());
    m_Shape->setGeometry(geometry);
}

ColliderPose BoxCollider::ComputeWorldPose(const Transform&) const
{
    return ComputeCenterFrame(m_Center, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
}

void BoxCollider::TransformChanged(uint32_t changeMask)
{
    PrimitiveTransformChanged(changeMask);
}

void BoxCollider::SetSize(const Vector3f& size)
{
    m_Size = size;
    if (m_Shape == nullptr)
        return;
    ScaleChanged();
    UpdateBodyMassDistribution();
}

void BoxCollider::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The same centre again still re-poses the shape.
    if (m_Shape != nullptr)
        TransformChanged(kCenterMoved);
}
