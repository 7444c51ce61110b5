#include "Tests/Runtime/Physics2D/TestColliders2D.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

template <class TransferFunction>
void TestBoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestBoxCollider2D)

template <class TransferFunction>
void TestCircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestCircleCollider2D)

namespace
{
struct Placement
{
    PhysicsKit2D::Body* body = nullptr;
    Matrix4x4f relative;
    Vector3f bodyScale{1.0f, 1.0f, 1.0f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    float angle = 0.0f;
};

Placement Place(const Collider2D& collider, const Rigidbody2D* excluded)
{
    Placement placement;
    Rigidbody2D* rigidbody = nullptr;
    placement.body = collider.FindBodyAndRelativeMatrix(excluded, placement.relative, &rigidbody);
    if (rigidbody != nullptr)
        placement.bodyScale = rigidbody->GetGameObject().GetTransform().GetLocalScale();
    placement.scale = collider.GetGameObject().GetTransform().GetLossyScale();
    placement.angle = std::atan2(placement.relative[1], placement.relative[0]);
    return placement;
}
} // namespace

void TestBoxCollider2D::CreateFixtures(const Rigidbody2D* excluded)
{
    const Placement placement = Place(*this, excluded);
    if (placement.body == nullptr)
        return;
    const float hx = 0.5f * size.x * std::fabs(placement.scale.x);
    const float hy = 0.5f * size.y * std::fabs(placement.scale.y);
    for (int32_t i = 0; i < fixtureCount; ++i)
    {
        const Vector3f local(offset.x + float(i) * size.x, offset.y, 0.0f);
        const Vector3f centre = placement.relative.MultiplyPoint3(local);
        PhysicsKit2D::PolygonShape shape;
        shape.SetAsBox(hx, hy, PhysicsKit2D::Vec2(centre.x, centre.y), placement.angle);
        PhysicsKit2D::FixtureDef def = PhysicsKit2D::MakeFixtureDef();
        def.shape = &shape;
        def.density = density;
        def.friction = friction;
        def.isSensor = isTrigger;
        PhysicsKit2D::SetUserData(def, this);
        AddFixture(placement.body->CreateFixture(&def));
    }
    SetBodyFrame(placement.relative, placement.bodyScale);
    RecalculateBodyMass();
}

void TestCircleCollider2D::CreateFixtures(const Rigidbody2D* excluded)
{
    const Placement placement = Place(*this, excluded);
    if (placement.body == nullptr)
        return;
    const Vector3f centre = placement.relative.MultiplyPoint3(Vector3f(offset.x, offset.y, 0.0f));
    PhysicsKit2D::CircleShape shape;
    shape.m_p.Set(centre.x, centre.y);
    shape.m_radius = radius * std::fabs(placement.scale.x);
    PhysicsKit2D::FixtureDef def = PhysicsKit2D::MakeFixtureDef();
    def.shape = &shape;
    def.density = density;
    def.isSensor = isTrigger;
    PhysicsKit2D::SetUserData(def, this);
    AddFixture(placement.body->CreateFixture(&def));
    SetBodyFrame(placement.relative, placement.bodyScale);
    RecalculateBodyMass();
}

namespace
{
template <class T>
Object* Produce(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(T, label, label);
}

template <class T>
void Register()
{
    AddClassRegistration(
        T::kClassID,
        [] { AddClassRecord(T::kClassID, Collider2D::kClassID, T::GetClassStringStatic(), int32_t(sizeof(T)), &Produce<T>, false); },
        nullptr, nullptr, nullptr);
}
} // namespace

void RegisterTestColliders2D()
{
    Register<TestBoxCollider2D>();
    Register<TestCircleCollider2D>();
}
