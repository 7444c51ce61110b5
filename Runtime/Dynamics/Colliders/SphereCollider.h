#pragma once

#include "Runtime/Dynamics/Colliders/Collider.h"

// A sphere collider: a radius and a centre in local space; the radius grows with the largest
// component of the transform's lossy scale.
class SphereCollider : public Collider
{
    MIREL_DECLARE_OBJECT_CLASS(SphereCollider, Collider, 135)

public:
    explicit SphereCollider(MemoryLabel label);
    ~SphereCollider() override;

    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    // Fits the sphere to the renderer's bounds.
    void Reset() override;

    void GetBounds(Vector3f& center, Vector3f& extents) const override;
    void CreateShapeForKind(Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose ComputeWorldPose(const Transform& transform) const override;
    void TransformChanged(uint32_t changeMask) override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // The world radius, never below 1e-5.
    float ComputeScaledRadius() const;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
