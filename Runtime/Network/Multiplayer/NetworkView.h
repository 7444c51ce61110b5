#pragma once

#include "Platform/Net/BitStream.h"
#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Network/Multiplayer/NetworkViewID.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>
#include <vector>

// The component that ties a game object to the legacy network: its network view id, the one
// observed component whose state it keeps in step between peers (a rigid body, a transform, a
// legacy animation, or a script through its "OnSerializeNetworkView"), and per player slot whether
// the view is in scope and whether the initial state went out. The network manager it registered
// with sends through it at the send rate and hands it the states that arrive. Main thread.

class NetworkManager;
class NetworkStatePacker;

namespace Mirel::Net
{
struct RpcParameters;
}

// What a receiver learns of a message: the sender's time in seconds (-1: none), the sender's
// player index (-1: unknown) and the view it is about.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

class NetworkView;

// The script side of network views, which the scripting layer installs; without it scripts take no
// part. Each entry may be null.
struct NetworkScriptHooks
{
    // Packs or reads a script component's state through "OnSerializeNetworkView"; answers whether
    // the component took part.
    bool (*serializeState)(Component& script, NetworkStatePacker& packer, const NetworkMessageInfo& info) = nullptr;
    // Invokes an arriving call on the scripts of the view's game object; the stream stands at the
    // first argument.
    void (*callRPCOnScripts)(NetworkView& view, const char* name, Mirel::Net::BitStream& stream,
                             const NetworkMessageInfo& info) = nullptr;
    // "OnNetworkInstantiate" on every script of the object and below, depth first.
    void (*networkInstantiate)(GameObject& root, const NetworkMessageInfo& info) = nullptr;
    // A script's destroy of the game object with no delay.
    void (*destroy)(GameObject& gameObject) = nullptr;
};
void SetNetworkScriptHooks(const NetworkScriptHooks& hooks);
const NetworkScriptHooks& GetNetworkScriptHooks();

class NetworkView : public Behaviour
{
    MIREL_DECLARE_OBJECT_CLASS(NetworkView, Behaviour, 148)

public:
    enum StateSynchronization
    {
        kStateSynchronizationOff = 0,
        kReliableDeltaCompressed = 1,
        kUnreliable = 2,
    };

    explicit NetworkView(MemoryLabel label) : Behaviour(label) {}
    ~NetworkView() override;

    void InitializeAfterLoad(int awakeMode) override;
    void ResetToDefaults() override;
    void CleanupBeforeDestroy() override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& viewID);
    const Mirel::Net::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetupSceneViewID();
    int GetGroup() const { return m_Group; }
    void SetGroup(int group) { m_Group = group; }
    int GetStateSynchronization() const { return m_StateSynchronization; }
    // Moves a registered view into the list its mode belongs to.
    void SetStateSynchronization(int mode);
    Component* GetObserved() const;
    void SetObserved(Component* component);
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }

    void Send(const Mirel::Net::SystemAddress& target, bool broadcast);
    void SendToAllButOwner() { Send(m_OwnerAddress, true); }
    bool PackState(Mirel::Net::BitStream& stream, std::vector<uint8_t>* deltaOut, const uint8_t* reference,
                   size_t referenceSize, uint8_t messageID);
    void UnpackState(Mirel::Net::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    void SetScope(unsigned slot, bool inScope);
    bool CheckScope(unsigned slot);
    void SetInitState(unsigned slot, bool sent);
    bool GetInitState(unsigned slot) const { return slot < m_InitState.size() && m_InitState[slot]; }
    void ClearInitStateAndOwner();
    // A new player slot past the sets: they grow by one, the new slot in scope.
    void GrowPlayerSlots(unsigned count);

    // Routes calls of the name (a script method with the RPC attribute) to RPCCall on every
    // manager's peer, those made later included. Any thread: a name registered off the main thread
    // reaches the peers at the next network update.
    // A name of the engine's own calls ("__RPC" and anything after it) is refused and logged.
    static void RegisterRPCName(const char* name);
    static constexpr const char* kReservedRPCPrefix = "__RPC";
    static bool IsReservedRPCName(const char* name);
    // Main thread.
    static void ApplyPendingRPCNames();
    static bool HasPendingRPCNames();
    static std::vector<core::string> GetRPCNames();
    // The transport's handler of every script call.
    static void RPCCall(Mirel::Net::RpcParameters& parameters);

    // The manager the view registered with: the one of global slot 13 when it did.
    NetworkManager* GetManager() const { return m_Manager; }
    // The manager goes first: the view is in no list any more.
    void ForgetManager() { m_Manager = nullptr; }

private:
    void JoinManager();

    NetworkViewID m_ViewID;
    PPtr<Component> m_Observed;
    Mirel::Net::SystemAddress m_OwnerAddress;
    int m_Group = 0;
    int m_StateSynchronization = kReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    std::vector<bool> m_InitState;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    NetworkManager* m_Manager = nullptr;
};
