/*
 * Turns a destruction trigger's events into visible and physical effects. Each trigger listener
 * obtains its trigger in its dependency coroutine, adds handlers on enable and removes them on
 * disable, so the trigger must be found before the enable step for a handler to be added. The
 * blast and the two explosions start a coroutine that waits for a physics step and then calls back
 * into the component, while the child toggle acts inside the event itself. The distance-based
 * animation stands apart and uses no trigger.
 */
#include "Game/Presentation/Destruction/ExplosionEffects.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Presentation/Destruction/VehicleCrashSensor.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Game/Bridge/BuildingController.h"
#include "Game/Vehicles/VehicleBody.h"
#include "ScriptAPI/Math/Vector3.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Behaviour = Tarnwell::InjectableBehaviour;

namespace
{
// A copy of the prefab under the parent at the local position, identity rotation; none without a
// prefab or a parent.
Ref<ME::GameObject> InstantiateChild(Ref<ME::GameObject> prefab, Ref<ME::Transform> parent, ME::Vector3 localPosition)
{
    if (!IsAlive(prefab.Get()) || !IsAlive(parent.Get()))
        return nullptr;
    Ref<ME::GameObject> copy =
        SR::RefCast<ME::GameObject>(ME::Object::ObjectInstantiate(Ref<ME::Object>(prefab.Get())));
    Ref<ME::Transform> transform = copy->get_transform();
    // With false the copy keeps its local values instead of its world pose, so its scale is
    // multiplied by the parent's. Position and rotation are then overwritten.
    transform->SetParent(parent, false);
    transform->set_localPosition(localPosition);
    transform->set_localRotation(ME::QuaternionIdentity());
    // A prefab saved inactive gives an inactive copy, which would show nothing.
    copy->SetActive(true);
    return copy;
}

// The force at the body's centre of mass as it is reported (body-local) taken as a world point,
// and the torque, both as velocity changes.
void Throw(Ref<ME::Rigidbody> body, ME::Vector3 force, ME::Vector3 torque)
{
    if (!IsAlive(body.Get()))
        return;
    body->AddForceAtPosition(force, body->get_centerOfMass(), ME::ForceMode::VelocityChange);
    body->AddTorque(torque, ME::ForceMode::VelocityChange);
}

Ref<System::Collections::IEnumerator> BlastStart(Ref<BridgeBlast> blast)
{
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Combine3(Behaviour::Empty(), Behaviour::Inject<BuildingController>(blast, blast->m_Bridge),
                            Behaviour::Inject<DestructionTrigger>(blast, blast->m_Trigger)));
}

Ref<System::Collections::IEnumerator> VehicleExplosionStart(Ref<VehicleExplosion> explosion)
{
    co_yield Behaviour::AsRoutineStep(Behaviour::Empty());
    // Looked up on the same object rather than injected, so the trigger has to be a sibling
    // component. OnEnableEx adds its handlers only if this has already run.
    explosion->m_Trigger = explosion->GetComponent<DestructionTrigger>();
}

Ref<System::Collections::IEnumerator> ObjectExplosionStart(Ref<ObjectExplosion> explosion)
{
    co_yield Behaviour::AsRoutineStep(Behaviour::Empty());
    explosion->m_Trigger = explosion->GetComponent<DestructionTrigger>();
}

Ref<System::Collections::IEnumerator> ToggleStart(Ref<ExplosionChildToggle> toggle)
{
    co_yield Behaviour::AsRoutineStep(
        Behaviour::Combine2(Behaviour::Empty(), Behaviour::Inject<DestructionTrigger>(toggle, toggle->m_Trigger)));
    toggle->m_Transform = toggle->get_transform();
    // Sets the state that OnExploding later inverts: with the default false the children are
    // hidden here and shown by the explosion.
    toggle->SetChildrenActive(toggle->m_ActiveBeforeExplosion);
}

Ref<System::Collections::IEnumerator> AttachRoutine(Ref<VehicleExplosion> explosion)
{
    if (!IsAlive(explosion->m_Drive.Get()))
        co_return;
    InstantiateChild(explosion->m_AttachPrefab, explosion->m_Drive->get_transform(), ME::Vector3{0.0f, 0.0f, 0.0f});
    co_yield SR::New<ME::WaitForFixedUpdate>();
    // Collected after the wait, so bodies that joined the hierarchy during that step are released
    // too.
    auto bodies = explosion->GetComponentsInChildren<ME::Rigidbody>();
    for (int32_t i = 0, count = bodies.IsNull() ? 0 : bodies->GetLength(); i < count; ++i)
        if (IsAlive((*bodies)[i].Get()))
            (*bodies)[i]->set_constraints(ME::RigidbodyConstraints::None);
}

Ref<System::Collections::IEnumerator> VehicleExplodeRoutine(Ref<VehicleExplosion> explosion)
{
    co_yield SR::New<ME::WaitForFixedUpdate>();
    explosion->Explode();
}

Ref<System::Collections::IEnumerator> ObjectExplodeRoutine(Ref<ObjectExplosion> explosion)
{
    co_yield SR::New<ME::WaitForFixedUpdate>();
    explosion->Explode();
}
} // namespace

// --- BridgeBlast ---

Ref<Tarnwell::DependencySet> BridgeBlast::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&BlastStart>(Ref<BridgeBlast>(this)).GetObject());
}

void BridgeBlast::OnEnableEx()
{
    // Bound once and kept, so that OnDisableEx hands back the same delegate that was added,
    // however often the component is switched off and on.
    if (m_OnExploding.IsNull())
        m_OnExploding = ExplosionHandler::Bind<&BridgeBlast::OnExploding>(Ref<BridgeBlast>(this));
    if (IsAlive(m_Trigger.Get()))
        m_Trigger->AddExplodingHandler(m_OnExploding);
}

void BridgeBlast::OnDisableEx()
{
    if (IsAlive(m_Trigger.Get()))
        m_Trigger->RemoveExplodingHandler(m_OnExploding);
}

void BridgeBlast::OnExploding()
{
    StartOwnedRoutine(BlastRoutine(Ref<BridgeBlast>(this)));
}

Ref<System::Collections::IEnumerator> BridgeBlast::BlastRoutine(Ref<BridgeBlast> blast)
{
    co_yield SR::New<ME::WaitForFixedUpdate>();
    // Pulse 1 to 4 gives the fractions 0.25, 0.5, 0.75 and 1, so the default radius of 8 grows
    // through 2, 4, 6 and 8 grid units. The loop leaves before waiting after the last pulse, which
    // makes three waits of 0.3 / 4 = 0.075 seconds.
    for (int32_t pulse = 1; pulse <= kPulseCount; ++pulse)
    {
        blast->ApplyPulse(float(pulse) / float(kPulseCount));
        if (pulse == kPulseCount)
            break;
        co_yield SR::New<ME::WaitForSeconds>(kBlastDuration / float(kPulseCount));
        // The timed wait ends on a frame, not on a physics step. This second wait lines the next
        // pulse up with physics again, so the real gap is a little over 0.075 seconds.
        co_yield SR::New<ME::WaitForFixedUpdate>();
    }
}

void BridgeBlast::ApplyPulse(float fraction)
{
    if (!IsAlive(m_Bridge.Get()))
        return;
    // Read anew for each pulse, so the blast follows the object if it moves between pulses.
    const ME::Vector2 at = GridMath::WorldToGrid(get_transform()->get_position());
    m_Bridge->Explode(at.x, at.y, m_Radius * fraction);
}

// --- VehicleExplosion ---

Ref<Tarnwell::DependencySet> VehicleExplosion::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&VehicleExplosionStart>(Ref<VehicleExplosion>(this)).GetObject());
}

void VehicleExplosion::OnEnableEx()
{
    Ref<VehicleExplosion> self(this);
    // Both handlers are bound together, so testing one covers the other.
    if (m_OnExploding.IsNull())
    {
        m_OnTriggered = ExplosionHandler::Bind<&VehicleExplosion::OnTriggered>(self);
        m_OnExploding = ExplosionHandler::Bind<&VehicleExplosion::OnExploding>(self);
    }
    if (!IsAlive(m_Trigger.Get()))
        return;
    m_Trigger->AddTriggeredHandler(m_OnTriggered);
    m_Trigger->AddExplodingHandler(m_OnExploding);
}

void VehicleExplosion::OnDisableEx()
{
    if (!IsAlive(m_Trigger.Get()))
        return;
    m_Trigger->RemoveTriggeredHandler(m_OnTriggered);
    m_Trigger->RemoveExplodingHandler(m_OnExploding);
}

void VehicleExplosion::OnTriggered()
{
    StartOwnedRoutine(AttachRoutine(Ref<VehicleExplosion>(this)));
}

void VehicleExplosion::OnExploding()
{
    StartOwnedRoutine(VehicleExplodeRoutine(Ref<VehicleExplosion>(this)));
}

// Without a live drive nothing happens at all, not even the explosion prefab, because the drive's
// position is the centre of everything that follows. The vehicle is loosened and thrown first, and
// the surroundings are pushed afterwards.
void VehicleExplosion::Explode()
{
    if (!IsAlive(m_Drive.Get()))
        return;
    const ME::Vector3 centre = m_Drive->get_transform()->get_position();
    InstantiateChild(m_ExplosionPrefab, get_transform(), centre);
    Scatter();
    auto colliders = ME::Physics::OverlapSphere(centre, m_ExplosionRadius);
    for (int32_t i = 0, count = colliders.IsNull() ? 0 : colliders->GetLength(); i < count; ++i)
    {
        Ref<ME::Collider> collider = (*colliders)[i];
        if (!IsAlive(collider.Get()))
            break;
        Ref<ME::Rigidbody> body = collider->get_attachedRigidbody();
        // Force mode takes the body's mass into account, unlike the velocity changes in Throw, so
        // heavier bodies move less. The sphere is centred on the drive, so the vehicle's own
        // bodies can be among those pushed.
        if (IsAlive(body.Get()))
            body->AddExplosionForce(m_ExplosionForce, centre, m_ExplosionRadius, 1.0f, ME::ForceMode::Force);
    }
}

// Reads m_Drive without a test of its own and relies on Explode having checked it. A dead wheel,
// or one without a joint, is passed over.
void VehicleExplosion::Scatter()
{
    m_Drive->acceleration = 0.0f;
    for (int32_t i = 0, count = m_Drive->wheels->Count(); i < count; ++i)
    {
        Ref<VehicleWheel> wheel = (*m_Drive->wheels)[i];
        if (!IsAlive(wheel.Get()))
            continue;
        Ref<ME::Joint> joint = wheel->GetComponent<ME::Joint>();
        if (IsAlive(joint.Get()))
            joint->set_breakForce(kLooseBreakForce);
    }
    // A repeatable throw: the engine's generator, seeded from where the wreck is, draws it and goes
    // back to its previous seed. Drawn from wherever the generator stood, a run's wreck would fly
    // as the runs before it in the process left the generator, not as the run itself went.
    const ME::Vector3 at = m_Drive->get_transform()->get_position();
    const int32_t previous = ME::Random::get_seed();
    // A wreck at x = 2.5, y = 3 gets the seed 3 + 2.5 * 16 = 43. Positions that round to the same
    // number give the same throw.
    ME::Random::set_seed(ME::MathfRoundToInt(at.y + at.x * 16.0f));
    // The force lies between -10 and 0 in x and between 20 and 40 in y. Braced initialisers are
    // evaluated left to right, which fixes the order of the five draws; reordering them, or adding
    // one in between, changes how a wreck flies from a given place.
    const ME::Vector3 force{ME::Random::Range(0.0f, 10.0f) - 10.0f, ME::Random::Range(0.0f, 20.0f) + 20.0f, 0.0f};
    const ME::Vector3 torque{ME::Random::Range(3000.0f, 4000.0f), ME::Random::Range(1000.0f, 4000.0f),
                             ME::Random::Range(1000.0f, 4000.0f)};
    ME::Random::set_seed(previous);
    Throw(m_Drive->GetComponent<ME::Rigidbody>(), force, torque);
}

// --- ObjectExplosion ---

Ref<Tarnwell::DependencySet> ObjectExplosion::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&ObjectExplosionStart>(Ref<ObjectExplosion>(this)).GetObject());
}

void ObjectExplosion::OnEnableEx()
{
    if (m_OnExploding.IsNull())
        m_OnExploding = ExplosionHandler::Bind<&ObjectExplosion::OnExploding>(Ref<ObjectExplosion>(this));
    if (IsAlive(m_Trigger.Get()))
        m_Trigger->AddExplodingHandler(m_OnExploding);
}

void ObjectExplosion::OnDisableEx()
{
    if (IsAlive(m_Trigger.Get()))
        m_Trigger->RemoveExplodingHandler(m_OnExploding);
}

void ObjectExplosion::OnExploding()
{
    StartOwnedRoutine(ObjectExplodeRoutine(Ref<ObjectExplosion>(this)));
}

void ObjectExplosion::Attach()
{
    if (!IsAlive(m_AttachPrefab.Get()) || !IsAlive(m_AttachTarget.Get()))
        return;
    Ref<ME::Transform> target = m_AttachTarget->get_transform();
    Ref<ME::GameObject> copy =
        SR::RefCast<ME::GameObject>(ME::Object::ObjectInstantiateAt(Ref<ME::Object>(m_AttachPrefab.Get()),
                                                                    target->get_position(), ME::QuaternionIdentity()));
    // Parenting with true keeps the world pose, so the copy stays unrotated in the world however
    // the target is turned. InstantiateChild does the opposite, and its copies take on the
    // parent's rotation.
    copy->get_transform()->SetParent(target, true);
}

// The explosion prefab comes first and needs no root, so it appears even when the object has fewer
// than two ancestors; the material swap and the throw are then skipped. It is created without a
// parent, so it is not under the root and keeps its own materials.
void ObjectExplosion::Explode()
{
    if (IsAlive(m_ExplosionPrefab.Get()))
        ME::Object::ObjectInstantiateAt(Ref<ME::Object>(m_ExplosionPrefab.Get()), get_transform()->get_position(),
                                        ME::QuaternionIdentity());
    Ref<ME::Transform> parent = get_transform()->get_parent();
    Ref<ME::Transform> root = IsAlive(parent.Get()) ? parent->get_parent() : nullptr;
    if (!IsAlive(root.Get()))
        return;
    if (m_SwapMaterials)
    {
        auto renderers = root->GetComponentsInChildren<ME::Renderer>();
        for (int32_t i = 0, count = renderers.IsNull() ? 0 : renderers->GetLength(); i < count; ++i)
            (*renderers)[i]->set_material(m_ExplodedMaterial);
    }
    BlowApart(root->get_gameObject());
}

void ObjectExplosion::BlowApart(Ref<ME::GameObject> root)
{
    // Removed so that the thrown wreck's later impacts are not measured by this sensor as new
    // crashes.
    Ref<VehicleCrashSensor> sensor = root->GetComponentInChildren<VehicleCrashSensor>();
    if (IsAlive(sensor.Get()))
        ME::Object::Destroy(Ref<ME::Object>(sensor.Get()), 0.0f);
    auto drives = root->GetComponentsInChildren<VehicleBody>();
    for (int32_t i = 0, count = drives.IsNull() ? 0 : drives->GetLength(); i < count; ++i)
    {
        Ref<VehicleBody> drive = (*drives)[i];
        drive->acceleration = 0.0f;
        // Drawn separately for each vehicle: between -20 and 0 in x and between 50 and 100 in y.
        // The torque is about z alone.
        Throw(drive->GetComponent<ME::Rigidbody>(),
              ME::Vector3{ME::Random::Range(0.0f, 20.0f) - 20.0f, ME::Random::Range(0.0f, 50.0f) + 50.0f, 0.0f},
              ME::Vector3{0.0f, 0.0f, ME::Random::Range(1000.0f, 4000.0f)});
    }
}

// --- ExplosionChildToggle ---

Ref<Tarnwell::DependencySet> ExplosionChildToggle::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&ToggleStart>(Ref<ExplosionChildToggle>(this)).GetObject());
}

void ExplosionChildToggle::OnEnableEx()
{
    if (m_OnExploding.IsNull())
        m_OnExploding = ExplosionHandler::Bind<&ExplosionChildToggle::OnExploding>(Ref<ExplosionChildToggle>(this));
    if (IsAlive(m_Trigger.Get()))
        m_Trigger->AddExplodingHandler(m_OnExploding);
}

void ExplosionChildToggle::OnDisableEx()
{
    if (IsAlive(m_Trigger.Get()))
        m_Trigger->RemoveExplodingHandler(m_OnExploding);
}

void ExplosionChildToggle::SetChildrenActive(bool value)
{
    // ToggleStart caches the transform; the fallback lets this work before that. Only the direct
    // children's own active flags are set, and deeper objects follow through the hierarchy.
    Ref<ME::Transform> own = IsAlive(m_Transform.Get()) ? m_Transform : get_transform();
    for (int32_t i = 0, count = own->get_childCount(); i < count; ++i)
        own->GetChild(i)->get_gameObject()->SetActive(value);
}

// --- ProximityAnimation ---

void ProximityAnimation::Start()
{
    m_Animator = GetComponent<ME::Animator>();
}

void ProximityAnimation::React(Ref<ME::Component> other)
{
    if (!IsAlive(m_Animator.Get()) || !IsAlive(other.Get()))
        return;
    const float distance = ME::Vector3MagnitudeStatic(
        ME::Vector3Subtract(get_transform()->get_position(), other->get_transform()->get_position()));
    if (const char* state = StateFor(distance, m_NearRadius, m_FarRadius))
        m_Animator->Play(Ref<System::String>(System::String::New(state)));
}

const char* ProximityAnimation::StateFor(float distance, float nearRadius, float farRadius)
{
    // Near is tested first, so it wins where both radii match. With the default radii 5 and 10, a
    // distance of 5 gives the near state, 7 the far state and 12 null, on which React leaves the
    // animator as it is.
    if (distance <= nearRadius)
        return kNearState;
    if (distance <= farRadius)
        return kFarState;
    return nullptr;
}

} // namespace Game
