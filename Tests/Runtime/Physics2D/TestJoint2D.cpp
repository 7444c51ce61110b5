#include "Tests/Runtime/Physics2D/TestJoint2D.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

template <class TransferFunction>
void TestJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(TestJoint2D)

TestJoint2D::~TestJoint2D()
{
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveJoint(*this);
}

void TestJoint2D::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    CreateLibraryJoint();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->AddJoint(*this);
}

void TestJoint2D::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    DestroyLibraryJoint();
    if (Physics2DManager* manager = GetPhysics2DManager())
        manager->RemoveJoint(*this);
}

void TestJoint2D::RecreateJoint()
{
    ++recreations;
    DestroyLibraryJoint();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
        CreateLibraryJoint();
}

void TestJoint2D::OnBodyDestroyed(Rigidbody2D&)
{
    ++bodiesDestroyed;
    DestroyLibraryJoint();
}

void TestJoint2D::CreateLibraryJoint()
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    Rigidbody2D* own = GetGameObject().QueryComponent<Rigidbody2D>();
    if (world == nullptr || m_Joint != nullptr || own == nullptr || own->GetBody() == nullptr)
        return;
    PhysicsKit2D::Body* other = connected != nullptr ? connected->GetBody() : GetGroundBody2D();
    if (other == nullptr)
        return;
    PhysicsKit2D::Body* body = own->GetBody();
    PhysicsKit2D::WeldJointDef def;
    const PhysicsKit2D::Vec2 origin = body->GetPosition();
    def.Initialize(other, body, PhysicsKit2D::Vec2(origin.x + anchorOffset.x, origin.y + anchorOffset.y));
    PhysicsKit2D::SetUserData(def, static_cast<Joint2DHooks*>(this));
    m_Joint = world->CreateJoint(&def);
}

void TestJoint2D::DestroyLibraryJoint()
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (m_Joint != nullptr && world != nullptr)
        world->DestroyJoint(m_Joint);
    m_Joint = nullptr;
}

std::vector<TestJoint2D::Break>& TestJoint2D::Breaks()
{
    static std::vector<Break> breaks;
    return breaks;
}

std::function<void(TestJoint2D&)>& TestJoint2D::OnBreak()
{
    static std::function<void(TestJoint2D&)> action;
    return action;
}

namespace
{
void ReceiveBreak(Object& receiver, int32_t, MessagePayload& data)
{
    TestJoint2D& joint = static_cast<TestJoint2D&>(receiver);
    TestJoint2D::Breaks().push_back({joint.GetGameObject().GetName(), static_cast<const Object*>(data.value.pointer)});
    if (TestJoint2D::OnBreak())
        TestJoint2D::OnBreak()(joint);
}

Object* Produce(MemoryLabel label, ObjectCreationMode)
{
    return MIREL_NEW(TestJoint2D, label, label);
}
} // namespace

void RegisterTestJoint2D()
{
    AddClassRegistration(
        TestJoint2D::kClassID,
        [] {
            AddClassRecord(TestJoint2D::kClassID, Component::kClassID, TestJoint2D::GetClassStringStatic(),
                           int32_t(sizeof(TestJoint2D)), &Produce, false);
        },
        [] { RegisterClassMessageHandler(TestJoint2D::kClassID, kOnJointBreak2D, &ReceiveBreak, kOnJointBreak2D.parameterClassId); }, nullptr,
        nullptr);
}
