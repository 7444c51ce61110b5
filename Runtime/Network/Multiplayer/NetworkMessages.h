#pragma once

#include "Platform/Net/BitStream.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Network/Multiplayer/NetworkViewID.h"

#include <cstdint>
#include <vector>

// The engine's own messages of the legacy multiplayer protocol, bit for bit: their ids, and the
// writers and readers of each layout (client init and its requests, the relay proxy's headers, the
// remove-RPCs request, the port test and the tester's answer, the state message header). Readers
// answer false on a stream too short for the layout, and every count read from the wire is bounded
// by the bits that remain before anything is sized by it. Plain functions; any thread.

enum NetworkMessageID : uint8_t
{
    kNetworkMessageTimestamp = 27,
    kNetworkMessageStateUpdate = 127,
    kNetworkMessageStateInitial = 128,
    kNetworkMessageClientInit = 129,
    kNetworkMessageRemoveRPCs = 130,
    kNetworkMessageClientInitRequest = 131,
    kNetworkMessageProxyClientInitRequest = 132,
    kNetworkMessageProxyClientMessage = 133,
    kNetworkMessageProxyRelayHeader = 134,
    kNetworkMessageProxyRelayedMessage = 135,
    kNetworkMessageProxyInit = 136,
    kNetworkMessageTesterNatType = 108,
    kNetworkMessageTesterDone = 254,
    kNetworkMessagePortTestRequest = 253,
};

constexpr uint32_t kNetworkProtocolVersion = 1;

struct ClientInitMessage
{
    int32_t serverPlayer = 0;
    int32_t newPlayer = 0;
    uint32_t batchSize = 0;
    std::vector<uint32_t> batches;
};

struct RemoveRPCsMessage
{
    // -1: any player; the unassigned view id: any view.
    int32_t player = -1;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
};

// A client's request to join a server through the relay proxy. The server's password stays with
// the client: the proxy is a third party, so the request never carries it.
struct ProxyClientInitRequest
{
    Mirel::Net::SystemAddress server;
    core::string password;
    bool natEnabled = false;
};

struct StateMessageHeader
{
    uint8_t id = kNetworkMessageStateUpdate;
    // -1 when the sender put no timestamp in front.
    int64_t timestamp = -1;
    NetworkViewID viewID;
};

// What a NAT punch-through result carries: after 69 and 71 the target's GUID, after 73 a flag and
// after 74 a byte, both saying whether this peer started the attempt.
struct NatResultMessage
{
    uint8_t id = 0;
    uint64_t targetGuid = 0;
    bool initiatedHere = false;
};

// The parameter bits of "__RPCNetworkInstantiate".
struct InstantiateRPCArguments
{
    uint32_t group = 0;
    uint32_t prefabGuid[4] = {0, 0, 0, 0};
    // 255: the whole prefab.
    uint8_t componentIndex = 255;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<NetworkViewID> viewIDs;
};

// The front of a script RPC's parameter bits; the arguments follow.
struct ScriptRPCHeader
{
    NetworkViewID viewID;
    // Low two bits: 0 server, 1 and 2 everyone, 3 one player; 4: buffered.
    uint8_t mode = 0;
    // Only with mode 3 on the wire: the server forwards the call to the target.
    bool relay = false;
    int32_t target = -1;
};

bool ReadNatResult(Mirel::Net::BitStream& stream, NatResultMessage& message);

void WriteInstantiateRPC(Mirel::Net::BitStream& stream, const InstantiateRPCArguments& arguments);
// The view-id count is bounded by the bits that remain (16 at least per id).
bool ReadInstantiateRPC(Mirel::Net::BitStream& stream, InstantiateRPCArguments& arguments);
// Everything before the view ids (left empty), and their count, bounded the same way; the ids follow.
bool ReadInstantiateRPCFields(Mirel::Net::BitStream& stream, InstantiateRPCArguments& arguments, uint32_t& viewIDCount);

void WriteScriptRPCHeader(Mirel::Net::BitStream& stream, const ScriptRPCHeader& header);
bool ReadScriptRPCHeader(Mirel::Net::BitStream& stream, ScriptRPCHeader& header);
// What a server relays of a one-player call: the header with the relay flag clear, then the
// remaining argument bits of the call as it came.
void WriteRelayedOnePlayerRPC(Mirel::Net::BitStream& out, const ScriptRPCHeader& header, Mirel::Net::BitStream& arguments);

void WriteClientInitRequest(Mirel::Net::BitStream& stream);
bool ReadClientInitRequest(Mirel::Net::BitStream& stream, uint32_t& version);

void WriteClientInit(Mirel::Net::BitStream& stream, const ClientInitMessage& message);
bool ReadClientInit(Mirel::Net::BitStream& stream, ClientInitMessage& message);

void WriteRemoveRPCs(Mirel::Net::BitStream& stream, const RemoveRPCsMessage& message);
bool ReadRemoveRPCs(Mirel::Net::BitStream& stream, RemoveRPCsMessage& message);

void WriteProxyClientInitRequest(Mirel::Net::BitStream& stream, const ProxyClientInitRequest& message);
// A password that an older sender put in is skipped, never kept.
bool ReadProxyClientInitRequest(Mirel::Net::BitStream& stream, ProxyClientInitRequest& message);

// 134 (server → proxy) and 135 (proxy → server): the id and the client's address; the inner
// message follows.
void WriteRelayHeader(Mirel::Net::BitStream& stream, uint8_t id, const Mirel::Net::SystemAddress& client);
bool ReadRelayHeader(Mirel::Net::BitStream& stream, uint8_t& id, Mirel::Net::SystemAddress& client);

void WriteProxyInitRequest(Mirel::Net::BitStream& stream);
bool ReadProxyInitAnswer(Mirel::Net::BitStream& stream, uint32_t& proxyVersion, uint16_t& relayPort);

void WritePortTestRequest(Mirel::Net::BitStream& stream, uint32_t localPort);
// 108 with its NAT type, or 254 (natType then stays as it was).
bool ReadConnectionTesterAnswer(Mirel::Net::BitStream& stream, uint8_t& id, uint8_t& natType);

void WriteTimestamp(Mirel::Net::BitStream& stream, uint64_t timestamp);
// Through the view id; the view's state follows. Reading accepts a header without a timestamp.
void WriteStateMessageHeader(Mirel::Net::BitStream& stream, const StateMessageHeader& header, bool throughProxy);
bool ReadStateMessageHeader(Mirel::Net::BitStream& stream, StateMessageHeader& header);
