/*
 * Lays out both messages as plain field sequences, and each reader fills a local copy first, so a
 * failed read leaves the caller's struct unchanged.
 */
#include "Platform/Net/Handshake.h"

#include <utility>

namespace Mirel::Net
{
void WriteHello(BitStream& stream, const Hello& hello)
{
    stream.WriteUInt32(static_cast<uint32_t>(hello.password.size()));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(hello.password.data()), hello.password.size());
    stream.WriteUInt64(hello.guid);
}

bool ReadHello(BitStream& stream, Hello& hello)
{
    uint32_t length = 0;
    // The stated length is bounded by the bytes that came with it (the GUID after them too).
    if (!stream.ReadUInt32(length) || length > stream.GetNumberOfUnreadBits() / 8)
        return false;
    Hello read;
    read.password.resize(length);
    // Cannot fall short, as the length was checked above. That check does not cover the GUID: a
    // length that uses up all remaining bytes fails at the next read.
    stream.ReadBytes(reinterpret_cast<uint8_t*>(read.password.data()), length);
    if (!stream.ReadUInt64(read.guid))
        return false;
    hello = std::move(read);
    return true;
}

void WriteAcceptance(BitStream& stream, const Acceptance& acceptance)
{
    stream.WriteUInt64(acceptance.guid);
    stream.WriteAddress(acceptance.seenAddress);
}

bool ReadAcceptance(BitStream& stream, Acceptance& acceptance)
{
    Acceptance read;
    if (!stream.ReadUInt64(read.guid) || !stream.ReadAddress(read.seenAddress))
        return false;
    acceptance = read;
    return true;
}
} // namespace Mirel::Net
