#pragma once

#include "Game/Bridge/BridgeContactDamping.h"
#include "Game/Bridge/BridgeJoint.h"
#include "Game/Bridge/BridgeTypes.h"
#include "Game/Bridge/CanAffordMore.h"
#include "Game/Bridge/StressDisplay.h"

// A straight part of the bridge between two joints: a beam, a deck piece or a cable. Its ends are
// the two joints it is connected to; it is listed with the building controller while it exists.
// While intact it has no body of its own: it is a spring whose force its joints apply to
// themselves, computed once per fixed step. It smooths its stress (force over the material's break
// force) every fixed step and breaks in the frame after the smoothed stress passes 1: it detaches
// from its joints, takes a body of its own and falls as debris. Vectors are in grid units. Main
// thread only.
namespace Game
{

class BridgeLink : public BridgeElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeLink, BridgeElement, "Game", "BridgeLink")
    BridgeLink();

    using JointArray = System::TypeArrayOf<BridgeJoint>;

    // Seconds a broken link stays before it goes, when broken parts are removed.
    static constexpr float kDebrisLifetime = 2.5f;
    // The audio id of a breaking link, and the layers of links by role and of debris.
    static constexpr const char* kBreakSound = "BridgeLinkBreak";
    static constexpr const char* kImpactSound = "BridgeLinkImpact";
    static constexpr const char* kDeckLayer = "BridgeDeck";
    static constexpr const char* kSupportLayer = "BridgeSupport";
    static constexpr const char* kDebrisLayer = "Debris";
    static constexpr const char* kLooseDebrisLayer = "LooseDebris";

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

    // The last id handed out; the first link gets 1.
    static inline int32_t nextLinkId = 0;

    // The body's mass once broken.
    float GetMass() override { return mass; }
    MIREL_METHOD(GetMass)

    // Connects the link between the joints (end 0, end 1) with its material and role and registers
    // it; a missing joint is logged and stops the set-up. A preview link shows as invalid when
    // asked to, or when the budget allows no more.
    void Setup(PartMaterial linkMaterial, Ref<BridgeJoint> jointA, Ref<BridgeJoint> jointB, LinkRole role,
               bool preview, bool invalid);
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
    MIREL_METHOD_SIG(GetVector, MirelEngine::Vector2 (BridgeLink::*)())
    MIREL_METHOD(UpdateVector)
    MIREL_METHOD(GetCurrentLength)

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
    // Every frame: a broken link's speed is clamped; an intact one breaks once its stress is past 1,
    // else follows its joints; then the stress display refreshes.
    void Update();
    // The sound, a body of its own with the mean velocity of its ends, detached, on the debris
    // layer, spun at random, and reported to the controller.
    void Break();
    MIREL_METHOD(FixedStep)
    MIREL_METHOD(Break)

    // Once broken, a fast link's impacts sound. (An intact link hands the momentum of what hits it
    // to its joints once its frame is known.)
    void OnCollisionEnter(Ref<MirelEngine::Collision> collision);

    // The deck or support layer, or once broken the debris layer of the broken-part mode; a layer
    // name the project does not know leaves the layer as it is.
    void SetLayer(bool broken);
    // The price: pricePerLength * (restLength + 1), rounded, down to a multiple of 50; nothing
    // without controller or for a material without a price.
    int32_t GetCost();
    // The stress display repaints at its next refresh.
    void InvalidateStressColour();
    // Places the visual between the joints.
    void UpdateVisual() {}
    MIREL_METHOD(SetLayer)
    MIREL_METHOD(GetCost)
    MIREL_METHOD(InvalidateStressColour)
    MIREL_METHOD(UpdateVisual)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnDestroyEx() override { Unregister(); }
    MIREL_METHOD(OnDestroyEx)
};

} // namespace Game
