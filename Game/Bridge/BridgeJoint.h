#pragma once

#include "Game/Bridge/BridgeElement.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Math/Vector2.h"

// A node of the bridge: the grid point where links meet. It keeps one connection per attached
// link, and the mass it carries (its own and half of each link's); a joint that is no anchor goes
// when its last link does. It registers with the building controller once its start-up has run,
// or at once when its creator attaches it. Main thread only.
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

    // mass = base + extra when positive, else 0; the body, when there is one, never gets 0.
    void ApplyMass();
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
    MirelEngine::Vector2 GetGridCell() const { return gridCell; }
    // The attached links that are still alive, in connection order, as a new list.
    Ref<LinkList> GetLinks();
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
    void Unregister();
};

} // namespace Game
