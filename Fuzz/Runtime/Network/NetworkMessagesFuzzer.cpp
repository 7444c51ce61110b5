// Reads the input as each of the engine's network messages in turn, and as the front of an RPC. A reader
// that takes the bytes gives a message that writes back and reads again to the same fields; none
// sizes anything beyond the bytes it was given.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Platform/Net/BitStreamRoundTrip.h"
#include "Platform/Net/BitStream.h"
#include "Runtime/Network/Multiplayer/NetworkMessages.h"

#include <cstdint>

// Every reader gets the same bytes from their first one, with no selector byte, so a single input
// tries all the message kinds. Some kinds go through a full round trip, by the shared helper or by
// hand, while the rest are only read and their results ignored. The blocks share no stream or
// message, so a rejected read in one doesn't keep the later ones from running.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Mirel::Net::BitStream;
    // Each batch has to be paid for with at least 4 input bytes: 40 bytes allow 10 batches at
    // most, and an empty input allows none.
    fuzz::RequireRoundTrip<ClientInitMessage>(
        data, size, ReadClientInit, WriteClientInit,
        [size](const ClientInitMessage& message) { fuzz::Require(message.batches.size() * 4 <= size); },
        [](const ClientInitMessage& message, const ClientInitMessage& again) {
            return again.batches == message.batches && again.batchSize == message.batchSize &&
                   again.newPlayer == message.newPlayer;
        });
    fuzz::RequireRoundTrip<RemoveRPCsMessage>(data, size, ReadRemoveRPCs, WriteRemoveRPCs,
                                              [](const RemoveRPCsMessage& message, const RemoveRPCsMessage& again) {
                                                  return again.viewID == message.viewID &&
                                                         again.player == message.player &&
                                                         again.groupMask == message.groupMask;
                                              });
    // The password has to be empty after a read whatever the bytes hold, so the comparison covers
    // just the other two fields.
    fuzz::RequireRoundTrip<ProxyClientInitRequest>(
        data, size, ReadProxyClientInitRequest, WriteProxyClientInitRequest,
        [](const ProxyClientInitRequest& message) { fuzz::Require(message.password.empty()); },
        [](const ProxyClientInitRequest& message, const ProxyClientInitRequest& again) {
            return again.server == message.server && again.natEnabled == message.natEnabled;
        });
    {
        BitStream in(data, size);
        StateMessageHeader header;
        // A header with timestamp -1 is accepted but not written back, so the equality below is
        // required for other timestamps only.
        if (ReadStateMessageHeader(in, header) && header.timestamp != -1)
        {
            BitStream out;
            WriteStateMessageHeader(out, header, false);
            StateMessageHeader again;
            // The read comes first in the chain because it fills `again`; the comparisons mean
            // nothing until it has succeeded.
            fuzz::Require(ReadStateMessageHeader(out, again) && again.viewID == header.viewID &&
                          again.timestamp == header.timestamp && again.id == header.id);
        }
    }
    // Two bytes per view ID is the floor here, so 9 bytes of input allow no more than 4 IDs.
    fuzz::RequireRoundTrip<InstantiateRPCArguments>(
        data, size, ReadInstantiateRPC, WriteInstantiateRPC,
        [size](const InstantiateRPCArguments& arguments) { fuzz::Require(arguments.viewIDs.size() * 2 <= size); },
        [](const InstantiateRPCArguments& arguments, const InstantiateRPCArguments& again) {
            return again.viewIDs == arguments.viewIDs;
        });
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
        // The header read has moved the position, even if it failed partway, so without this the
        // next reader would miss the front of the input.
        in.ResetReadPointer();
        NatResultMessage nat;
        ReadNatResult(in, nat);
    }
    {
        BitStream in(data, size);
        // Two readers write `id` and two write `version`; the overwriting is harmless because none
        // of these values is checked.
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
