/*
 * Ties a collider's fixtures to a physics body and replaces them when their placement no longer
 * fits. Registration and transform changes lead to Recreate, which removes the old fixtures
 * through DestroyFixtures and then has the concrete collider build new ones in CreateFixtures. The
 * matrix and scale stored by SetBodyFrame are what TransformChanged later compares against to see
 * whether a rebuild is needed. The body of m_Fixtures[0] stands for the body of them all, so a
 * collider must put its fixtures on a single body.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

namespace
{
// The rigid body of a body that is not static, else none.
Rigidbody2D* RigidbodyOf(const PhysicsKit2D::Body* body)
{
    // The cast below relies on each non-static body carrying its Rigidbody2D as user data; static
    // bodies are answered before that data is read.
    if (body == nullptr || body->GetType() == PhysicsKit2D::kStaticBody)
        return nullptr;
    return static_cast<Rigidbody2D*>(PhysicsKit2D::GetUserData(*body));
}

// The first rigid body with a body on the game object or up its ancestors, skipping the excluded
// one and those of inactive game objects.
Rigidbody2D* NearestBodyRigidbody(Transform& start, const Rigidbody2D* excluded)
{
    for (Transform* transform = &start; transform != nullptr; transform = transform->GetParent())
    {
        GameObject& gameObject = transform->GetGameObject();
        Rigidbody2D* rigidbody = static_cast<Rigidbody2D*>(gameObject.QueryComponentByClassId(Rigidbody2D::kClassID));
        if (rigidbody != nullptr && rigidbody != excluded && gameObject.IsActiveInHierarchy() &&
            rigidbody->GetBody() != nullptr)
            return rigidbody;
    }
    return nullptr;
}
} // namespace

Collider2D::Collider2D(MemoryLabel label) : Behaviour(label), m_Fixtures(kMemPhysics2D)
{
    m_BodyRelativeMatrix.SetIdentity();
}

Collider2D::~Collider2D() = default;

void Collider2D::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Collider2D::OnTransformChanged, kMessageParamInt);
    RegisterClassMessageHandler(kClassID, kOnLayersChanged, &Collider2D::OnLayersChanged, 0);
}

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Collider2D)

void Collider2D::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
}

void Collider2D::RegisterWithManager()
{
    Recreate(true, nullptr);
}

void Collider2D::UnregisterFromManager()
{
    DestroyFixtures(true);
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (!m_Fixtures.empty())
    {
        if (Rigidbody2D* rigidbody = RigidbodyOf(m_Fixtures[0]->GetBody()))
            return rigidbody;
    }
    // Unlike NearestBodyRigidbody, this walk tests neither activity nor an existing body, so it
    // can name a rigid body that the fixtures would not be put on.
    if (!search || GetGameObjectPtr() == nullptr)
        return nullptr;
    for (Transform* transform = &GetGameObject().GetTransform(); transform != nullptr; transform = transform->GetParent())
    {
        if (Component* rigidbody = transform->GetGameObject().QueryComponentByClassId(Rigidbody2D::kClassID))
            return static_cast<Rigidbody2D*>(rigidbody);
    }
    return nullptr;
}

PhysicsKit2D::Body* Collider2D::FindBodyAndRelativeMatrix(const Rigidbody2D* excluded, Matrix4x4f& relative,
                                                         Rigidbody2D** chosen) const
{
    Transform& transform = GetGameObject().GetTransform();
    Matrix4x4f world;
    transform.GetCachedWorldMatrix(world);
    Rigidbody2D* rigidbody = NearestBodyRigidbody(transform, excluded);
    if (chosen != nullptr)
        *chosen = rigidbody;
    if (rigidbody == nullptr)
    {
        // The ground body has no frame to take out, so the collider's world matrix is used as it
        // is.
        relative = world;
        return GetGroundBody2D();
    }
    Vector3f position;
    Quaternionf rotation;
    rigidbody->GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
    // q and -q are the same rotation. With w not negative, theta stays within -180 to 180 degrees:
    // z = w = -0.707 would give -270, the flipped quaternion gives 90.
    if (rotation.w < 0.0f)
        rotation = Quaternionf(-rotation.x, -rotation.y, -rotation.z, -rotation.w);
    const float theta = 2.0f * std::atan2(rotation.z, rotation.w);
    // The body's frame: its position and its turn about z; tilts about x and y do not count.
    Matrix4x4f frameInverse;
    frameInverse.SetTRInverse(position, Quaternionf(0.0f, 0.0f, std::sin(theta * 0.5f), std::cos(theta * 0.5f)));
    // Only position and turn are taken out, so the scale stays in the result. For a body at (2, 0,
    // 0) turned by 90 degrees, a collider at (2, 3, 0) lands at (3, 0, 0) in the body's frame.
    MultiplyMatrices4x4(frameInverse, world, relative);
    return rigidbody->GetBody();
}

void Collider2D::Recreate(bool sendExit, const Rigidbody2D* excluded)
{
    if (!m_Fixtures.empty())
    {
        // Wakes both bodies of every contact while the contact list still exists, so that a
        // sleeping body resting on this collider reacts to the change.
        for (PhysicsKit2D::ContactEdge* edge = m_Fixtures[0]->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
        {
            edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
            edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
        }
    }
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        // In an inactive hierarchy the contacts are dropped without exit messages, whatever
        // sendExit says, and nothing is created.
        DestroyFixtures(false);
        return;
    }
    DestroyFixtures(sendExit && GetEnabled());
    if (GetEnabled() && GetPhysics2DWorld() != nullptr)
    {
        CreateFixtures(excluded);
        ++m_CreationCount;
    }
}

void Collider2D::DestroyFixtures(bool sendExit)
{
    if (!m_Fixtures.empty())
    {
        // The listener has to be told first: it finds the records and the kinematic pairs of this
        // collider while the fixtures they point to still exist.
        if (CollisionListener2D* listener = GetCollisionListener2D())
            listener->MarkColliderContacts(*this, sendExit ? kContactFixturesGone : kContactDrop);
        PhysicsKit2D::Body* body = m_Fixtures[0]->GetBody();
        for (PhysicsKit2D::Fixture* fixture : m_Fixtures)
            body->DestroyFixture(fixture);
        m_Fixtures.clear();
        // The mass is worked out once, after the last fixture is gone, so that no removed shape
        // counts in it.
        if (Rigidbody2D* rigidbody = RigidbodyOf(body))
            rigidbody->RecalculateMass();
    }
    m_BodyRelativeMatrix.SetIdentity();
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    for (PhysicsKit2D::Fixture* fixture : m_Fixtures)
    {
        if (fixture->TestPoint({point.x, point.y}))
            return true;
    }
    return false;
}

void Collider2D::RefilterFixtures()
{
    for (PhysicsKit2D::Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    // One wake is enough, as the fixtures share a body.
    if (!m_Fixtures.empty())
        m_Fixtures[0]->GetBody()->SetAwake(true);
}

void Collider2D::AddFixture(PhysicsKit2D::Fixture* fixture)
{
    m_Fixtures.push_back(fixture);
}

void Collider2D::SetBodyFrame(const Matrix4x4f& relative, const Vector3f& bodyScale)
{
    m_BodyRelativeMatrix = relative;
    m_BodyScale = bodyScale;
}

void Collider2D::RecalculateBodyMass() const
{
    if (!m_Fixtures.empty())
    {
        if (Rigidbody2D* rigidbody = RigidbodyOf(m_Fixtures[0]->GetBody()))
            rigidbody->RecalculateMass();
    }
}

void Collider2D::TransformChanged(uint32_t flags)
{
    const Physics2DManager* manager = GetPhysics2DManager();
    // Without a manager the sync counts as enabled; a collider that is not registered has no
    // fixtures to keep up to date.
    if (!IsAddedToManager() || (manager != nullptr && !manager->IsColliderSyncEnabled()))
        return;
    Matrix4x4f relative;
    Rigidbody2D* chosen = nullptr;
    FindBodyAndRelativeMatrix(nullptr, relative, &chosen);
    if ((flags & kParentChanged) != 0)
    {
        // Both a collider without fixtures and one on the ground body give null here, which
        // matches a null choice.
        Rigidbody2D* current = m_Fixtures.empty() ? nullptr : RigidbodyOf(m_Fixtures[0]->GetBody());
        if (current != chosen)
        {
            // A new rigid body forces a rebuild before any matrix is compared: the relative matrix
            // could be equal by chance and the fixtures would stay on the old body.
            Recreate(true, nullptr);
            return;
        }
    }
    const Vector3f scale = chosen != nullptr ? chosen->GetGameObject().GetTransform().GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const Vector3f d(scale.x - m_BodyScale.x, scale.y - m_BodyScale.y, scale.z - m_BodyScale.z);
    // The limit is on the squared distance, so it stands for a length of 1e-5: an x scale going
    // from 1 to 1.00002 gives 4e-10 and counts as changed.
    bool same = d.x * d.x + d.y * d.y + d.z * d.z <= 1e-10f;
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(relative[i] - m_BodyRelativeMatrix[i]) <= 0.00001f;
    // A collider that moves along with its rigid body keeps its relative matrix and ends here, so
    // ordinary motion of the body does not rebuild fixtures.
    if (same)
        return;
    if ((flags & (kScaleChanged | kPositionChanged | kRotationChanged)) != 0)
        Recreate(true, nullptr);
}

void Collider2D::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    static_cast<Collider2D&>(receiver).TransformChanged(uint32_t(data.value.intValue));
}

void Collider2D::OnLayersChanged(Object& receiver, int32_t, MessagePayload&)
{
    static_cast<Collider2D&>(receiver).RefilterFixtures();
}
