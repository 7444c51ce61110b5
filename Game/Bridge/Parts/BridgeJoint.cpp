/*
 * Steps one joint of the bridge and keeps its links, mass and marker look up to date. Registration
 * attaches the joint to its controller, after which added and removed connections shift its mass
 * by half of the link's and refresh the loose-end marker. In a step, ReadStepState takes a
 * snapshot of position and velocity and mirrors it into the controller's step table; FixedStep
 * then sums link forces and damping from the table, from the links' step records or from live
 * calls, and writes force and velocity to the body. A stamp tells whether a snapshot belongs to
 * the current step, so code that moves the joint has to reset it.
 */
#include "Game/Bridge/Parts/BridgeJoint.h"

#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Game/Utilities/RendererUtility.h"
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
// A missing neighbour's velocity.
constexpr ME::Vector2 kNoVelocity{0.0f, 0.0f};

Ref<System::Collections::IEnumerator> JointStart(Ref<BridgeJoint> joint)
{
    Ref<System::Collections::IEnumerator> base = joint->GetStartRoutine();
    // The base routine is driven by hand and its waits are passed on, so registration runs after
    // the controller is injected and Attach is done.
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
    // Both a creator and the start routine may register the joint; the second call changes
    // nothing.
    if (IsRegistered() || owner.IsNull())
        return;
    Attach(owner);
    if (IsAlive(partRenderer.Get()))
        partRenderer->set_enabled(true);
    // Needs the transform that Attach has just looked up.
    gridCell = GetGridPosition();
    if (isPreview)
        SetPhysical(false, false);
    owner->RegisterJoint(Ref<BridgeJoint>(this));
    // Links connected before registration are already in extraMass, so the sum comes out right in
    // either order.
    baseMass = owner->jointMass;
    // The mass follows at once: a joint without links weighs its base mass.
    ApplyMass();
    isRegistered = true;
    RefreshLooseEnd();
}

void BridgeJoint::ApplyMass()
{
    // A base mass of 1 with links of 2 and 4 gives 1 + 1 + 2 = 4. The stored mass may be zero,
    // which AddImpulse and the gravity term can handle, but the body then gets 1.
    const float total = baseMass + extraMass;
    mass = total > 0.0f ? total : 0.0f;
    if (HasBody())
        body->set_mass(total > 0.0f ? total : 1.0f);
}

void BridgeJoint::AddConnection(Ref<BridgeLink> link, int32_t end)
{
    // The list is made with the first connection, so elsewhere a null list counts as no
    // connections.
    if (connections.IsNull())
        connections = ConnectionList::New();
    Ref<JointConnection> connection = SR::New<JointConnection>();
    connection->link = link;
    connection->end = end;
    connections->Add(connection);
    // The joint carries half of the link. RemoveConnection subtracts half of the link's mass at
    // that time, so a link whose mass changes in between would leave a remainder here.
    extraMass += link->mass * 0.5f;
    ApplyMass();
    RefreshLooseEnd();
}

void BridgeJoint::RemoveConnection(Ref<BridgeLink> link)
{
    const int32_t count = connections.IsNull() ? 0 : connections->Count();
    int32_t found = -1;
    // Links are compared by identity, and the search ends at the first match.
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
    // A free joint that has lost its last link is taken out of the bridge; a fixed one stays as an
    // anchor without links.
    if (connections->Count() == 0 && !isFixed)
        Despawn();
    else
        RefreshLooseEnd();
}

void BridgeJoint::Despawn()
{
    Tarnwell::ObjectSpawner::Despawn(get_gameObject());
    Unregister();
}

void BridgeJoint::Unregister()
{
    // Despawn and OnDestroyEx both lead here. The reference is cleared after the first call, so
    // the controller is not told twice.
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
    // Before Attach has run there is no cached transform, so the live one is asked.
    Ref<ME::Transform> transform = IsAlive(cachedTransform.Get()) ? cachedTransform : get_transform();
    return GridMath::WorldToGrid(transform->get_position());
}

Ref<BridgeJoint::LinkList> BridgeJoint::GetLinks()
{
    // A fresh list, so a caller can add or remove connections while walking it. Destroyed links
    // are left out.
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
    // The snapshot no longer fits the new place. The stamp of -1 marks it as out of date, and
    // mirroring carries that into the table, where neighbours would otherwise go on using the old
    // values.
    m_StepIndex = -1;
    MirrorStepState();
    gridCell = ME::Vector2{x, y};
    get_transform()->set_position(GridMath::GridToWorld(x, y));
}

void BridgeJoint::ResetToCell()
{
    m_StepIndex = -1;
    MirrorStepState();
    get_transform()->set_localPosition(GridMath::GridToWorld(gridCell));
    if (HasBody() && !body->get_isKinematic())
        body->set_velocity(ME::Vector3{0.0f, 0.0f, 0.0f});
}

ME::Vector2 BridgeJoint::GetGridVelocity()
{
    // A fixed joint counts as standing still, whatever its body reports.
    if (isFixed || !HasBody())
        return ME::Vector2{0.0f, 0.0f};
    return GridMath::WorldToGrid(body->get_velocity());
}

void BridgeJoint::ReadStepState()
{
    m_StepIndex = stepStamp;
    const bool hasBody = HasBody();
    // Two velocities are kept: the world one straight from the body, which the drag uses, and the
    // grid one, which is zero for a fixed joint and is what the link damping uses.
    m_StepWorldVelocity = hasBody ? body->get_velocity() : ME::Vector3{0.0f, 0.0f, 0.0f};
    m_StepVelocity = isFixed || !hasBody ? ME::Vector2{0.0f, 0.0f} : GridMath::WorldToGrid(m_StepWorldVelocity);
    m_StepPosition = GetGridPosition();
    MirrorStepState();
}

void BridgeJoint::MirrorStepState()
{
    BuildingController* owner = controller.Get();
    if (owner == nullptr)
        return;
    // Without a slot for this joint there is nothing to mirror, and the step falls back to the
    // other walks.
    if (BridgeStepTable::JointSlot* slot = owner->GetStepTable().JointAt(m_StepSlot, this))
    {
        slot->stamp = m_StepIndex;
        slot->positionX = m_StepPosition.x;
        slot->positionY = m_StepPosition.y;
        slot->velocityX = m_StepVelocity.x;
        slot->velocityY = m_StepVelocity.y;
    }
}

void BridgeJoint::SetGridVelocity(float x, float y)
{
    if (!isFixed && HasBody())
        WriteBodyVelocity(x, y);
}

void BridgeJoint::WriteBodyVelocity(float x, float y)
{
    const ME::Vector3 velocity = GridMath::GridToWorld(x, y);
    body->set_velocity(velocity);
    // Keeps a current snapshot in line with the body, so a neighbour stepped later in the same
    // step sees the new velocity. The grid value is converted back from the world one, just as
    // ReadStepState derives it.
    if (IsStepStateCurrent())
    {
        m_StepWorldVelocity = velocity;
        m_StepVelocity = GridMath::WorldToGrid(velocity);
        MirrorStepState();
    }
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
    // Impulse over mass is a change of velocity: 6 on a mass of 3 gives 2. It waits here until
    // FixedStep adds it to the stepped velocity.
    pendingVelocity = GridMath::WorldToGrid(worldImpulse * (1.0f / mass));
}

void BridgeJoint::SetFixed(bool fixed)
{
    if (fixed == isFixed)
        return;
    isFixed = fixed;
    // Rotation is frozen just while the controller simulates. A joint that becomes fixed loses its
    // body, and one that is released gains one.
    const bool simulating = !controller.IsNull() && controller->isSimulating;
    SetPhysical(!fixed, simulating);
    // A bridge part that is the joint's direct parent gains or loses its body together with the
    // joint.
    if (Ref<ME::Transform> parent = get_transform()->get_parent(); !parent.IsNull())
        if (Ref<BridgeElement> part = parent->GetComponent<BridgeElement>(); IsAlive(part.Get()))
            part->SetPhysical(!fixed, simulating);
    RefreshLooseEnd();
}

bool BridgeJoint::IsLooseEnd()
{
    if (isFixed || isPreview || connections.IsNull())
        return false;
    // Preview and destroyed links do not count: one built link beside a preview still makes a
    // loose end, while no built link at all does not.
    int32_t built = 0;
    for (int32_t i = 0; i < connections->Count(); ++i)
        if (BridgeLink* link = (*connections)[i]->link.Get(); IsAlive(link) && !link->isPreview)
            ++built;
    return built == 1;
}

void BridgeJoint::RefreshLooseEnd()
{
    if (controller.IsNull() || controller->looseJointMaterial.IsNull() || !IsAlive(partRenderer.Get()))
        return;
    Ref<BridgeElement::MaterialArray> shown = partRenderer->get_sharedMaterials();
    if (shown.IsNull() || shown->GetLength() == 0)
        return;
    // The marker's last slot is its centre, drawn over the rim.
    const int32_t centre = shown->GetLength() - 1;
    // The joined look is remembered once, and not while the centre shows the loose material, or
    // there would be no way back from it.
    if (joinedMarkerMaterial.IsNull() && (*shown)[centre].Get() != controller->looseJointMaterial.Get())
        joinedMarkerMaterial = (*shown)[centre];
    Ref<ME::Material> wanted = IsLooseEnd() ? controller->looseJointMaterial : joinedMarkerMaterial;
    // No joined look is known yet, so the centre stays as it is.
    if (wanted.IsNull())
        return;
    // A highlight paints every slot and puts back what it cached: the cache takes the look as well.
    if (!cachedMaterials.IsNull() && centre < cachedMaterials->GetLength())
        (*cachedMaterials)[centre] = wanted;
    if (!highlighted)
        RendererUtility::SetMaterialAt(partRenderer, centre, wanted);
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
    // The cache has to follow the new material, or ending a highlight would bring back the old
    // one.
    RefreshMaterialCache();
}

// Gives the step's force and velocity without applying them: the body and the pending impulse are
// not touched.
ME::Vector2 BridgeJoint::ComputeStep(ME::Vector2& newVelocity)
{
    return StepValues(newVelocity);
}

// Returns the force on the joint and its next velocity, both in grid terms. Up to three walks over
// the connections are tried, from cheapest to most general: the step table, the links' step
// records, and live calls. They share the same arithmetic in add, and one that meets a missing or
// outdated value is abandoned and its sums are cleared, so a connection is never counted twice.
[[gnu::always_inline]] inline ME::Vector2 BridgeJoint::StepValues(ME::Vector2& newVelocity)
{
    if (isFixed || freeBuild || controller.IsNull())
    {
        newVelocity = ME::Vector2{0.0f, 0.0f};
        return ME::Vector2{0.0f, 0.0f};
    }
    // Once current, the step state stays so for the rest of the step.
    const bool stepState = IsStepStateCurrent();
    const ME::Vector2 v = stepState ? m_StepVelocity : GetGridVelocity();
    // The sums are kept as plain floats, each component with the operations of the vector forms:
    // two-float vectors kept in memory are loaded into wider registers together with whatever
    // lies beside them, and arithmetic on those lanes can stall.
    float sumX = 0.0f, sumY = 0.0f, forceX = 0.0f, forceY = 0.0f;
    int32_t count = 0;
    const float e = controller->GetRelativeDampingFactor();
    const float now = controller->GetStepFixedTime();
    // Nothing in the walk adds or removes connections.
    const int32_t connectionCount = connections.IsNull() ? 0 : connections->Count();
    const Ref<JointConnection>* listed = connectionCount > 0 ? connections->begin() : nullptr;
    // One connection's share: the relative velocity along the link decays by e, the force adds.
    auto add = [&](ME::Vector2 f, ME::Vector2 w, ME::Vector2 u, float uu) {
        // With v = (3, 1), a resting neighbour, u = (2, 0) and uu = 4, k is 1.5 and the part along
        // the link is (3, 0). For e = 0.5 the sums change by (-1.5, 0): motion along the link is
        // halved and motion across it is kept. A link of zero length has k = 0 and changes no
        // velocity.
        const float dx = v.x - w.x, dy = v.y - w.y;
        const float k = uu > 0.0f ? (dx * u.x + dy * u.y) / uu : 0.0f;
        const float px = uu > 0.0f ? u.x * k : 0.0f, py = uu > 0.0f ? u.y * k : 0.0f;
        sumX = sumX + (((w.x + px * e) + (dx - px)) - v.x);
        sumY = sumY + (((w.y + py * e) + (dy - py)) - v.y);
        ++count;
        forceX = forceX + f.x;
        forceY = forceY + f.y;
    };
    // While the controller's step table lists this joint with its connections as they are, and
    // every link and neighbour it meets has this step's values there, the walk reads the table
    // alone: packed and in registry order, where the parts lie all over the heap.
    bool tabled = false;
    BridgeStepTable& table = controller->GetStepTable();
    if (stepState)
        if (const BridgeStepTable::JointSlot* own = table.JointAt(m_StepSlot, this);
            own != nullptr && own->stamp == stepStamp)
            if (const BridgeStepTable::ConnectionSlot* tabledConnections =
                    table.ConnectionsOf(*own, m_StepSlot, connections.Get()))
            {
                tabled = true;
                for (int32_t i = 0; i < own->connectionCount; ++i)
                {
                    const BridgeStepTable::ConnectionSlot& connection = tabledConnections[i];
                    // A negative index means that the table has no slot for this link, so the
                    // whole table walk is given up.
                    if (connection.link < 0)
                    {
                        tabled = false;
                        break;
                    }
                    const BridgeStepTable::LinkSlot& link = table.LinkSlotAt(connection.link);
                    if (link.stamp != stepStamp)
                    {
                        tabled = false;
                        break;
                    }
                    // Passed over before the neighbour is looked at, so an outdated neighbour
                    // behind a link that takes no part does not spoil the walk.
                    if (link.counted == 0)
                        continue;
                    const BridgeStepTable::JointSlot& other = table.JointSlotAt(connection.other);
                    if (other.stamp != stepStamp)
                    {
                        tabled = false;
                        break;
                    }
                    // The stored force is the one on end 1, and end 0 gets its opposite. A force
                    // of (0, 5) pushes the joint at end 1 by (0, 5) and the one at end 0 by (0,
                    // -5).
                    const ME::Vector2 force = connection.end == 1 ? ME::Vector2{link.forceX, link.forceY}
                                                                  : -ME::Vector2{link.forceX, link.forceY};
                    add(force, ME::Vector2{other.velocityX, other.velocityY}, ME::Vector2{link.vectorX, link.vectorY},
                        link.squaredLength);
                }
                if (!tabled)
                {
                    // Connections added before the walk broke off must not remain, as the next
                    // walk starts from the first one again.
                    sumX = sumY = forceX = forceY = 0.0f;
                    count = 0;
                }
            }
    // When every link was stepped in this bridge step with this joint at the recorded end, and
    // every neighbour's step state is read, the walk takes everything from the step's records and
    // calls nothing; otherwise it starts again as the full walk.
    bool recorded = !tabled;
    for (int32_t i = 0; i < connectionCount && recorded && !tabled; ++i)
    {
        const JointConnection* connection = listed[i].Get();
        const BridgeLink* link = connection->link.Get();
        const LinkStepRecord* stepped = link != nullptr ? link->GetStepRecord(this, connection->end) : nullptr;
        if (stepped == nullptr)
        {
            recorded = false;
            break;
        }
        if (!stepped->counted)
            continue;
        const BridgeJoint* other = stepped->ends[connection->end == 0 ? 1 : 0];
        const ME::Vector2* w = other != nullptr ? other->PeekStepVelocity() : &kNoVelocity;
        // Null stands for a neighbour whose step state is not read. An absent neighbour points to
        // kNoVelocity instead, so it does not end the walk.
        if (w == nullptr)
        {
            recorded = false;
            break;
        }
        add(connection->end == 1 ? stepped->force : -stepped->force, *w, stepped->vector, stepped->squaredLength);
    }
    if (!recorded && !tabled)
    {
        sumX = sumY = forceX = forceY = 0.0f;
        count = 0;
    }
    for (int32_t i = 0; i < connectionCount && !recorded && !tabled; ++i)
    {
        JointConnection* connection = listed[i].Get();
        BridgeLink* link = connection->link.Get();
        ME::Vector2 f, u;
        float uu;
        BridgeJoint* other;
        // Chosen link by link: a record is still used where there is one, and just the remaining
        // links are computed live.
        if (const LinkStepRecord* stepped = link != nullptr ? link->GetStepRecord(this, connection->end) : nullptr)
        {
            if (!stepped->counted)
                continue;
            f = connection->end == 1 ? stepped->force : -stepped->force;
            other = stepped->ends[connection->end == 0 ? 1 : 0];
            u = stepped->vector;
            uu = stepped->squaredLength;
        }
        else
        {
            if (!IsAlive(link) || link->isBroken)
                continue;
            // Asked for this joint's own end, so the sign is not turned here as it is for recorded
            // forces.
            f = link->ForceOnEnd(this, connection->end, now);
            // A tension-only link that does not pull takes no part in the step.
            if (link->material == PartMaterial::Cable && !(f.x * f.x + f.y * f.y > 0.0f))
                continue;
            other = link->GetEnd(connection->end == 0 ? 1 : 0).Get();
            u = link->GetVector(now);
            uu = u.x * u.x + u.y * u.y;
        }
        add(f, other != nullptr ? other->GetNeighbourStepVelocity() : ME::Vector2{0.0f, 0.0f}, u, uu);
    }
    if (HasBody())
    {
        // The velocity is halved here and doubled again in the drag, so the cap works on half the
        // speed. With maxJointSpeed 10, a speed of 30 gives 15, is cut to 10 and drags like a
        // speed of 20. This limits the drag, not the joint's motion.
        ME::Vector3 h = (stepState ? m_StepWorldVelocity : body->get_velocity()) * 0.5f;
        const float speed = h.Vector3Magnitude();
        if (speed > controller->maxJointSpeed)
            h = h * (controller->maxJointSpeed / speed);
        const ME::Vector3 drag = h * (-mass * controller->jointDrag * 2.0f);
        const ME::Vector2 gridDrag = GridMath::WorldToGrid(drag);
        forceX = forceX + gridDrag.x;
        forceY = forceY + gridDrag.y;
    }
    forceX = forceX + 0.0f * mass;
    // The body has engine gravity switched off, so the joint's weight enters here, scaled by its
    // mass and pointing down the grid's y axis.
    forceY = forceY + -controller->jointGravity * mass;
    // A division by 1 changes nothing.
    const float n = count > 0 ? static_cast<float>(count) : 1.0f;
    // The mean of the corrections is applied, not their sum: two links asking for -1.5 and 0
    // change the velocity by -0.75.
    newVelocity = ME::Vector2{v.x + sumX / n, v.y + sumY / n};
    return ME::Vector2{forceX, forceY};
}

void BridgeJoint::FixedStep()
{
    if (!HasBody() || controller.IsNull())
        return;
    ME::Vector2 newVelocity;
    const ME::Vector2 force = StepValues(newVelocity);
    // Nothing in the step takes the body away.
    body->AddForce(GridMath::GridToWorld(force), ME::ForceMode::Force);
    // The velocity is set directly, with the waiting impulse on top, while the force is left to
    // the physics engine. A fixed joint is given no velocity.
    if (!isFixed)
        WriteBodyVelocity(newVelocity.x + pendingVelocity.x, newVelocity.y + pendingVelocity.y);
    // Cleared after use, so an impulse acts in one step and not in those that follow.
    pendingVelocity = ME::Vector2{0.0f, 0.0f};
}

void BridgeJoint::Update()
{
    if (!isFixed || anchorKind < 1 || anchorKind > 3)
        return;
    Ref<ME::Transform> transform = get_transform();
    const ME::Vector3 p = transform->get_position();
    const ME::Vector3 r = (transform->get_rotation() * ME::Vector3{1.0f, 0.0f, 0.0f}) * 3.0f;
    // Kind 1 draws to one side, kind 2 to the other and kind 3 to both. For an unrotated joint at
    // x = 10 the lines run from 10 to 13, from 7 to 10 and from 7 to 13.
    const ME::Vector3 from = anchorKind == 1 ? p : p - r;
    const ME::Vector3 to = anchorKind == 2 ? p : p + r;
    ME::Debug::DebugDrawLine(from, to, debugColour);
}

void BridgeJoint::OnCollisionEnter(Ref<ME::Collision>)
{
    // An unregistered joint has no controller and makes no sound.
    if (!controller.IsNull())
        controller->PlayImpactSound(Ref<BridgeElement>(this), Ref<System::String>(System::String::New(kImpactSound)));
}

} // namespace Game
