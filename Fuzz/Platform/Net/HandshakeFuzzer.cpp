// Reads the input as the transport's bit stream: a connection's hello and acceptance (with the
// system address it saw), a string of the string coder, and a remote call message. What reads
// writes back and reads again the same; nothing is sized beyond the bytes given.
#include "Fuzz/FuzzTarget.h"
#include "Fuzz/Platform/Net/BitStreamRoundTrip.h"
#include "Platform/Net/BitStream.h"
#include "Platform/Net/Handshake.h"
#include "Platform/Net/RpcMessage.h"
#include "Platform/Net/StringCompressor.h"

#include <cstdint>
#include <string>

// Each input goes from its first byte through four separate checks in turn, and a refusal by one
// doesn't keep the next from running. The first two hand a reader, a writer and a comparison to a
// shared round-trip helper. The string and the remote call are written out here, as one takes a
// length limit and the other yields a view into the bytes it was read from.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Mirel::Net;
    fuzz::RequireRoundTrip<Hello>(
        data, size, ReadHello, WriteHello, [size](const Hello& hello) { fuzz::Require(hello.password.size() <= size); },
        [](const Hello& hello, const Hello& again) {
            return again.password == hello.password && again.guid == hello.guid;
        });
    fuzz::RequireRoundTrip<Acceptance>(data, size, ReadAcceptance, WriteAcceptance,
                                       [](const Acceptance& acceptance, const Acceptance& again) {
                                           return again.seenAddress == acceptance.seenAddress;
                                       });
    {
        BitStream in(data, size);
        std::string text;
        const StringCompressor& coder = StringCompressor::Instance();
        if (coder.DecodeString(text, StringCompressor::kDefaultLimit, in))
        {
            fuzz::Require(text.size() <= StringCompressor::kDefaultLimit);
            BitStream out;
            coder.EncodeString(text, StringCompressor::kDefaultLimit, out);
            std::string again;
            fuzz::Require(coder.DecodeString(again, StringCompressor::kDefaultLimit, out) && again == text);
        }
        else
        {
            // A refused string must leave the read offset where it began, even if the decoder had
            // already taken some bits.
            fuzz::Require(in.GetReadOffset() == 0);
        }
    }
    {
        RemoteCallView call;
        if (ReadRemoteCall(data, size, call))
        {
            // The parameters are not copied: they point into the input and must run exactly to its
            // end. Their bits round up to whole bytes, so 13 bits give (13 + 7) / 8 = 2 and must
            // start at data + size - 2.
            fuzz::Require(call.parameters >= data && call.parameters + (call.parameterBits + 7) / 8 == data + size);
            // The exact bit count goes along with the byte count, since 2 bytes alone could not
            // tell 13 bits from 16.
            BitStream parameters(call.parameters, (call.parameterBits + 7) / 8, call.parameterBits);
            BitStream out;
            fuzz::Require(WriteRemoteCall(out, call.name, call.hasTimestamp ? &call.timestamp : nullptr, parameters));
            RemoteCallView again;
            fuzz::Require(ReadRemoteCall(out.GetData(), out.GetNumberOfBytesUsed(), again) && again.name == call.name &&
                          again.parameterBits == call.parameterBits && again.timestamp == call.timestamp);
        }
    }
    return 0;
}
