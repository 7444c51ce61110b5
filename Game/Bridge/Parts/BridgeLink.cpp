/*
 * Takes a link from its set-up between two joints, through the simulated steps, to its life as
 * debris. Setup fills the ends, rest length and mass, then connects the joints and registers the
 * link. In each fixed step the first caller to need the spring force measures it into a cache
 * stamped with the fixed time, and stress, joints and step record read it from there. FixedStep
 * only smooths the stress; Update compares it with 1 and calls Break, which empties both ends.
 * From then on FixedStep gives the link its weight and times its removal.
 */
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/Parts/BridgeLinkStep.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Bridge/Parts/BridgeInteractionMass.h"
#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/ImpactMass.h"
#include "Game/Framework/Objects/ObjectSpawner.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

#include <limits>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kJointMissing = "BridgeLink.Setup: a joint is missing.";
constexpr const char* kZeroLength = "BridgeLink: the link has zero length.";
constexpr const char* kNotAnEnd = "BridgeLink.ForceOn: the joint is not an end of this link.";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Start-up coroutine: it hands over four injections as one combined step and does the rest when
// resumed. The display and the score evaluator are tested before use wherever this code reaches
// them, so new code should not count on either being there.
Ref<System::Collections::IEnumerator> LinkStart(Ref<BridgeLink> link)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    Ref<Behaviour> self(link.Get());
    co_yield Behaviour::AsRoutineStep(Behaviour::Combine4(
        Behaviour::Inject<BuildingController>(self, link->controller),
        Behaviour::Inject<StressDisplay>(self, link->stressDisplay, nullptr, false, false),
        Behaviour::Inject<IBridgeContactDamping>(self, link->vehicleRegistry, nullptr, false, false),
        Behaviour::Inject<ICanAffordMore>(self, link->scoreEvaluator, nullptr, false, false)));
    link->Attach(link->controller);
    link->linkId = ++BridgeLink::nextLinkId;
    link->visualLength = 1.0f;
    // Set up before this start-up ran (made inside a nesting scope, which holds the injection back):
    // the display was not there for the set-up's part of it, which follows now.
    if (link->isActive && IsAlive(link->stressDisplay.Get()))
    {
        if (link->usesVertexColours)
        {
            link->stressDisplay->InvalidateColour();
            link->stressDisplay->Configure();
        }
        link->stressDisplay->Refresh();
    }
    link->RefreshPickShape();
}
} // namespace

BridgeLink::BridgeLink() : BridgeElement()
{
    // The array exists from construction with both slots null, so loops over ends 0 and 1 are
    // valid before Setup and after Detach, but each slot has to be tested.
    ends = JointArray::New(2);
    // Nothing is cached before the first step, whenever it comes.
    forceTime = -std::numeric_limits<float>::infinity();
    // Minus infinity meets both staleness tests: forceTime < now in CacheForce and vectorTime !=
    // now in GetVector. With 0 here, a first step at fixed time 0 would take the zero vector for a
    // measured one.
    vectorTime = -std::numeric_limits<float>::infinity();
}

Ref<Tarnwell::DependencySet> BridgeLink::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&LinkStart>(Ref<BridgeLink>(this)).GetObject());
}

void BridgeLink::Setup(PartMaterial linkMaterial, Ref<BridgeJoint> jointA, Ref<BridgeJoint> jointB, LinkRole role,
                       bool preview, bool invalid)
{
    isPreview = preview;
    material = linkMaterial;
    usesVertexColours = controller.IsNull() ? true : controller->useVertexColours;
    // A missing joint ends the set-up after the preview flag, material and colour mode are
    // written; ends, rest length, registration and isActive stay as they were.
    if (!IsAlive(jointA.Get()) || !IsAlive(jointB.Get()))
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kJointMissing).Get()), Ref<ME::Object>(this));
        return;
    }
    // The record holds plain pointers to the former ends and a step number, so it has to go before
    // the ends change, or a joint could still be served it within the same step.
    m_Step = LinkStepRecord{};
    (*ends)[0] = jointA;
    (*ends)[1] = jointB;
    // The link is at rest at the distance its joints have now: joints at (0, 0) and (3, 4) give 5,
    // and a mass per length of 2 then gives a mass of 10.
    restLength = ME::Vector2Distance(jointA->GetGridPosition(), jointB->GetGridPosition());
    mass = controller.IsNull() ? 0.0f : controller->GetMassPerLength(material) * restLength;
    // The mass has to be set by now, because each joint takes on half of it as the connection is
    // added.
    jointA->AddConnection(Ref<BridgeLink>(this), 0);
    jointB->AddConnection(Ref<BridgeLink>(this), 1);
    if (!controller.IsNull())
        controller->RegisterLink(Ref<BridgeLink>(this));
    isDeck = role == LinkRole::Deck;
    isActive = true;
    UpdateVector();
    UpdateVisual();
    const bool display = IsAlive(stressDisplay.Get());
    if (usesVertexColours && display)
    {
        stressDisplay->InvalidateColour();
        stressDisplay->Configure();
    }
    // Without a run evaluation nothing limits the budget.
    const bool affordable = scoreEvaluator.IsNull() || scoreEvaluator->CanAffordMore();
    // Only a preview can show as invalid: with the budget used up, a preview gets true even when
    // invalid is false, while a built link gets false even when invalid is true.
    showInvalid = isPreview && (invalid || !affordable);
    if (display)
        stressDisplay->Refresh();
    // SetLayer chooses between deck and support by isDeck, so it has to follow the assignment of
    // the role.
    SetLayer(false);
    RefreshPickShape();
}

// Dropping the connection may despawn a joint that is no anchor and has no other link, so callers
// must read what they need from the ends first. A second call finds both slots null and changes
// nothing.
void BridgeLink::Detach()
{
    m_Step = LinkStepRecord{};
    for (int32_t i = 0; i < 2; ++i)
    {
        Ref<BridgeJoint> joint = (*ends)[i];
        if (IsAlive(joint.Get()))
            joint->RemoveConnection(Ref<BridgeLink>(this));
        (*ends)[i] = nullptr;
    }
}

void BridgeLink::Unregister()
{
    if (!controller.IsNull())
        controller->UnregisterLink(Ref<BridgeLink>(this));
    // Forgetting the controller makes a repeated call harmless, as when Despawn is followed by
    // OnDestroyEx, and sends the methods that test for a controller down their early returns.
    controller = nullptr;
}

void BridgeLink::Despawn()
{
    Tarnwell::ObjectSpawner::Despawn(get_gameObject());
    Unregister();
}

// --- The spring ---

ME::Vector2 BridgeLink::GetVector()
{
    return GetVector(controller.IsNull() ? ME::Time::get_fixedTime() : controller->GetStepFixedTime());
}

// Measures unconditionally and from the joints' transforms, not from their step state. The time
// stamp makes GetVector return this value for the rest of the same fixed time.
void BridgeLink::UpdateVector()
{
    vector = GetEndGridPosition(1) - GetEndGridPosition(0);
    vectorTime = ME::Time::get_fixedTime();
}

float BridgeLink::GetSlack()
{
    if (isBroken)
        return 0.0f;
    // Works on the last measured vector without refreshing it. With a rest length of 5, a length
    // of 4 gives 0.5, and a length of 6 gives -0.5, which becomes 0.
    const float slack = (restLength - vector.Vector2Magnitude()) * 0.5f;
    return slack > 0.0f ? slack : 0.0f;
}

namespace
{
// The spring's step, written once and inlined into the link's own step: the force on end 1 at the
// fixed time now (measured once per fixed step), and the instant stress of end 0.
inline ME::Vector2 SpringForce(BridgeLink& link, BuildingController& controller, float now)
{
    if (link.isBroken)
        return ME::Vector2{0.0f, 0.0f};
    const ME::Vector2 u = link.GetVector(now);
    const float length = u.Vector2Magnitude();
    // Without this test the division by the length below would yield a force that is not a number.
    if (length == 0.0f)
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kZeroLength).Get()), Ref<ME::Object>(&link));
        return ME::Vector2{0.0f, 0.0f};
    }
    const float force = controller.ComputeLinkForce(link.material, link.restLength, length);
    // A positive force pushes end 1 away from end 0, a negative one pulls it closer. For u = (3,
    // 4) and a force of 10, end 1 gets (6, 8) and end 0 (-6, -8).
    return (u / length) * force;
}

inline void CacheForce(BridgeLink& link, BuildingController& controller, float now)
{
    // The cache only moves forward in time: the first call for a fixed time computes, and later
    // calls for the same time, from either joint or the stress, reuse the result.
    if (link.forceTime < now)
    {
        link.cachedForce = SpringForce(link, controller, now);
        link.forceTime = now;
    }
}

// End 0's force is the cached force negated: the same magnitude.
inline float InstantStress(BridgeLink& link, BuildingController& controller)
{
    if ((*link.ends)[0].IsNull())
        return 0.0f;
    CacheForce(link, controller, controller.GetStepFixedTime());
    // The magnitude drops the direction, so pushing and pulling load the link alike: a force of
    // (6, 8) against a break force of 40 is a stress of 0.25.
    return link.cachedForce.Vector2Magnitude() / controller.GetBreakForce(link.material);
}
} // namespace

ME::Vector2 BridgeLink::ComputeSpringForce()
{
    if (isBroken)
        return ME::Vector2{0.0f, 0.0f};
    // Without a controller there is no force law: the reference's check raises.
    BuildingController& owner = *controller;
    // The force is computed anew on every call and does not touch cachedForce or forceTime; only
    // the vector beneath it is cached.
    return SpringForce(*this, owner, owner.GetStepFixedTime());
}

ME::Vector2 BridgeLink::ForceOn(Ref<BridgeJoint> joint)
{
    if (controller.IsNull())
        return ME::Vector2{0.0f, 0.0f};
    return ForceOn(joint, controller->GetStepFixedTime());
}

ME::Vector2 BridgeLink::ComputeForceOn(Ref<BridgeJoint> joint, float now)
{
    if (controller.IsNull())
        return ME::Vector2{0.0f, 0.0f};
    // The cache is filled before the end is looked up, so the force is measured for this time even
    // when the joint turns out to be no end.
    CacheForce(*this, *controller, now);
    const int32_t end = IndexOfEnd(joint);
    if (end < 0)
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNotAnEnd).Get()), Ref<ME::Object>(this));
        return ME::Vector2{0.0f, 0.0f};
    }
    return end == 1 ? cachedForce : -cachedForce;
}

float BridgeLink::GetInstantStress()
{
    return controller.IsNull() ? 0.0f : InstantStress(*this, *controller);
}

void BridgeLink::SmoothStress()
{
    StressDisplay* display = stressDisplay.Get();
    if (!IsAlive(display))
        display = nullptr;
    BuildingController* owner = controller.Get();
    if (owner == nullptr || !owner->isSimulating)
    {
        // Clearing both values outside a simulation lets the next run start its smoothing from
        // zero instead of from the last run's load.
        stress = 0.0f;
        if (display != nullptr)
            display->value = 0.0f;
        return;
    }
    const float s = InstantStress(*this, *owner);
    const float k = owner->stressSmoothing;
    // A weighted mean in which k is the weight of the old value: s = 1, stress = 0.5 and k = 4
    // give (1 + 2) / 5 = 0.6. With k = 0 the stress follows at once, and a larger k delays both
    // breaking and recovery.
    stress = (s + k * stress) / (k + 1.0f);
    if (display != nullptr)
    {
        const float j = owner->stressDisplaySmoothing;
        display->value = (s + j * display->value) / (j + 1.0f);
    }
}

// --- Steps and breaking ---

void BridgeLink::RecordStep(float now)
{
    // Cleared first, so that any early return leaves no record: readers refuse a stamp of 0. The
    // exact comparison of times below works because both stamps are copies of the same now.
    m_Step.stamp = 0;
    if (BridgeJoint::stepStamp == 0 || isBroken || forceTime != now || vectorTime != now || ends->GetLength() != 2)
        return;
    const Ref<BridgeJoint>* slots = ends->Data();
    WriteStepRecord(slots[0].Get(), slots[1].Get());
}

void BridgeLink::FixedStep()
{
    if (controller.IsNull())
        return;
    if (StepIntact(*controller))
        return;
    SmoothStress();
    // Has to follow SmoothStress, whose stress measure brings the force and the vector to this
    // fixed time; a record is refused without that.
    RecordStep(controller->GetStepFixedTime());
    if (!isBroken)
    {
        if (isDeck)
            ApplyWheelContacts();
        return;
    }
    if (HasBody())
        body->AddForce(GridMath::GridToWorld(ME::Vector2{0.0f, -controller->gravity} * mass), ME::ForceMode::Force);
    // Counted from breakTime on the same engine clock and only in mode 2; in the other modes the
    // debris is left in place by this method.
    if (ME::Time::get_fixedTime() - breakTime > kDebrisLifetime && controller->brokenPartMode == 2)
        Tarnwell::ObjectSpawner::Despawn(get_gameObject());
}

void BridgeLink::Update()
{
    if (controller.IsNull())
        return;
    if (isBroken)
        controller->ClampVelocity(body);
    // A broken link keeps isActive, but Break has emptied its ends, so this test is what keeps it
    // from breaking again or being placed between joints.
    if (isActive && IsAlive((*ends)[0].Get()) && IsAlive((*ends)[1].Get()))
    {
        // A stress of exactly 1 still holds.
        if (stress > 1.0f)
            Break();
        else
            UpdateVisual();
    }
    if (IsAlive(stressDisplay.Get()))
        stressDisplay->Refresh();
}

void BridgeLink::Break()
{
    if (controller.IsNull())
        return;
    m_Step = LinkStepRecord{};
    AudioController::Play(Text(kBreakSound), get_transform());
    // Comes first among the physical changes because the velocity and torque below need the body.
    SetPhysical(true, false);
    ME::Vector2 endVelocity{0.0f, 0.0f};
    // The ends' velocities have to be read before Detach clears the slots. A missing joint adds
    // nothing, yet the sum is still halved: ends at (0, -4) and (0, 0) give (0, -2).
    for (int32_t i = 0; i < 2; ++i)
        if (Ref<BridgeJoint> joint = (*ends)[i]; IsAlive(joint.Get()))
            endVelocity = endVelocity + joint->GetGridVelocity();
    body->set_velocity(GridMath::GridToWorld(endVelocity * 0.5f));
    Detach();
    SetLayer(true);
    // Drawn in this order.
    const float spinX = ME::Random::Range(-0.2f, 0.2f);
    const float spinY = ME::Random::Range(-0.2f, 0.2f);
    // The spin range about z grows with the square of the length: a rest length of 3 draws from
    // -18 to 18.
    const float roll = 2.0f * restLength * restLength;
    const float spinZ = ME::Random::Range(-roll, roll);
    body->AddTorque(spinX, spinY, spinZ, ME::ForceMode::Impulse);
    isBroken = true;
    // Needs isBroken already set, since the pick shape is on for intact links only.
    RefreshPickShape();
    breakTime = ME::Time::get_fixedTime();
    // Reported last, so that the controller finds the link already detached, marked broken and
    // stamped with its break time.
    controller->OnLinkBroken(Ref<BridgeLink>(this));
}

void BridgeLink::OnCollisionEnter(Ref<ME::Collision> collision)
{
    if (controller.IsNull())
        return;
    if (isBroken)
        controller->PlayImpactSound(Ref<BridgeElement>(this), Text(kImpactSound));
    else if (!collision.IsNull())
        TransferMomentum(collision);
}

float BridgeLink::GetImpactMass(Ref<ME::Collision> collision)
{
    Ref<ME::GameObject> other = collision->get_gameObject();
    const int32_t layer = other->get_layer();
    float mass = 0.0f;
    if (layer == ME::LayerMask::NameToLayer(Text(kVehicleLayer)))
    {
        Ref<ME::Collider> collider = collision->get_collider();
        // Searches from the root of the collider that was hit, so a contact with any child part
        // counts with the whole vehicle's interaction mass. A mass of 800 with a factor of 0.5
        // gives 400.
        Ref<ME::GameObject> root = collider.IsNull() ? other : collider->get_transform()->get_root()->get_gameObject();
        Ref<IBridgeInteractionMass> vehicle = ME::TypedResults::CastTo<IBridgeInteractionMass>(
            root->GetComponentInChildren(SR::TypeOf<IBridgeInteractionMass>()));
        if (!vehicle.IsNull())
            mass = vehicle->get_bridgeInteractionMass() * vehicle->get_bridgeCollisionFactor();
        else if (Ref<ME::Rigidbody> body = other->GetComponent<ME::Rigidbody>(); IsAlive(body.Get()))
            mass = body->get_mass();
    }
    if (layer == ME::LayerMask::NameToLayer(Text(kImpactLayer)))
        if (Ref<ImpactMass> marker = other->GetComponent<ImpactMass>(); IsAlive(marker.Get()))
            mass = marker->impactMass;
    return mass;
}

void BridgeLink::TransferMomentum(Ref<ME::Collision> collision)
{
    if (controller.IsNull() || isBroken || !IsAlive((*ends)[0].Get()) || !IsAlive((*ends)[1].Get()))
        return;
    const float mass = GetImpactMass(collision);
    Ref<ME::ContactPointArray> contacts = collision->get_contacts();
    // Written as a negated comparison so that a mass that is not a number is turned away too.
    if (!(mass > 0.0f) || contacts.IsNull() || contacts->GetLength() == 0)
        return;
    const ME::Matrix4x4 frame = GetWorldFrame();
    const ME::Vector3 local = frame.Matrix4x4Inverse().Matrix4x4MultiplyPoint3x4((*contacts)[0].get_point());
    // The frame is in world units and the link's length in grid units, two world units each, hence
    // the half.
    const float along = local.x * 0.5f;
    const float length = GetCurrentLength();
    if (!(length > 0.0f) || along < 0.0f || along > length)
        return;
    const ME::Vector3 p = collision->get_relativeVelocity() * mass;
    const ME::Vector4 column = frame.Matrix4x4GetColumn(0);
    const ME::Vector3 direction{column.x, column.y, column.z};
    // Takes away the part of the momentum along the link that is not to be passed on. For p = (10,
    // -20, 0), direction (1, 0, 0) and a share of 0.25, 7.5 is removed and q is (2.5, -20, 0).
    const ME::Vector3 q = p - direction * (ME::Vector3Dot(p, direction) * (1.0f - controller->impactAlongShare));
    // The nearer end takes more: a contact at 1 on a link of length 4 gives a share of 0.25, so
    // end 0 gets three quarters of q and end 1 one quarter, together exactly q.
    const float share = along / length;
    GetEnd(0)->AddImpulse(q * (1.0f - share));
    GetEnd(1)->AddImpulse(q * share);
}

// --- Layer, price, display ---

void BridgeLink::SetLayer(bool broken)
{
    const int32_t mode = controller.IsNull() ? 0 : controller->brokenPartMode;
    const char* name = isDeck ? kDeckLayer : kSupportLayer;
    // Only modes 0 and 1 have a debris layer; in any other mode a broken link stays on its deck or
    // support layer. A missing controller counts as mode 0.
    if (broken && mode == 0)
        name = kDebrisLayer;
    else if (broken && mode == 1)
        name = kLooseDebrisLayer;
    // An unknown name has no layer (-1), which no object can be on.
    const int32_t layer = ME::LayerMask::NameToLayer(Text(name));
    if (layer >= 0)
        get_gameObject()->set_layer(layer);
}

int32_t BridgeLink::GetCost()
{
    if (controller.IsNull())
        return 0;
    // The price of the block whose strength and mass the link has: Basic's for a material outside
    // 1-3, so a link loaded without one is not a free beam.
    const int32_t pricePerLength = controller->GetMaterialSettings(material)->pricePerLength;
    const int32_t rounded = ME::MathfRoundToInt(static_cast<float>(pricePerLength) * (restLength + 1.0f));
    // Integer division drops the remainder: a price of 30 at rest length 5 gives 180 and costs
    // 150, and a rounded price below 50 costs nothing.
    return rounded / 50 * 50;
}

void BridgeLink::InvalidateStressColour()
{
    if (IsAlive(stressDisplay.Get()))
        stressDisplay->InvalidateColour();
}

} // namespace Game
