#include "Game/Bridge/BridgeJoint.h"

#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNotConnected = "RemoveConnection: the link is not connected to this joint.";

bool IsAlive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}

Ref<System::Collections::IEnumerator> JointStart(Ref<BridgeJoint> joint)
{
    Ref<System::Collections::IEnumerator> base = joint->GetStartRoutine();
    while (base->MoveNext())
        co_yield base->get_Current();
    joint->RegisterWith(joint->controller);
}
} // namespace

Ref<Tarnwell::DependencySet> BridgeJoint::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&JointStart>(Ref<BridgeJoint>(this)).GetObject());
}

void BridgeJoint::RegisterWith(Ref<BuildingController> owner)
{
    if (IsRegistered() || owner.IsNull())
        return;
    Attach(owner);
    if (IsAlive(partRenderer.Get()))
        partRenderer->set_enabled(true);
    gridCell = GetGridPosition();
    if (isPreview)
        SetPhysical(false, false);
    owner->RegisterJoint(Ref<BridgeJoint>(this));
    baseMass = owner->jointMass;
    isRegistered = true;
}

void BridgeJoint::ApplyMass()
{
    const float total = baseMass + extraMass;
    mass = total > 0.0f ? total : 0.0f;
    if (HasBody())
        body->set_mass(total > 0.0f ? total : 1.0f);
}

void BridgeJoint::AddConnection(Ref<BridgeLink> link, int32_t end)
{
    if (connections.IsNull())
        connections = ConnectionList::New();
    Ref<JointConnection> connection = SR::New<JointConnection>();
    connection->link = link;
    connection->end = end;
    connections->Add(connection);
    extraMass += link->mass * 0.5f;
    ApplyMass();
}

void BridgeJoint::RemoveConnection(Ref<BridgeLink> link)
{
    const int32_t count = connections.IsNull() ? 0 : connections->Count();
    int32_t found = -1;
    for (int32_t i = 0; i < count && found < 0; ++i)
        if ((*connections)[i]->link.Get() == link.Get())
            found = i;
    if (found < 0)
    {
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(System::String::New(kNotConnected)),
                                              Ref<ME::Object>(this));
        return;
    }
    connections->RemoveAt(found);
    extraMass += link->mass * -0.5f;
    ApplyMass();
    if (connections->Count() == 0 && !isFixed)
        Despawn();
}

void BridgeJoint::Despawn()
{
    Tarnwell::ObjectSpawner::Despawn(get_gameObject());
    Unregister();
}

void BridgeJoint::Unregister()
{
    if (!controller.IsNull())
        controller->UnregisterJoint(Ref<BridgeJoint>(this));
    controller = nullptr;
    isRegistered = false;
}

void BridgeJoint::OnDestroyEx()
{
    Unregister();
}

ME::Vector2 BridgeJoint::GetGridPosition()
{
    return GridMath::WorldToGrid(get_transform()->get_position());
}

Ref<BridgeJoint::LinkList> BridgeJoint::GetLinks()
{
    Ref<LinkList> links = LinkList::New();
    const int32_t count = connections.IsNull() ? 0 : connections->Count();
    for (int32_t i = 0; i < count; ++i)
        if (Ref<BridgeLink> link = (*connections)[i]->link; IsAlive(link.Get()))
            links->Add(link);
    return links;
}

} // namespace Game
