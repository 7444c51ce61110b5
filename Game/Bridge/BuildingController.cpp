/*
 * Keeps joints and links in four lists, built and preview apart, which grow at the end and are
 * scanned from there, so the newest part is met first. A part's isPreview flag picks its list both
 * on entering and on leaving, so it has to be set before registration and stay the same while the
 * part is listed. FindOrCreateJoint searches these lists by grid point and falls back on
 * CreateJoint, which registers the new joint at once so that the next search at that point finds
 * it. The simulation helpers at the end cap body speeds and pass on broken links and impacts.
 */
#include "Game/Bridge/BuildingController.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Math/Quaternion.h"

#include <cmath>
#include <limits>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr const char* kJointNotListed = "UnregisterJoint: the joint is not registered.";
constexpr const char* kLinkNotListed = "UnregisterLink: the link is not registered (isPreview: ";
constexpr const char* kNoJointObject = "CreateJoint: the joint prefab gave no game object.";
constexpr const char* kNoJointComponent = "CreateJoint: the joint prefab's object has no BridgeJoint.";

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Leaves the nesting scope however the creation ends.
struct NestingScope
{
    Tarnwell::NestingCounterToken token = Tarnwell::NestingCounter::Enter();
    ~NestingScope() { token.Dispose(); }
};

// The registry lists keep the newest entry last and are read from the end, so that registering
// inserts at the front of the registry order without moving the others.

// Removes the part's first entry in registry order (identity alone: a part being destroyed may no
// longer read as alive); whether there was one.
template <class List, class Part>
bool RemoveEntry(List& list, Part* part)
{
    // One entry goes per call, even when the part is listed twice; returning at once also means
    // the shifted indices are not used again.
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if ((*list)[i].Get() == part)
        {
            list->RemoveAt(i);
            return true;
        }
    return false;
}

// Copies from the end, so the result runs newest first: a source of A, B, C with B destroyed gives
// C, A. Being a separate list, it can be walked while parts register or leave.
template <class List>
List LiveCopy(const List& source)
{
    // Dereferencing the handle yields a reference, which has to be stripped to name the list type
    // and reach its New.
    List copy = std::remove_reference_t<decltype(*source)>::New();
    for (int32_t i = source->Count() - 1; i >= 0; --i)
        if (IsAlive((*source)[i].Get()))
            copy->Add((*source)[i]);
    return copy;
}
} // namespace

BuildingController::BuildingController() : InjectableBehaviour()
{
    isSingleton = true;
    basicSettings = PartMaterialSettings::Make(5000.0f, 500.0f, 1.0f, 4.0f, 100);
    reinforcedSettings = PartMaterialSettings::Make(5000.0f, 1000.0f, 2.0f, 4.0f, 500);
    cableSettings = PartMaterialSettings::Make(5000.0f, 750.0f, 0.5f, 20.0f, 150);
    // The methods use these lists and the history without a null test, so they must exist before
    // the first part registers.
    joints = JointList::New();
    links = LinkList::New();
    previewJoints = JointList::New();
    previewLinks = LinkList::New();
    deferredActions = ActionList::New();
    undoHistory = SR::New<BuildUndoHistory>();
    // Infinity equals no finite coordinate, so the first link's end point counts as a new one.
    const float infinity = std::numeric_limits<float>::infinity();
    lastEndPoint = ME::Vector2{infinity, infinity};
    CreateStressBuffers();
}

// --- Registry ---

void BuildingController::RegisterJoint(Ref<BridgeJoint> joint)
{
    (joint->isPreview ? previewJoints : joints)->Add(joint);
}

// Duplicates are not looked for: a link registered twice is listed twice and counts twice towards
// the link limit.
void BuildingController::RegisterLink(Ref<BridgeLink> link)
{
    (link->isPreview ? previewLinks : links)->Add(link);
}

void BuildingController::UnregisterJoint(Ref<BridgeJoint> joint)
{
    Ref<JointList> list = joint->isPreview ? previewJoints : joints;
    if (!RemoveEntry(list, joint.Get()))
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kJointNotListed).Get()),
                                              Ref<ME::Object>(this));
}

void BuildingController::UnregisterLink(Ref<BridgeLink> link)
{
    Ref<LinkList> list = link->isPreview ? previewLinks : links;
    if (!RemoveEntry(list, link.Get()))
    {
        Ref<System::String> message =
            System::String::Concat(Text(kLinkNotListed), Text(link->isPreview ? "True" : "False"), Text(")."));
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(message.Get()), Ref<ME::Object>(this));
        // Leaves before Detach, so a link that was not in the list keeps its joint connections.
        return;
    }
    link->Detach();
}

Ref<BuildingController::JointList> BuildingController::GetJoints(bool preview)
{
    return LiveCopy(preview ? previewJoints : joints);
}

Ref<BuildingController::LinkList> BuildingController::GetLinks(bool preview)
{
    return LiveCopy(preview ? previewLinks : links);
}

Ref<BuildingController::PartList> BuildingController::GetAllParts(bool includeAnchors)
{
    Ref<PartList> parts = PartList::New();
    // The living test comes first, so that isFixed is not read from a destroyed joint.
    for (int32_t i = joints->Count() - 1; i >= 0; --i)
        if (Ref<BridgeJoint> joint = (*joints)[i]; IsAlive(joint.Get()) && (includeAnchors || !joint->isFixed))
            parts->Add(Ref<BridgeElement>(joint.Get()));
    for (int32_t i = links->Count() - 1; i >= 0; --i)
        if (Ref<BridgeLink> link = (*links)[i]; IsAlive(link.Get()))
            parts->Add(Ref<BridgeElement>(link.Get()));
    return parts;
}

// --- Lookups and creation ---

Ref<BridgeJoint> BuildingController::FindListedJointAt(bool preview, Ref<BridgeJoint> ignore, float x, float y)
{
    Ref<JointList> list = preview ? previewJoints : joints;
    const ME::Vector2 point{x, y};
    for (int32_t i = list->Count() - 1; i >= 0; --i)
    {
        Ref<BridgeJoint> joint = (*list)[i];
        // A null ignore excludes no living joint.
        if (!IsAlive(joint.Get()) || joint.Get() == ignore.Get())
            continue;
        if (GridMath::PointsCoincide(joint->gridCell, point))
            return joint;
    }
    return nullptr;
}

Ref<BridgeJoint> BuildingController::FindJointAt(float x, float y)
{
    return FindListedJointAt(false, nullptr, x, y);
}

Ref<BridgeJoint> BuildingController::FindOrCreateJoint(bool create, bool preview, Ref<BridgeJoint> ignore, float x,
                                                       float y)
{
    // Built joints are searched first, so that a dragged link attaches to the bridge itself: with
    // a built joint at (2, 3), a preview request there returns that joint and creates nothing.
    if (create && preview)
    {
        if (Ref<BridgeJoint> built = FindListedJointAt(false, ignore, x, y); !built.IsNull())
            return built;
        if (Ref<BridgeJoint> shown = FindListedJointAt(true, ignore, x, y); !shown.IsNull())
            return shown;
        return CreateJoint(true, x, y);
    }
    // Only the one list is searched here. A built request at a point that holds just a preview
    // joint therefore creates a built joint, and the two share the point, each in its own list.
    if (Ref<BridgeJoint> found = FindListedJointAt(preview, ignore, x, y); !found.IsNull())
        return found;
    return create ? CreateJoint(preview, x, y) : nullptr;
}

Ref<BridgeLink> BuildingController::FindLinkBetween(ME::Vector2 a, ME::Vector2 b)
{
    Ref<BridgeJoint> atA = FindJointAt(a.x, a.y);
    Ref<BridgeJoint> atB = FindJointAt(b.x, b.y);
    if (atA.IsNull() || atB.IsNull())
        return nullptr;
    // A link between the points must hang on the joint at a, so its few links are tested instead
    // of the whole registry. When both points name the same joint, the first attached link is
    // returned.
    Ref<BridgeJoint::LinkList> attached = atA->GetLinks();
    for (int32_t i = 0; i < attached->Count(); ++i)
    {
        Ref<BridgeLink> link = (*attached)[i];
        if (link->GetEnd(0).Get() == atB.Get() || link->GetEnd(1).Get() == atB.Get())
            return link;
    }
    return nullptr;
}

Ref<BridgeJoint> BuildingController::CreateJoint(bool preview, float x, float y)
{
    // Stays open until the method ends, so the joint is flagged and registered before the scope
    // closes; the throws below close it too.
    NestingScope scope;
    Ref<ME::GameObject> created = Tarnwell::GameObjectHelpers::Instantiate(
        jointPrefab, nullptr, GridMath::GridToWorld(x, y), ME::QuaternionIdentity(), std::nullopt, nullptr,
        Tarnwell::SpawnActivation::LikeTemplate);
    if (!IsAlive(created.Get()))
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoJointObject).Get()), Ref<ME::Object>(this));
        SR::ThrowNullReference();
    }
    Ref<BridgeJoint> joint = created->GetComponent<BridgeJoint>();
    if (!IsAlive(joint.Get()))
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoJointComponent).Get()),
                                            Ref<ME::Object>(this));
        SR::ThrowNullReference();
    }
    // Must precede registration, since RegisterJoint chooses the list by this flag.
    joint->isPreview = preview;
    // Registered now: a bridge built in one call finds each new joint as soon as it exists, also
    // when an outer scope holds the joint's own injection back.
    joint->RegisterWith(Ref<BuildingController>(this));
    return joint;
}

// --- Simulation ---

void BuildingController::ClampVelocity(Ref<ME::Rigidbody> body)
{
    if (!IsAlive(body.Get()))
        return;
    const ME::Vector3 velocity = body->get_velocity();
    const float speed = velocity.Vector3Magnitude();
    // With the default maxSpeed of 5 the cap is 10: a velocity of (12, 16, 0) has speed 20, is
    // scaled by 0.5 and becomes (6, 8, 0), its direction kept.
    const float maxLinear = 2.0f * maxSpeed;
    if (speed > maxLinear)
        body->set_velocity(velocity * (maxLinear / speed));
    const ME::Vector3 spin = body->get_angularVelocity();
    const float turning = spin.Vector3Magnitude();
    // Unlike the linear cap, this one is not doubled: the default 10 limits the turning speed to
    // 10.
    if (turning > maxAngularSpeed)
        body->set_angularVelocity(spin * (maxAngularSpeed / turning));
}

void BuildingController::OnLinkBroken(Ref<BridgeLink> link)
{
    // Cleared before the event, so that handlers already read the bridge as broken. The event is
    // raised for each reported link, not just the first.
    if (bridgeIntact)
        bridgeIntact = false;
    LinkBroken.Raise(link);
}

void BuildingController::PlayImpactSound(Ref<BridgeElement> part, Ref<System::String> soundId)
{
    // A part without a body has no velocity to judge, so it stays silent.
    if (part.IsNull() || !part->HasBody())
        return;
    // With the default impactSpeed of 1 a body must move faster than 2; at exactly 2 nothing
    // plays.
    if (part->body->get_velocity().Vector3Magnitude() > 2.0f * impactSpeed)
        AudioController::Play(soundId, part->get_transform());
}

} // namespace Game
