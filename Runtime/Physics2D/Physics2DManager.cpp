/*
 * Creates and destroys the 2D physics world and runs its fixed step, then blends body poses
 * between steps. One static state holds the world, its ground body and the contact listener, and
 * points to the manager; either may be created first, and each creation path fills in that
 * pointer. Bodies, joints and step participants join the manager through links they carry
 * themselves, with a negative list index meaning "in no list". A step saves previous poses,
 * simulates, writes poses back from shallow to deep transforms, runs the participants, breaks
 * overloaded joints and sends contact messages last.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Platform/PhysicsKit2D/PhysicsKit2D.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Messages/MessageHandler.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Geometry/RaycastHit.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DState.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <limits>

namespace
{
// Null until CreatePhysics2DState and again after DestroyPhysics2DState; the accessors below
// return null in between instead of failing.
ContactFilter2D* s_State = nullptr;
Collision2DScriptObjectConverter s_Collision2DConverter = nullptr;
// Only the address is used, as the key that identifies this registration; the value is never read
// here.
int s_RegistrationMark = 0;

// The world keeps pointers into the state, which is itself the contact filter and holds the
// listener, so the state has to outlive the world. The ground body counts as one of the world's
// bodies, which RecreateWorldIfEmpty allows for.
void CreateWorld(ContactFilter2D& state, float gravityX, float gravityY)
{
    state.world = MIREL_NEW(PhysicsKit2D::World, kMemPhysics2D, PhysicsKit2D::Vec2(gravityX, gravityY));
    state.world->SetContactListener(&state.listener);
    state.world->SetContactFilter(&state);
    PhysicsKit2D::ApplyTuning(*state.world);
    PhysicsKit2D::BodyDef ground;
    ground.type = PhysicsKit2D::kStaticBody;
    state.groundBody = state.world->CreateBody(&ground);
}

// The ground body goes while its world still exists. Both pointers are then nulled, so a second
// call returns at once and GetPhysics2DWorld reports no world.
void DestroyWorld(ContactFilter2D& state)
{
    if (state.world == nullptr)
        return;
    state.world->DestroyBody(state.groundBody);
    MIREL_DELETE(state.world, kMemPhysics2D);
    state.world = nullptr;
    state.groundBody = nullptr;
}

// A module already in the slot is kept, whatever its type. If the state was created earlier, its
// manager pointer was still null and is filled in here.
void CreateModule(void*)
{
    if (GetPhysics2DModule() != nullptr)
        return;
    SetPhysics2DModule(MIREL_NEW(Physics2DManager, kMemPhysics2D));
    if (s_State != nullptr)
        s_State->manager = GetPhysics2DModule();
}

// Destroys only a Physics2DManager; a module of another type makes GetPhysics2DManager return null
// and stays in the slot.
void DestroyModule(void*)
{
    if (Physics2DManager* manager = GetPhysics2DManager())
    {
        // The state may outlive the module: it must not keep driving a freed manager.
        if (s_State != nullptr && s_State->manager == manager)
            s_State->manager = nullptr;
        // The slot is emptied before the delete, so code that runs during destruction cannot fetch
        // the dying manager.
        SetPhysics2DModule(nullptr);
        MIREL_DELETE(manager, kMemPhysics2D);
    }
}
} // namespace

// The state ------------------------------------------------------------------------------------------

bool ContactFilter2D::ShouldCollide(PhysicsKit2D::Fixture* fixtureA, PhysicsKit2D::Fixture* fixtureB)
{
    const Collider2D* a = static_cast<const Collider2D*>(PhysicsKit2D::GetUserData(*fixtureA));
    const Collider2D* b = static_cast<const Collider2D*>(PhysicsKit2D::GetUserData(*fixtureB));
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // With a collider, its game object or the settings missing there is nothing to judge by, so
    // the pair is allowed.
    if (a == nullptr || b == nullptr || settings == nullptr || a->GetGameObjectPtr() == nullptr ||
        b->GetGameObjectPtr() == nullptr)
        return true;
    // The library lets kinematic and static bodies meet only through this filter: triggers do.
    if (fixtureA->GetBody()->GetType() != PhysicsKit2D::kDynamicBody &&
        fixtureB->GetBody()->GetType() != PhysicsKit2D::kDynamicBody && !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    if (!a->GetEnabled() || !b->GetEnabled())
        return false;
    // The layer matrix has the last word, after the body type and enabled tests; a layer pair set
    // to be ignored never collides.
    return !settings->GetIgnoreLayerCollision(int(a->GetGameObject().GetLayer()), int(b->GetGameObject().GetLayer()));
}

// Works before or after the module is created: the manager is null if the slot is still empty, and
// CreateModule links it later. The gravity here is a starting value that RecreateWorldIfEmpty can
// replace.
void CreatePhysics2DState()
{
    if (s_State != nullptr)
        return;
    s_State = MIREL_NEW(ContactFilter2D, kMemPhysics2D);
    s_State->manager = GetPhysics2DModule();
    CreateWorld(*s_State, 0.0f, -9.81f);
}

void DestroyPhysics2DState()
{
    if (s_State == nullptr)
        return;
    DestroyWorld(*s_State);
    MIREL_DELETE(s_State, kMemPhysics2D);
    s_State = nullptr;
}

// Replaces the world to give it new gravity, but only while nobody uses it. World and ground body
// pointers fetched earlier dangle afterwards; the listener belongs to the state and keeps its
// address.
void RecreateWorldIfEmpty(float gravityX, float gravityY)
{
    if (s_State == nullptr || s_State->world == nullptr)
        return;
    PhysicsKit2D::World& world = *s_State->world;
    // The ground body alone makes the count 1, which passes; one more body makes it 2 and the old
    // world stays. Fixtures or joints on the ground body also count as use.
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || s_State->groundBody->GetFixtureList() != nullptr ||
        s_State->groundBody->GetJointList() != nullptr)
        return;
    DestroyWorld(*s_State);
    CreateWorld(*s_State, gravityX, gravityY);
}

ContactFilter2D* GetPhysics2DState()
{
    return s_State;
}

PhysicsKit2D::World* GetPhysics2DWorld()
{
    return s_State != nullptr ? s_State->world : nullptr;
}

PhysicsKit2D::Body* GetGroundBody2D()
{
    return s_State != nullptr ? s_State->groundBody : nullptr;
}

CollisionListener2D* GetCollisionListener2D()
{
    return s_State != nullptr ? &s_State->listener : nullptr;
}

// Prefers the manager linked to the state and falls back to the slot, so callers get a module even
// before the state exists. The result may be null.
IPhysics2D* GetPhysics2DManagerInterface()
{
    if (s_State != nullptr && s_State->manager != nullptr)
        return s_State->manager;
    return GetPhysics2DModule();
}

Physics2DManager* GetPhysics2DManager()
{
    // Tests put modules of their own in the slot.
    return dynamic_cast<Physics2DManager*>(GetPhysics2DModule());
}

// May be called repeatedly: the same pair of callbacks with the same mark is registered once.
void RegisterPhysics2DModule(RuntimeCallbackRegistry& registry)
{
    if (registry.Contains(&CreateModule, &DestroyModule, &s_RegistrationMark))
        return;
    registry.Register(&CreateModule, &DestroyModule, 0, &s_RegistrationMark);
}

// Joints ---------------------------------------------------------------------------------------------

Joint2DHooks* Joint2DHooks::OfLibraryJoint(PhysicsKit2D::Joint& joint)
{
    // The cast is unchecked, so a joint's user data must be null or a Joint2DHooks pointer.
    return static_cast<Joint2DHooks*>(PhysicsKit2D::GetUserData(joint));
}

// The manager ----------------------------------------------------------------------------------------

Physics2DManager::Physics2DManager() : m_ColliderClassIds(kMemPhysics2D)
{
    FindColliderClasses();
}

void Physics2DManager::FindColliderClasses()
{
    // The module may start before the classes are registered: the search is repeated at the first
    // step then.
    dynamic_array<ClassID> classes(kMemTempAlloc);
    FindAllDerivedClasses(Collider2D::kClassID, classes, true);
    m_ColliderClassIds.clear();
    for (ClassID id : classes)
        m_ColliderClassIds.push_back(int32_t(id));
    // Success is judged by whether the base class is registered, not by the number of classes
    // found. While this is false, Step repeats the search.
    m_ColliderClassesFound = FindClassRecord(Collider2D::kClassID) != nullptr;
}

Physics2DManager::~Physics2DManager()
{
    m_InterpolatedBodies.Clear();
    for (Rigidbody2DList& list : m_BodiesByDepth)
        list.Clear();
    m_Joints.Clear();
    m_StepParticipants.Clear();
}

void SetCollision2DScriptObjectConverter(Collision2DScriptObjectConverter converter)
{
    s_Collision2DConverter = converter;
}

// The pointer is cast unchecked, so it must be a ContactRecord2D. Returns null for a null record
// or while no converter is set.
void* Physics2DManager::CreateCollision2D(void* nativeCollision)
{
    // The message payload is the listener's queued record, its toFirst set for the receiver.
    if (nativeCollision == nullptr || s_Collision2DConverter == nullptr)
        return nullptr;
    return s_Collision2DConverter(*static_cast<const ContactRecord2D*>(nativeCollision));
}

// Takes the first entry in the order the query returns them. On a miss, hit is left untouched.
bool Physics2DManager::RaycastFirstHit(const Ray& ray, int32_t layerMask, RaycastHit2D& hit, float distance)
{
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    if (Physics2DQueries::GetRayIntersection(ray, distance, layerMask, found) == 0)
        return false;
    hit = found[0];
    return true;
}

// The attached body's game object wins over the collider's own, so a collider on a child object
// reports the object that carries the body.
GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false);
    if (body != nullptr && body->GetGameObjectPtr() != nullptr)
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

// Returns the number of hits found, not the number written: with 6 hits and a capacity of 4, four
// entries are filled and 6 is returned. A null hits array just counts.
int32_t Physics2DManager::GetRayIntersectionAll(const float origin[3], const float direction[3], float distance,
                                                int32_t layerMask, Physics2DRayHit* hits, int32_t capacity)
{
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    const Ray ray{Vector3f(origin[0], origin[1], origin[2]), Vector3f(direction[0], direction[1], direction[2])};
    Physics2DQueries::GetRayIntersection(ray, distance, layerMask, found);
    for (int32_t i = 0; i < capacity && size_t(i) < found.size() && hits != nullptr; ++i)
    {
        const RaycastHit2D& hit = found[size_t(i)];
        Collider2D& collider = *hit.collider;
        Rigidbody2D* body = collider.GetAttachedRigidbody(false);
        Physics2DRayHit& out = hits[i];
        out.gameObject = &collider.GetGameObject();
        // The transform may belong to a different object than gameObject above: it is the body's
        // when there is one, while gameObject stays the collider's.
        out.transform = body != nullptr && body->GetGameObjectPtr() != nullptr ? &body->GetGameObject().GetTransform()
                                                                               : &collider.GetGameObject().GetTransform();
        out.point[0] = hit.point.x;
        out.point[1] = hit.point.y;
        out.normal[0] = hit.normal.x;
        out.normal[1] = hit.normal.y;
    }
    return int32_t(found.size());
}

// Asks for a single result and leaves the last two bounds of the query open with infinities. On a
// miss, hit is left untouched.
bool Physics2DManager::CastParticleCircle(const float origin[2], const float direction[2], float distance, float radius,
                                          int32_t layerMask, Physics2DCircleHit& hit)
{
    RaycastHit2D found;
    if (Physics2DQueries::CircleCast(Vector2f(origin[0], origin[1]), Vector2f(direction[0], direction[1]), distance,
                                     layerMask, &found, 1, radius, -std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::infinity()) == 0)
        return false;
    hit.point[0] = found.point.x;
    hit.point[1] = found.point.y;
    hit.normal[0] = found.normal.x;
    hit.normal[1] = found.normal.y;
    hit.colliderId = found.collider->GetInstanceID();
    Rigidbody2D* body = found.collider->GetAttachedRigidbody(false);
    // A collider without a body stands in for it, so bodyId is filled on every hit: collider 40
    // alone gives 40 for both ids.
    hit.bodyId = body != nullptr ? body->GetInstanceID() : hit.colliderId;
    return true;
}

float Physics2DManager::GetContactOffset() const
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr ? settings->GetMinPenetrationForPenalty() : 0.01f;
}

// Also serves to move a body whose depth changed: a link can sit in one list only, so it leaves
// the old one first. Depths of kDepthListCount - 1 and beyond share the last list; a body without
// a game object counts as depth 0.
void Physics2DManager::AddRigidbodyToDepthList(Rigidbody2D& body)
{
    Rigidbody2DLink& link = body.GetDepthLink();
    if (link.list >= 0)
        m_BodiesByDepth[link.list].Remove(link);
    const int depth = body.GetGameObjectPtr() != nullptr ? body.GetGameObject().GetTransform().GetDepth() : 0;
    const int32_t list = depth < kDepthListCount - 1 ? int32_t(depth) : kDepthListCount - 1;
    m_BodiesByDepth[list].PushBack(link, list);
    // The interpolation list is filled in depth order, so a change here makes the next Step
    // rebuild it.
    m_InterpolationListDirty = true;
}

// The lists hold plain links into the body, so both must be taken out before the body is freed.
void Physics2DManager::RemoveRigidbody(Rigidbody2D& body)
{
    Rigidbody2DLink& link = body.GetDepthLink();
    if (link.list >= 0)
        m_BodiesByDepth[link.list].Remove(link);
    Rigidbody2DLink& interpolation = body.GetInterpolationLink();
    if (interpolation.list >= 0)
        m_InterpolatedBodies.Remove(interpolation);
    m_InterpolationListDirty = true;
}

// Adding a joint that is already linked does nothing. The owner is set before linking because
// BreakJoints reaches the joint through it.
void Physics2DManager::AddJoint(Joint2DHooks& joint)
{
    if (joint.GetJointLink().list < 0)
    {
        joint.GetJointLink().owner = &joint;
        m_Joints.PushBack(joint.GetJointLink(), 0);
    }
}

void Physics2DManager::RemoveJoint(Joint2DHooks& joint)
{
    if (joint.GetJointLink().list >= 0)
        m_Joints.Remove(joint.GetJointLink());
}

// New participants go to the end, so they step in the order they were added. Adding one twice has
// no effect.
void Physics2DManager::AddStepParticipant(Physics2DStepParticipant& participant)
{
    if (participant.GetStepLink().list < 0)
    {
        participant.GetStepLink().owner = &participant;
        m_StepParticipants.PushBack(participant.GetStepLink(), 0);
    }
}

void Physics2DManager::RemoveStepParticipant(Physics2DStepParticipant& participant)
{
    if (participant.GetStepLink().list >= 0)
        m_StepParticipants.Remove(participant.GetStepLink());
}

// Switches the transform-changed message for the collider classes found so far. Calls do not nest:
// a single call with true turns it back on, so code between an off and on pair must not call this
// itself.
void Physics2DManager::SetColliderTransformSync(bool enabled)
{
    if (MessageRegistry* messages = GetMessageHandler())
    {
        for (int32_t id : m_ColliderClassIds)
            messages->SetMessageEnabled(ClassID(id), kOnTransformChanged.messageIndex, enabled);
    }
    m_ColliderSyncEnabled = enabled;
}

void Physics2DManager::SimulateFixedStep()
{
    const TimeManager* time = GetTimeManager();
    Step(time != nullptr ? time->GetFixedDeltaTime() : TimeManager::kDefaultFixedTimestep);
}

// The order matters: each stage below relies on the results of those before it. Does nothing
// without a world.
void Physics2DManager::Step(float dt)
{
    PhysicsKit2D::World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return;
    if (!m_ColliderClassesFound)
        FindColliderClasses();
    // Has to run before the simulation, which overwrites the poses that interpolation starts from.
    for (Rigidbody2DLink* link = m_InterpolatedBodies.head; link != nullptr; link = link->next)
    {
        if (link->owner->HasActiveBody())
            link->owner->PreparePreviousPose();
    }
    PhysicsKit2D::Step(*world, dt);
    // Runs after the step has moved the bodies and before the dispatch, so these pairs send their
    // messages in the same step.
    if (CollisionListener2D* listener = GetCollisionListener2D())
        listener->FindKinematicContacts(*world);

    // The poses written below come from the simulation itself; colliders must not react to them as
    // if someone had moved the transforms.
    SetColliderTransformSync(false);
    if (m_InterpolationListDirty)
        m_InterpolatedBodies.Clear();
    // Shallow bodies are written first: moving a parent's transform carries its children along, so
    // a child body must write its own pose afterwards.
    for (Rigidbody2DList& list : m_BodiesByDepth)
    {
        for (Rigidbody2DLink* link = list.head; link != nullptr; link = link->next)
        {
            Rigidbody2D& body = *link->owner;
            if (!body.HasActiveBody())
                continue;
            body.FinishPendingMoves();
            // During a rebuild the bodies join in the order of this walk, so InterpolatePosesAt
            // also handles parents before children. Bodies skipped above for lack of an active
            // body are left out.
            if (m_InterpolationListDirty && body.GetInterpolation() != 0)
                m_InterpolatedBodies.PushBack(body.GetInterpolationLink(), kInterpolationList);
            body.WriteBackPose();
        }
    }
    m_InterpolationListDirty = false;
    SetColliderTransformSync(true);

    for (Physics2DLink<Physics2DStepParticipant>* link = m_StepParticipants.head; link != nullptr;)
    {
        // A participant may leave the list in its own step.
        Physics2DLink<Physics2DStepParticipant>* next = link->next;
        if (link->owner->IsStepEnabled())
            link->owner->Step2D(dt);
        link = next;
    }
    BreakJoints(dt);

    // The messages go out with immediate destruction refused, so no receiver frees a record the
    // dispatch still walks.
    if (CollisionListener2D* listener = GetCollisionListener2D())
    {
        ImmediateDestructionRefused refused;
        listener->DispatchContactMessages();
    }
}

// A step shorter than 0.0001 breaks nothing, which also keeps the division below from using zero.
// At dt 0.02 the inverse is 50.
void Physics2DManager::BreakJoints(float dt)
{
    if (m_Joints.IsEmpty() || dt < 0.0001f)
        return;
    const float inverse = 1.0f / dt;
    const float unbreakable = std::numeric_limits<float>::infinity();
    // The verdicts come first, by instance id: a break handler may add, remove or destroy joints.
    dynamic_array<InstanceID> broken(kMemTempAlloc);
    for (Physics2DLink<Joint2DHooks>* link = m_Joints.head; link != nullptr; link = link->next)
    {
        Joint2DHooks& joint = *link->owner;
        PhysicsKit2D::Joint* library = joint.GetLibraryJoint();
        if (library == nullptr)
            continue;
        const float breakForce = joint.GetBreakForce();
        const float breakTorque = joint.GetBreakTorque();
        // The limit must be exceeded: with a break force of 100, a reaction of 100 holds and 100.5
        // breaks. An infinite limit skips the library call.
        const bool forceBreaks = breakForce != unbreakable && breakForce < library->GetReactionForce(inverse).Length();
        const bool torqueBreaks =
                breakTorque != unbreakable && breakTorque < std::fabs(library->GetReactionTorque(inverse));
        if (forceBreaks || torqueBreaks)
            broken.push_back(joint.GetJointComponent().GetInstanceID());
    }
    for (InstanceID id : broken)
    {
        // Looked up again by id, since the handler of an earlier joint may have destroyed this
        // one.
        Object* object = FindObjectInInstanceIDMap(id);
        Component* component = object != nullptr ? dynamic_cast<Component*>(object) : nullptr;
        if (component == nullptr || component->GetGameObjectPtr() == nullptr)
            continue;
        {
            // The refusal covers only the message and ends with this block, before the joint is
            // destroyed below.
            ImmediateDestructionRefused refused;
            MessagePayload payload = MessagePayload::Pointer(kOnJointBreak2D.parameterClassId, component);
            component->GetGameObject().SendMessage(kOnJointBreak2D, payload);
        }
        // The handler may have destroyed it or taken it off its game object.
        object = FindObjectInInstanceIDMap(id);
        component = object != nullptr ? dynamic_cast<Component*>(object) : nullptr;
        if (component != nullptr && component->GetGameObjectPtr() != nullptr)
            DestroyObjectHighLevel(component);
    }
}

void Physics2DManager::InterpolatePoses()
{
    const TimeManager* time = GetTimeManager();
    if (time == nullptr)
        return;
    const float elapsed = float(time->GetActiveTime().time) - float(time->GetFixedTime().time);
    InterpolatePosesAt(elapsed, time->GetFixedDeltaTime());
}

// Places the interpolated bodies between steps. The early return comes before any message is
// switched off, so nothing is left muted.
void Physics2DManager::InterpolatePosesAt(float elapsed, float dt)
{
    if (m_InterpolatedBodies.IsEmpty())
        return;
    SetColliderTransformSync(false);
    MessageRegistry* messages = GetMessageHandler();
    // Unlike in Step, the bodies' own message is muted here too, so an interpolated pose is not
    // reported to them as a transform change.
    if (messages != nullptr)
        messages->SetMessageEnabled(Rigidbody2D::kClassID, kOnTransformChanged.messageIndex, false);
    // The fraction of a step, held between 0 and 1: with dt 0.02, an elapsed time of 0.005 gives
    // 0.25 and 0.03 gives 1.5, cut to 1. A dt of zero gives 1. The unclamped elapsed time is
    // passed on as well.
    float t = dt > 0.0f ? elapsed / dt : 1.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    for (Rigidbody2DLink* link = m_InterpolatedBodies.head; link != nullptr; link = link->next)
    {
        if (link->owner->HasActiveBody())
            link->owner->InterpolatePose(t, elapsed);
    }
    if (messages != nullptr)
        messages->SetMessageEnabled(Rigidbody2D::kClassID, kOnTransformChanged.messageIndex, true);
    SetColliderTransformSync(true);
}
