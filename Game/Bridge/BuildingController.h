#pragma once

#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/BuildUndoHistory.h"
#include "Game/Persistence/BridgeTypes.h"
#include "Game/Bridge/Input/DeckRules.h"
#include "Game/Bridge/PartMaterialSettings.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
// Scene services and level set-up.
#include "Game/GameLayers.h"
#include "Game/Bridge/QualityLevel.h"
#include "ScriptAPI/Math/Bounds.h"
#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Physics/Collider.h"

#include <optional>

#include <cmath>

namespace Tarnwell
{
class GridPlane;
} // namespace Tarnwell

namespace Game
{
class DynamicFrameRate;
class LevelStateMachine;
class MaterialCountTable;
class StressColourBuffer;
} // namespace Game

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
    // The centre of a loose end's marker while building (a joint holding one built link only).
    MIREL_FIELD(Ref<MirelEngine::Material>, looseJointMaterial);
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
    Ref<PartMaterialSettings> GetMaterialSettings(PartMaterial material)
    {
        return material == PartMaterial::Reinforced ? reinforcedSettings
               : material == PartMaterial::Cable    ? cableSettings
                                                    : basicSettings;
    }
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
    float ComputeLinkForce(PartMaterial material, float restLength, float length)
    {
        return ComputeLinkForce(material, restLength, length, GetMaterialSettings(material));
    }
    // The same with the material's block at hand (GetMaterialSettings), read only when a force is
    // due.
    float ComputeLinkForce(PartMaterial material, float restLength, float length,
                           const Ref<PartMaterialSettings>& settings)
    {
        const float stretch = restLength - length;
        if (std::fabs(stretch) < minStretch)
            return 0.0f;
        if (material == PartMaterial::Cable && stretch > 0.0f)
            return 0.0f;
        const float sign = stretch >= 0.0f ? 1.0f : -1.0f;
        return settings->stiffness * sign * std::sqrt(std::fabs(stretch)) * 0.1f;
    }
    // Keeps a living body's speed to 2 * maxSpeed and its angular speed to maxAngularSpeed.
    void ClampVelocity(Ref<MirelEngine::Rigidbody> body);
    // A link broke: the bridge is no longer intact, and LinkBroken is raised.
    void OnLinkBroken(Ref<BridgeLink> link);
    // Plays the sound at the part when its body moves faster than 2 * impactSpeed.
    void PlayImpactSound(Ref<BridgeElement> part, Ref<System::String> soundId);
    MIREL_METHOD(PlayImpactSound)
    MIREL_METHOD_SIG(ComputeLinkForce, float (BuildingController::*)(PartMaterial, float, float))
    MIREL_METHOD(ClampVelocity)
    MIREL_METHOD(OnLinkBroken)

    // --- Simulation control ---
    using MaterialArray = PartMaterialSettings::MaterialArray;
    using VertexArray = Mirel::ScriptRuntime::ManagedArray<MirelEngine::Vector3>;

    // The stress colour cache: one entry per material and role, Cable's for both roles.
    MIREL_FIELD(Ref<StressColourBuffer>, basicSupportBuffer);
    MIREL_FIELD(Ref<StressColourBuffer>, basicDeckBuffer);
    MIREL_FIELD(Ref<StressColourBuffer>, reinforcedSupportBuffer);
    MIREL_FIELD(Ref<StressColourBuffer>, reinforcedDeckBuffer);
    MIREL_FIELD(Ref<StressColourBuffer>, cableBuffer);
    // The scene services' frame-rate governor and the building input's drag flag, read every fixed
    // step.
    MIREL_FIELD(Ref<DynamicFrameRate>, frameRateGovernor);
    MIREL_FIELD(bool, dragActive) = false;
    // The two step actions, made once: EnableJointPhysics starts a run, DisableJointPhysics ends it.
    MIREL_FIELD_F(Ref<DeferredAction>, startAction, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DeferredAction>, stopAction, Mirel::ScriptRuntime::kFieldPrivate);

    // The cost is fixed first, then the start action is queued for the next fixed step, the bridge
    // counts as intact and simulated, and every link repaints.
    void StartSimulation();
    // The stop action is queued, the bridge is no longer simulated, and every link repaints;
    // bridgeIntact keeps its value. A stop action finds the bridge not simulated at the next fixed
    // step and is dropped there.
    void StopSimulation();
    // Every built joint that is no anchor gets a body with its rotation about x and y frozen, or
    // loses it.
    void SetJointPhysics(bool on);
    void EnableJointPhysics() { SetJointPhysics(true); }
    void DisableJointPhysics() { SetJointPhysics(false); }
    // The start or the stop action, run at the next simulated fixed step.
    void QueueStepAction(bool start);
    // Once per engine fixed step: the frame-rate governor's step; while simulated the queued
    // actions in order, then StepBridge; the queue is emptied either way.
    void FixedStep();
    void FixedUpdate() { FixedStep(); }
    // Every built link's step, then every built joint's, then BridgeStepped.
    void StepBridge();
    MIREL_METHOD(StartSimulation)
    MIREL_METHOD(StopSimulation)
    MIREL_METHOD(SetJointPhysics)
    MIREL_METHOD(EnableJointPhysics)
    MIREL_METHOD(DisableJointPhysics)
    MIREL_METHOD(QueueStepAction)
    MIREL_METHOD(FixedStep)
    MIREL_METHOD(StepBridge)

    // (0, -gravity) and (0, -jointGravity), in grid units.
    MirelEngine::Vector2 GetGravityVector() const { return MirelEngine::Vector2{0.0f, -gravity}; }
    MirelEngine::Vector2 GetJointGravityVector() const { return MirelEngine::Vector2{0.0f, -jointGravity}; }
    MIREL_METHOD(GetGravityVector)
    MIREL_METHOD(GetJointGravityVector)

    // The stress colours show while simulated with showStress on.
    bool IsStressShown() const { return isSimulating && showStress; }
    void ToggleStressDisplay();
    // Every built link repaints its colouring at its next refresh.
    void RefreshLinkDisplay();
    MIREL_METHOD(IsStressShown)
    MIREL_METHOD(ToggleStressDisplay)
    MIREL_METHOD(RefreshLinkDisplay)

    // The render materials of a link: Cable's one set, Reinforced's and Basic's deck or support
    // set; null for any other material.
    Ref<MaterialArray> GetMaterialSet(PartMaterial material, bool deck);
    // The cache entry of the material and role, resized to the vertices when their count differs
    // (values = -x of each vertex); a material other than Basic, Reinforced or Cable is logged as
    // an error and gets null.
    Ref<StressColourBuffer> GetStressBuffer(PartMaterial material, bool deck, Ref<VertexArray> vertices);
    // The same entry as it is; null for another material.
    Ref<StressColourBuffer> PeekStressBuffer(PartMaterial material, bool deck);
    MIREL_METHOD(GetMaterialSet)
    MIREL_METHOD(GetStressBuffer)
    MIREL_METHOD(PeekStressBuffer)

    // Breaks every active link of each registered joint that is no anchor within radius of the
    // grid point (x, y), then pushes every active link with a body away from it with an impulse of
    // explosionForce / max(distance, 2) in world units.
    void Explode(float x, float y, float radius);
    MIREL_METHOD(Explode)

    // While simulated, the cost fixed at the start, the bill untouched. Otherwise the bill is
    // reset and every living built link's price is added and counted under its material, then
    // every living built joint's price; with includePreview the preview parts' too.
    int32_t ComputeBridgeCost(bool includePreview, Ref<MaterialCountTable> bill);
    int32_t ComputeBuiltCost(Ref<MaterialCountTable> bill) { return ComputeBridgeCost(false, bill); }
    int32_t ComputeCostWithPreview(Ref<MaterialCountTable> bill) { return ComputeBridgeCost(true, bill); }
    MIREL_METHOD(ComputeBridgeCost)
    MIREL_METHOD(ComputeBuiltCost)
    MIREL_METHOD(ComputeCostWithPreview)

    // While StepBridge runs, the fixed time and the joints' damping factor exp(-relativeDamping *
    // dt) are read once for the whole step, and each joint reads its body's velocity once
    // (BridgeJoint.GetStepVelocity); outside it, each is read when asked.
    bool IsStepping() const { return m_Stepping; }
    float GetStepFixedTime() const { return m_Stepping ? m_StepFixedTime : ReadFixedTime(); }
    float GetRelativeDampingFactor() const { return m_Stepping ? m_StepDamping : ComputeRelativeDampingFactor(); }
    // The parts' step data in registry order, built at a step that finds the registry changed.
    BridgeStepTable& GetStepTable() { return m_StepTable; }

private:
    // The five cache entries, empty; at construction.
    void CreateStressBuffers();
    static float ReadFixedTime();
    float ComputeRelativeDampingFactor() const;

    bool m_Stepping = false;
    // Numbers the steps of every controller: a joint's step state is current while it carries the
    // running step's number.
    static inline int32_t s_StepCount = 0;
    float m_StepFixedTime = 0.0f;
    float m_StepDamping = 0.0f;
    BridgeStepTable m_StepTable;

public:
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

    using PartRecord = Persistence::BridgePartRecord;
    // One part record per built link, in registry order. While broken links lie about, the bridge
    // as built is the kept model (the run's snapshot), copied; without one the broken links are
    // left out. IsBridgeEmpty and ContainsRecord answer from this model.
    Ref<Persistence::BridgeRecord> BuildBridgeModel();
    // While simulated the bridge as it was built; otherwise a fresh model, which is kept.
    Ref<Persistence::BridgeRecord> GetBridgeModel();
    // Makes the scene's bridge the model's: the bridge is cleared with its history, then the deck
    // records are created, then the others, so that decks make the joints they share; each kind
    // from the list's end, which is the oldest link of the bridge it was built from. The registry
    // then lists the links in the model's order and the joints as building the links one after
    // another in that order would have made them, so a bridge saved and loaded steps as it did;
    // BridgeChanged follows. Models come from files: a record without both points, with a
    // coordinate that is not finite (in grid or in world units), with coinciding ends or with both
    // ends at one joint is logged and skipped, and so is every record past maxLinkCount; the rest
    // loads. The model itself is required.
    void LoadBridgeModel(Ref<Persistence::BridgeRecord> model);
    // The bridge as built and a clone of the history, kept while the bridge is simulated.
    void TakeSnapshot();
    // The kept bridge loaded again with the kept history; the bridge is intact again in any case.
    void RestoreSnapshot();
    bool IsBridgeEmpty();
    // Some built link's record equals this one.
    bool ContainsRecord(Ref<PartRecord> record);
    // Both points at y = 0.
    static bool IsOnBaseLine(Ref<PartRecord> record);
    static bool IsBeamMaterial(PartMaterial material)
    {
        return material == PartMaterial::Basic || material == PartMaterial::Reinforced;
    }
    MIREL_METHOD(BuildBridgeModel)
    MIREL_METHOD(GetBridgeModel)
    MIREL_METHOD(LoadBridgeModel)
    MIREL_METHOD(TakeSnapshot)
    MIREL_METHOD(RestoreSnapshot)
    MIREL_METHOD(IsBridgeEmpty)
    MIREL_METHOD(ContainsRecord)
    MIREL_METHOD(IsOnBaseLine)
    MIREL_METHOD(IsBeamMaterial)

    // --- Placement: links between grid points under the length, overlap, level-geometry and deck
    // rules ---
    using OptionalPoint = std::optional<MirelEngine::Vector2>;

    // The shortest link, and the margin within which two points that close in x keep their order.
    static constexpr float kMinLinkLength = 0.49f;
    static constexpr float kOrderTolerance = 0.01f;
    // The jitter of a link's depth, so that crossing links sit at repeatable depths.
    static constexpr float kDepthJitter = 0.05f;
    // Level geometry: blocking colliders carry the tag; colliders on the layer cover no point near
    // their edges.
    static constexpr const char* kLevelTag = GameLayers::kLevelTag;
    static constexpr const char* kLevelLayer = GameLayers::kLevel;

    // Per material a clear, a crossing and a deck look, first plain, then painting vertex colours
    // (used once useVertexColours is set); Cable has one look of each kind.
    MIREL_FIELD(Ref<MirelEngine::GameObject>, basicPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, basicCrossingPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, basicDeckPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, reinforcedPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, reinforcedCrossingPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, reinforcedDeckPrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, cablePrefab);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, basicPrefabVc);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, basicCrossingPrefabVc);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, basicDeckPrefabVc);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, reinforcedPrefabVc);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, reinforcedCrossingPrefabVc);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, reinforcedDeckPrefabVc);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, cablePrefabVc);
    // Shown where a preview link closes onto two built joints.
    MIREL_FIELD(Ref<MirelEngine::GameObject>, connectMarkerPrefab);
    // A missing connect marker prefab was reported.
    MIREL_FIELD_F(bool, warnedMissingConnectMarker, Mirel::ScriptRuntime::kFieldPrivate) = false;
    // The deck test's thresholds, handed over by the building input; the defaults apply without.
    MIREL_FIELD(Ref<DeckRules>, deckRules);

    // Finds or creates the joints at a and b (ordered so that the first has the smaller x unless
    // both lie within 0.01 in x), decides the role (the given one when roleGiven, else the deck
    // test's) and the look, and sets up a link from the chosen prefab, injected before its set-up.
    // Records the creation for undo when asked; a preview closing onto two built joints at a new
    // end point shows the connect marker. A prefab without a game object or link component is
    // logged and the call fails on it (NullReferenceException).
    Ref<BridgeLink> CreateLinkBetween(PartMaterial material, LinkRole role, bool preview, bool recordUndo,
                                      bool roleGiven, bool invalid, MirelEngine::Vector2 a, MirelEngine::Vector2 b,
                                      OptionalPoint gesturePoint = std::nullopt);
    // CreateLinkBetween, then BridgeChanged.
    Ref<BridgeLink> PlaceLink(PartMaterial material, LinkRole role, bool preview, bool recordUndo, bool roleGiven,
                              bool invalid, MirelEngine::Vector2 a, MirelEngine::Vector2 b,
                              OptionalPoint gesturePoint = std::nullopt);
    // A built link as the record describes it, its role kept, without undo.
    Ref<BridgeLink> CreateLinkFromRecord(Ref<Persistence::BridgePartRecord> record);
    // The link from a to b is at least 0.49 long, within the material's limit, lies on no built link
    // but ignoreLink and runs through no level geometry.
    bool CanPlaceLink(PartMaterial material, Ref<BridgeLink> ignoreLink, MirelEngine::Vector2 a,
                      MirelEngine::Vector2 b);
    // Why a link of the material from a to b would be refused as the building input builds one, in
    // words, or null when it would be built: the link limit, an end at a built joint (unless free
    // building is on) and the other able to hold one, then CanPlaceLink's rules in its order. The
    // level's materials and budget are the run evaluation's, not the controller's.
    Ref<System::String> GetPlacementRefusal(PartMaterial material, MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    static constexpr const char* kRefusedLinkLimit = "the bridge already holds as many links as the level allows";
    static constexpr const char* kRefusedNoBuiltEnd = "neither end is at a built joint or anchor";
    static constexpr const char* kRefusedEndInsideSolid = "an end lies inside the level's ground";
    static constexpr const char* kRefusedTooShort = "the link is shorter than the shortest link";
    static constexpr const char* kRefusedTooLong = "the link is longer than its material allows";
    static constexpr const char* kRefusedOnBuiltLink = "the link lies on a built link";
    static constexpr const char* kRefusedThroughLevel = "the link runs through the level's ground";
    // Whether level geometry lies across the segment, its last quarter unit at either end left out;
    // it may only run into a collider to reach an anchor at b that lies inside it.
    bool IsSegmentBlocked(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    // A built joint lies at the point; else, when not strict, the point is inside no solid; when
    // strict, free building is on.
    bool CanHoldJoint(bool strict, Ref<BridgeJoint> ignoreJoint, float x, float y);
    // A built joint other than ignoreJoint lies at the point.
    bool HasJointAt(Ref<BridgeJoint> ignoreJoint, float x, float y);
    // False without built joints; else the grid point of the nearest, the first in registry order on
    // a tie.
    bool FindNearestJoint(float x, float y, MirelEngine::Vector2& point);
    // Some blocking collider of the scene covers the grid point.
    static bool IsPointInsideSolid(float x, float y);
    // Enabled, with the level tag on its object or its transform's parent's.
    static bool IsBlockingCollider(Ref<MirelEngine::Collider> collider);
    // Whether a ray down the world z axis through the point, or one of four shifted by 0.4 grid
    // units diagonally, hits the collider. On the level layer only the central ray counts, and a
    // point within 0.5 of an edge of the collider's bounds is never covered.
    static bool ColliderCoversPoint(Ref<MirelEngine::Collider> collider, MirelEngine::Vector3 point);
    // A record with a role keeps it; otherwise only a Basic or Reinforced link that passes the deck
    // test is a deck.
    bool DecideDeck(Ref<Persistence::BridgePartRecord> record);
    // The material's deck look for a deck, else its clear or crossing look, from the set in use.
    Ref<MirelEngine::GameObject> ChooseLinkPrefab(PartMaterial material, bool deck, bool clear);
    // The connect marker at the grid point; without a prefab no marker, and one warning.
    void SpawnConnectMarker(float x, float y);
    MIREL_METHOD(CreateLinkFromRecord)
    MIREL_METHOD(CanPlaceLink)
    MIREL_METHOD(GetPlacementRefusal)
    MIREL_METHOD(IsSegmentBlocked)
    MIREL_METHOD(CanHoldJoint)
    MIREL_METHOD(HasJointAt)
    MIREL_METHOD(FindNearestJoint)
    MIREL_METHOD(IsPointInsideSolid)
    MIREL_METHOD(IsBlockingCollider)
    MIREL_METHOD(ColliderCoversPoint)
    MIREL_METHOD(DecideDeck)
    MIREL_METHOD(ChooseLinkPrefab)
    MIREL_METHOD(SpawnConnectMarker)

    // --- Wheel contact: what the vehicles' wheels read ---
    // How far below a deck's surface a wheel's reach still counts: the wheel contact margin.
    float get_roadSurfaceOffset() const { return wheelContactMargin; }
    // The power of the slope's cosine that scales the drive cap of a wheel: 0, so that the cap
    // applies in full on every slope.
    float get_slopeExponent() const { return 0.0f; }
    MIREL_METHOD(get_roadSurfaceOffset)
    MIREL_METHOD(get_slopeExponent)

    // The level set-up routine: the scene services' three dependencies, then the level's form.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // --- Scene services: the level set-up, the disable hook, quality, the camera, the frame-rate
    // governor's inputs, the platform switch, the time scale and screen conversions ---
    // Names of the scene objects the set-up looks for, and of the switched material property.
    static constexpr const char* kGuideObjectName = "BuildAreaGuide";
    static constexpr const char* kCameraGuideObjectName = "CameraBoundsGuide";
    static constexpr const char* kPlatformMaterialObjectName = "PlatformMaterialSwitch";
    static constexpr const char* kPlatformFlagProperty = "_FlipVertical";
    static constexpr float kNearClipPlane = 1.5f;
    // The transition handlers' priorities (lower runs first).
    static constexpr int32_t kStopPriority = -5;
    static constexpr int32_t kSnapshotPriority = -4;
    static constexpr int32_t kRestoreEarlyPriority = 4;
    static constexpr int32_t kRestorePriority = 5;
    static constexpr int32_t kStartPriority = 5;

    // The scene's level state machine, looked up once.
    MIREL_FIELD(Ref<MirelEngine::Component>, cachedService);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, platformMaterialObject);
    MIREL_FIELD(Ref<Tarnwell::GridPlane>, buildPlane);
    MIREL_FIELD(Ref<LevelStateMachine>, levelState);
    // The game's time scale, kept once; 0 until then.
    MIREL_FIELD(float, savedTimeScale) = 0.0f;

    // The start-up coroutine: waits for levelState, frameRateGovernor and buildPlane, then
    // registers the transition handlers, keeps and restores the time scale, applies the quality
    // tier, sets the engine's gravity to the world form of (0, -gravity) and the ambient intensity,
    // hides the two guide objects' renderers and finds and deactivates the platform switch object.
    Ref<System::Collections::IEnumerator> GetLevelSetupRoutine();
    // Removes the four transition handlers, and the frame-rate governor returns to its high rate.
    void OnDisableEx() override;
    MIREL_METHOD(GetLevelSetupRoutine)
    MIREL_METHOD(OnDisableEx)

    // The position of the current quality level's name in the project's four names; 0 for any
    // other name. A current index outside the names is an error (IndexOutOfRangeException).
    static int32_t GetQualityTier();
    // The first engine level of the value's name; none is logged as an error naming it.
    static void SetQualityLevelByName(QualityLevel level);
    // useVertexColours on; brokenPartMode 0 from tier 3, 1 at tier 2, 2 below.
    void ApplyQualityTier();
    // The main camera's near clip plane becomes 1.5; nothing without a main camera.
    static void SetNearClipPlane();
    // Takes the engine's time scale while none is kept.
    void SaveTimeScale();
    // A living object's renderer, when it has one, is disabled.
    static void DisableRenderer(Ref<MirelEngine::GameObject> gameObject);
    // The platform switch object's material property: 1 for a set flag, 0 otherwise; the flag is
    // inverted on the macOS editor and players and the Linux player.
    void SetPlatformMaterialFlag(bool flag);
    // Every frame: the frame-rate governor's inputs with no time step, then the platform switch
    // from the main camera's rendering path; without a main camera a message is logged instead.
    void FrameUpdate();
    void Update() { FrameUpdate(); }
    // The scene's level state machine, looked up again when the kept one is gone.
    Ref<MirelEngine::Component> GetCachedService();
    // From the object's position with no size, grown over the world bounds of every collider of the
    // object and its children.
    static MirelEngine::Bounds GetCombinedColliderBounds(Ref<MirelEngine::GameObject> gameObject);
    // The main camera's ray through the screen point met with the building plane's z, in grid units;
    // without a main camera or building plane, NullReferenceException.
    MirelEngine::Vector2 ScreenToGrid(float x, float y);
    MIREL_METHOD(GetQualityTier)
    MIREL_METHOD(SetQualityLevelByName)
    MIREL_METHOD(ApplyQualityTier)
    MIREL_METHOD(SetNearClipPlane)
    MIREL_METHOD(SaveTimeScale)
    MIREL_METHOD(DisableRenderer)
    MIREL_METHOD(SetPlatformMaterialFlag)
    MIREL_METHOD(FrameUpdate)
    MIREL_METHOD(GetCachedService)
    MIREL_METHOD(GetCombinedColliderBounds)
    MIREL_METHOD(ScreenToGrid)

    void SetBridgeIntact(bool value) { bridgeIntact = value; }
    bool IsBridgeIntact() const { return bridgeIntact; }
    void SetSimulating(bool value) { isSimulating = value; }
    bool IsSimulating() const { return isSimulating; }
    // BridgeStepped alone, without a step.
    void RaiseBridgeStepped() { BridgeStepped.Raise(); }
    MIREL_METHOD(SetBridgeIntact)
    MIREL_METHOD(IsBridgeIntact)
    MIREL_METHOD(SetSimulating)
    MIREL_METHOD(IsSimulating)
    MIREL_METHOD(RaiseBridgeStepped)

    // --- Wheel contact on deck links ---
    // The wheels every deck link of a step carries, looked up once per bridge step.
    MIREL_FIELD(Ref<DeckWheelContact>, stepWheels);
    // The step's wheels, looked up at the first ask of a bridge step; outside a step at every ask.
    Ref<DeckWheelContact> GetStepWheels();
    MIREL_METHOD(GetStepWheels)

private:
    // Step 2 of FindOrCreateJoint: the first joint of one list at the point, ignore skipped.
    Ref<BridgeJoint> FindListedJointAt(bool preview, Ref<BridgeJoint> ignore, float x, float y);
    // The first of CanPlaceLink's rules that refuses the link, as its message; null for none.
    const char* LinkRuleRefusal(PartMaterial material, Ref<BridgeLink> ignoreLink, MirelEngine::Vector2 a,
                                MirelEngine::Vector2 b);
    // The end of LoadBridgeModel: `made` holds the link of each loaded record (null for one
    // refused), newest first; `before` the built joints that were there before it (the anchors).
    // Puts the registry's links, joints and each joint's connections in the order of building the
    // links one after another, oldest first.
    void RestoreBuildOrder(Ref<JointList> before, Ref<LinkList> made);
};

} // namespace Game
