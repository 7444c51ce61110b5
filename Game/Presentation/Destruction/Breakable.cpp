/*
 * Decides when smashable objects come loose or break, and runs the small components that show
 * costs, remove objects or swap them. Collision and trigger handlers each reduce a hit to one
 * number and compare it with m_BreakThreshold; reaching it leads to Break, while a weaker
 * collision can lead to Activate, which replaces that threshold. m_State steers what later events
 * may do, and debris is spawned by a delayed call made by method name. The label, despawn and
 * self-destruct components get their services through coroutines returned as dependency sets, and
 * the first two subscribe to events only after that step.
 */
#include "Game/Presentation/Destruction/Breakable.h"

#include "Game/Framework/Objects/Poolable.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/UI/Text.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/Rigidbody.h"

#include <cmath>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

int32_t Layer(const char* name)
{
    return ME::LayerMask::NameToLayer(Text(name));
}

bool IsFinite(ME::Vector3 v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Number(float value)
{
    return std::to_string(value);
}
} // namespace

// The trigger handlers use m_Touching without a null check, so the list has to exist from
// construction. m_ChildColliders, by contrast, is created only in SetUp.
Breakable::Breakable()
{
    m_Touching = ColliderList::New();
}

// SetUp runs before the injections are built, so the threshold, the body's mode and the child list
// do not depend on the cost calculator or the sound trigger being found.
Ref<Tarnwell::DependencySet> Breakable::DeclareDependencies()
{
    SetUp();
    Ref<Breakable> self(this);
    return Combine3(Empty(), Inject<BridgeCostCalculator>(self, m_CostCalculator),
                    Inject<GameSoundTrigger>(self, m_SoundTrigger));
}

void Breakable::SetUp()
{
    m_BreakThreshold = m_RestingBreakThreshold;
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (IsAlive(body.Get()))
    {
        if (m_StartDynamic)
        {
            body->WakeUp();
            m_State = static_cast<int32_t>(BreakableState::Dynamic);
            body->set_isKinematic(false);
        }
        else
        {
            // This branch leaves m_State alone: a resting object relies on the field's initial
            // value 0.
            body->Sleep();
            body->set_isKinematic(true);
        }
    }
    // Collected once and from direct children only. SpawnDebris destroys exactly this list later,
    // so a child added after this point, a grandchild or a trigger child is not removed with the
    // pieces.
    m_ChildColliders = GameObjectList::New();
    Ref<ME::Transform> own = get_transform();
    for (int32_t i = 0, count = own->get_childCount(); i < count; ++i)
    {
        Ref<ME::Transform> child = own->GetChild(i);
        Ref<ME::Collider> collider = child->GetComponent<ME::Collider>();
        if (IsAlive(collider.Get()) && !collider->get_isTrigger())
            m_ChildColliders->Add(child->get_gameObject());
    }
}

bool Breakable::IsOnVehicleLayer(Ref<ME::GameObject> object)
{
    if (!IsAlive(object.Get()))
        return false;
    const int32_t layer = object->get_layer();
    return layer == Layer(kVehicleLayer) || layer == Layer(kVehicleLayer2);
}

// Both values are tested because a finite velocity can still overflow once multiplied by a mass,
// and an infinite measure would pass any finite threshold. The flag limits only the message: later
// bad hits are still rejected, silently.
bool Breakable::AcceptFinite(ME::Vector3 velocity, float measure)
{
    if (IsFinite(velocity) && std::isfinite(measure))
        return true;
    if (!m_WarnedNotFinite)
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kNotFiniteWarning)), Ref<ME::Object>(this));
    m_WarnedNotFinite = true;
    return false;
}

void Breakable::MoveSolidChildrenTo(const char* layerName)
{
    const int32_t layer = Layer(layerName);
    Ref<ME::Transform> own = get_transform();
    for (int32_t i = 0, count = own->get_childCount(); i < count; ++i)
    {
        Ref<ME::Transform> child = own->GetChild(i);
        Ref<ME::Collider> collider = child->GetComponent<ME::Collider>();
        if (IsAlive(collider.Get()) && !collider->get_isTrigger())
            child->get_gameObject()->set_layer(layer);
    }
}

void Breakable::OnCollisionEnter(Ref<ME::Collision> collision)
{
    if (GetState() == BreakableState::Broken)
        return;
    Ref<ME::Rigidbody> other = collision->get_rigidbody();
    Ref<ME::Rigidbody> own = GetComponent<ME::Rigidbody>();
    // A side without a live rigidbody, such as fixed geometry, counts as mass 1 and so leaves the
    // product unchanged.
    const float otherMass = IsAlive(other.Get()) ? other->get_mass() : 1.0f;
    const float ownMass = IsAlive(own.Get()) ? own->get_mass() : 1.0f;
    const ME::Vector3 relative = collision->get_relativeVelocity();
    // Speed times both masses: 10 against 2 at speed 3 gives 10 * 3 * 2 = 60. The thresholds have
    // to be tuned on this scale, not as a plain momentum.
    const float impact = otherMass * ME::Vector3MagnitudeStatic(relative) * ownMass;
    if (!AcceptFinite(relative, impact))
        return;
    if (m_Log)
        ME::Debug::DebugLogWithContext(
            Ref<System::Object>(Text("Breakable impact " + Number(impact) + " break threshold " + Number(m_BreakThreshold))),
            Ref<ME::Object>(this));
    // Breaking is tested first and returns, so one hit cannot both break and activate. A hit equal
    // to the threshold breaks.
    if (impact >= m_BreakThreshold)
    {
        Break(ME::Vector3NormalizeStatic(relative), kCollisionImpulse, kSpawnDelay);
        return;
    }
    Ref<ME::Collider> collider = collision->get_collider();
    const bool vehicle = IsAlive(collider.Get()) && IsOnVehicleLayer(collider->get_gameObject());
    const float threshold = vehicle ? m_VehicleActivationThreshold : m_ActivationThreshold;
    // Resting and Dynamic are not told apart here: an object that started dynamic can still be
    // activated, which changes its break threshold.
    const bool activated = GetState() == BreakableState::Activated;
    if (m_Log && !activated)
        ME::Debug::DebugLogWithContext(
            Ref<System::Object>(Text("Breakable impact " + Number(impact) + " activation threshold " + Number(threshold))),
            Ref<ME::Object>(this));
    // With a break threshold of 100 and an activation threshold of 40, a hit of 60 activates. That
    // same hit is not compared again with the new break threshold; only the next one is.
    if (threshold <= impact && !activated)
        Activate();
}

void Breakable::Activate()
{
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (IsAlive(body.Get()))
    {
        body->WakeUp();
        body->set_isKinematic(false);
    }
    // Both event handlers compare with this value from now on; only SetUp writes the resting
    // threshold back.
    m_BreakThreshold = m_ActiveBreakThreshold;
    m_State = static_cast<int32_t>(BreakableState::Activated);
    if (m_Log)
        ME::Debug::DebugLogWithContext(Ref<System::Object>(Text("Breakable activated")), Ref<ME::Object>(this));
}

void Breakable::OnTriggerEnter(Ref<ME::Collider> other)
{
    // This comes before the vehicle test, so any collider that enters an activated object moves
    // the children. It is not added to m_Touching, and OnTriggerExit returns early in the same
    // state, so the children keep this layer until Break.
    if (GetState() == BreakableState::Activated && !m_ReactWhenActivated)
    {
        MoveSolidChildrenTo(kTouchedLayer);
        return;
    }
    if (!IsAlive(other.Get()) || !IsOnVehicleLayer(other->get_gameObject()) || GetState() == BreakableState::Broken)
        return;
    const int32_t vehicleLayer = Layer(kVehicleLayer);
    Ref<ME::Transform> top = other->get_transform();
    // Climbs while the parent is on the first vehicle layer and stops at the first parent that is
    // not. A collider on the second layer under a body on the first ends at the topmost body of
    // that unbroken chain; the vehicle is then searched downward from there.
    for (Ref<ME::Transform> parent = top->get_parent();
         IsAlive(parent.Get()) && parent->get_gameObject()->get_layer() == vehicleLayer; parent = parent->get_parent())
        top = parent;
    Ref<VehicleBody> vehicle = top->GetComponentInChildren<VehicleBody>();
    if (!IsAlive(vehicle.Get()))
        return;
    // The whole vehicle's motion and mass count, whichever part entered: mass 1000 at speed 4
    // gives 4000. The object's own mass plays no part here, unlike in OnCollisionEnter.
    const ME::Vector3 velocity = vehicle->get_centerOfMassVelocity();
    const float momentum = ME::Vector3MagnitudeStatic(velocity) * vehicle->get_totalMass();
    if (!AcceptFinite(velocity, momentum))
        return;
    if (m_Log)
        ME::Debug::DebugLogWithContext(
            Ref<System::Object>(Text("Breakable momentum " + Number(momentum) + " break threshold " + Number(m_BreakThreshold))),
            Ref<ME::Object>(this));
    if (momentum >= m_BreakThreshold)
    {
        Break(ME::Vector3NormalizeStatic(velocity), kVehicleImpulse, kSpawnDelay);
        // Break has already scheduled the debris with the same delay; this is a second, separate
        // call. Only a break through the trigger volume requests it, not one by collision.
        if (!other->get_gameObject()->CompareTag(Text(kNoTaggedSpawnTag)))
            Invoke(Text(kTaggedSpawnMethod), kSpawnDelay);
        return;
    }
    // Too slow to break: the collider is remembered so that OnTriggerExit can tell when the last
    // one has left.
    m_Touching->Add(other);
    MoveSolidChildrenTo(kTouchedLayer);
}

void Breakable::OnTriggerExit(Ref<ME::Collider> other)
{
    // Removes one matching entry and stops, since RemoveAt shifts the later indices. A collider
    // that was not recorded changes nothing here.
    for (int32_t i = 0; i < m_Touching->Count(); ++i)
        if ((*m_Touching)[i].Get() == other.Get())
        {
            m_Touching->RemoveAt(i);
            break;
        }
    // With two wheels inside, the first exit leaves a count of 1 and the children stay on the
    // touched layer; only the exit that empties the list can move them back.
    if (m_Touching->Count() > 0)
        return;
    if (GetState() == BreakableState::Activated && !m_ReactWhenActivated)
        return;
    if (!IsAlive(other.Get()) || !IsOnVehicleLayer(other->get_gameObject()) || GetState() == BreakableState::Broken)
        return;
    MoveSolidChildrenTo(kIdleLayer);
}

// The test for Broken sits in the event handlers, not here, so a direct second call would book the
// cost and schedule the debris again. The state is set first, which makes later collisions return
// at once.
void Breakable::Break(ME::Vector3 direction, float impulse, float delay)
{
    m_State = static_cast<int32_t>(BreakableState::Broken);
    const int32_t idle = Layer(kIdleLayer);
    get_gameObject()->set_layer(idle);
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (IsAlive(body.Get()))
    {
        // A kinematic body does not respond to forces, so it has to be switched to simulation
        // before the impulse and torque below.
        body->WakeUp();
        body->set_isKinematic(false);
    }
    Ref<ME::Transform> own = get_transform();
    // Unlike MoveSolidChildrenTo, this moves each direct child, including triggers and children
    // without a collider.
    for (int32_t i = 0, count = own->get_childCount(); i < count; ++i)
        own->GetChild(i)->get_gameObject()->set_layer(idle);
    const ME::Vector3 position = own->get_position();
    if (IsAlive(m_CostCalculator.Get()))
        m_CostCalculator->AddDestructionCost(Ref<System::Object>(m_CostSource.Get()), m_Cost, position);
    if (IsAlive(body.Get()))
    {
        body->AddForce(ME::Vector3MultiplyScalar(direction, impulse), ME::ForceMode::Impulse);
        body->AddTorque(ME::Vector3MultiplyScalar(ME::Random::get_insideUnitSphere(), kSpin), ME::ForceMode::Impulse);
    }
    // Scheduled by name, so the constant must match the method's registered name. SpawnDebris
    // reads the position when it runs, so debris appears where the object has moved to by then.
    Invoke(Text(kDebrisMethod), delay);
    if (m_Explode)
    {
        // The force's centre is shifted but the search below is not. With the default offset, an
        // object at (10, 0, 0) pushes from (13, -5, 0) and finds bodies around (10, 0, 0).
        // kExplosionReach only selects candidates; the force call gets m_ExplosionRadius.
        const ME::Vector3 centre = ME::Vector3Add(position, m_ExplosionOffset);
        auto colliders = ME::Physics::OverlapSphere(position, kExplosionReach);
        bool vehicleUsed = false;
        for (int32_t i = 0, count = colliders.IsNull() ? 0 : colliders->GetLength(); i < count; ++i)
        {
            Ref<ME::Collider> collider = (*colliders)[i];
            if (!IsAlive(collider.Get()))
                continue;
            Ref<ME::GameObject> object = collider->get_gameObject();
            Ref<ME::Rigidbody> target = object->GetComponent<ME::Rigidbody>();
            // Only a rigidbody on the collider's own object counts. The breakable's own body is
            // left out, having had its impulse above.
            if (!IsAlive(target.Get()) || target.Get() == body.Get())
                continue;
            if (IsOnVehicleLayer(object))
            {
                // One explosion pushes at most one body on the vehicle layers, the first found, so
                // a vehicle built of several bodies is not pushed once for each part.
                if (!m_ExplosionAffectsVehicles || vehicleUsed)
                    continue;
                vehicleUsed = true;
            }
            if (m_LogExplosionTargets)
                ME::Debug::DebugLogWithContext(Ref<System::Object>(Text("Breakable explosion pushes")),
                                               Ref<ME::Object>(object.Get()));
            target->AddExplosionForce(m_ExplosionForce, centre, m_ExplosionRadius, 0.0f, ME::ForceMode::Force);
        }
    }
    if (IsAlive(m_SoundTrigger.Get()))
        m_SoundTrigger->PlayAtTransform(Text(m_Explode ? kExplodeSound : kBreakSound), own);
}

void Breakable::SpawnDebris()
{
    if (IsAlive(m_DebrisPrefab.Get()))
        ME::Object::ObjectInstantiateAt(Ref<ME::Object>(m_DebrisPrefab.Get()), get_transform()->get_position(),
                                        ME::QuaternionIdentity());
    // Needs SetUp to have created the list. The breakable's own object is not destroyed here, and
    // pieces that are already gone are skipped.
    for (int32_t i = 0, count = m_ChildColliders->Count(); i < count; ++i)
    {
        Ref<ME::GameObject> piece = (*m_ChildColliders)[i];
        if (IsAlive(piece.Get()))
            ME::Object::Destroy(Ref<ME::Object>(piece.Get()), 0.0f);
    }
}

void Breakable::SpawnAtTaggedObject()
{
    if (!IsAlive(m_TaggedSpawnPrefab.Get()))
        return;
    Ref<ME::GameObject> target = ME::GameObject::FindGameObjectWithTag(Text(kSpawnTargetTag));
    if (!IsAlive(target.Get()))
        return;
    // The copy takes the target's position and rotation and becomes its child, so it follows the
    // target afterwards. Without a prefab or a tagged object nothing is spawned.
    Ref<ME::Transform> at = target->get_transform();
    Ref<ME::GameObject> spawned = SR::RefCast<ME::GameObject>(ME::Object::ObjectInstantiateAt(
        Ref<ME::Object>(m_TaggedSpawnPrefab.Get()), at->get_position(), at->get_rotation()));
    if (IsAlive(spawned.Get()))
        spawned->get_transform()->SetParent(at, true);
}

// --- DestructionCostLabels ---

namespace
{
Ref<System::Collections::IEnumerator> LabelsStart(Ref<DestructionCostLabels> labels)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    // Subscribing has to wait for this step, because the lines after it use m_CostCalculator
    // without a check.
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Combine3(Behaviour::Empty(), Behaviour::Inject<BridgeCostCalculator>(labels, labels->m_CostCalculator),
                            Behaviour::Inject<WorldLabelRoot>(labels, labels->m_LabelRoot)));
    labels->m_OnCost = CostAtPositionHandler::Bind<&DestructionCostLabels::ShowLabel>(labels);
    labels->m_CostCalculator->AddCostAtPositionHandler(labels->m_OnCost);
}
} // namespace

DestructionCostLabels::DestructionCostLabels()
{
    m_Labels = LabelList::New();
}

// The coroutine object itself is returned as the dependency set, so the subscription in
// LabelsStart runs as part of resolving the dependencies.
Ref<Tarnwell::DependencySet> DestructionCostLabels::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&LabelsStart>(Ref<DestructionCostLabels>(this)).GetObject());
}

void DestructionCostLabels::ShowLabel(Ref<System::Object>, int32_t amount, ME::Vector3 position)
{
    Ref<ME::Camera> camera = ME::Camera::get_main();
    // Checked before anything is created, so a missing prefab, label root or main camera skips the
    // label and leaves no half-built object behind.
    if (!IsAlive(m_LabelPrefab.Get()) || !IsAlive(m_LabelRoot.Get()) || !IsAlive(camera.Get()))
        return;
    Ref<ME::GameObject> label =
        SR::RefCast<ME::GameObject>(ME::Object::ObjectInstantiate(Ref<ME::Object>(m_LabelPrefab.Get())));
    label->get_transform()->SetParent(get_transform(), false);
    label->SetActive(true);
    Ref<WorldAnchoredLabel> anchor = label->GetComponent<WorldAnchoredLabel>();
    if (IsAlive(anchor.Get()))
    {
        anchor->Setup(m_LabelRoot, camera);
        anchor->SetWorldPosition(position);
    }
    Ref<ME::UI::Text> text = label->GetComponentInChildren<ME::UI::Text>();
    if (IsAlive(text.Get()))
        text->set_text(Text(std::to_string(amount)));
    // Listed before its routine starts, so both the routine and ClearLabels can find it. Each
    // label has its own routine, so overlapping labels expire independently.
    m_Labels->Add(label);
    StartOwnedRoutine(LabelRoutine(Ref<DestructionCostLabels>(this), label));
}

// Static with references passed by value, so the suspended routine holds the component and the
// label itself instead of relying on a bare this pointer across the wait.
Ref<System::Collections::IEnumerator> DestructionCostLabels::LabelRoutine(Ref<DestructionCostLabels> labels,
                                                                          Ref<ME::GameObject> label)
{
    co_yield SR::New<ME::WaitForSeconds>(kLabelSeconds);
    // ClearLabels may have emptied the list during the wait; the search then finds nothing, and
    // the IsAlive test below avoids destroying the label twice.
    for (int32_t i = 0; i < labels->m_Labels->Count(); ++i)
        if ((*labels->m_Labels)[i].Get() == label.Get())
        {
            labels->m_Labels->RemoveAt(i);
            break;
        }
    if (IsAlive(label.Get()))
        ME::Object::Destroy(Ref<ME::Object>(label.Get()), 0.0f);
}

void DestructionCostLabels::ClearLabels()
{
    for (int32_t i = 0; i < m_Labels->Count(); ++i)
        if (IsAlive((*m_Labels)[i].Get()))
            ME::Object::Destroy(Ref<ME::Object>((*m_Labels)[i].Get()), 0.0f);
    // Emptied only after the loop, so indices stay valid while the labels are destroyed.
    m_Labels->Clear();
}

void DestructionCostLabels::OnDisableEx()
{
    ClearLabels();
    InjectableBehaviour::OnDisableEx();
}

// --- LevelEventDespawner ---

namespace
{
Ref<System::Collections::IEnumerator> DespawnerStart(Ref<LevelEventDespawner> despawner)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(Behaviour::Inject<LevelStateMachine>(despawner, despawner->m_LevelEvents));
    despawner->m_OnLevelEvent = StateTransitionCallback::Bind<&LevelEventDespawner::Despawn>(despawner);
    constexpr int32_t kPairs[][2] = {{4, 4}, {4, 5}, {6, 7}, {4, 2}};
    // All four listeners share one callback object, the same one OnDisableEx passes to remove the
    // subscription, so it has to be kept in the field.
    for (const auto& pair : kPairs)
        despawner->m_LevelEvents->AddTransitionListener(
            SR::New<StateTransitionListener>(pair[0], pair[1], despawner->m_OnLevelEvent));
}

// Filling m_GameState does not make the component ready; that takes a separate call to MarkReady.
Ref<System::Collections::IEnumerator> SelfDestructStart(Ref<ConditionalSelfDestruct> component)
{
    using Behaviour = Tarnwell::InjectableBehaviour;
    co_yield Behaviour::AsRoutineStep(Behaviour::Inject<Tarnwell::GameStateFlags>(component, component->m_GameState));
}
} // namespace

Ref<Tarnwell::DependencySet> LevelEventDespawner::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&DespawnerStart>(Ref<LevelEventDespawner>(this)).GetObject());
}

void LevelEventDespawner::Despawn()
{
    Tarnwell::Poolable::DestroyDeferred(get_gameObject());
}

void LevelEventDespawner::OnDisableEx()
{
    // Disabling can come before DespawnerStart has finished; a null callback then means nothing
    // was subscribed yet.
    if (IsAlive(m_LevelEvents.Get()) && !m_OnLevelEvent.IsNull())
        m_LevelEvents->RemoveTransitionListener(m_OnLevelEvent);
    InjectableBehaviour::OnDisableEx();
}

// --- ConditionalSelfDestruct ---

Ref<Tarnwell::DependencySet> ConditionalSelfDestruct::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&SelfDestructStart>(Ref<ConditionalSelfDestruct>(this)).GetObject());
}

// Requests made before readiness collapse into one flag: two early calls followed by MarkReady
// give a single Evaluate. Once ready, each call evaluates at once.
void ConditionalSelfDestruct::RequestCheck()
{
    if (m_Ready)
        Evaluate();
    else
        m_CheckRequested = true;
}

void ConditionalSelfDestruct::MarkReady()
{
    m_Ready = true;
    // The request flag is not cleared, so another call to MarkReady after an early request
    // evaluates again.
    if (m_CheckRequested)
        Evaluate();
}

void ConditionalSelfDestruct::Evaluate()
{
    // Asked once and kept, so the logged answer and the action agree even if an override's result
    // could change between calls.
    const bool destroy = ShouldDestroy();
    const std::string line = std::string(kEvaluatedText) + get_gameObject()->get_name()->ToUTF8() + kAnswerText +
                             (destroy ? "True" : "False");
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(line)));
    if (destroy)
        ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
}

// --- SpawnAndHide ---

void SpawnAndHide::SpawnAndHideObject()
{
    // A missing prefab skips only the spawn; the object is still hidden.
    if (IsAlive(m_Prefab.Get()))
        ME::Object::ObjectInstantiateAt(Ref<ME::Object>(m_Prefab.Get()), get_transform()->get_position(),
                                        ME::QuaternionIdentity());
    // The object stays alive, and just one renderer and one collider on it are switched off; its
    // children are untouched. Calling this again spawns another copy.
    Ref<ME::Renderer> renderer = GetComponent<ME::Renderer>();
    if (IsAlive(renderer.Get()))
        renderer->set_enabled(false);
    Ref<ME::Collider> collider = GetComponent<ME::Collider>();
    if (IsAlive(collider.Get()))
        collider->set_enabled(false);
}

} // namespace Game
