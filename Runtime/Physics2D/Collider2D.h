#pragma once

#include "Platform/PhysicsKit2D/PhysicsKit2DTypes.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

// The abstract base of the 2D colliders: it owns the fixtures that give a body its shape, puts them
// on the nearest rigid body up the hierarchy (else on the shared static ground body) and re-creates
// them when the transform, the hierarchy or the rigid body changes.

class Rigidbody2D;
struct MessagePayload;

// A concrete collider creates its fixtures in CreateFixtures on the body FindBodyAndRelativeMatrix
// chooses, with its shape placed by the relative matrix, user data this collider and the sensor flag
// from its trigger setting, and stores them with AddFixture. Main thread only.
class Collider2D : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(Collider2D, Behaviour, 53)

public:
    explicit Collider2D(MemoryLabel label);
    ~Collider2D() override;

    // Registers the transform and layer handlers.
    static void InitializeClass();

    void InitializeAfterLoad(int awakeMode) override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    // The rigid body of the fixtures' body when it is not static; else, with search, the nearest
    // rigid body on the game object or up its ancestors (active or not).
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    // The body the fixtures go on and the collider's matrix relative to it; the rigid body chosen
    // (null for the ground body) through rigidbody.
    PhysicsKit2D::Body* FindBodyAndRelativeMatrix(const Rigidbody2D* excluded, Matrix4x4f& relative,
                                                 Rigidbody2D** rigidbody = nullptr) const;
    // Destroys the fixtures and, when enabled in an active hierarchy, has them created again.
    void Recreate(bool sendExit, const Rigidbody2D* excluded);
    void DestroyFixtures(bool sendExit);
    bool OverlapPoint(const Vector2f& point) const;
    void RefilterFixtures();

    const dynamic_array<PhysicsKit2D::Fixture*>& GetFixtures() const { return m_Fixtures; }
    const Matrix4x4f& GetBodyRelativeMatrix() const { return m_BodyRelativeMatrix; }
    // How many times fixtures were created, for the callers that tell a re-creation from none.
    uint32_t GetCreationCount() const { return m_CreationCount; }

protected:
    // The concrete collider's shapes: fixtures on the chosen body.
    virtual void CreateFixtures(const Rigidbody2D* excluded) = 0;
    // Stores a created fixture, and the matrix and body scale it used.
    void AddFixture(PhysicsKit2D::Fixture* fixture);
    void SetBodyFrame(const Matrix4x4f& relative, const Vector3f& bodyScale);
    // After the fixtures of a non-static body changed: its mass by the rigid body's rules.
    void RecalculateBodyMass() const;

private:
    void TransformChanged(uint32_t flags);
    static void OnTransformChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);
    static void OnLayersChanged(Object& receiver, int32_t messageIndex, MessagePayload& data);

    dynamic_array<PhysicsKit2D::Fixture*> m_Fixtures;
    Matrix4x4f m_BodyRelativeMatrix;
    Vector3f m_BodyScale{1.0f, 1.0f, 1.0f};
    uint32_t m_CreationCount = 0;
};
