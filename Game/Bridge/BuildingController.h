#pragma once

#include "Game/Bridge/BridgeLink.h"
#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Bridge/BridgeTypes.h"
#include "Game/Bridge/PartMaterialSettings.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector2.h"

// The bridge hub of a level scene: its settings and material table, the registry in which every
// joint and link of the scene is listed (built parts and the drag preview's apart), the lookups of
// joints and links by grid point, the creation of joints, the bridge's events, the removal of
// parts with the undo history that takes back one gesture at a time, and the bridge's conversion
// to and from the save model. The registry is filled by the parts themselves and only read through
// the operations below; an entry whose part is destroyed is skipped by every read. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using BridgeEventHandler = Mirel::ScriptRuntime::Delegate<void()>;
using BridgeEvent = Mirel::ScriptRuntime::Event<void()>;
using LinkBrokenHandler = Mirel::ScriptRuntime::Delegate<void(Ref<BridgeLink>)>;
using LinkBrokenEvent = Mirel::ScriptRuntime::Event<void(Ref<BridgeLink>)>;
using DeferredAction = Mirel::ScriptRuntime::Delegate<void()>;

class BuildingController : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildingController, Tarnwell::InjectableBehaviour, "Game", "BuildingController")
    // One per level scene: found first by every part's lookup.
    BuildingController();

    using JointList = System::Collections::Generic::List<Ref<BridgeJoint>>;
    using LinkList = System::Collections::Generic::List<Ref<BridgeLink>>;
    using PartList = System::Collections::Generic::List<Ref<BridgeElement>>;
    using ActionList = System::Collections::Generic::List<Ref<DeferredAction>>;

    // The length a link may exceed its material's limit by.
    static constexpr float kMaxLengthTolerance = 0.01f;

    // --- Settings ---
    MIREL_FIELD(float, ambientIntensity) = 0.8f;
    // In grid units: links are pulled by (0, -gravity) times their mass.
    MIREL_FIELD(float, gravity) = 1.0f;
    MIREL_FIELD(float, jointGravity) = 1.0f;
    // Of every joint that is no anchor.
    MIREL_FIELD(int32_t, jointPrice) = 200;
    // Built and preview links together.
    MIREL_FIELD(int32_t, maxLinkCount) = 100;
    MIREL_FIELD(float, jointMass) = 1.0f;
    // The material table: Reinforced and Cable have their own blocks, every other material uses
    // Basic's.
    MIREL_FIELD(Ref<PartMaterialSettings>, basicSettings);
    MIREL_FIELD(Ref<PartMaterialSettings>, reinforcedSettings);
    MIREL_FIELD(Ref<PartMaterialSettings>, cableSettings);
    MIREL_FIELD(float, relativeDamping) = 1.0f;
    // Given to every part's rigid body.
    MIREL_FIELD(float, linearDrag) = 0.0f;
    MIREL_FIELD(float, jointDrag) = 1.0f;
    MIREL_FIELD(float, maxJointSpeed) = 0.1f;
    MIREL_FIELD(float, stressSmoothing) = 3.0f;
    MIREL_FIELD(float, stressDisplaySmoothing) = 20.0f;
    // Half the linear speed a clamped body may keep.
    MIREL_FIELD(float, maxSpeed) = 5.0f;
    MIREL_FIELD(float, maxAngularSpeed) = 10.0f;
    // The length deviation under which a link exerts no force.
    MIREL_FIELD(float, minStretch) = 0.001f;
    MIREL_FIELD(bool, tunnellingCorrection) = true;
    MIREL_FIELD(float, contactMargin) = 0.5f;
    MIREL_FIELD(float, impactAlongShare) = 0.5f;
    // Kept with the scene; nothing reads it.
    MIREL_FIELD(float, spareFactor) = 1.0f;
    // Degrees, and grid units.
    MIREL_FIELD(float, overlapAngle) = 10.0f;
    MIREL_FIELD(float, overlapDistance) = 0.35f;
    // Half the speed above which an impact sounds.
    MIREL_FIELD(float, impactSpeed) = 1.0f;
    MIREL_FIELD(bool, showStress) = true;

    // --- The registry, newest first ---
    MIREL_FIELD_F(Ref<JointList>, joints, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LinkList>, links, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<JointList>, previewJoints, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LinkList>, previewLinks, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_FIELD(Ref<MirelEngine::GameObject>, jointPrefab);
    MIREL_FIELD(float, wheelContactMargin) = 0.2f;
    MIREL_FIELD(float, explosionForce) = 100.0f;
    // The bridge as last built into or loaded from the save model.
    MIREL_FIELD(Ref<Persistence::BridgeRecord>, bridgeModel);
    MIREL_FIELD(int32_t, costAtStart) = 0;
    MIREL_FIELD(Ref<MirelEngine::Material>, defaultJointMaterial);
    // Run at the next simulated fixed step.
    MIREL_FIELD(Ref<ActionList>, deferredActions);
    // The end point of the last link created; (+inf, +inf) before the first.
    MIREL_FIELD(MirelEngine::Vector2, lastEndPoint);

    // --- Events ---
    MIREL_FIELD_F(BridgeEvent, BridgeStepped, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(BridgeEvent, BridgeChanged, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(BridgeEvent, PartDeleted, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(LinkBrokenEvent, LinkBroken, Mirel::ScriptRuntime::kFieldPrivate);

    // True from a simulation start until the first link breaks.
    MIREL_FIELD(bool, bridgeIntact) = false;
    MIREL_FIELD(bool, isSimulating) = false;

    // --- Scene services' settings read by the parts ---
    // What a broken link becomes: 0 debris, 1 the second debris kind, 2 removed after a while.
    MIREL_FIELD(int32_t, brokenPartMode) = 0;
    // Links paint their stress into vertex colours.
    MIREL_FIELD(bool, useVertexColours) = false;

    void add_BridgeStepped(Ref<BridgeEventHandler> handler) { BridgeStepped += handler.Get(); }
    void remove_BridgeStepped(Ref<BridgeEventHandler> handler) { BridgeStepped -= handler.Get(); }
    void add_BridgeChanged(Ref<BridgeEventHandler> handler) { BridgeChanged += handler.Get(); }
    void remove_BridgeChanged(Ref<BridgeEventHandler> handler) { BridgeChanged -= handler.Get(); }
    void add_PartDeleted(Ref<BridgeEventHandler> handler) { PartDeleted += handler.Get(); }
    void remove_PartDeleted(Ref<BridgeEventHandler> handler) { PartDeleted -= handler.Get(); }
    void add_LinkBroken(Ref<LinkBrokenHandler> handler) { LinkBroken += handler.Get(); }
    void remove_LinkBroken(Ref<LinkBrokenHandler> handler) { LinkBroken -= handler.Get(); }
    MIREL_METHOD(add_BridgeStepped)
    MIREL_METHOD(remove_BridgeStepped)
    MIREL_METHOD(add_BridgeChanged)
    MIREL_METHOD(remove_BridgeChanged)
    MIREL_METHOD(add_PartDeleted)
    MIREL_METHOD(remove_PartDeleted)
    MIREL_METHOD(add_LinkBroken)
    MIREL_METHOD(remove_LinkBroken)

    // --- Registry ---
    // At the front of the built or the preview list, as the part's own flag says.
    void RegisterJoint(Ref<BridgeJoint> joint);
    void RegisterLink(Ref<BridgeLink> link);
    // The part's first entry leaves the list its flag names; an unlisted part is warned about. A
    // removed link is detached from its joints.
    void UnregisterJoint(Ref<BridgeJoint> joint);
    void UnregisterLink(Ref<BridgeLink> link);
    // New lists of the living parts, in registry order.
    Ref<JointList> GetJoints(bool preview);
    Ref<LinkList> GetLinks(bool preview);
    // The built joints (anchors only when asked), then the built links.
    Ref<PartList> GetAllParts(bool includeAnchors);
    // Entries as listed, destroyed parts included.
    int32_t GetBuiltLinkCount() const { return links->Count(); }
    int32_t GetPreviewLinkCount() const { return previewLinks->Count(); }
    // More links than maxLinkCount; reaching it is no excess.
    bool IsLinkLimitExceeded() const { return maxLinkCount < GetBuiltLinkCount() + GetPreviewLinkCount(); }
    MIREL_METHOD(RegisterJoint)
    MIREL_METHOD(RegisterLink)
    MIREL_METHOD(UnregisterJoint)
    MIREL_METHOD(UnregisterLink)
    MIREL_METHOD(GetJoints)
    MIREL_METHOD(GetLinks)
    MIREL_METHOD(GetAllParts)
    MIREL_METHOD(GetBuiltLinkCount)
    MIREL_METHOD(GetPreviewLinkCount)
    MIREL_METHOD(IsLinkLimitExceeded)

    // The first built joint whose grid point coincides with (x, y), or null.
    Ref<BridgeJoint> FindJointAt(float x, float y);
    // With create and preview both set: a built joint at the point, else a preview joint, else a
    // new preview joint. Otherwise the first joint of the list preview names at the point, ignore
    // skipped, else a new one when create is set, else null. So a built link never takes a
    // preview joint.
    Ref<BridgeJoint> FindOrCreateJoint(bool create, bool preview, Ref<BridgeJoint> ignore, float x, float y);
    // The built link whose joints are at a and b, in either order, or null.
    Ref<BridgeLink> FindLinkBetween(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    // A joint from jointPrefab at the grid point, made inside a nesting scope, and registered
    // before this returns even when an outer scope holds its injection back. A missing object or
    // joint component is logged and the call then fails on it (NullReferenceException).
    Ref<BridgeJoint> CreateJoint(bool preview, float x, float y);
    MIREL_METHOD(FindJointAt)
    MIREL_METHOD(FindOrCreateJoint)
    MIREL_METHOD(FindLinkBetween)
    MIREL_METHOD(CreateJoint)

    // --- Material table ---
    // Reinforced's and Cable's blocks for 2 and 3, Basic's for every other value.
    Ref<PartMaterialSettings> GetMaterialSettings(PartMaterial material);
    float GetMaxLength(PartMaterial material) { return GetMaterialSettings(material)->maxLength; }
    bool IsWithinMaxLength(PartMaterial material, float length)
    {
        return length <= GetMaxLength(material) + kMaxLengthTolerance;
    }
    float GetStiffness(PartMaterial material) { return GetMaterialSettings(material)->stiffness; }
    float GetBreakForce(PartMaterial material) { return GetMaterialSettings(material)->breakForce; }
    float GetMassPerLength(PartMaterial material) { return GetMaterialSettings(material)->massPerLength; }
    MIREL_METHOD(GetMaterialSettings)
    MIREL_METHOD(GetMaxLength)
    MIREL_METHOD(IsWithinMaxLength)
    MIREL_METHOD(GetStiffness)
    MIREL_METHOD(GetBreakForce)
    MIREL_METHOD(GetMassPerLength)

    // --- Simulation ---
    // The spring force of a link along itself, positive pushing its ends apart: none within
    // minStretch of the rest length or for a slack cable, else stiffness * sign * sqrt(deviation)
    // / 10 (sign +1 for a shortened link).
    float ComputeLinkForce(PartMaterial material, float restLength, float length);
    // Keeps a living body's speed to 2 * maxSpeed and its angular speed to maxAngularSpeed.
    void ClampVelocity(Ref<MirelEngine::Rigidbody> body);
    // A link broke: the bridge is no longer intact, and LinkBroken is raised.
    void OnLinkBroken(Ref<BridgeLink> link);
    // Plays the sound at the part when its body moves faster than 2 * impactSpeed.
    void PlayImpactSound(Ref<BridgeElement> part, Ref<System::String> soundId);
    MIREL_METHOD(PlayImpactSound)
    MIREL_METHOD(ComputeLinkForce)
    MIREL_METHOD(ClampVelocity)
    MIREL_METHOD(OnLinkBroken)

    // --- Flags ---
    bool get_bridgeIntact() const { return bridgeIntact; }
    void set_bridgeIntact(bool value) { bridgeIntact = value; }
    bool get_isSimulating() const { return isSimulating; }
    void set_isSimulating(bool value) { isSimulating = value; }
    MIREL_METHOD(get_bridgeIntact)
    MIREL_METHOD(set_bridgeIntact)
    MIREL_METHOD(get_isSimulating)
    MIREL_METHOD(set_isSimulating)

    // --- Removal, undo and the save model ---
    // Every building step as the action that takes it back; undone a gesture at a time.
    MIREL_FIELD(Ref<BuildUndoHistory>, undoHistory);
    // A clone of the history while the bridge is simulated.
    MIREL_FIELD(Ref<BuildUndoHistory>, undoSnapshot);

    // Nothing for a gone link or one without controller. Otherwise the link despawns: it leaves
    // the registry and its joints, and a joint left without links goes unless it is an anchor.
    // With recordUndo the removal is recorded, so that undo creates the link again.
    void RemoveLink(Ref<BridgeLink> link, bool recordUndo);
    // A link, or a joint with every link attached to it, as one undo step (joined to the previous
    // step when asked); a joint without links just goes. With recordUndo PartDeleted is raised.
    // Anything else is logged as an error.
    void DeletePart(Ref<BridgeElement> part, bool recordUndo, bool joinPrevious);
    // The player's tap: taps at the very screen point of the previous step's tap undo together.
    // Raises BridgeChanged.
    void DeletePartByGesture(Ref<BridgeElement> part, GesturePoint gesturePoint);
    // The built link between a and b; none is warned about and answers false.
    bool RemoveLinkBetween(bool recordUndo, MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    // Every built link as one undo step; raises BridgeChanged.
    void RemoveAllLinks();
    // Every built link without undo, and an empty history: the start of a load.
    void ClearBridge();
    // Every preview link and preview joint, without undo.
    void ClearPreview();
    MIREL_METHOD(RemoveLink)
    MIREL_METHOD(DeletePart)
    MIREL_METHOD(RemoveLinkBetween)
    MIREL_METHOD(RemoveAllLinks)
    MIREL_METHOD(ClearBridge)
    MIREL_METHOD(ClearPreview)

    // Takes back the newest step, then raises BridgeChanged in every case; false when there was
    // nothing to undo.
    bool Undo();
    bool CanUndo() { return undoHistory->get_Count() > 0; }
    void BeginUndoGroup(bool joinPrevious) { undoHistory->BeginGroup(joinPrevious); }
    void EndUndoGroup() { undoHistory->EndGroup(); }
    void ClearUndo() { undoHistory->Clear(); }
    // A created link between a and b: its undo removes it.
    void RecordLinkCreation(bool deck, GesturePoint gesturePoint, MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    // A removed link: its undo creates it again with the material and role.
    void RecordLinkRemoval(PartMaterial material, bool deck, MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    void RaiseBridgeChanged() { BridgeChanged.Raise(); }
    MIREL_METHOD(Undo)
    MIREL_METHOD(CanUndo)
    MIREL_METHOD(BeginUndoGroup)
    MIREL_METHOD(EndUndoGroup)
    MIREL_METHOD(ClearUndo)
    MIREL_METHOD(RecordLinkRemoval)
    MIREL_METHOD(RaiseBridgeChanged)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

private:
    // Step 2 of FindOrCreateJoint: the first joint of one list at the point, ignore skipped.
    Ref<BridgeJoint> FindListedJointAt(bool preview, Ref<BridgeJoint> ignore, float x, float y);
};

} // namespace Game
