#pragma once

#include "Game/Bridge/Parts/BridgeContactDamping.h"
#include "Game/Bridge/BridgeStepTable.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Bridge/Parts/CanAffordMore.h"
#include "Game/GameLayers.h"
#include "Game/Persistence/BridgeTypes.h"
#include "ScriptAPI/Math/Matrix4x4.h"

// A straight part of the bridge between two joints: a beam, a deck piece or a cable. Its ends are
// the two joints it is connected to; it is listed with the building controller while it exists.
// While intact it has no body of its own: it is a spring whose force its joints apply to
// themselves, computed once per fixed step. It smooths its stress (force over the material's break
// force) every fixed step and breaks in the frame after the smoothed stress passes 1: it detaches
// from its joints, takes a body of its own and falls as debris. Vectors are in grid units. Main
// thread only.

namespace Game::Persistence
{
class BridgePartRecord;
} // namespace Game::Persistence

namespace Game
{
class DeckWheelContact;
class StressDisplay;
} // namespace Game

namespace Game
{

// What the joints' walk of a running bridge step reads of a link: written by the link's own step
// once its spring force and vector are measured at the step's fixed time, for the step whose number
// it carries (BridgeJoint::stepStamp). The ends are those of that moment; a break, a set-up, a
// detach or the link's end clear it.
struct LinkStepRecord
{
    int32_t stamp = 0;
    // Whether the link takes part in its joints' step: a tension-only link that does not pull does
    // not.
    bool counted = false;
    BridgeJoint* ends[2] = {nullptr, nullptr};
    // The spring force on end 1; end 0 gets its opposite.
    MirelEngine::Vector2 force{};
    // End 1 minus end 0, and its square length.
    MirelEngine::Vector2 vector{};
    float squaredLength = 0.0f;
};

// What a deck link measures once per step for its wheel contacts: its world frame (origin end 0,
// along and across unit world vectors), the normal in grid units, the length and the ends.
struct DeckFrame
{
    MirelEngine::Vector3 origin{};
    MirelEngine::Vector3 along{};
    MirelEngine::Vector3 across{};
    MirelEngine::Vector2 normal{};
    float length = 0.0f;
    BridgeJoint* ends[2] = {nullptr, nullptr};
    // The ends' mean grid velocity, read at the first wheel that needs it: most links of a step
    // carry no wheel.
    MirelEngine::Vector2 MeanVelocity()
    {
        if (!m_HasMeanVelocity)
        {
            m_MeanVelocity = (ends[0]->GetStepVelocity() + ends[1]->GetStepVelocity()) * 0.5f;
            m_HasMeanVelocity = true;
        }
        return m_MeanVelocity;
    }
    // A world point in link coordinates, grid units: x from end 0 along the link, y across it.
    MirelEngine::Vector2 ToLink(MirelEngine::Vector3 world) const
    {
        const MirelEngine::Vector3 d = world - origin;
        return MirelEngine::Vector2{MirelEngine::Vector3Dot(d, along) * 0.5f,
                                    MirelEngine::Vector3Dot(d, across) * 0.5f};
    }

private:
    MirelEngine::Vector2 m_MeanVelocity{};
    bool m_HasMeanVelocity = false;
};

class VehicleWheel;

class BridgeLink : public BridgeElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeLink, BridgeElement, "Game", "BridgeLink")
    BridgeLink();

    using JointArray = System::TypeArrayOf<BridgeJoint>;

    // Seconds a broken link stays before it goes, when broken parts are removed.
    static constexpr float kDebrisLifetime = 2.5f;
    // The child whose trigger box the building input's picks meet.
    static constexpr const char* kPickChild = "Pick";
    // The audio id of a breaking link, and the layers of links by role and of debris.
    static constexpr const char* kBreakSound = "BridgeLinkBreak";
    static constexpr const char* kImpactSound = "BridgeLinkImpact";
    static constexpr const char* kDeckLayer = GameLayers::kDeck;
    static constexpr const char* kSupportLayer = GameLayers::kSupport;
    static constexpr const char* kDebrisLayer = GameLayers::kDebris;
    static constexpr const char* kLooseDebrisLayer = GameLayers::kDebris2;
    // The layers whose bodies hand their momentum to an intact link they hit.
    static constexpr const char* kVehicleLayer = GameLayers::kVehicle;
    static constexpr const char* kImpactLayer = GameLayers::kImpact;

    MIREL_FIELD(int32_t, linkId) = 0;
    MIREL_FIELD(bool, isBroken) = false;
    MIREL_FIELD(bool, isActive) = false;
    MIREL_FIELD(PartMaterial, material) = PartMaterial::Basic;
    MIREL_FIELD(Ref<JointArray>, ends);
    MIREL_FIELD(float, restLength) = 0.0f;
    MIREL_FIELD(float, mass) = 0.0f;
    MIREL_FIELD(int32_t, texturesPerSegment) = 1;
    // Grid units per texture segment.
    MIREL_FIELD(float, segmentLength) = 1.0f;
    // End 1 minus end 0, at vectorTime.
    MIREL_FIELD(MirelEngine::Vector2, vector);
    // Smoothed; the link breaks above 1.
    MIREL_FIELD(float, stress) = 0.0f;
    MIREL_FIELD(Ref<StressDisplay>, stressDisplay);
    MIREL_FIELD(Ref<IBridgeContactDamping>, vehicleRegistry);
    MIREL_FIELD(Ref<ICanAffordMore>, scoreEvaluator);
    MIREL_FIELD(MirelEngine::Vector2, visualStart);
    MIREL_FIELD(MirelEngine::Vector2, visualEnd);
    // The spring force on end 1 at forceTime.
    MIREL_FIELD(MirelEngine::Vector2, cachedForce);
    MIREL_FIELD(float, forceTime) = 0.0f;
    MIREL_FIELD(float, vectorTime) = 0.0f;
    MIREL_FIELD(float, breakTime) = 0.0f;
    MIREL_FIELD(bool, showInvalid) = false;
    MIREL_FIELD(bool, usesVertexColours) = false;
    MIREL_FIELD(bool, isDeck) = false;
    // The visual's world length (its local x scale).
    MIREL_FIELD(float, visualLength) = 0.0f;
    MIREL_FIELD(float, textureTiling) = 0.0f;
    // The trigger box on the link's "Pick" child that the building input's pick casts meet, when
    // the link's prefab has one.
    MIREL_FIELD_F(Ref<MirelEngine::Collider>, pickShape, Mirel::ScriptRuntime::kFieldPrivate);

    // The last id handed out; the first link gets 1.
    static inline int32_t nextLinkId = 0;

    // The body's mass once broken.
    float GetMass() override { return mass; }
    MIREL_METHOD(GetMass)

    // Connects the link between the joints (end 0, end 1) with its material and role and registers
    // it; a missing joint is logged and stops the set-up. A preview link shows as invalid when
    // asked to, or when the budget allows no more.
    void Setup(PartMaterial linkMaterial, Ref<BridgeJoint> jointA, Ref<BridgeJoint> jointB, LinkRole role, bool preview,
               bool invalid);
    MIREL_METHOD(Setup)

    // End 0 or 1; another index raises IndexOutOfRangeException.
    Ref<BridgeJoint> GetEnd(int32_t index) { return (*ends)[index]; }
    // The grid position of that end's transform.
    MirelEngine::Vector2 GetEndGridPosition(int32_t index) { return GetEnd(index)->GetGridPosition(); }
    // 0, 1, or -1 for a joint that is neither end.
    int32_t IndexOfEnd(Ref<BridgeJoint> joint)
    {
        BridgeJoint* which = joint.Get();
        if (which == nullptr)
            return -1;
        const int32_t count = ends->GetLength();
        const Ref<BridgeJoint>* slots = ends->Data();
        return count > 0 && slots[0].Get() == which ? 0 : count > 1 && slots[1].Get() == which ? 1 : -1;
    }
    // For end 0 then end 1: a living joint drops its connection to this link, and the slot is
    // cleared.
    void Detach();
    // Tells the controller that the link is gone, then forgets it.
    void Unregister();
    // Back to the pool (or destroyed), then unregistered.
    void Despawn();
    bool IsRegisteredAndActive() { return !controller.IsNull() && isActive; }
    MIREL_METHOD(GetEnd)
    MIREL_METHOD(GetEndGridPosition)
    MIREL_METHOD(IndexOfEnd)
    MIREL_METHOD(Detach)
    MIREL_METHOD(Unregister)
    MIREL_METHOD(Despawn)
    MIREL_METHOD(IsRegisteredAndActive)

    // End 1 minus end 0, measured once per fixed step.
    MirelEngine::Vector2 GetVector();
    // The same at the fixed time now, which the caller has read.
    MirelEngine::Vector2 GetVector(float now)
    {
        if (vectorTime != now)
        {
            vector = GetEnd(1)->GetStepGridPosition() - GetEnd(0)->GetStepGridPosition();
            vectorTime = now;
        }
        return vector;
    }
    void UpdateVector();
    // The rest length once broken, else the length of the last measured vector.
    float GetCurrentLength() { return isBroken ? restLength : vector.Vector2Magnitude(); }
    // How much shorter than at rest, halved: 0 once broken or when not shorter.
    float GetSlack();
    MIREL_METHOD_SIG(GetVector, MirelEngine::Vector2 (BridgeLink::*)())
    MIREL_METHOD(UpdateVector)
    MIREL_METHOD(GetCurrentLength)
    MIREL_METHOD(GetSlack)

    // The spring force on end 1 along the link (end 0 gets its opposite); none once broken, and
    // none, with an error, at zero length.
    MirelEngine::Vector2 ComputeSpringForce();
    // The spring force on that end, computed once per fixed step; a joint that is no end gets
    // none, with an error.
    MirelEngine::Vector2 ForceOn(Ref<BridgeJoint> joint);
    // ForceOn for the joint at the given end, as its connection records it.
    MirelEngine::Vector2 ForceOnEnd(BridgeJoint* joint, int32_t end, float now)
    {
        const bool recorded = (end == 0 || end == 1) && ends->GetLength() == 2 && ends->Data()[end].Get() == joint;
        if (!recorded || controller.IsNull() || forceTime < now)
            return ForceOn(Ref<BridgeJoint>(joint), now);
        return end == 1 ? cachedForce : -cachedForce;
    }
    MirelEngine::Vector2 ForceOn(Ref<BridgeJoint> joint, float now)
    {
        const int32_t end = controller.IsNull() || forceTime < now ? -1 : IndexOfEnd(joint);
        if (end < 0)
            return ComputeForceOn(joint, now);
        return end == 1 ? cachedForce : -cachedForce;
    }
    // The record of the running bridge step for the joint at the given end, or null when the link
    // has none for this step or the joint is not at that end: the joint then takes the full walk.
    const LinkStepRecord* GetStepRecord(const BridgeJoint* joint, int32_t end) const
    {
        return m_Step.stamp == BridgeJoint::stepStamp && m_Step.stamp != 0 && (end == 0 || end == 1) &&
                       m_Step.ends[end] == joint
                   ? &m_Step
                   : nullptr;
    }
    // |force| / break force of the material; 0 without end 0.
    float GetInstantStress();
    // While simulated, stress and the displayed value move toward the instant stress at their
    // smoothing rates; otherwise both are 0.
    void SmoothStress();
    MIREL_METHOD(ComputeSpringForce)
private:
    // ForceOn's slow path: no controller, a force to compute, or a joint that is no end.
    MirelEngine::Vector2 ComputeForceOn(Ref<BridgeJoint> joint, float now);

public:
    MIREL_METHOD_SIG(ForceOn, MirelEngine::Vector2 (BridgeLink::*)(Ref<BridgeJoint>))
    MIREL_METHOD(GetInstantStress)
    MIREL_METHOD(SmoothStress)

    // The controller's step of every link, before the joints': stress smoothing, and a broken
    // link's weight and, when broken parts are removed, its end.
    void FixedStep();
    // FixedStep of an intact link of a simulated bridge inside the controller's step, both of whose
    // ends the step has read already: the same measure over the ends' step state, without the
    // general path's looks (BridgeLinkStep.h). False, leaving the rest to FixedStep, for any other
    // link, and at zero length, which FixedStep reports.
    bool StepIntact(BuildingController& owner);
    // StepIntact in its two halves: the looks and the spring force (false, with nothing measured
    // but the vector, where StepIntact would be false, and for a missing material block), then
    // the stress, the display's value and the record. Between them the controller measures the
    // next link, whose measure does not wait on this link's stress.
    // With the link's registry index, the ends' step state is read from the controller's step
    // table, and the record of the step is written there, while the table lists the link with
    // these ends (the slot passed on to FinishIntact; null: the link's own record).
    bool MeasureIntact(BuildingController& owner, int32_t index = -1, BridgeStepTable::LinkSlot** tabled = nullptr);
    void FinishIntact(BuildingController& owner, BridgeStepTable::LinkSlot* tabled = nullptr);
    // Every frame: a broken link's speed is clamped; an intact one breaks once its stress is past 1,
    // else follows its joints; then the stress display refreshes.
    void Update();
    // The sound, a body of its own with the mean velocity of its ends, detached, on the debris
    // layer, spun at random, and reported to the controller.
    void Break();
    MIREL_METHOD(FixedStep)
    MIREL_METHOD(Break)

    // While intact, the momentum of what hits it goes to its joints (TransferMomentum); once
    // broken, a fast link's impacts sound.
    void OnCollisionEnter(Ref<MirelEngine::Collision> collision);
    // The impact mass of what hit: on the vehicle layer the vehicle's interaction mass times its
    // collision factor, or without a vehicle the mass of the other body; on the impact layer the
    // mass its impact-mass component names; 0 elsewhere.
    float GetImpactMass(Ref<MirelEngine::Collision> collision);
    // The collision's relative velocity times the impact mass, its part along the link kept only
    // to impactAlongShare, shared between the ends by where the first contact lies along the
    // link. Nothing for a contact beyond the ends or a mass that is not positive.
    void TransferMomentum(Ref<MirelEngine::Collision> collision);
    MIREL_METHOD(GetImpactMass)
    MIREL_METHOD(TransferMomentum)

    // The deck or support layer, or once broken the debris layer of the broken-part mode; a layer
    // name the project does not know leaves the layer as it is.
    void SetLayer(bool broken);
    // The price: pricePerLength * (restLength + 1), rounded, down to a multiple of 50; nothing
    // without controller or for a material without a price.
    int32_t GetCost();
    // The stress display repaints at its next refresh.
    void InvalidateStressColour();
    MIREL_METHOD(SetLayer)
    MIREL_METHOD(GetCost)
    MIREL_METHOD(InvalidateStressColour)
    MIREL_METHOD(UpdateVisual)

    // --- Geometry (BridgeLinkGeometry.cpp) ---
    // Two points closer than this are the same end of a segment: the square of 1e-5.
    static constexpr float kSameEndSquared = 1e-10f;
    // The tolerance of the hit test past the ends and beside the link, and of a visual's ends.
    static constexpr float kGeometryTolerance = 0.01f;

    // The link's frame in world units: column 0 its world direction (zero for a vector not longer
    // than 1e-5), column 1 that crossed with +z, column 2 +z, column 3 end 0's world position. Its
    // inverse takes a world point to (along, across) the link in world units.
    MirelEngine::Matrix4x4 GetWorldFrame();
    // The same in grid units, about end 0's grid position.
    MirelEngine::Matrix4x4 GetGridFrame();
    // A grid point as (along the link from end 0, across it).
    MirelEngine::Vector2 ToLinkCoordinates(MirelEngine::Vector2 point);
    // Whether the grid point lies on the link: from 0.01 before end 0 to 0.01 past end 1, and at
    // most tolerance + 0.01 beside it.
    bool HitTest(MirelEngine::Vector2 point, float tolerance);
    // Whether the proposed segment lies on top of this link's segment between its joints' grid
    // cells, either covering the other; nothing overlaps a link without controller.
    bool Overlaps(MirelEngine::Vector2 start, MirelEngine::Vector2 end);
    // Whether A-B covers C-D: both ends shared, or within maxAngle degrees of parallel with an end
    // not shared with C-D lying beside it within maxDistance.
    static bool SegmentCovers(MirelEngine::Vector2 a, MirelEngine::Vector2 b, MirelEngine::Vector2 c,
                              MirelEngine::Vector2 d, float maxAngle, float maxDistance);
    // Whether p projects onto C-D and lies nearer its line than maxDistance.
    static bool PointNearSegment(MirelEngine::Vector2 p, MirelEngine::Vector2 c, MirelEngine::Vector2 d,
                                 float maxDistance);
    MIREL_METHOD(GetWorldFrame)
    MIREL_METHOD(GetGridFrame)
    MIREL_METHOD(ToLinkCoordinates)
    MIREL_METHOD(HitTest)
    MIREL_METHOD(Overlaps)
    MIREL_METHOD(SegmentCovers)
    MIREL_METHOD(PointNearSegment)

    // Places the link's transform between its joints' bodies (its mesh runs along local -x, one
    // world unit at scale 1) with one texture tile per texturesPerSegment segments; ends that
    // moved no more than 0.01 since the last placement leave everything as it is.
    void UpdateVisual();
    // The pick shape is on only while the link can be picked: built (no preview), intact and set
    // up, and the bridge not running. It meets no layer, so it never takes part in a run; it is
    // off while the bridge runs all the same, so that a broken link's body never takes it in.
    void RefreshPickShape();
    // Stores the tiling; without vertex colours every material of the renderer takes it as its
    // main texture's x scale (the stress display hands it to the shader otherwise).
    void SetTextureTiling(float tiling);
    // Gives the target's renderer this link's material, keeping the target's main texture scale.
    void ApplyMaterialKeepingScale(Ref<MirelEngine::GameObject> target);
    MIREL_METHOD(UpdateVisual)
    MIREL_METHOD(RefreshPickShape)
    MIREL_METHOD(SetTextureTiling)
    MIREL_METHOD(ApplyMaterialKeepingScale)

    // The link's part record: material, end 0's and end 1's grid cells, deck or support.
    Ref<Persistence::BridgePartRecord> ToRecord();
    // Whether the record's points are the ends' grid positions, in either order.
    bool MatchesRecord(Ref<Persistence::BridgePartRecord> record);
    MIREL_METHOD(ToRecord)
    MIREL_METHOD(MatchesRecord)

    // --- Wheel contact on a deck (BridgeLinkWheelContact.cpp) ---
    // The grid unit's world length: link coordinates are world coordinates in the link's frame,
    // halved.
    static constexpr float kWorldPerGrid = 2.0f;
    // The clearance a wheel is left at beyond the contact margin's reach.
    static constexpr float kPenetrationClearance = 0.01f;

    // An intact deck link's contact with every wheel of the step (the controller's shared list):
    // each wheel over the link that dips into the deck is pushed out along the normal, its normal
    // speed relative to the link damped, its contact recorded, and the reaction shared between the
    // ends by where it stands. Nothing for another link, without controller or at zero length.
    void ApplyWheelContacts();
    // The same over the wheels of the given query.
    void ApplyWheelContacts(Ref<DeckWheelContact> found);
    // One wheel's contact with this link, in the frame measured for the step; position is the
    // body's, kept up to date when the contact moves the body.
    void ContactWheel(DeckFrame& frame, VehicleWheel& wheel, MirelEngine::Rigidbody& body,
                      MirelEngine::Vector3& position);
    // Keeps a wheel from passing through the deck between two steps (a, b: its last and present
    // body positions in link coordinates; reach r): true when the body was moved.
    bool CorrectPenetration(DeckFrame& frame, MirelEngine::Rigidbody& body, MirelEngine::Vector3& position,
                            MirelEngine::Vector2 a, MirelEngine::Vector2 b, float reach);
    // The body keeps its motion along the link and loses its motion along the normal (world)
    // relative to the link's mean velocity m (grid units).
    static void RemoveNormalVelocity(MirelEngine::Rigidbody& body, MirelEngine::Vector2 meanVelocity,
                                     MirelEngine::Vector3 normal);
    // This step's frame: the link's world frame, its grid normal, length and ends.
    bool MeasureDeckFrame(DeckFrame& frame);
    MIREL_METHOD_SIG(ApplyWheelContacts, void (BridgeLink::*)())

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnDestroyEx() override
    {
        m_Step = LinkStepRecord{};
        Unregister();
    }
    MIREL_METHOD(OnDestroyEx)

private:
    // In a running bridge step, once the force and the vector are those of the step's fixed time.
    void RecordStep(float now);
    // The record for these ends, of the force and vector of this step.
    void WriteStepRecord(BridgeJoint* start, BridgeJoint* end);

    LinkStepRecord m_Step;
    // Where the controller's step table last listed this link; checked against the table's list.
    int32_t m_StepSlot = -1;
    friend class BridgeStepTable;
};

} // namespace Game
