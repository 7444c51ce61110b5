/*
 * Turns two grid points into a bridge link, and decides beforehand whether such a link is allowed.
 * The checks run from GetPlacementRefusal through LinkRuleRefusal to ray casts against level
 * colliders, and give a reason or null. CreateLinkBetween makes none of these checks itself, so a
 * caller that needs them asks first. It finds or creates the two joints, settles the role, picks a
 * prefab, then attaches and sets up the new link; PlaceLink adds the change notification. Calls
 * share lastEndPoint, which keeps the connect marker from appearing again for an unmoved end.
 */
#include "Game/Bridge/BuildingController.h"

#include "Game/Bridge/GridMath.h"
#include "Game/Bridge/Parts/BridgeLinkOverlapCheck.h"
#include "Game/Bridge/Parts/DeckLinkRules.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/LayerMask.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Physics/RaycastHit.h"

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Persistence::BridgePartFlag;
using Persistence::BridgePartKind;
using Persistence::BridgePartRecord;

namespace
{
constexpr const char* kNoLinkObject = "CreateLinkBetween: the link prefab gave no game object.";
constexpr const char* kNoLinkComponent = "CreateLinkBetween: the link prefab's object has no BridgeLink.";
constexpr const char* kNoConnectMarker = "SpawnConnectMarker: no connect marker prefab is set; no marker is shown.";

// The probes of ColliderCoversPoint start this far in front of the building plane and reach this
// far behind it.
constexpr float kProbeHeight = 100.0f;
// One unit longer than kProbeHeight: a probe that starts 100 in front of the plane ends 1 behind
// it, so a surface lying exactly in the plane is still within reach.
constexpr float kProbeLength = 101.0f;
// In grid units: how far the diagonal probes of a collider off the level layer are shifted.
constexpr float kProbeMargin = 0.4f;
// In world units: a level collider covers no point this close to an edge of its bounds.
constexpr float kLevelEdgeMargin = 0.5f;
// The part of a segment at either end that level geometry may touch.
constexpr float kSegmentEndAllowance = 0.25f;
// Two end points closer than this (squared) are the same end.
constexpr float kSameEndSquared = 1e-10f;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

Ref<DeckLinkRules::JointLookup> BuiltJointLookup(Ref<BuildingController> controller)
{
    // The lookup asks the controller each time it is called, so it is not a snapshot of the joints
    // at this moment. The captured Ref holds the controller for as long as the lookup exists.
    return Ref<DeckLinkRules::JointLookup>(DeckLinkRules::JointLookup::FromLambda(
        [controller](ME::Vector2 point) { return controller->FindJointAt(point.x, point.y); }));
}

// The save model's role flag: set for a deck, cleared for a support.
BridgePartFlag FlagOf(LinkRole role)
{
    // The cast goes by number, so LinkRole and BridgePartFlag must keep matching values; RoleOf
    // relies on the same match in the other direction.
    return static_cast<BridgePartFlag>(static_cast<int32_t>(role));
}

LinkRole RoleOf(const Ref<BridgePartRecord>& record)
{
    return static_cast<LinkRole>(static_cast<int32_t>(record->flag));
}

// A repeatable depth within the jitter for the link between the points: the engine's generator,
// seeded from the points, draws it, and goes back to its previous seed afterwards.
float DepthJitter(ME::Vector2 first, ME::Vector2 second)
{
    // The sum depends on which point comes first: (1, 2) adds 3 to the angle, (3, 4) adds 7. The
    // ends must come in the same order for a link to get the same depth again.
    const float angle = ME::Vector2Angle(first, second);
    const int32_t seed = ME::MathfRoundToInt(first.y + (first.x + angle));
    const int32_t previous = ME::Random::get_seed();
    ME::Random::set_seed(seed);
    const float z = BuildingController::kDepthJitter * ME::Random::Range(-1.0f, 1.0f);
    ME::Random::set_seed(previous);
    return z;
}

// A hit of one pass blocks unless the segment runs into the collider only to reach the anchor at
// b inside it.
bool PassIsBlocked(const Ref<ME::RaycastHitArray>& hits, const Ref<BridgeJoint>& atEnd, ME::Vector3 endWorld)
{
    for (int32_t i = 0; i < hits->GetLength(); ++i)
    {
        Ref<ME::Collider> collider = (*hits)[i].get_collider();
        if (!BuildingController::IsBlockingCollider(collider))
            continue;
        // The excuse needs both a fixed joint at b and a collider that covers the end point. An
        // ordinary joint inside level geometry does not open the way.
        const bool reachesAnchor = !atEnd.IsNull() && atEnd->isFixed &&
                                   BuildingController::ColliderCoversPoint(collider, endWorld);
        if (!reachesAnchor)
            return true;
    }
    return false;
}
} // namespace

Ref<BridgeLink> BuildingController::CreateLinkBetween(PartMaterial material, LinkRole role, bool preview,
                                                      bool recordUndo, bool roleGiven, bool invalid, ME::Vector2 a,
                                                      ME::Vector2 b, OptionalPoint gesturePoint)
{
    // Kept apart from the sorted ends: the marker and lastEndPoint follow the end the caller gave
    // as b, which may become first below.
    const ME::Vector2 end = b;
    // Sorting by x makes a link drawn right to left give the same record as one drawn left to
    // right: (5, 1) to (2, 3) is stored as (2, 3) to (5, 1). Ends whose x differs by no more than
    // kOrderTolerance keep the caller's order.
    const bool swap = a.x > b.x + kOrderTolerance;
    const ME::Vector2 first = swap ? b : a;
    const ME::Vector2 second = swap ? a : b;

    // Both lookups come before any creation, so bothBuilt tells whether the two joints existed
    // before this call.
    Ref<BridgeJoint> jointA = FindOrCreateJoint(false, false, nullptr, first.x, first.y);
    Ref<BridgeJoint> jointB = FindOrCreateJoint(false, false, nullptr, second.x, second.y);
    const bool bothBuilt = !jointA.IsNull() && !jointB.IsNull();
    if (jointA.IsNull())
        jointA = FindOrCreateJoint(true, preview, nullptr, first.x, first.y);
    if (jointB.IsNull())
        jointB = FindOrCreateJoint(true, preview, nullptr, second.x, second.y);

    Ref<BridgePartRecord> record = SR::New<BridgePartRecord>(static_cast<BridgePartKind>(material), FlagOf(role),
                                                             first.x, first.y, second.x, second.y);
    // With roleGiven the caller's role is final, and anything but Deck makes a support. Otherwise
    // DecideDeck reads the role stored in the record, and goes by geometry only if that is Unset.
    const bool deck = roleGiven ? role == LinkRole::Deck : DecideDeck(record);
    // Written back before the next steps, since the overlap check receives this record and Setup
    // gets its role from it.
    record->flag = FlagOf(deck ? LinkRole::Deck : LinkRole::Support);
    const bool clear =
        BridgeLinkOverlapCheck::IsClearOfDecks(record, GetLinks(false), BuiltJointLookup(Ref<BuildingController>(this)));
    Ref<ME::GameObject> prefab = ChooseLinkPrefab(material, deck, clear);

    const ME::Vector3 position = GridMath::GridToWorld(first) + ME::Vector3{0.0f, 0.0f, DepthJitter(first, second)};
    // A look the scene leaves unset yields no object, like a prefab that makes none.
    Ref<ME::GameObject> created =
        IsAlive(prefab.Get())
            ? Tarnwell::GameObjectHelpers::Instantiate(prefab, nullptr, position, ME::QuaternionIdentity(),
                                                       std::nullopt, nullptr, Tarnwell::SpawnActivation::LikeTemplate)
            : nullptr;
    if (!IsAlive(created.Get()))
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoLinkObject).Get()), Ref<ME::Object>(this));
        SR::ThrowNullReference();
    }
    Ref<BridgeLink> link = created->GetComponent<BridgeLink>();
    if (!IsAlive(link.Get()))
    {
        ME::Debug::DebugLogErrorWithContext(Ref<System::Object>(Text(kNoLinkComponent).Get()), Ref<ME::Object>(this));
        SR::ThrowNullReference();
    }
    // Attached now: a nesting scope may hold the link's own injection back, and its set-up needs
    // the controller to register.
    link->Attach(Ref<BuildingController>(this));
    link->Setup(material, jointA, jointB, RoleOf(record), preview, invalid);

    // The undo entry takes the decided role, not the requested one, and the sorted ends, so it
    // agrees with the link just built.
    if (recordUndo)
        RecordLinkCreation(deck, gesturePoint, first, second);
    // The marker needs a preview between two joints that were already there, and an end at least
    // 0.00001 grid units away from that of the previous call. lastEndPoint is updated for previews
    // and built links alike, so repeating a call with the same end spawns no second marker.
    const ME::Vector2 moved = end - lastEndPoint;
    if (preview && bothBuilt && !link->showInvalid && ME::Vector2SqrMagnitudeStatic(moved) >= kSameEndSquared)
        SpawnConnectMarker(end.x, end.y);
    lastEndPoint = end;
    return link;
}

Ref<BridgeLink> BuildingController::PlaceLink(PartMaterial material, LinkRole role, bool preview, bool recordUndo,
                                              bool roleGiven, bool invalid, ME::Vector2 a, ME::Vector2 b,
                                              OptionalPoint gesturePoint)
{
    Ref<BridgeLink> link = CreateLinkBetween(material, role, preview, recordUndo, roleGiven, invalid, a, b, gesturePoint);
    // Raised only after the link is set up, so listeners find it complete. If creation throws, no
    // event goes out.
    BridgeChanged.Raise();
    return link;
}

// Passes roleGiven as true, so the stored role is used without asking DecideDeck, and a record
// whose role is Unset becomes a support. No undo entry is written and BridgeChanged is not raised
// here.
Ref<BridgeLink> BuildingController::CreateLinkFromRecord(Ref<BridgePartRecord> record)
{
    return CreateLinkBetween(static_cast<PartMaterial>(record->kind), RoleOf(record), false, false, true, false,
                             DeckLinkRules::StartOf(record), DeckLinkRules::EndOf(record));
}

bool BuildingController::CanPlaceLink(PartMaterial material, Ref<BridgeLink> ignoreLink, ME::Vector2 a, ME::Vector2 b)
{
    return LinkRuleRefusal(material, ignoreLink, a, b) == nullptr;
}

// Gives null when the rules allow the link, otherwise the first reason met. The cheap length tests
// run first and the physics casts last. ignoreLink is left out of the overlap test, so an existing
// link can be tested without being refused because of itself.
const char* BuildingController::LinkRuleRefusal(PartMaterial material, Ref<BridgeLink> ignoreLink, ME::Vector2 a,
                                                ME::Vector2 b)
{
    const float length = ME::Vector2Distance(a, b);
    if (length < kMinLinkLength)
        return kRefusedTooShort;
    if (!IsWithinMaxLength(material, length))
        return kRefusedTooLong;
    Ref<LinkList> built = GetLinks(false);
    for (int32_t i = 0; i < built->Count(); ++i)
    {
        Ref<BridgeLink> link = (*built)[i];
        if (link.Get() != ignoreLink.Get() && link->Overlaps(a, b))
            return kRefusedOnBuiltLink;
    }
    return IsSegmentBlocked(a, b) ? kRefusedThroughLevel : nullptr;
}

// Adds the limits of a drag to the rules in LinkRuleRefusal; a null string means that nothing
// speaks against the link. The order decides which reason is shown when several apply: the link
// limit comes before the ends, and the ends before length and overlap.
Ref<System::String> BuildingController::GetPlacementRefusal(PartMaterial material, ME::Vector2 a, ME::Vector2 b)
{
    // The input shows the link as a preview while it is dragged, and that preview counts towards
    // the limit.
    const char* refusal = nullptr;
    const bool startBuilt = HasJointAt(nullptr, a.x, a.y);
    const bool endBuilt = HasJointAt(nullptr, b.x, b.y);
    // With maxLinkCount at 10, a built count of 8 passes and a count of 9 is refused.
    if (GetBuiltLinkCount() + 1 >= maxLinkCount)
        refusal = kRefusedLinkLimit;
    // A drag starts at a built joint, from either end of the link, and ends where a joint can be.
    else if (!startBuilt && !endBuilt && !BridgeJoint::freeBuild)
        refusal = kRefusedNoBuiltEnd;
    else if (!CanHoldJoint(false, nullptr, a.x, a.y) || !CanHoldJoint(false, nullptr, b.x, b.y))
        refusal = kRefusedEndInsideSolid;
    else
        refusal = LinkRuleRefusal(material, nullptr, a, b);
    return refusal == nullptr ? nullptr : Text(refusal);
}

// Casts along the link once in each direction, and a blocking hit in either pass is enough. Both
// ends are drawn in first, so a link from (0, 0) to (4, 0) is tested only from x 0.25 to 3.75.
bool BuildingController::IsSegmentBlocked(ME::Vector2 a, ME::Vector2 b)
{
    const ME::Vector2 direction = (b - a).Vector2Normalized();
    const ME::Vector3 startWorld = GridMath::GridToWorld(a + direction * kSegmentEndAllowance);
    const ME::Vector3 endWorld = GridMath::GridToWorld(b - direction * kSegmentEndAllowance);
    const ME::Vector3 along = endWorld - startWorld;
    const float distance = along.Vector3Magnitude();
    // The joint at b and the point near it decide both passes.
    Ref<BridgeJoint> atEnd = FindJointAt(b.x, b.y);
    if (PassIsBlocked(ME::Physics::RaycastAll(ME::RayCtor(startWorld, along), distance), atEnd, endWorld))
        return true;
    return PassIsBlocked(ME::Physics::RaycastAll(ME::RayCtor(endWorld, -along), distance), atEnd, endWorld);
}

// An existing joint settles the answer, even inside solid geometry. Otherwise strict allows a new
// spot only while freeBuild is on, without looking at colliders, and the non-strict form allows a
// spot outside solids.
bool BuildingController::CanHoldJoint(bool strict, Ref<BridgeJoint> ignoreJoint, float x, float y)
{
    if (HasJointAt(ignoreJoint, x, y))
        return true;
    return strict ? BridgeJoint::freeBuild : !IsPointInsideSolid(x, y);
}

bool BuildingController::HasJointAt(Ref<BridgeJoint> ignoreJoint, float x, float y)
{
    return !FindListedJointAt(false, ignoreJoint, x, y).IsNull();
}

// Compares squared distances, which sort the same way as real ones and need no square root. On a
// tie the earlier joint in the list stays. With no built joints the result is false and point
// keeps what the caller put there.
bool BuildingController::FindNearestJoint(float x, float y, ME::Vector2& point)
{
    Ref<JointList> built = GetJoints(false);
    const ME::Vector2 target{x, y};
    float nearest = 0.0f;
    for (int32_t i = 0; i < built->Count(); ++i)
    {
        const ME::Vector2 cell = (*built)[i]->gridCell;
        const float distance = ME::Vector2SqrMagnitudeStatic(cell - target);
        if (i == 0 || distance < nearest)
        {
            nearest = distance;
            point = cell;
        }
    }
    return built->Count() > 0;
}

// Searches the scene's colliders anew on each call, so the cost grows with the scene.
// IsBlockingCollider has to come first in the test: it rejects dead colliders, which
// ColliderCoversPoint does not check for.
bool BuildingController::IsPointInsideSolid(float x, float y)
{
    const ME::Vector3 point = GridMath::GridToWorld(x, y);
    Ref<System::TypeArrayOf<ME::Collider>> colliders = ME::Object::FindObjectsOfType<ME::Collider>();
    for (int32_t i = 0; i < colliders->GetLength(); ++i)
        if (IsBlockingCollider((*colliders)[i]) && ColliderCoversPoint((*colliders)[i], point))
            return true;
    return false;
}

// The tag counts on the collider's own object or on its direct parent; a grandparent's tag is not
// looked at.
bool BuildingController::IsBlockingCollider(Ref<ME::Collider> collider)
{
    if (!IsAlive(collider.Get()) || !collider->get_enabled())
        return false;
    // Compared by name: a project whose tag table lacks the level tag has no blocking geometry,
    // where asking for the tag by name would fail.
    Ref<System::String> tag = Text(kLevelTag);
    if (System::String::Equals(collider->get_gameObject()->get_tag(), tag))
        return true;
    Ref<ME::Transform> parent = collider->get_transform()->get_parent();
    return IsAlive(parent.Get()) && System::String::Equals(parent->get_gameObject()->get_tag(), tag);
}

// Casts rays along the z axis against this one collider. Off the level layer, a hit at the point
// or at one of four diagonal offsets counts as covered. On the level layer the bounds are looked
// at first, and then only the centre probe.
bool BuildingController::ColliderCoversPoint(Ref<ME::Collider> collider, ME::Vector3 point)
{
    float margin = kProbeMargin;
    if (collider->get_gameObject()->get_layer() == ME::LayerMask::NameToLayer(Text(kLevelLayer)))
    {
        const ME::Bounds bounds = collider->get_bounds();
        const ME::Vector3 min = bounds.BoundsGetMin();
        const ME::Vector3 max = bounds.BoundsGetMax();
        const float e = kLevelEdgeMargin;
        const bool inX = min.x - e <= point.x && point.x <= max.x + e;
        const bool inY = min.y - e <= point.y && point.y <= max.y + e;
        // Each test pairs one edge with the span of the other axis, so a point far along an edge's
        // line is not let off. For bounds x 0 to 10 and y 0 to 4, the point (5, 3.8) is 0.2 from
        // the top and not covered, while (5, 2) goes on to the probe.
        if ((std::fabs(point.y - min.y) <= e && inX) || (std::fabs(point.x - min.x) <= e && inY) ||
            (std::fabs(point.y - max.y) <= e && inX) || (std::fabs(point.x - max.x) <= e && inY))
            return false;
        margin = 0.0f;
    }
    const auto probeHits = [&](ME::Vector2 gridOffset) {
        // The offset is converted on its own and then added to a world point, which relies on
        // GridToWorld taking (0, 0) to the world origin.
        const ME::Vector3 origin = point + GridMath::GridToWorld(gridOffset) + ME::Vector3{0.0f, 0.0f, kProbeHeight};
        ME::RaycastHit hit{};
        return collider->Raycast(ME::RayCtor(origin, ME::Vector3{0.0f, 0.0f, -1.0f}), hit, kProbeLength);
    };
    if (probeHits(ME::Vector2{0.0f, 0.0f}))
        return true;
    if (margin <= 0.0f)
        return false;
    // With a margin of 0.4 these lie about 0.57 grid units from the point, so a collider that
    // merely comes close can still cover it.
    const ME::Vector2 corners[] = {{-margin, -margin}, {margin, -margin}, {margin, margin}, {-margin, margin}};
    for (const ME::Vector2& corner : corners)
        if (probeHits(corner))
            return true;
    return false;
}

// A role already in the record wins. Failing that, only Basic and Reinforced can become decks, and
// DeckLinkRules judges the record by its joints and the angle limit.
bool BuildingController::DecideDeck(Ref<BridgePartRecord> record)
{
    if (RoleOf(record) != LinkRole::Unset)
        return RoleOf(record) == LinkRole::Deck;
    const PartMaterial material = static_cast<PartMaterial>(record->kind);
    if (material != PartMaterial::Basic && material != PartMaterial::Reinforced)
        return false;
    // Without a configured rule set, a newly made DeckRules supplies its default values.
    Ref<DeckRules> rules = deckRules.IsNull() ? SR::New<DeckRules>() : deckRules;
    return DeckLinkRules::QualifiesAsDeck(
        record, BuiltJointLookup(Ref<BuildingController>(this)),
        Ref<DeckLinkRules::GridConversion>(DeckLinkRules::GridConversion::Bind<&GridMath::WorldToGrid>()),
        rules->maxDeckAngle, rules->deckRule2);
}

// The deck look takes precedence over clear, which matters only for supports: one that is not
// clear of decks gets the crossing look. Cables ignore both. A material without its own case falls
// to the Basic set. The chosen field may be unset, so the caller has to check the result.
Ref<ME::GameObject> BuildingController::ChooseLinkPrefab(PartMaterial material, bool deck, bool clear)
{
    const bool vc = useVertexColours;
    switch (material)
    {
    case PartMaterial::Cable:
        return vc ? cablePrefabVc : cablePrefab;
    case PartMaterial::Reinforced:
        if (deck)
            return vc ? reinforcedDeckPrefabVc : reinforcedDeckPrefab;
        if (clear)
            return vc ? reinforcedPrefabVc : reinforcedPrefab;
        return vc ? reinforcedCrossingPrefabVc : reinforcedCrossingPrefab;
    default:
        if (deck)
            return vc ? basicDeckPrefabVc : basicDeckPrefab;
        if (clear)
            return vc ? basicPrefabVc : basicPrefab;
        return vc ? basicCrossingPrefabVc : basicCrossingPrefab;
    }
}

void BuildingController::SpawnConnectMarker(float x, float y)
{
    // The marker is only a hint: a scene without one builds as well, and says so once.
    if (!IsAlive(connectMarkerPrefab.Get()))
    {
        if (!warnedMissingConnectMarker)
        {
            warnedMissingConnectMarker = true;
            ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kNoConnectMarker).Get()),
                                                  Ref<ME::Object>(this));
        }
        return;
    }
    Tarnwell::GameObjectHelpers::Instantiate(connectMarkerPrefab, nullptr, GridMath::GridToWorld(x, y), std::nullopt,
                                             std::nullopt, nullptr, Tarnwell::SpawnActivation::LikeTemplate);
}

} // namespace Game
