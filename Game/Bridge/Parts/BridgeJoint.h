#pragma once

#include "Game/Bridge/Parts/BridgeElement.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Physics/Collision.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

// A node of the bridge: the grid point where links meet. It keeps one connection per attached
// link, and the mass it carries (its own and half of each link's); a joint that is no anchor goes
// when its last link does. It registers with the building controller once its start-up has run,
// or at once when its creator attaches it. While the bridge is simulated its rigid body is moved
// by the game's own spring model: each fixed step it sums its links' spring forces, a
// speed-limited drag and its weight into a force for the physics engine, and overwrites its
// velocity with one in which the motion relative to each neighbour along their link is damped.
// Anchors never move. Vectors are in grid units unless named world. Main thread only.
namespace Game
{

class BridgeLink;

// One attached link and which of its ends (0 or 1) the joint is.
class JointConnection final : public System::Object
{
    MIREL_CLASS(JointConnection, System::Object, "Game", "JointConnection")

    MIREL_FIELD(Ref<BridgeLink>, link);
    MIREL_FIELD(int32_t, end) = 0;
};

class BridgeJoint : public BridgeElement
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeJoint, BridgeElement, "Game", "BridgeJoint")
    BridgeJoint() : BridgeElement() {}

    using ConnectionList = System::Collections::Generic::List<Ref<JointConnection>>;
    using LinkList = System::Collections::Generic::List<Ref<BridgeLink>>;

    MIREL_FIELD(Ref<MirelEngine::Material>, overrideMaterial);
    // An anchor: part of the level, never moved, never removed by the player.
    MIREL_FIELD(bool, isFixed) = false;
    MIREL_FIELD(int32_t, anchorKind) = 0;
    MIREL_FIELD(Ref<ConnectionList>, connections);
    MIREL_FIELD(float, mass) = 0.0f;
    MIREL_FIELD(float, baseMass) = 0.0f;
    MIREL_FIELD(float, extraMass) = 0.0f;
    MIREL_FIELD(MirelEngine::Vector2, gridCell);
    MIREL_FIELD(bool, isRegistered) = false;
    MIREL_FIELD(MirelEngine::Vector2, pendingVelocity);
    // The marker centre's own material, kept while the loose-end material stands in for it.
    MIREL_FIELD_F(Ref<MirelEngine::Material>, joinedMarkerMaterial, Mirel::ScriptRuntime::kFieldPrivate);

    // Anchors' debug lines.
    static inline const MirelEngine::Color debugColour{1.0f, 0.3f, 0.2f, 1.0f};
    // Free building (a debug switch): every joint's step yields no force and no velocity.
    static inline bool freeBuild = false;
    static bool get_freeBuild() { return freeBuild; }
    static void set_freeBuild(bool value) { freeBuild = value; }
    MIREL_METHOD(get_freeBuild)
    MIREL_METHOD(set_freeBuild)

    // mass = base + extra when positive, else 0; the body, when there is one, never gets 0.
    void ApplyMass();
    void SetExtraMass(float value)
    {
        extraMass = value;
        ApplyMass();
    }
    // The body's mass when it is made.
    float GetMass() override { return mass; }
    MIREL_METHOD(SetExtraMass)
    MIREL_METHOD(GetMass)
    // Appends the connection and takes on half of the link's mass.
    void AddConnection(Ref<BridgeLink> link, int32_t end);
    // Drops the link's first connection and its half mass; a joint that is no anchor and is left
    // without links despawns. A link that is not connected is warned about.
    void RemoveConnection(Ref<BridgeLink> link);
    // Back to the pool (or destroyed), then unregistered.
    void Despawn();
    bool IsRegistered() { return !controller.IsNull() && isRegistered; }
    // The transform's world position as a grid point.
    MirelEngine::Vector2 GetGridPosition();
    // The body's position as a grid point while there is a body, else GetGridPosition.
    MirelEngine::Vector2 GetBodyGridPosition();
    MirelEngine::Vector2 GetGridCell() const { return gridCell; }
    // Stores the grid cell and moves the transform onto it.
    void SetGridCell(float x, float y);
    // Back onto the grid cell; a body that is not kinematic stops.
    void ResetToCell();
    // The attached links that are still alive, in connection order, as a new list.
    Ref<LinkList> GetLinks();
    // Zero for an anchor or without a body.
    MirelEngine::Vector2 GetGridVelocity();
    // GetGridVelocity and GetGridPosition, read once per bridge step while the controller steps
    // the bridge (the velocity kept up to date by SetGridVelocity; nothing moves a transform
    // during a step); read each time outside a step.
    MirelEngine::Vector2 GetStepVelocity()
    {
        return IsStepStateCurrent() ? m_StepVelocity : GetGridVelocity();
    }
    MirelEngine::Vector2 GetStepGridPosition()
    {
        return IsStepStateCurrent() ? m_StepPosition : GetGridPosition();
    }
    // The running bridge step's number, set by the controller for the length of its step; 0
    // outside one.
    static inline int32_t stepStamp = 0;
    // The velocity a neighbour's step reads of this joint: the step's state when this step has
    // read it already, else GetStepVelocity of a living joint, and none of a destroyed one.
    MirelEngine::Vector2 GetNeighbourStepVelocity()
    {
        if (stepStamp != 0 && m_StepIndex == stepStamp)
            return m_StepVelocity;
        return MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(this)) ? GetStepVelocity()
                                                                               : MirelEngine::Vector2{0.0f, 0.0f};
    }
    // The bridge step's first read of the body's velocity and the transform's position, taken
    // before anything in the step reads them (nothing in the step moves a joint before its own
    // step writes its velocity).
    void ReadStepStateAhead()
    {
        if (stepStamp != 0 && m_StepIndex != stepStamp && !controller.IsNull())
            ReadStepState();
    }
    // The step state's velocity when the running bridge step has read it already, else null.
    const MirelEngine::Vector2* PeekStepVelocity() const
    {
        return stepStamp != 0 && m_StepIndex == stepStamp ? &m_StepVelocity : nullptr;
    }
    // The step state's position when the running bridge step has read it already, else null.
    const MirelEngine::Vector2* PeekStepGridPosition() const
    {
        return stepStamp != 0 && m_StepIndex == stepStamp ? &m_StepPosition : nullptr;
    }
    // Ignored for an anchor or without a body.
    void SetGridVelocity(float x, float y);
    // Forces on the body while there is one.
    void AddWorldForce(MirelEngine::Vector3 force);
    void AddGridForce(MirelEngine::Vector2 force);
    // The velocity change of an impulse, applied at the next fixed step instead of any earlier
    // one; a joint without mass (no joint mass and no link) takes none.
    void AddImpulse(MirelEngine::Vector3 worldImpulse);
    // Anchors lose their body, others get one; the parent part follows.
    void SetFixed(bool fixed);
    // The controller's joint price; an anchor, or a joint without controller, costs nothing.
    int32_t GetPrice();
    // The override material when set, else the controller's joint material.
    void ApplyMaterial();
    // A built joint that holds one built link only, a loose end, shows its marker's centre in the
    // controller's loose-joint material, so that an end left beside a joint is not taken for joined.
    bool IsLooseEnd();
    void RefreshLooseEnd();
    MIREL_METHOD(IsLooseEnd)
    MIREL_METHOD(RefreshLooseEnd)
    MIREL_METHOD(GetBodyGridPosition)
    MIREL_METHOD(SetGridCell)
    MIREL_METHOD(ResetToCell)
    MIREL_METHOD(GetGridVelocity)
    MIREL_METHOD(SetGridVelocity)
    MIREL_METHOD(AddWorldForce)
    MIREL_METHOD(AddGridForce)
    MIREL_METHOD(AddImpulse)
    MIREL_METHOD(SetFixed)
    MIREL_METHOD(GetPrice)
    MIREL_METHOD(ApplyMaterial)

    // This step's force and new velocity: the spring forces of the intact links (a slack cable
    // counts for nothing), the drag, the weight, and the velocity whose motion along each counted
    // link relative to its other end decays by exp(-relativeDamping * dt), averaged over them.
    MirelEngine::Vector2 ComputeStep(MirelEngine::Vector2& newVelocity);
    // With a body and a controller: the step's force to the body, and the new velocity plus the
    // pending impulse's written at once, so joints stepped later read it.
    void FixedStep();
    MIREL_METHOD(FixedStep)

    // Anchors' debug lines, seen in the editor only.
    void Update();
    // A fast joint's impact sounds.
    void OnCollisionEnter(Ref<MirelEngine::Collision> collision);
    static constexpr const char* kImpactSound = "BridgeJointImpact";
    MIREL_METHOD(ApplyMass)
    MIREL_METHOD(AddConnection)
    MIREL_METHOD(RemoveConnection)
    MIREL_METHOD(Despawn)
    MIREL_METHOD(IsRegistered)
    MIREL_METHOD(GetGridPosition)
    MIREL_METHOD(GetGridCell)
    MIREL_METHOD(GetLinks)

    // The start-up's second step for this controller: renderer on, grid cell from the position, a
    // preview joint made non-physical, registered, the controller's joint mass taken. Once
    // registered it does nothing, so the creator's call and the joint's own injection may both run
    // it.
    void RegisterWith(Ref<BuildingController> owner);
    MIREL_METHOD(RegisterWith)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)

private:
    friend class BridgeStepTable;

    void Unregister();
    // The step state, copied into the controller's step table where the table lists this joint.
    void MirrorStepState();
    // The body's velocity and the transform's position as this bridge step first read them;
    // valid while m_StepIndex is the controller's step count during a step.
    bool IsStepStateCurrent()
    {
        if (stepStamp == 0)
            return false;
        // Only a joint with a controller reads its state.
        if (m_StepIndex == stepStamp)
            return true;
        if (controller.IsNull())
            return false;
        ReadStepState();
        return true;
    }
    void ReadStepState();
    // ComputeStep's body, written into FixedStep as well.
    MirelEngine::Vector2 StepValues(MirelEngine::Vector2& newVelocity);
    // SetGridVelocity for a joint that is no anchor and has its body.
    void WriteBodyVelocity(float x, float y);

    int32_t m_StepIndex = -1;
    MirelEngine::Vector3 m_StepWorldVelocity{};
    MirelEngine::Vector2 m_StepVelocity{};
    MirelEngine::Vector2 m_StepPosition{};
    // Where the controller's step table last listed this joint; checked against the table's list.
    int32_t m_StepSlot = -1;
};

} // namespace Game
