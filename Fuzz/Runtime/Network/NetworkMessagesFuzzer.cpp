// Reads the input as each of the engine's network messages in turn, and as the front of an RPC. A reader
// that takes the bytes gives a message that writes back and reads again to the same fields; none
// sizes anything beyond the bytes it was given.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Net/BitStream.h"
#include "Runtime/Network/NetworkMessages.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Mirel::Net::BitStream;
    {
        BitStream in(data, size);
        ClientInitMessage message;
        if (ReadClientInit(in, message))
        {
            fuzz::Require(message.batches.size() * 4 <= size);
            BitStream out;
            WriteClientInit(out, message);
            ClientInitMessage again;
            fuzz::Require(ReadClientInit(out, again) && again.batches == message.batches &&
                          again.batchSize == message.batchSize && again.newPlayer == message.newPlayer);
        }
    }
    {
        BitStream in(data, size);
        RemoveRPCsMessage message;
        if (ReadRemoveRPCs(in, message))
        {
            BitStream out;
            WriteRemoveRPCs(out, message);
            RemoveRPCsMessage again;
            fuzz::Require(ReadRemoveRPCs(out, again) && again.viewID == message.viewID &&
                          again.player == message.player && again.groupMask == message.groupMask);
        }
    }
    {
        BitStream in(data, size);
        ProxyClientInitRequest message;
        if (ReadProxyClientInitRequest(in, message))
        {
            fuzz::Require(message.password.empty());
            BitStream out;
            WriteProxyClientInitRequest(out, message);
            ProxyClientInitRequest again;
            fuzz::Require(ReadProxyClientInitRequest(out, again) && again.server == message.server &&
                          again.natEnabled == message.natEnabled);
        }
    }
    {
        BitStream in(data, size);
        StateMessageHeader header;
        if (ReadStateMessageHeader(in, header) && header.timestamp != -1)
        {
            BitStream out;
            WriteStateMessageHeader(out, header, false);
            StateMessageHeader again;
            fuzz::Require(ReadStateMessageHeader(out, again) && again.viewID == header.viewID &&
                          again.timestamp == header.timestamp && again.id == header.id);
        }
    }
    {
        BitStream in(data, size);
        InstantiateRPCArguments arguments;
        if (ReadInstantiateRPC(in, arguments))
        {
            fuzz::Require(arguments.viewIDs.size() * 2 <= size);
            BitStream out;
            WriteInstantiateRPC(out, arguments);
            InstantiateRPCArguments again;
            fuzz::Require(ReadInstantiateRPC(out, again) && again.viewIDs == arguments.viewIDs);
        }
    }
    {
        BitStream in(data, size);
        ScriptRPCHeader header;
        if (ReadScriptRPCHeader(in, header))
        {
            BitStream out;
            WriteScriptRPCHeader(out, header);
            ScriptRPCHeader again;
            fuzz::Require(ReadScriptRPCHeader(out, again) && again.viewID == header.viewID && again.mode == header.mode &&
                          again.relay == header.relay && again.target == header.target);
        }
        in.ResetReadPointer();
        NatResultMessage nat;
        ReadNatResult(in, nat);
    }
    {
        BitStream in(data, size);
        uint8_t id = 0;
        Mirel::Net::SystemAddress client;
        uint32_t version = 0;
        uint16_t port = 0;
        uint8_t natType = 0;
        ReadRelayHeader(in, id, client);
        in.ResetReadPointer();
        ReadProxyInitAnswer(in, version, port);
        in.ResetReadPointer();
        ReadConnectionTesterAnswer(in, id, natType);
        in.ResetReadPointer();
        ReadClientInitRequest(in, version);
    }
    return 0;
}
