/*
 * Writes and reads the network manager's messages field by field on a bit stream. The format has
 * no field names or tags, so a reader must take the fields in the order its writer put them, and a
 * change to one side needs the same change to the other. Apart from ReadClientInitRequest, the
 * readers that return a message fill locals first and hand them over only on success, so a false
 * result leaves the caller's values alone. The stream's read position may have moved even then.
 * Element counts taken from a message are checked against the unread bits before a vector is sized
 * by them.
 */
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <utility>

using Mirel::Net::BitStream;
using Mirel::Net::SystemAddress;

namespace
{
// The byte is consumed even when it does not match, so the stream must be rewound before another
// reader tries the same message.
bool ReadID(BitStream& stream, uint8_t expected)
{
    uint8_t id = 0;
    return stream.ReadUInt8(id) && id == expected;
}
} // namespace

void WriteClientInitRequest(BitStream& stream)
{
    stream.WriteUInt8(kNetworkMessageClientInitRequest);
    stream.WriteUInt32(kNetworkProtocolVersion);
}

// True means only that the message was complete: the version is handed back without being
// compared, and judging it is left to the caller.
bool ReadClientInitRequest(BitStream& stream, uint32_t& version)
{
    return ReadID(stream, kNetworkMessageClientInitRequest) && stream.ReadUInt32(version);
}

void WriteClientInit(BitStream& stream, const ClientInitMessage& message)
{
    stream.WriteUInt8(kNetworkMessageClientInit);
    stream.WriteUInt32(kNetworkProtocolVersion);
    stream.WriteInt32(message.serverPlayer);
    stream.WriteInt32(message.newPlayer);
    stream.WriteUInt32(message.batchSize);
    stream.WriteUInt32(static_cast<uint32_t>(message.batches.size()));
    for (uint32_t batch : message.batches)
        stream.WriteUInt32(batch);
}

bool ReadClientInit(BitStream& stream, ClientInitMessage& message)
{
    uint32_t version = 0;
    uint32_t count = 0;
    ClientInitMessage read;
    // The sender's version is read to get past it and does not reach the caller.
    if (!ReadID(stream, kNetworkMessageClientInit) || !stream.ReadUInt32(version) ||
        !stream.ReadInt32(read.serverPlayer) || !stream.ReadInt32(read.newPlayer) ||
        !stream.ReadUInt32(read.batchSize) || !stream.ReadUInt32(count))
        return false;
    // Each batch takes 32 bits, so 100 unread bits allow a count of 3 and a count of 4 is refused.
    // The check must come before the resize, or a wrong count could ask for a huge amount of
    // memory. It also means the reads in the loop below have the bits they need.
    if (count > stream.GetNumberOfUnreadBits() / 32)
        return false;
    read.batches.resize(count);
    for (uint32_t& batch : read.batches)
        stream.ReadUInt32(batch);
    message = std::move(read);
    return true;
}

void WriteRemoveRPCs(BitStream& stream, const RemoveRPCsMessage& message)
{
    stream.WriteUInt8(kNetworkMessageRemoveRPCs);
    stream.WriteInt32(message.player);
    NetworkViewID::Write(message.viewID, stream);
    stream.WriteUInt32(message.groupMask);
}

bool ReadRemoveRPCs(BitStream& stream, RemoveRPCsMessage& message)
{
    RemoveRPCsMessage read;
    if (!ReadID(stream, kNetworkMessageRemoveRPCs) || !stream.ReadInt32(read.player) ||
        !NetworkViewID::Read(read.viewID, stream) || !stream.ReadUInt32(read.groupMask))
        return false;
    message = read;
    return true;
}

// The version goes out twice, before the server address and again at the end, and the reader
// expects both.
void WriteProxyClientInitRequest(BitStream& stream, const ProxyClientInitRequest& message)
{
    stream.WriteUInt8(kNetworkMessageProxyClientInitRequest);
    stream.WriteUInt32(kNetworkProtocolVersion);
    stream.WriteAddress(message.server);
    // The password flag stays clear whatever the client knows: the proxy must never learn it.
    stream.Write(false);
    stream.Write(message.natEnabled);
    stream.WriteUInt32(kNetworkProtocolVersion);
}

// Accepts a message with a password too, but steps over the password and does not report that it
// was there.
bool ReadProxyClientInitRequest(BitStream& stream, ProxyClientInitRequest& message)
{
    uint32_t version = 0;
    bool hasPassword = false;
    ProxyClientInitRequest read;
    if (!ReadID(stream, kNetworkMessageProxyClientInitRequest) || !stream.ReadUInt32(version) ||
        !stream.ReadAddress(read.server) || !stream.Read(hasPassword))
        return false;
    if (hasPassword)
    {
        uint64_t length = 0;
        // The length is in bytes. Dividing the unread bits by 8 avoids multiplying the length,
        // which could wrap for a huge value and slip past the check: 20 unread bits allow at most
        // 2 bytes.
        if (!stream.ReadUInt64(length) || length > stream.GetNumberOfUnreadBits() / 8)
            return false;
        // The read offset counts bits, so a password of 5 bytes moves it by 40.
        stream.SetReadOffset(stream.GetReadOffset() + static_cast<size_t>(length) * 8);
    }
    if (!stream.Read(read.natEnabled) || !stream.ReadUInt32(version))
        return false;
    message = read;
    return true;
}

void WriteRelayHeader(BitStream& stream, uint8_t id, const SystemAddress& client)
{
    stream.WriteUInt8(id);
    stream.WriteAddress(client);
}

// Any id is accepted, so the caller has to check it. The relayed message itself is left unread,
// right behind the address.
bool ReadRelayHeader(BitStream& stream, uint8_t& id, SystemAddress& client)
{
    uint8_t readID = 0;
    SystemAddress address;
    if (!stream.ReadUInt8(readID) || !stream.ReadAddress(address))
        return false;
    id = readID;
    client = address;
    return true;
}

void WriteProxyInitRequest(BitStream& stream)
{
    stream.WriteUInt8(kNetworkMessageProxyInit);
    stream.WriteUInt32(kNetworkProtocolVersion);
}

bool ReadProxyInitAnswer(BitStream& stream, uint32_t& proxyVersion, uint16_t& relayPort)
{
    uint32_t version = 0;
    uint16_t port = 0;
    if (!ReadID(stream, kNetworkMessageProxyInit) || !stream.ReadUInt32(version) || !stream.ReadUInt16(port))
        return false;
    proxyVersion = version;
    relayPort = port;
    return true;
}

void WritePortTestRequest(BitStream& stream, uint32_t localPort)
{
    stream.WriteUInt8(kNetworkMessagePortTestRequest);
    stream.WriteUInt32(localPort);
}

// Two answers are known. The "done" answer is the id alone and leaves natType untouched, so the
// caller must look at id before using natType.
bool ReadConnectionTesterAnswer(BitStream& stream, uint8_t& id, uint8_t& natType)
{
    uint8_t readID = 0;
    if (!stream.ReadUInt8(readID))
        return false;
    if (readID == kNetworkMessageTesterDone)
    {
        id = readID;
        return true;
    }
    uint8_t type = 0;
    if (readID != kNetworkMessageTesterNatType || !stream.ReadUInt8(type))
        return false;
    id = readID;
    natType = type;
    return true;
}

void WriteTimestamp(BitStream& stream, uint64_t timestamp)
{
    stream.WriteUInt8(kNetworkMessageTimestamp);
    stream.WriteUInt64(timestamp);
}

// The timestamp precedes the message id, and the proxy prefix precedes both.
// ReadStateMessageHeader does not accept that prefix, so it has to be taken off before the header
// is read.
void WriteStateMessageHeader(BitStream& stream, const StateMessageHeader& header, bool throughProxy)
{
    if (throughProxy)
        stream.WriteUInt8(kNetworkMessageProxyClientMessage);
    WriteTimestamp(stream, static_cast<uint64_t>(header.timestamp));
    stream.WriteUInt8(header.id);
    NetworkViewID::Write(header.viewID, stream);
}

bool ReadStateMessageHeader(BitStream& stream, StateMessageHeader& header)
{
    StateMessageHeader read;
    uint8_t id = 0;
    if (!stream.ReadUInt8(id))
        return false;
    // The timestamp is optional. If the first byte announces one, the message id is the byte after
    // it; otherwise the first byte is already the message id and the timestamp keeps its default.
    if (id == kNetworkMessageTimestamp)
    {
        if (!stream.ReadInt64(read.timestamp) || !stream.ReadUInt8(id))
            return false;
    }
    if (id != kNetworkMessageStateUpdate && id != kNetworkMessageStateInitial)
        return false;
    read.id = id;
    if (!NetworkViewID::Read(read.viewID, stream))
        return false;
    header = read;
    return true;
}

// The id decides what follows: 69 and 71 carry a 64-bit guid, 73 a bool and 74 a whole byte, of
// which any non-zero value counts as true. Fields that an id does not carry keep their defaults,
// and other ids are refused.
bool ReadNatResult(BitStream& stream, NatResultMessage& message)
{
    NatResultMessage read;
    if (!stream.ReadUInt8(read.id))
        return false;
    switch (read.id)
    {
        case 69:
        case 71:
            if (!stream.ReadUInt64(read.targetGuid))
                return false;
            break;
        case 73:
            if (!stream.Read(read.initiatedHere))
                return false;
            break;
        case 74:
        {
            uint8_t initiated = 0;
            if (!stream.ReadUInt8(initiated))
                return false;
            read.initiatedHere = initiated != 0;
            break;
        }
        default: return false;
    }
    message = read;
    return true;
}

// Only the view ids are preceded by a count. The guid, position and rotation have none, so both
// sides must agree on their lengths.
void WriteInstantiateRPC(BitStream& stream, const InstantiateRPCArguments& arguments)
{
    stream.WriteUInt32(arguments.group);
    for (uint32_t part : arguments.prefabGuid)
        stream.WriteUInt32(part);
    stream.WriteUInt8(arguments.componentIndex);
    for (float value : arguments.position)
        stream.WriteFloat(value);
    for (float value : arguments.rotation)
        stream.WriteFloat(value);
    stream.WriteUInt32(static_cast<uint32_t>(arguments.viewIDs.size()));
    for (const NetworkViewID& viewID : arguments.viewIDs)
        NetworkViewID::Write(viewID, stream);
}

// Stops just before the view ids: the caller gets their count, an empty viewIDs, and a stream that
// stands at the first id.
bool ReadInstantiateRPCFields(BitStream& stream, InstantiateRPCArguments& arguments, uint32_t& viewIDCount)
{
    InstantiateRPCArguments read;
    uint32_t count = 0;
    bool ok = stream.ReadUInt32(read.group);
    // Once a read has failed, ok stops the later ones from running, and the failure is acted on in
    // one place below.
    for (uint32_t& part : read.prefabGuid)
        ok = ok && stream.ReadUInt32(part);
    ok = ok && stream.ReadUInt8(read.componentIndex);
    for (float& value : read.position)
        ok = ok && stream.ReadFloat(value);
    for (float& value : read.rotation)
        ok = ok && stream.ReadFloat(value);
    // Allows one id for every 16 unread bits, so 100 bits left permit a count of up to 6. This
    // bounds the resize in ReadInstantiateRPC, which still tests the read of each id.
    if (!ok || !stream.ReadUInt32(count) || count > stream.GetNumberOfUnreadBits() / 16)
        return false;
    arguments = std::move(read);
    viewIDCount = count;
    return true;
}

bool ReadInstantiateRPC(BitStream& stream, InstantiateRPCArguments& arguments)
{
    InstantiateRPCArguments read;
    uint32_t count = 0;
    if (!ReadInstantiateRPCFields(stream, read, count))
        return false;
    read.viewIDs.resize(count);
    for (NetworkViewID& viewID : read.viewIDs)
    {
        if (!NetworkViewID::Read(viewID, stream))
            return false;
    }
    arguments = std::move(read);
    return true;
}

// Only the low three bits of mode are sent. The relay flag follows when the lowest two are both
// set, as in modes 3 and 7, and the target only when that flag is true; mode 5 ends after its
// three bits.
void WriteScriptRPCHeader(BitStream& stream, const ScriptRPCHeader& header)
{
    NetworkViewID::Write(header.viewID, stream);
    const uint8_t mode = header.mode & 7;
    stream.WriteBits(&mode, 3, true);
    if ((mode & 3) == 3)
    {
        stream.Write(header.relay);
        if (header.relay)
            stream.WriteInt32(header.target);
    }
}

bool ReadScriptRPCHeader(BitStream& stream, ScriptRPCHeader& header)
{
    ScriptRPCHeader read;
    if (!NetworkViewID::Read(read.viewID, stream) || !stream.ReadBits(&read.mode, 3, true))
        return false;
    // A one-player call may end before its relay flag: it is then not relayed.
    if ((read.mode & 3) == 3 && stream.GetNumberOfUnreadBits() > 0)
    {
        // The target is read only behind a set flag; without one it keeps its default.
        if (!stream.Read(read.relay) || (read.relay && !stream.ReadInt32(read.target)))
            return false;
    }
    header = read;
    return true;
}

// Passes a one-player call on with the relay flag cleared, so the header no longer carries a
// target and its receiver does not see a call to relay. The read position of arguments must
// already be past the old header, because everything unread is copied behind the new one.
void WriteRelayedOnePlayerRPC(BitStream& out, const ScriptRPCHeader& header, BitStream& arguments)
{
    ScriptRPCHeader relayed = header;
    relayed.relay = false;
    WriteScriptRPCHeader(out, relayed);
    out.WriteUnreadBitsOf(arguments);
}
