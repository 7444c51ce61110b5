#pragma once

#include "Platform/Net/BitStream.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Network/NetworkViewID.h"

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
