#pragma once

#include "Runtime/Dynamics/Colliders/Collider.h"

// A box collider: full edge lengths and a centre in local space, scaled by the transform's lossy
// scale.
class BoxCollider : public Collider
{
    MIREL_DECLARE_OBJECT_CLASS(BoxCollider, Collider, 65)

public:
    explicit BoxCollider(MemoryLabel label);
    ~BoxCollider() override;

    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    // Fits the box to the renderer's bounds.
    void Reset() override;

    void CreateShapeForKind(Rigidbody* ignore) override;
    void ScaleChanged() override;
    ColliderPose ComputeWorldPose(const Transform& transform) const override;
    void TransformChanged(uint32_t changeMask) override;

    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // The half extents for the stored size under the transform's scale, never below 1.1920929e-7.
    Vector3f ComputeHalfExtents() const;

private:
    Vector3f m_Size{1.0f, 1.0f, 1.0f};
    Vector3f m_Center{0.0f, 0.0f, 0.0f};
};
