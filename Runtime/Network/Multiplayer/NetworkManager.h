#pragma once

#include "Platform/Net/BitStream.h"
#include "Platform/Net/NatPunchthrough.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Network/Multiplayer/NetworkUtility.h"
#include "Runtime/Network/Multiplayer/NetworkViewID.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Utilities/GUID.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The legacy networking's global manager: its stored settings (log level, send rate, the prefabs
// that remote instantiation names by GUID), and at run time the transport peer and what a
// networked game is made of: this peer is a server, a client or disconnected, connected peers are
// numbered players in slots, remote calls are relayed and buffered by the server for players who
// join later, and view-id batches are handed to clients. Messages are taken from the peer and
// dispatched once per frame (the per-frame hook); scripts hear of connections through messages
// broadcast to every game object. Lives in global manager slot 13 and is owned by the object
// system like every manager. Main thread.

class NetworkView;
class ConnectionTester;

namespace Mirel::Net
{
class Peer;
struct Packet;
struct RpcParameters;
enum class Reliability;
} // namespace Mirel::Net

class NetworkManager : public GlobalGameManager
{
    MIREL_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager, 149)

public:
    // GUIDs in the order of their four words, each compared unsigned.
    struct GUIDLess
    {
        bool operator()(const GUID& a, const GUID& b) const
        {
            for (int i = 0; i < 4; ++i)
            {
                if (a.data[i] != b.data[i])
                    return a.data[i] < b.data[i];
            }
            return false;
        }
    };
    using AssetToPrefab = std::map<GUID, PPtr<GameObject>, GUIDLess>;
    using PrefabToAsset = std::map<InstanceID, GUID>;

    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };

    // One connected peer; on a client the only record is the server's.
    struct PlayerRecord
    {
        int playerIndex = -1;
        // The player's slot: indexes the per-view, per-player sets.
        int slot = 0;
        Mirel::Net::SystemAddress address;
        // Groups whose messages from this player are accepted, and whose calls go to it.
        uint32_t receivingGroups = ~0u;
        uint32_t sendingGroups = ~0u;
        bool disconnecting = false;
        bool relayed = false;
        core::string guid;
        // What the player has asked of the server, against its limits: view-id batches handed
        // out, the requests left in its rate's allowance and when (realtime) it was last topped up, and the
        // limits whose refusal has already been logged (one bit per RemoteLimit).
        uint32_t viewIDBatches = 0;
        double requestAllowance = kRequestBurst;
        double allowanceTime = -1.0;
        uint32_t refusalsLogged = 0;
        // The calls and bytes the server may still relay for the player, and when (realtime) they
        // were last topped up.
        double relayCallAllowance = kRelayCallBurst;
        double relayByteAllowance = kRelayByteBurst;
        double relayAllowanceTime = -1.0;
    };

    // The limits of what one remote player may make the server keep or do. Each refusal is
    // logged once per player.
    enum RemoteLimit
    {
        kLimitRequestRate,
        kLimitBufferedCalls,
        kLimitBufferedBytes,
        kLimitViewIDBatches,
        kLimitViewIDs,
        kLimitObjects,
    };

    // A call the server keeps for players who join later, with its own copy of the parameters.
    struct BufferedRPC
    {
        core::string name;
        NetworkViewID viewID;
        int sender = -1;
        uint32_t group = 0;
        std::unique_ptr<Mirel::Net::BitStream> data;
    };

    // Calls and bytes a remote player may have in the buffer for later joiners, and all senders'
    // together.
    static constexpr uint32_t kMaxBufferedCallsPerPlayer = 512;
    static constexpr size_t kMaxBufferedBytesPerPlayer = 256 * 1024;
    static constexpr uint32_t kMaxBufferedCalls = 4096;
    static constexpr size_t kMaxBufferedBytes = 2 * 1024 * 1024;
    // View-id batches a player holds, its first ones included, and the ids of all batches: the
    // compact view-id form carries allocated ids below 2^29.
    static constexpr uint32_t kMaxViewIDBatchesPerPlayer = 64;
    static constexpr uint32_t kMaxAllocatedViewIDs = 1u << 29;
    // Live objects that a player's instantiations made on the server, and all players' together:
    // as many as the buffer keeps calls, since every instantiation is kept there.
    static constexpr size_t kMaxInstantiatedObjectsPerPlayer = 1024;
    static constexpr size_t kMaxInstantiatedObjects = kMaxBufferedCalls;
    // The rate of a player's costly requests (instantiations, batch requests, buffered calls):
    // this many a second on average, this many at once.
    static constexpr double kRequestsPerSecond = 50.0;
    static constexpr double kRequestBurst = 100.0;
    // What the server relays for one player (calls to every player, to one player, and destroys),
    // each copy's bytes counted: calls and bytes a second on average, and at once.
    static constexpr double kRelayCallsPerSecond = 100.0;
    static constexpr double kRelayCallBurst = 200.0;
    static constexpr double kRelayBytesPerSecond = 512.0 * 1024.0;
    static constexpr double kRelayByteBurst = 2.0 * 1024.0 * 1024.0;
    // The relayed copies a receiver that is slow to take them (a level load, its join's replay) may
    // have waiting for it in the server, all senders' together; past it the newest copy of the
    // sender with the most waiting is dropped, so a sender with little waiting always has room.
    static constexpr size_t kRelayQueueShare = 4 * 1024 * 1024;
    // Waiting copies are handed to the transport while the receiver's queue there (bytes sent that
    // it has not taken) is below this, twice the transport's window of 64 KiB in flight: the link is
    // kept busy, a sender's backlog waits in the server, where another sender's copy can pass it,
    // and a copy handed over waits behind little. The senders take turns, each turn this many bytes
    // (carried over to its next turn while its next copy is larger), so a sender of small calls
    // is not held to one call per turn of the senders of large ones.
    static constexpr size_t kRelayFeedBytes = 128 * 1024;
    static constexpr size_t kRelayTurnBytes = 16 * 1024;
    // What a relayed call adds to its parameters on the wire (its id, name length, bit count and
    // timestamp), counted as its bytes.
    static constexpr size_t kRelayCopyOverhead = 16;

    static constexpr float kDefaultSendRate = 15.0f;
    static constexpr int kDefaultMinimumViewIDs = 100;
    static constexpr uint32_t kViewIDBatchSize = 50;
    static constexpr uint16_t kDefaultFacilitatorPort = 50005;
    static constexpr uint16_t kDefaultConnectionTesterPort = 10737;
    static constexpr uint16_t kDefaultProxyPort = 10746;
    // The outside services' hosts when no address was set: the deployment's own names go here.
    // These never resolve, so nothing leaves the machine until a deployment names its hosts.
    static constexpr const char* kDefaultFacilitatorHost = "facilitator.mirel.invalid";
    static constexpr const char* kDefaultConnectionTesterHost = "connectiontester.mirel.invalid";
    static constexpr const char* kDefaultProxyHost = "proxy.mirel.invalid";

    explicit NetworkManager(MemoryLabel label);
    ~NetworkManager() override;

    void ResetToDefaults() override;
    void InitializeAfterLoad(int awakeMode) override;
    void CleanupBeforeDestroy() override;
    bool ManagerFlagQuery() const override { return true; }
    // The quit hook: closes the game when the application has been asked to quit.
    void ManagerHookA() override;
    // The per-frame update: dispatches what arrived, then sends state at the send rate.
    void ManagerHookB() override;
    void NetworkUpdate() { ManagerHookB(); }
    void NetworkOnApplicationQuit() { ManagerHookA(); }

    int GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const PrefabToAsset& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // Native starts, which no script reaches: a server listening on the port (0: the system
    // chooses) of the bind address, and a client connecting to a server. False when the peer
    // cannot start or the host is not known; the outcome of a connection arrives later.
    bool InitializeServer(int connections, uint16_t port, const std::string& bindAddress,
                          const std::string& password = std::string());
    bool Connect(const std::string& host, uint16_t port, const std::string& password = std::string(),
                 const std::string& bindAddress = "127.0.0.1");

    // Connects the running peer to a server (through the proxy when it is used): 0, -2 when the
    // proxy connect is refused, -3 when the direct one is.
    int ClientConnect(const std::string& host, uint16_t port, const std::string& password);

    // The other native starts across networks. Punch-through: the running peer attaches the NAT
    // client and connects to the facilitator (a server keeps that connection); a client started by
    // GUID then asks the facilitator for a route to that server. Internal connect: the addresses
    // are pinged and the first to answer is connected to, within six seconds. The relay proxy: a
    // running server connects to the proxy and asks it for a relay port; a client started with the
    // proxy in use connects through it. The connection test runs on a peer of its own.
    bool ConnectToFacilitator();
    bool ConnectByGUID(uint64_t serverGuid, const std::string& password = std::string(),
                       const std::string& bindAddress = "127.0.0.1");
    bool ConnectInternally(const std::vector<std::string>& hosts, uint16_t port,
                           const std::string& password = std::string(), const std::string& bindAddress = "127.0.0.1");
    void SetProxy(bool useProxy, const Mirel::Net::SystemAddress& address, const std::string& password = std::string());
    bool ConnectToProxy();
    void SetConnectionTesterAddress(const Mirel::Net::SystemAddress& address) { m_ConnectionTesterAddress = address; }
    const Mirel::Net::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    void StartConnectionTest(bool natTypeTest, const std::string& bindAddress = "127.0.0.1");
    int GetConnectionTesterStatus() const { return m_ConnectionTesterStatus; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    const Mirel::Net::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    bool IsInternalConnectPending() const { return m_InternalConnectPending; }

    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPeerType() const { return m_PeerType; }
    Mirel::Net::Peer* GetPeer() { return m_Peer.get(); }
    int GetPlayerCount() const { return static_cast<int>(m_Players.size()); }
    int GetPlayerID() const { return m_PlayerID; }
    std::vector<PlayerRecord> GetPlayers() const { return m_Players; }
    const std::vector<PlayerRecord>& GetPlayerRecords() const { return m_Players; }
    Mirel::Net::SystemAddress GetPlayerAddress(int playerIndex) const;
    Mirel::Net::SystemAddress GetOwnAddress() const;
    Mirel::Net::SystemAddress GetServerAddress() const { return m_ServerAddress; }
    int GetPlayerSlotCount() const { return static_cast<int>(m_PlayerSlots.size()); }
    int GetPlayerIndex(const Mirel::Net::SystemAddress& address) const;
    PlayerRecord* FindPlayer(const Mirel::Net::SystemAddress& address);
    const PlayerRecord* FindPlayer(const Mirel::Net::SystemAddress& address) const;
    PlayerRecord* FindPlayer(int playerIndex);
    const PlayerRecord* FindPlayer(int playerIndex) const;
    bool IsReceivingEnabled(const Mirel::Net::SystemAddress& address, uint32_t group) const;
    bool IsSendingEnabled(const Mirel::Net::SystemAddress& address, uint32_t group) const;
    bool IsPasswordProtected() const;
    bool IsNATEnabled() const { return m_NATEnabled; }
    uint32_t GetSendingGroups() const { return m_SendingGroups; }
    uint64_t GetTime() const;
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int count) { m_MinimumAllocatableViewIDs = count; }

    // The clock of the send tick, in seconds; null restores the time manager's realtime.
    static void SetRealtimeSourceForTesting(double (*source)());

    // The owner of a view id by its batch, and whether it is this peer.
    int GetOwner(const NetworkViewID& viewID) const { return m_ViewIDAllocator.FindOwner(viewID); }
    bool IsMine(const NetworkViewID& viewID) const { return GetOwner(viewID) == m_PlayerID; }

    void SetFacilitatorAddress(const Mirel::Net::SystemAddress& address);
    bool UsesProxy() const { return m_UseProxy; }
    const Mirel::Net::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    uint16_t GetRelayPort() const { return m_RelayPort; }
    const Mirel::Net::Peer& GetPeerConst() const { return *m_Peer; }
    void SetPreviousMasterServerAddress(const Mirel::Net::SystemAddress& address) { m_OldMasterServerAddress = address; }

    // Calls of this name reach the handler when the manager dispatches what arrived.
    void RegisterRPC(const char* name, void (*handler)(Mirel::Net::RpcParameters& parameters));

    void Disconnect(int timeoutMs, bool resetPassword = true);

    // Queues a ping request (the manager keeps a reference until its turn); the per-frame update
    // starts the worker on the oldest one when the worker is free, one at a time.
    void QueuePing(PingTime* ping);
    size_t GetPendingPingCount() const { return m_PendingPings.size(); }
    const PingThread& GetPingThread() const { return m_PingThread; }

    // What a relayed copy carries: a script's call, which waits for a slow receiver only within the
    // relay's share, or a change of the engine's own state (an instantiation, a destroy), which every
    // receiver gets: past the transport's bound a receiver is lost rather than left without it.
    enum class RelayedCopy
    {
        kCall,
        kState,
    };
    // The server's relay and buffer of remote calls.
    void RelayRPC(const core::string& name, int mode, const NetworkViewID& viewID, uint32_t group, uint64_t timestamp,
                  const Mirel::Net::SystemAddress& sender, Mirel::Net::BitStream& parameters,
                  RelayedCopy copy = RelayedCopy::kCall);
    void SendRPCToPlayers(const core::string& name, Mirel::Net::BitStream& parameters,
                          const Mirel::Net::SystemAddress& excluded, const uint64_t* timestamp, uint32_t group,
                          RelayedCopy copy = RelayedCopy::kCall);
    void AddRPCToBuffer(const core::string& name, int sender, const NetworkViewID& viewID, uint32_t group,
                        const Mirel::Net::BitStream& parameters);
    // On a server, whether a remote player's call of that many parameter bytes may be kept for later
    // joiners (its rate and the buffer's limits); the refusal is logged once. Anything else: true.
    bool AdmitBufferedCall(const Mirel::Net::SystemAddress& sender, size_t bytes, const char* name);
    // On a server, whether a remote player's costly request fits its rate; logged once when not.
    bool AdmitRequest(PlayerRecord& player, const char* what);
    // On a server, whether a remote player's call may be relayed as that many copies of that many
    // bytes within its relay allowance, which it then takes; the refusal is logged. Anything else: true.
    // A call whose copies take more than the burst passes when the allowance is full; a removal of
    // state the others hold (a destroy of a live view) always passes. What either takes beyond the
    // allowance is owed, and the player's later relays wait until it has refilled.
    bool AdmitRelay(const Mirel::Net::SystemAddress& sender, size_t bytes, size_t copies, const char* name,
                    bool removesState = false);
    // The players a call of the group reaches when relayed to everyone but the excluded address.
    size_t CountRelayReceivers(const Mirel::Net::SystemAddress& excluded, uint32_t group) const;
    // The calls and bytes kept for a sender (by player index).
    struct BufferUsage
    {
        uint32_t calls = 0;
        size_t bytes = 0;
    };
    BufferUsage GetBufferUsage(int sender) const;
    size_t GetBufferedBytes() const { return m_BufferedBytes; }
    // The live objects a player's instantiations made on this server, and all players' together.
    size_t CountInstantiatedObjects(int playerIndex);
    size_t CountInstantiatedObjects();
    // Whether that many more batches keep every allocated id within the compact form.
    bool HasViewIDBatchesLeft(uint32_t count) const;
    void SendBufferedRPCs(const PlayerRecord& player);
    // The sender is the player the call came from (none: the server's own).
    void RelayRPCToPlayer(const core::string& name, Mirel::Net::BitStream& parameters, int playerIndex,
                          const Mirel::Net::SystemAddress& sender = Mirel::Net::SystemAddress{});
    // Player -1: any; the unassigned view id: any view; bit g of the mask: group g. A client asks
    // the server to prune its buffer instead.
    void RemoveRPCs(int playerIndex, const NetworkViewID& viewID, uint32_t groupMask);
    const std::list<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }

    // The network views: every registered one, and those with state synchronization apart from
    // the others (a view is in at most one of these two).
    void AddSynchronizedView(NetworkView& view);
    void AddOtherView(NetworkView& view);
    void AddToAllViews(NetworkView& view);
    void RemoveView(NetworkView& view);
    void RemoveFromAllViews(NetworkView& view);
    // The view of the id among the synchronized, then the other views; logs when there is none.
    NetworkView* FindView(const NetworkViewID& viewID) const;
    // The same without the log, for lookups on a remote peer's behalf that log their refusal themselves.
    NetworkView* LookUpView(const NetworkViewID& viewID) const;
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    const std::vector<NetworkView*>& GetSynchronizedViews() const { return m_SynchronizedViews; }
    NetworkViewID ValidateSceneViewID(NetworkView& view, const NetworkViewID& proposed);
    NetworkViewID GetNextSceneViewID() const;
    int GetLevelPrefix() const { return m_LevelPrefix; }
    // One state message to one player (through the proxy for a relayed player).
    bool SendState(const Mirel::Net::BitStream& stream, const PlayerRecord& player, Mirel::Net::Reliability reliability);
    Mirel::Net::BitStream& GetStateScratch() { return m_StateScratch; }
    // The players a view's send reaches with an update and with its initial state, kept between
    // sends so that a tick allocates no lists.
    std::vector<const PlayerRecord*>& GetUpdateScratch() { return m_UpdateScratch; }
    std::vector<const PlayerRecord*>& GetInitialScratch() { return m_InitialScratch; }
    // The state a delta-compressed view's send collects, swapped with the view's last sent state,
    // so that packing allocates nothing once the buffers have their size.
    std::vector<uint8_t>& GetDeltaScratch() { return m_DeltaScratch; }

    // What a remote peer's refused messages are told apart by in the log: a message's id (0-255)
    // or one of these.
    enum RefusedKind
    {
        kRefusedCall = 256,
        kRefusedState,
        kRefusedInstantiate,
        kRefusedDestroy,
        kRefusedViewIDBatch,
        kRefusedRelay,
        // A relay past its sender's allowance, apart from the copies a receiver's queue refuses, so
        // that the one cause's line never hides the other's.
        kRefusedRelayAllowance,
    };
    // A refused message from outside is logged (as an error) once per sender and kind within an
    // interval; the ones after it are counted, and the count is logged once the interval has passed.
    // Senders past the table's size are counted together.
    static constexpr double kRefusalLogInterval = 10.0;
    static constexpr size_t kRefusalLogSenders = 64;
    void LogRefused(const Mirel::Net::SystemAddress& sender, int kind, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // As above for a player known by its index (a sender that is no player is keyed as unassigned).
    void LogRefusedFromPlayer(int playerIndex, int kind, const char* text);

    // The log at the manager's level: errors from 0, information from 1, full detail from 2.
    void LogError(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogInfo(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void LogFull(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Routes script calls of the name to the network views on every live manager's peer.
    static void RegisterScriptRPCEverywhere(const char* name);

    // A call of the peer's RPC dispatch that is not among the registered handlers' own: the manager
    // the transport delivered it to.
    static NetworkManager* FromParameters(const Mirel::Net::RpcParameters& parameters);

private:
    void Dispatch(Mirel::Net::Packet& packet, uint8_t id);
    void OnConnectionAccepted(const Mirel::Net::SystemAddress& sender);
    void OnConnectionFailure(uint8_t id, const Mirel::Net::SystemAddress& sender);
    void OnNewIncomingConnection(const Mirel::Net::SystemAddress& sender);
    void OnDisconnection(uint8_t id, const Mirel::Net::SystemAddress& sender);
    void OnClientInitRequest(Mirel::Net::Packet& packet);
    void OnClientInit(Mirel::Net::Packet& packet);
    void OnRemoveRPCsRequest(Mirel::Net::Packet& packet);
    void AcceptClient(Mirel::Net::BitStream& stream, const Mirel::Net::SystemAddress& address, uint64_t guid,
                      bool relayed);
    void OnNatResult(Mirel::Net::Packet& packet, uint8_t id);
    void OnRelayedMessage(Mirel::Net::Packet& packet);
    void OnProxyInitAnswer(Mirel::Net::Packet& packet);
    bool IsFromProxy(const Mirel::Net::Packet& packet) const;
    // Connects the peer to the proxy, its default host resolved when no address was set; a failure
    // is logged.
    bool ConnectPeerToProxy();
    void RemovePlayer(const Mirel::Net::SystemAddress& address);
    // On a server, what a player who left made goes with it, after the scripts have heard of the
    // leaving: its buffered calls, the objects its instantiations made (destroyed everywhere), and
    // the view-id batches that no view here uses any more.
    void ForgetLeftPlayer(int playerIndex, const Mirel::Net::SystemAddress& address);
    void GiveBackViewIDBatches(int playerIndex, const std::vector<NetworkViewID>& goingViews);
    int AllocatePlayerSlot();
    void ClearPlayers();
    void ResetRuntimeState();
    bool SendReliable(const Mirel::Net::BitStream& stream, const Mirel::Net::SystemAddress& address);
    bool SendRPCTo(const core::string& name, const Mirel::Net::BitStream& parameters, const PlayerRecord& player,
                   const uint64_t* timestamp);
    // A relayed copy to the player: sent at once while nothing waits for it, else kept among the
    // sender's waiting copies (dropped, and a refusal logged, when the share has no room for it). A
    // copy of state is sent at once after the sender's waiting copies, so that one sender's messages
    // keep their order. False only when a send failed.
    bool RelayTo(const core::string& name, const Mirel::Net::BitStream& parameters, const PlayerRecord& player,
                 const uint64_t* timestamp, const Mirel::Net::SystemAddress& sender, RelayedCopy copy);
    // Relayed copies waiting for one receiver: per sender in order, the senders taken in turn.
    struct HeldRelay
    {
        core::string name;
        Mirel::Net::BitStream parameters;
        uint64_t timestamp = 0;
        bool timed = false;
        size_t bytes = 0;
    };
    struct HeldRelays
    {
        Mirel::Net::SystemAddress sender;
        std::deque<HeldRelay> copies;
        size_t bytes = 0;
        // What its turns have granted and it has not sent yet.
        size_t credit = 0;
    };
    struct RelayOutbox
    {
        std::vector<HeldRelays> senders;
        // Whose turn it is, and whether that turn's bytes were granted.
        size_t turn = 0;
        bool granted = false;
        size_t bytes = 0;
    };
    // Whether the outbox can take that many more bytes of the sender, dropping the newest copies of
    // senders with more waiting than it as needed.
    bool MakeRelayRoom(RelayOutbox& outbox, const Mirel::Net::SystemAddress& sender, size_t bytes,
                       const PlayerRecord& player);
    // Hands waiting copies to the transport while the receiver's queue there has room, in turn.
    void FeedRelays(RelayOutbox& outbox, const PlayerRecord& player);
    // Sends all of one sender's waiting copies to the receiver now.
    void SendHeldRelays(RelayOutbox& outbox, const Mirel::Net::SystemAddress& sender, const PlayerRecord& player);
    void SendHeldRelay(const HeldRelay& copy, const PlayerRecord& player);
    void LogRelayNotSent(const core::string& name, const PlayerRecord& player) const;
    void FeedAllRelays();
    void LogRelayDropped(const Mirel::Net::SystemAddress& sender, const core::string& name, const PlayerRecord& player,
                         size_t waiting);
    float Realtime() const;
    // The network views' side: the state tick, arriving state, a slot taken, a new game.
    void SendStateTick();
    void ReceiveState(Mirel::Net::BitStream& stream, const Mirel::Net::SystemAddress& sender);
    void OnPlayerSlotTaken(int slot, bool grown);
    void ResetViewsForNewGame();
    // Logs a refusal of the limit the first time the player meets it.
    void LogRefusalOnce(PlayerRecord& player, RemoteLimit limit, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void ForgetBufferedCall(const BufferedRPC& entry);
    // Logs the counts of refusals whose interval has passed and forgets their senders.
    void SweepRefusals(double now);

    static void OnRequestViewIDBatch(Mirel::Net::RpcParameters& parameters);
    static void OnNetworkInstantiate(Mirel::Net::RpcParameters& parameters);
    static void OnNetworkDestroy(Mirel::Net::RpcParameters& parameters);
    // The root of what it made, or null.
    GameObject* Instantiate(Mirel::Net::BitStream& parameters, const Mirel::Net::SystemAddress& sender, uint64_t timestamp);
    static void OnReceiveViewIDBatch(Mirel::Net::RpcParameters& parameters);

    int m_DebugLevel = 0;
    float m_Sendrate = kDefaultSendRate;
    AssetToPrefab m_AssetToPrefab;
    PrefabToAsset m_PrefabToAsset;

    std::unique_ptr<Mirel::Net::Peer> m_Peer;
    Mirel::Net::BitStream m_Scratch;
    bool m_MessageQueueRunning = true;
    float m_LastSendTime = -1.0f;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = kDefaultMinimumViewIDs;
    Mirel::Net::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<PlayerRecord> m_Players;
    std::vector<bool> m_PlayerSlots;
    NetworkViewIDAllocator m_ViewIDAllocator;
    std::list<BufferedRPC> m_RPCBuffer;
    // By receiver's player index; an empty outbox is removed.
    std::map<int, RelayOutbox> m_RelayOutboxes;
    std::map<int, BufferUsage> m_BufferUsage;
    size_t m_BufferedBytes = 0;
    // The roots of the objects each player's instantiations made here, pruned of the dead ones as
    // the player's are counted and all of them when they reach the limit of all players.
    std::map<int, std::vector<InstanceID>> m_InstantiatedObjects;
    uint32_t m_SendingGroups = 0;
    bool m_NATEnabled = false;
    Mirel::Net::NatPunchthroughClient m_NatClient;
    uint64_t m_NATTargetGuid = 0;
    Mirel::Net::SystemAddress m_FacilitatorAddress;
    Mirel::Net::SystemAddress m_OldFacilitatorAddress;
    Mirel::Net::SystemAddress m_OldMasterServerAddress;
    bool m_InternalConnectPending = false;
    double m_InternalConnectStart = 0.0;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    Mirel::Net::SystemAddress m_ConnectionTesterAddress;
    int m_ConnectionTesterStatus = -1;
    Mirel::Net::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    int m_LevelPrefix = 0;
    std::vector<NetworkView*> m_SynchronizedViews;
    std::vector<NetworkView*> m_OtherViews;
    std::vector<NetworkView*> m_AllViews;
    Mirel::Net::BitStream m_StateScratch;
    std::vector<const PlayerRecord*> m_UpdateScratch;
    std::vector<const PlayerRecord*> m_InitialScratch;
    std::vector<uint8_t> m_DeltaScratch;
    struct RefusalCount
    {
        double since = 0.0;
        uint32_t more = 0;
    };
    std::map<std::pair<Mirel::Net::SystemAddress, int>, RefusalCount> m_Refusals;
    // Refusals of senders the table had no room for, and since when.
    uint32_t m_RefusalsUnkeyed = 0;
    double m_RefusalsUnkeyedSince = 0.0;
    double m_RefusalsSwept = 0.0;
    std::deque<PingTime*> m_PendingPings;
    PingThread m_PingThread;
};

// The manager of global slot 13, or null.
NetworkManager* GetNetworkManagerPtr();
NetworkManager& GetNetworkManager();

// What scripts read of a network player by its index (-2: the server as seen through the proxy):
// the address without port, the port, the GUID text ("0" for no player), this peer's address as
// seen from outside, its bound port (0 while the peer does not run), its own GUID and index.
class NetworkPlayer
{
public:
    static core::string GetIPAddress(const NetworkManager& manager, int index);
    static int GetPort(const NetworkManager& manager, int index);
    static core::string GetGUID(const NetworkManager& manager, int index);
    static core::string GetExternalIP(const NetworkManager& manager);
    static int GetExternalPort(const NetworkManager& manager);
    static int GetLocalPort(const NetworkManager& manager);
    static core::string GetLocalGUID(const NetworkManager& manager);
    static int GetPlayerIndex(const NetworkManager& manager) { return manager.GetPlayerID(); }
};
