#pragma once

// Test-only 2D colliders over the collider base, a box and a circle, so that the suites can build
// bodies with shapes while the engine registers no concrete collider; and their registration.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Physics2D/Collider2D.h"

// A box of `size`, centred on `offset` in the collider's own frame, scaled by the transform.
class TestBoxCollider2D : public Collider2D
{
    MIREL_DECLARE_OBJECT_CLASS(TestBoxCollider2D, Collider2D, 318)

public:
    explicit TestBoxCollider2D(MemoryLabel label) : Collider2D(label) {}

    Vector2f size{1.0f, 1.0f};
    Vector2f offset{0.0f, 0.0f};
    float density = 1.0f;
    float friction = 0.2f;
    bool isTrigger = false;
    // Boxes side by side, each a fixture of its own: a collider of several fixtures.
    int32_t fixtureCount = 1;

protected:
    void CreateFixtures(const Rigidbody2D* excluded) override;
};

// A circle of `radius` on `offset`.
class TestCircleCollider2D : public Collider2D
{
    MIREL_DECLARE_OBJECT_CLASS(TestCircleCollider2D, Collider2D, 319)

public:
    explicit TestCircleCollider2D(MemoryLabel label) : Collider2D(label) {}

    float radius = 0.5f;
    Vector2f offset{0.0f, 0.0f};
    float density = 1.0f;
    bool isTrigger = false;

protected:
    void CreateFixtures(const Rigidbody2D* excluded) override;
};

// Adds the two class records: after the class list, before the registry is built.
void RegisterTestColliders2D();
