#pragma once

#include "Runtime/Dynamics/Colliders/Collider.h"

// A capsule collider: a radius, a total height from tip to tip, a local axis (0 x, 1 y, 2 z) and a
// centre in local space, scaled by the transform's lossy scale. The kit's capsule lies along its
// local x axis; the axis rotation turns it onto the chosen one.
class CapsuleCollider : public Collider
{
    MIREL_DECLARE_OBJECT_CLASS(CapsuleCollider, Collider, 136)

public:
    explicit CapsuleCollider(MemoryLabel label);
    ~CapsuleCollider() override;

    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    // Fits the capsule upright to the renderer's bounds.
    void Reset() override;

    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void CreateShapeForKind(Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose ComputeWorldPose(const Transform& transform) const override;
    void TransformChanged(uint32_t changeMask) override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    int32_t GetDirection() const { return m_Direction; }
    // The axis in use: a stored value outside 0 ... 2 counts as 1 (y).
    int32_t GetAxis() const;
    // The world radius and the half height of the cylinder part, both at least 1e-5 (the half
    // height 1e-5 / 2).
    void ComputeSize(float& radius, float& halfHeight) const;

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
