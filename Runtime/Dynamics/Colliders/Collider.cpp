/*
 * Keeps a collider's kit shape in step with its component. Creation runs from CreateShapeIfNeeded
 * or a rebuild into the kind's CreateShapeForKind, and from there geometry comes back through
 * CreateActorAndShape to CreateShapeOnActor, which fills in flags and filter records. The actor's
 * userData decides much of what follows: it holds the Rigidbody for a body's actor and null for a
 * static actor owned by the collider, so destruction, pose updates and message changes branch on
 * it. Layer, transform and re-creation messages arrive through the static handlers at the end and
 * adjust the shape in place where they can.
 */
#include "Runtime/Dynamics/Colliders/Collider.h"

#include "Platform/PhysicsKit/Physics.h"
#include "Platform/PhysicsKit/RigidActor.h"
#include "Platform/PhysicsKit/Scene.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Dynamics/Colliders/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Colliders/WheelCollider.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kSettingMetaFlag = 2048;
// The starting flags of a new shape, before ApplyTriggerRule adapts them to trigger state,
// geometry and actor.
constexpr uint32_t kNewShapeFlags = PhysicsKit::kShapeSimulation | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeVisualization;
constexpr uint32_t kStayMessages = 1u << 0;
constexpr uint32_t kEnterExitMessages = 1u << 1;
constexpr uint32_t kTriggerStayMessage = 1u << 9;
// Both flag sets leave the low eight bits clear, because they share filter word 0 with the layer
// number. They differ in a single bit, 0x800, which is added for stay messages.
constexpr uint32_t kTouchAndPersistFlags = 0x21C00u;
constexpr uint32_t kTouchFlags = 0x21400u;
// The bit the kinds add to a transform change when their centre moved.
constexpr uint32_t kCenterChanged = 0x80000000u;

const char* const kCouldNotCreateActor =
    "Could not create actor. Maybe you are using too many colliders or rigidbodies in your scene?";

bool IsDynamic(const PhysicsKit::RigidActor& actor)
{
    return actor.getType() == PhysicsKit::kActorRigidDynamic;
}

bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFinite(const Quaternionf& q)
{
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
} // namespace

Collider::Collider(MemoryLabel label) : Component(label)
{
    // Without a manager the contact offset stays at 0. It is read once here and handed to the
    // shape when one is created.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        m_ContactOffset = manager->GetDefaultContactOffset();
}

Collider::~Collider() = default;

void Collider::InitializeClass()
{
    if (GetMessageHandler() == nullptr)
        return;
    RegisterClassMessageHandler(kClassID, kOnLayersChanged, &Collider::OnLayersChanged, 0);
    RegisterClassMessageHandler(kClassID, kForceRecreateCollider, &Collider::OnForceRecreate, 0);
    // This handler takes an integer parameter, the mask of transform changes; the two above take
    // none.
    RegisterClassMessageHandler(kClassID, kOnTransformChanged, &Collider::OnTransformChanged, kMessageParamInt);
}

template <class TransferFunction>
void Collider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A kind that answers false has no such field in its stored data, so its answer must be the
    // same when reading and when writing.
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material", kSettingMetaFlag);
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger", kSettingMetaFlag);
    TransferEnabled(transfer);
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Collider)

bool Collider::IsActiveAndEnabled() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Vector3f Collider::GetScale() const
{
    return GetGameObject().GetTransform().GetLossyScale();
}

void Collider::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    // A collider that is disabled or sits on an inactive game object must have no shape, so one
    // left from before goes.
    if (!IsActiveAndEnabled())
    {
        DestroyShape();
        return;
    }
    if (m_Shape != nullptr)
    {
        // The stored values may have just changed under a living shape, so the setters push them
        // to the kit again. The check keeps SetMaterial from logging its error for kinds without a
        // material.
        if (SupportsMaterial())
            SetMaterial(m_Material);
        SetIsTrigger(m_IsTrigger);
    }
    // Does nothing if the shape survived from before. The mass update after it covers a shape
    // created just now, and has no effect on a static actor.
    CreateShapeIfNeeded();
    UpdateBodyMassDistribution();
}

void Collider::DeactivateComponent(uint32_t deactivationMode)
{
    Super::DeactivateComponent(deactivationMode);
    // Trigger pairs are ended while the shape still exists. The ignore sets are cleared last,
    // since other colliders hold raw pointers to this one that would otherwise dangle once it is
    // gone.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->EndTriggerPairsOfCollider(*this);
    DestroyShape();
    RemoveFromIgnoreSets();
}

void Collider::RemoveFromIgnoreSets()
{
    for (Collider* other : m_IgnoredColliders)
    {
        // Erasing from this collider's own set would invalidate the iterators of the loop that
        // walks it; the clear at the end removes such an entry.
        if (other == this)
            continue;
        dynamic_array<Collider*>& set = other->m_IgnoredColliders;
        // The sets are sorted by address, so a binary search finds the entry. The equality test is
        // needed because lower_bound also returns the next larger address when there is no match.
        auto it = std::lower_bound(set.begin(), set.end(), this);
        if (it != set.end() && *it == this)
            set.erase(it);
    }
    m_IgnoredColliders.clear();
}

bool Collider::IsIgnoring(const Collider* other) const
{
    // The cast only matches the element type of the set; the collider is not changed.
    return std::binary_search(m_IgnoredColliders.begin(), m_IgnoredColliders.end(), const_cast<Collider*>(other));
}

void Collider::SetIgnoring(Collider& other, bool ignore)
{
    // Both colliders must list each other, so the same update runs on both sets. Repeating a
    // request changes nothing: an entry already present is not added twice, and a missing one is
    // not erased.
    auto update = [ignore](dynamic_array<Collider*>& set, Collider* entry) {
        auto it = std::lower_bound(set.begin(), set.end(), entry);
        const bool present = it != set.end() && *it == entry;
        if (ignore && !present)
        {
            // Kept sorted: append, then move the new entry down into place.
            const size_t index = size_t(it - set.begin());
            // The index is used from here on instead of the iterator, since push_back may move the
            // storage. With addresses {A, C} and new entry B, the index is 1, the append gives {A,
            // C, B}, and rotating from index 1 gives {A, B, C}.
            set.push_back(entry);
            std::rotate(set.begin() + index, set.end() - 1, set.end());
        }
        else if (!ignore && present)
            set.erase(it);
    };
    update(m_IgnoredColliders, &other);
    // If a collider is paired with itself, this second call finds the work done and leaves the set
    // alone.
    update(other.m_IgnoredColliders, this);
}

const Collider* Collider::FromFilterData(const PhysicsKit::FilterData& data)
{
    // Reverses the packing in CreateShapeOnActor: word 1 holds the low half of the address and
    // word 3 the high half. For example, 0x34567890 and 0x00007F12 give 0x00007F1234567890. The
    // result is a raw pointer, good only as long as that collider lives.
    const uintptr_t address = uintptr_t((uint64_t(data.word3) << 32) | uint64_t(data.word1));
    return reinterpret_cast<const Collider*>(address);
}

void Collider::SetActiveState(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    // The flag must be set before the calls below, because CreateShapeIfNeeded reads it: when
    // disabling, the shape is destroyed and none takes its place.
    m_Enabled = enabled;
    if (!enabled)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->EndTriggerPairsOfCollider(*this);
    }
    DestroyShape();
    CreateShapeIfNeeded();
}

uint32_t Collider::ReportFlagsForMessages(uint32_t supportedMessages)
{
    // Stay is tested first because its flags include those for enter and exit. Bits 0 and 1
    // together give 0x21C00, bit 1 alone gives 0x21400, and neither gives 0. The trigger stay bit
    // plays no part here; OnGameObjectChanged deals with it.
    if ((supportedMessages & kStayMessages) != 0)
        return kTouchAndPersistFlags;
    if ((supportedMessages & kEnterExitMessages) != 0)
        return kTouchFlags;
    return 0;
}

uint32_t Collider::TriggerRuleFlags(uint32_t flags, bool trigger, PhysicsKit::GeometryType type, bool dynamicActor,
                                    bool kinematicActor)
{
    // The lowest three bits are cleared before the query and trigger flags are set, while higher
    // bits pass through unchanged.
    if (trigger)
        return (flags & ~7u) | PhysicsKit::kShapeSceneQuery | PhysicsKit::kShapeTrigger;
    // A triangle mesh or height field on a non-kinematic dynamic body is taken out of the
    // simulation but still answers queries. In the other cases simulation is switched on
    // explicitly, so a shape that stops being a trigger gets it back.
    const bool meshOnBody = dynamicActor && !kinematicActor &&
                            (type == PhysicsKit::kGeometryTriangleMesh || type == PhysicsKit::kGeometryHeightField);
    flags = meshOnBody ? (flags & ~uint32_t(PhysicsKit::kShapeSimulation)) : (flags | PhysicsKit::kShapeSimulation);
    return (flags | PhysicsKit::kShapeSceneQuery) & ~uint32_t(PhysicsKit::kShapeTrigger);
}

void Collider::ApplyTriggerRule()
{
    // Callers must have a shape that is already on an actor, because the outcome depends on
    // whether that actor is dynamic.
    PhysicsKit::RigidActor* actor = m_Shape->getActor();
    bool kinematic = false;
    // The cast to RigidBody is valid only for a dynamic actor; a static one counts as not
    // kinematic.
    if (IsDynamic(*actor))
        kinematic = (static_cast<PhysicsKit::RigidBody*>(actor)->getRigidBodyFlags() & PhysicsKit::kBodyKinematic) != 0;
    uint32_t flags = TriggerRuleFlags(m_Shape->getFlags(), m_IsTrigger, m_Shape->getGeometryType(), IsDynamic(*actor),
                                      kinematic);
    // A static shape on a layer that meets no layer can touch nothing: it serves the queries alone
    // and stays out of the simulated world, where its coming and going would move the bodies in the
    // world's list and with them the order the solver takes their contacts in. Queries still know
    // it for a trigger by its collider (CastFilter). The matrix is fixed once loaded.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!IsDynamic(*actor) && manager != nullptr && manager->LayerMeetsNoLayer(GetGameObject().GetLayer()))
        flags &= ~uint32_t(PhysicsKit::kShapeSimulation | PhysicsKit::kShapeTrigger);
    // The flags are worked out in full and written once, so the shape does not pass through a
    // half-changed state.
    m_Shape->setFlags(flags);
}

void Collider::SetIsTrigger(bool trigger)
{
    // Stored even without a shape, since ApplyTriggerRule reads it when the shape is created
    // later.
    m_IsTrigger = trigger;
    if (m_Shape == nullptr)
        return;
    ApplyTriggerRule();
    // The rule may have taken the shape out of the simulation or put it back, so an attached body
    // works out its mass distribution again.
    UpdateBodyMassDistribution();
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    if (m_Shape == nullptr)
        return nullptr;
    // Null for a static actor as well, whose userData CreateActorAndShape sets to null.
    return static_cast<Rigidbody*>(m_Shape->getActor()->userData);
}

PhysicsKit::Material* Collider::ResolveKitMaterial() const
{
    // The default material stands in when the reference resolves to nothing, when the object is of
    // another class, or when the PhysicMaterial has no kit material. The class check comes before
    // the cast, which would not verify it.
    Object* object = DereferenceInstanceID(m_Material.GetInstanceID());
    if (object != nullptr && object->GetClassID() == PhysicMaterial::kClassID)
    {
        if (PhysicsKit::Material* material = static_cast<PhysicMaterial*>(object)->GetMaterial())
            return material;
    }
    return GetDefaultKitMaterial();
}

void Collider::SetMaterial(PPtr<PhysicMaterial> material)
{
    if (!SupportsMaterial())
    {
        // The error leaves the stored material as it was.
        core::string message = "Setting the Material property is not supported for Colliders of type ";
        message += GetClassNameOfObject(*this);
        message += ".";
        LogMessage(message.c_str(), 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return;
    }
    m_Material = material;
    // Without a shape the reference is just stored; CreateShapeOnActor resolves it when it builds
    // one.
    if (m_Shape == nullptr)
        return;
    PhysicsKit::Material* kitMaterial = ResolveKitMaterial();
    m_Shape->setMaterials(&kitMaterial, 1);
}

Rigidbody* Collider::FindAttachedRigidbody(Rigidbody* ignore) const
{
    // A body is passed over if it is the one to ignore or if its game object is inactive, and the
    // search then goes on upwards.
    auto usable = [ignore](Component* component) -> Rigidbody* {
        if (component == nullptr || component == ignore)
            return nullptr;
        if (!component->GetGameObject().IsActiveInHierarchy())
            return nullptr;
        return static_cast<Rigidbody*>(component);
    };
    GameObject& gameObject = GetGameObject();
    // The collider's own game object comes first, then the parents from the nearest up, so the
    // closest usable body wins. If the body on this object is the ignored one, the collider goes
    // to the next body above, or to none.
    if (Rigidbody* body = usable(gameObject.QueryComponentByClassId(Rigidbody::kClassID)))
        return body;
    for (Transform* parent = gameObject.GetTransform().GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        if (Rigidbody* body = usable(parent->GetGameObject().QueryComponentByClassId(Rigidbody::kClassID)))
            return body;
    }
    return nullptr;
}

void Collider::CreateActorAndShape(const PhysicsKit::Geometry& geometry, Rigidbody* ignore)
{
    PhysicsKit::Physics* physics = GetPhysics();
    PhysicsKit::Scene* scene = GetDynamicsScene();
    // Without the kit or a scene the collider simply stays without a shape.
    if (physics == nullptr || scene == nullptr)
        return;
    if (Rigidbody* body = FindAttachedRigidbody(ignore))
    {
        // The body's actor has to exist before a shape can be created on it.
        body->CreateActor(true);
        PhysicsKit::RigidDynamic* actor = body->GetActor();
        if (actor == nullptr)
        {
            LogMessage(kCouldNotCreateActor, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
            return;
        }
        const int32_t mode = body->GetCollisionDetectionMode();
        // Modes 1 and 2 switch continuous detection on for the whole actor. The same mode also
        // goes into the shape's filter word 2.
        if (mode == 1 || mode == 2)
            actor->setRigidBodyFlag(PhysicsKit::kBodyEnableCCD, true);
        CreateShapeOnActor(geometry, *actor, mode, !body->GetDetectCollisions(),
                           body->GetGameObject().GetSupportedMessages());
        if (m_Shape == nullptr)
            return;
        ColliderPose relative;
        // If the relative pose is not finite, the error is already logged and the shape keeps the
        // local pose it was created with.
        if (ComputeRelativeMatrix(body->GetGameObject().GetTransform(), relative))
            m_Shape->setLocalPose(ToKit(relative));
        // The mass is passed back unchanged, so this recomputes the inertia with the new shape
        // included. Shapes outside the simulation and kinematic bodies are left out.
        if (body->IsInertiaAutomatic() && (m_Shape->getFlags() & PhysicsKit::kShapeSimulation) != 0 &&
            (actor->getRigidBodyFlags() & PhysicsKit::kBodyKinematic) == 0)
            PhysicsKit::RigidBodyExt::setMassAndUpdateInertia(*actor, actor->getMass());
        // The wheels of a vehicle depend on the body's setup, so a body with a vehicle number of 0
        // or more has its vehicle marked for an update.
        if (body->GetVehicleNumber() >= 0)
            MarkWheelVehicleDirty(body->GetVehicleNumber());
        return;
    }
    PhysicsKit::RigidStatic* actor = physics->createRigidStatic({});
    if (actor == nullptr)
    {
        LogMessage(kCouldNotCreateActor, 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return;
    }
    // Null marks the actor as the collider's own; DestroyShape, GetAttachedRigidbody and
    // OnGameObjectChanged rely on it.
    actor->userData = nullptr;
    CreateShapeOnActor(geometry, *actor, 0, false, 0);
    if (m_Shape == nullptr)
    {
        // The actor has not been added to the scene and nothing else refers to it, so it is
        // released here.
        actor->release();
        return;
    }
    // The pose is set before the actor joins the scene, so the shape enters at its proper place
    // instead of at the origin.
    UpdateStaticActorPose();
    scene->addActor(*actor);
    // The report flags are already in the filter record; this call additionally lets the manager
    // enable trigger stay if the game object supports that message.
    OnGameObjectChanged(GetGameObject().GetSupportedMessages());
}

void Collider::CreateShapeOnActor(const PhysicsKit::Geometry& geometry, PhysicsKit::RigidActor& actor,
                                  int32_t collisionMode, bool collisionsOff, uint32_t bodyMessages)
{
    m_Shape = actor.createShape(geometry, ResolveKitMaterial());
    if (m_Shape == nullptr)
        return;
    m_Shape->userData = this;
    m_Shape->setFlags(kNewShapeFlags);
    // Needs the shape on its actor and the starting flags in place. The result is kept in a local
    // and written again after the filter records.
    ApplyTriggerRule();
    const uint32_t flags = m_Shape->getFlags();

    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(this));
    PhysicsKit::FilterData simulation;
    // The low eight bits hold the layer and the bits above hold the report flags. Layer 8 with
    // enter and exit messages gives 8 | 0x21400 = 0x21408. The body's messages are merged in, so a
    // contact is reported if either object wants it.
    simulation.word0 = GetGameObject().GetLayer() | ReportFlagsForMessages(GetGameObject().GetSupportedMessages() | bodyMessages);
    simulation.word1 = uint32_t(address);
    simulation.word3 = uint32_t(address >> 32);
    // Copied before word 2 is filled, so queries get the same layer and address but none of the
    // simulation bits.
    PhysicsKit::FilterData query = simulation;
    // Word 2 combines the collision mode, the kind of actor and the switch for collisions. Mode 2
    // on a dynamic actor gives 12 | 2 = 14, mode 0 on one with collisions off gives 2 | 16 = 18,
    // and a plain static shape gives 1.
    simulation.word2 = (collisionMode == 1 ? 4u : (collisionMode == 2 ? 12u : 0u)) | (IsDynamic(actor) ? 2u : 1u) |
                       (collisionsOff ? 16u : 0u);
    query.word2 = 0;
    m_Shape->setSimulationFilterData(simulation);
    m_Shape->setQueryFilterData(query);
    m_Shape->setFlags(flags);
    m_Shape->setRestOffset(0.0f);
    m_Shape->setContactOffset(m_ContactOffset);
}

void Collider::DestroyShape()
{
    if (m_Shape == nullptr)
        return;
    // Wheel contacts that refer to this collider are dropped first, while its shape is still set.
    ForgetWheelContactsWithCollider(*this);
    PhysicsKit::RigidActor* actor = m_Shape->getActor();
    PhysicsKit::Shape* shape = m_Shape;
    m_Shape = nullptr;
    // A body's actor may carry other shapes and belongs to the body, so just this shape is
    // detached. A static actor serves this collider alone and is released whole.
    if (actor->userData != nullptr)
        actor->detachShape(*shape);
    else
        actor->release();
}

void Collider::Recreate()
{
    // A collider without a shape stays without one, so calling this on an inactive collider does
    // not bring it into the scene.
    if (m_Shape == nullptr)
        return;
    DestroyShape();
    CreateShapeForKind(nullptr);
}

void Collider::CreateShapeIfNeeded()
{
    // Asks IsAttached instead of testing the shape, because a kind may stand in the scene by other
    // means.
    if (!IsAttached() && IsActiveAndEnabled())
        CreateShapeForKind(nullptr);
}

void Collider::CreateIfActiveIgnoring(Rigidbody* ignore)
{
    // Runs even if a shape exists, since the kind destroys the old one first. That is how a
    // collider moves off the body passed in.
    if (IsActiveAndEnabled())
        CreateShapeForKind(ignore);
}

ColliderPose Collider::ComputeWorldPose(const Transform& transform) const
{
    ColliderPose pose;
    // Scale is not part of the pose; a kind has to work it into its geometry.
    transform.GetPositionAndRotation(pose.position, pose.rotation);
    return pose;
}

bool Collider::ComputeRelativeMatrix(const Transform& bodyTransform, ColliderPose& relative) const
{
    const ColliderPose world = ComputeWorldPose(GetGameObject().GetTransform());
    Vector3f bodyPosition;
    Quaternionf bodyRotation;
    bodyTransform.GetPositionAndRotation(bodyPosition, bodyRotation);
    // The conjugate equals the inverse only for a unit quaternion, so the body's rotation must be
    // normalized. For a body at (10, 0, 0) turned 180 degrees about y and a collider at (10, 0,
    // 5), the offset (0, 0, 5) becomes (0, 0, -5) in the body's frame.
    const Quaternionf inverse = Conjugate(bodyRotation);
    ColliderPose result;
    result.rotation = inverse * world.rotation;
    result.position = RotateVectorByQuat(inverse, world.position - bodyPosition);
    // On failure the output is left untouched, so callers must test the result before using it.
    if (!IsFinite(result.rotation) || !IsFinite(result.position))
    {
        core::string message = "Infinity or NaN floating point numbers appear when calculating the transform matrix for a Collider. ";
        message += GetSceneHierarchyPathText(this);
        LogMessage(message.c_str(), 0, "", 0, kLogError, GetInstanceID(), 0, 0);
        return false;
    }
    relative = result;
    return true;
}

void Collider::UpdateBodyMassDistribution()
{
    if (Rigidbody* body = GetAttachedRigidbody())
        body->UpdateMassDistribution();
}

void Collider::UpdateStaticActorPose()
{
    if (m_Shape == nullptr)
        return;
    // Meant for a static actor: this does not check for a body, and on a body's actor it would
    // move the whole body instead of the shape.
    m_Shape->getActor()->setGlobalPose(ToKit(ComputeWorldPose(GetGameObject().GetTransform())), true);
}

void Collider::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Shape == nullptr)
    {
        // Without a shape the bounds shrink to a point at the transform's position.
        center = GetGameObject().GetTransform().GetPosition();
        extents = Vector3f(0.0f, 0.0f, 0.0f);
        return;
    }
    const PhysicsKit::Bounds3 box = ShapeWorldBounds(*m_Shape);
    // Extents are half sizes: a box from (1, 0, 0) to (3, 2, 4) has centre (2, 1, 2) and extents
    // (1, 1, 2).
    center = (FromKit(box.minimum) + FromKit(box.maximum)) * 0.5f;
    extents = (FromKit(box.maximum) - FromKit(box.minimum)) * 0.5f;
}

PhysicsKit::Bounds3 ShapeWorldBounds(const PhysicsKit::Shape& shape)
{
    const PhysicsKit::Transform actorPose = shape.getActor()->getGlobalPose();
    const PhysicsKit::Transform local = shape.getLocalPose();
    const Quaternionf actorRotation = FromKit(actorPose.q);
    PhysicsKit::Transform pose;
    // The local pose applies first and the actor's second, so the local offset has to be turned by
    // the actor's rotation before the actor's position is added.
    pose.q = ToKit(actorRotation * FromKit(local.q));
    pose.p = ToKit(FromKit(actorPose.p) + RotateVectorByQuat(actorRotation, FromKit(local.p)));
    return PhysicsKit::getGeometryWorldBounds(shape.getGeometry(), pose, 1.0f);
}

void Collider::OnGameObjectChanged(uint32_t supportedMessages)
{
    Super::OnGameObjectChanged(supportedMessages);
    // A shape on a body's actor is left alone, because its report flags also include the body's
    // messages, which this argument may lack.
    if (m_Shape == nullptr || m_Shape->getActor()->userData != nullptr)
        return;
    if ((supportedMessages & kTriggerStayMessage) != 0)
    {
        if (PhysicsManager* manager = GetPhysicsManagerPtr())
            manager->EnableTriggerStayForCollider(*this);
    }
    PhysicsKit::FilterData data = m_Shape->getSimulationFilterData();
    // Keeps the layer in the low byte and replaces all the flags above it: 0x21408 with no
    // supported messages becomes 8.
    data.word0 = (data.word0 & 0xffu) | ReportFlagsForMessages(supportedMessages);
    m_Shape->setSimulationFilterData(data);
}

void Collider::TransformChanged(uint32_t changeMask)
{
    // A new parent matters only if it changes the nearest usable body. On a static actor userData
    // is null, so the shape stays if the search still finds no body.
    if ((changeMask & kParentChanged) != 0 && m_Shape != nullptr &&
        m_Shape->getActor()->userData != FindAttachedRigidbody(nullptr))
        Recreate();
}

ColliderPose Collider::ComputeCenterFrame(const Vector3f& center, const Quaternionf& axis) const
{
    const Transform& transform = GetGameObject().GetTransform();
    ColliderPose pose;
    // TransformPoint applies scale as well, so with a scale of 2 and no rotation or offset the
    // centre (0, 1, 0) lands at (0, 2, 0). The rotation stays free of scale.
    pose.position = transform.TransformPoint(center);
    pose.rotation = transform.GetRotation() * axis;
    return pose;
}

void Collider::PrimitiveTransformChanged(uint32_t changeMask)
{
    // The qualified call runs just the base step; a virtual call would recurse when an override
    // uses this helper. The step may replace the shape, so the pointer is tested after it.
    Collider::TransformChanged(changeMask);
    if (m_Shape == nullptr)
        return;
    // The size is updated before the pose and the mass, both of which should see the shape at its
    // new scale.
    if ((changeMask & kScaleChanged) != 0)
        ScaleChanged();
    Rigidbody* body = GetAttachedRigidbody();
    if (body == nullptr)
    {
        UpdateStaticActorPose();
        return;
    }
    ColliderPose relative;
    if (ComputeRelativeMatrix(body->GetGameObject().GetTransform(), relative))
    {
        // A sleeping body would not notice that its shape has moved, so it is woken.
        m_Shape->setLocalPose(ToKit(relative));
        body->WakeUp();
    }
    // When the collider sits on the body's own game object, moving it leaves the shape's place
    // relative to the body as it was, and the mass needs no update. A change of scale or centre,
    // or a collider on another object, does shift the mass.
    if ((changeMask & (kScaleChanged | kCenterChanged)) != 0 || body->GetGameObjectPtr() != GetGameObjectPtr())
        body->UpdateMassDistribution();
}

void Collider::OnLayersChanged(Object& receiver, int32_t, MessagePayload&)
{
    Collider& self = static_cast<Collider&>(receiver);
    if (self.m_Shape == nullptr)
        return;
    PhysicsKit::FilterData simulation = self.m_Shape->getSimulationFilterData();
    PhysicsKit::FilterData query = self.m_Shape->getQueryFilterData();
    const uint64_t address = uint64_t(reinterpret_cast<uintptr_t>(&self));
    // Swaps the layer in the low byte and keeps the report flags. Word 2 is left out of the loop
    // because it differs between the two records.
    const uint32_t word0 = (simulation.word0 & ~0xffu) | self.GetGameObject().GetLayer();
    for (PhysicsKit::FilterData* data : {&simulation, &query})
    {
        data->word0 = word0;
        data->word1 = uint32_t(address);
        data->word3 = uint32_t(address >> 32);
    }
    self.m_Shape->setSimulationFilterData(simulation);
    self.m_Shape->setQueryFilterData(query);
    // The new layer may meet other layers, or none.
    self.ApplyTriggerRule();
}

void Collider::OnForceRecreate(Object& receiver, int32_t, MessagePayload&)
{
    Collider& self = static_cast<Collider&>(receiver);
    // Rebuilds even if there is a shape, unlike CreateShapeIfNeeded.
    if (self.IsActiveAndEnabled())
        self.CreateShapeForKind(nullptr);
}

void Collider::OnTransformChanged(Object& receiver, int32_t, MessagePayload& data)
{
    // The manager switches this message off while it writes simulated poses back; the check keeps
    // a write-back from pushing shapes around should a message still arrive.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && !manager->IsTransformMessageEnabled())
        return;
    // The call is virtual, so each kind reacts in its own way to the change mask in the payload.
    static_cast<Collider&>(receiver).TransformChanged(uint32_t(data.value.intValue));
}
