/*
 * Runs a bridge joint from registration to removal, and its part in the fixed-step simulation.
 * AddConnection and RemoveConnection keep extraMass in step with the connection list, and
 * ApplyMass turns it into the joint's and the body's mass. FixedStep asks ComputeStep for a force
 * and a velocity, built from the attached links and the joints at their far ends, and hands both
 * to the body together with the velocity AddImpulse stored. Price, default material and step all
 * depend on the controller, which Unregister clears.
 */
#include "Game/Bridge/BridgeJoint.h"

#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kNotConnected = "RemoveConnection: the link is not connected to this joint.";

// An engine object can be destroyed while references to it remain, so a plain null test would let
// a dead one through.
bool IsAlive(ME::Object* object)
{
    return ME::EngineObjectIsAlive(Ref<ME::Object>(object));
}

Ref<System::Collections::IEnumerator> JointStart(Ref<BridgeJoint> joint)
{
    Ref<System::Collections::IEnumerator> base = joint->GetStartRoutine();
    // The base start-up is passed on item by item and must finish first, because controller is
    // only read after it. If it is still null then, RegisterWith returns without effect.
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
    // IsRegistered needs both the controller and the flag, so a joint that already has its
    // controller but has not completed this method still gets through.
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
    // The mass follows at once: a joint without links weighs its base mass.
    ApplyMass();
    isRegistered = true;
}

void BridgeJoint::ApplyMass()
{
    // With base 2 and extra -3 the total is -1: mass becomes 0, which removes the joint's weight
    // and makes AddImpulse refuse, while the body gets 1.
    const float total = baseMass + extraMass;
    mass = total > 0.0f ? total : 0.0f;
    if (HasBody())
        body->set_mass(total > 0.0f ? total : 1.0f);
}

void BridgeJoint::AddConnection(Ref<BridgeLink> link, int32_t end)
{
    // The list is created with the first link, which is why the readers below count a null list as
    // empty.
    if (connections.IsNull())
        connections = ConnectionList::New();
    Ref<JointConnection> connection = SR::New<JointConnection>();
    connection->link = link;
    connection->end = end;
    connections->Add(connection);
    // A link of mass 4 adds 2 here. RemoveConnection takes off half of the mass the link has at
    // that time, so the mass must stay the same in between or extraMass keeps a remainder.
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
        // Leaves before the mass is touched, so removing a link that is not listed cannot lower
        // extraMass.
        return;
    }
    connections->RemoveAt(found);
    extraMass += link->mass * -0.5f;
    ApplyMass();
    // Comes last because Despawn also clears the controller. BridgeLink::Detach can reach this
    // point, so a link letting go may take its joint with it.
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
    // The controller must be told before the reference is dropped. Despawn and OnDestroyEx can
    // both lead here; a second call finds no controller and only resets the fields.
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

ME::Vector2 BridgeJoint::GetBodyGridPosition()
{
    return HasBody() ? GridMath::WorldToGrid(body->get_position()) : GetGridPosition();
}

void BridgeJoint::SetGridCell(float x, float y)
{
    gridCell = ME::Vector2{x, y};
    get_transform()->set_position(GridMath::GridToWorld(x, y));
}

void BridgeJoint::ResetToCell()
{
    get_transform()->set_localPosition(GridMath::GridToWorld(gridCell));
    // Stops the body so that it does not carry its old speed away from the cell. A kinematic body
    // is not driven by velocity and is skipped.
    if (HasBody() && !body->get_isKinematic())
        body->set_velocity(ME::Vector3{0.0f, 0.0f, 0.0f});
}

ME::Vector2 BridgeJoint::GetGridVelocity()
{
    // An anchor counts as standing still whatever its body reports, so its neighbours are damped
    // against a fixed point in ComputeStep.
    if (isFixed || !HasBody())
        return ME::Vector2{0.0f, 0.0f};
    return GridMath::WorldToGrid(body->get_velocity());
}

void BridgeJoint::SetGridVelocity(float x, float y)
{
    if (!isFixed && HasBody())
        body->set_velocity(GridMath::GridToWorld(x, y));
}

void BridgeJoint::AddWorldForce(ME::Vector3 force)
{
    if (HasBody())
        body->AddForce(force, ME::ForceMode::Force);
}

void BridgeJoint::AddGridForce(ME::Vector2 force)
{
    AddWorldForce(GridMath::GridToWorld(force));
}

void BridgeJoint::AddImpulse(ME::Vector3 worldImpulse)
{
    // Without mass the velocity change would be infinite: such a joint takes no impulse.
    if (!HasBody() || !(mass > 0.0f))
        return;
    // An impulse of 6 on a mass of 3 gives a velocity of 2. It waits here until FixedStep adds it
    // to the computed velocity.
    pendingVelocity = GridMath::WorldToGrid(worldImpulse * (1.0f / mass));
}

void BridgeJoint::SetFixed(bool fixed)
{
    if (fixed == isFixed)
        return;
    isFixed = fixed;
    const bool simulating = !controller.IsNull() && controller->isSimulating;
    SetPhysical(!fixed, simulating);
    // A parent that is itself a bridge element is switched along with the joint, so the two do not
    // disagree on being physical.
    if (Ref<ME::Transform> parent = get_transform()->get_parent(); !parent.IsNull())
        if (Ref<BridgeElement> part = parent->GetComponent<BridgeElement>(); IsAlive(part.Get()))
            part->SetPhysical(!fixed, simulating);
}

int32_t BridgeJoint::GetPrice()
{
    return isFixed || controller.IsNull() ? 0 : controller->jointPrice;
}

void BridgeJoint::ApplyMaterial()
{
    if (IsAlive(partRenderer.Get()))
    {
        Ref<ME::Material> material = !overrideMaterial.IsNull()
                                         ? overrideMaterial
                                         : (controller.IsNull() ? nullptr : controller->defaultJointMaterial);
        partRenderer->set_material(material);
    }
    RefreshMaterialCache();
}

// Returns the force in grid units and writes the new velocity on every path, without changing the
// body. Links contribute their spring force and a damping of the relative velocity along their
// direction; drag and gravity are added once for the joint.
ME::Vector2 BridgeJoint::ComputeStep(ME::Vector2& newVelocity)
{
    ME::Vector2 force{0.0f, 0.0f};
    if (isFixed || freeBuild || controller.IsNull())
    {
        newVelocity = ME::Vector2{0.0f, 0.0f};
        return force;
    }
    const ME::Vector2 v = GetGridVelocity();
    ME::Vector2 sum{0.0f, 0.0f};
    int32_t count = 0;
    // The share of relative velocity that survives one step. Being exponential, it decays as much
    // over two half steps as over one full step.
    const float e = std::exp(-(controller->relativeDamping * ME::Time::get_fixedDeltaTime()));
    const int32_t connectionCount = connections.IsNull() ? 0 : connections->Count();
    for (int32_t i = 0; i < connectionCount; ++i)
    {
        Ref<JointConnection> connection = (*connections)[i];
        Ref<BridgeLink> link = connection->link;
        if (!IsAlive(link.Get()) || link->isBroken)
            continue;
        const ME::Vector2 f = link->ForceOn(Ref<BridgeJoint>(this));
        // A tension-only link that does not pull takes no part in the step.
        if (link->material == PartMaterial::Cable && !(ME::Vector2Dot(f, f) > 0.0f))
            continue;
        Ref<BridgeJoint> other = link->GetEnd(connection->end == 0 ? 1 : 0);
        // A far joint that is gone counts as resting.
        const ME::Vector2 w = IsAlive(other.Get()) ? other->GetGridVelocity() : ME::Vector2{0.0f, 0.0f};
        const ME::Vector2 d = v - w;
        const ME::Vector2 u = link->GetVector();
        const float uu = ME::Vector2Dot(u, u);
        // p is the part of the relative velocity d that runs along the link. A link of zero length
        // has no direction, so nothing is projected and it damps nothing.
        const ME::Vector2 p = uu > 0.0f ? u * (ME::Vector2Dot(d, u) / uu) : ME::Vector2{0.0f, 0.0f};
        // Only p shrinks; motion across the link is kept. With d = (4, 2), a link along x and e =
        // 0.5, p is (4, 0) and the term comes to (-2, 0), half of the approach speed.
        sum = sum + ((w + p * e + (d - p)) - v);
        ++count;
        force = force + f;
    }
    if (HasBody())
    {
        ME::Vector3 h = body->get_velocity() * 0.5f;
        const float speed = h.Vector3Magnitude();
        if (speed > controller->maxJointSpeed)
            h = h * (controller->maxJointSpeed / speed);
        // The factor 2 undoes the halving above, so drag is -mass * jointDrag * velocity until
        // half the speed passes maxJointSpeed; beyond that it stops growing.
        const ME::Vector3 drag = h * (-mass * controller->jointDrag * 2.0f);
        force = force + GridMath::WorldToGrid(drag);
    }
    force = force + ME::Vector2{0.0f, -controller->jointGravity} * mass;
    // The corrections are averaged, otherwise a joint with many links would be damped several
    // times over. Without a contributing link the sum is zero and the velocity stays as it was.
    if (count > 0)
        sum = sum / static_cast<float>(count);
    newVelocity = v + sum;
    return force;
}

void BridgeJoint::FixedStep()
{
    if (!HasBody() || controller.IsNull())
        return;
    ME::Vector2 newVelocity;
    const ME::Vector2 force = ComputeStep(newVelocity);
    AddGridForce(force);
    // The stored impulse is added after the damping, so it arrives in full, and is then cleared so
    // that it acts once. For an anchor SetGridVelocity does nothing and the impulse is dropped.
    SetGridVelocity(newVelocity.x + pendingVelocity.x, newVelocity.y + pendingVelocity.y);
    pendingVelocity = ME::Vector2{0.0f, 0.0f};
}

void BridgeJoint::Update()
{
    if (!isFixed || anchorKind < 1 || anchorKind > 3)
        return;
    Ref<ME::Transform> transform = get_transform();
    const ME::Vector3 p = transform->get_position();
    // The joint's own x axis in world space, three units long. Kind 1 draws from the joint forward
    // along it, kind 2 from behind up to the joint, and kind 3 both ways.
    const ME::Vector3 r = (transform->get_rotation() * ME::Vector3{1.0f, 0.0f, 0.0f}) * 3.0f;
    const ME::Vector3 from = anchorKind == 1 ? p : p - r;
    const ME::Vector3 to = anchorKind == 2 ? p : p + r;
    ME::Debug::DebugDrawLine(from, to, debugColour);
}

void BridgeJoint::OnCollisionEnter(Ref<ME::Collision>)
{
    if (!controller.IsNull())
        controller->PlayImpactSound(Ref<BridgeElement>(this), Ref<System::String>(System::String::New(kImpactSound)));
}

} // namespace Game
