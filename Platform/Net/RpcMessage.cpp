/*
 * Writes a remote call into a bit stream and parses one back from raw bytes. Both functions walk
 * the same fields in the same order, so a layout change on one side has to be made on the other.
 * The reader checks the bytes left before each move of its cursor and hands out a view that
 * borrows the parameter bytes instead of copying them.
 */
#include "Platform/Net/RpcMessage.h"

#include <cstring>
#include <utility>

namespace Mirel::Net
{
namespace
{
constexpr uint8_t kFlagTimestamp = 1;

uint64_t ReadBigEndian(const uint8_t* data, size_t bytes)
{
    uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value = (value << 8) | data[i];
    return value;
}
} // namespace

bool WriteRemoteCall(BitStream& stream, const std::string& name, const uint64_t* timestamp, const BitStream& parameters)
{
    if (name.empty() || name.size() > kMaximumRemoteCallName)
        return false;
    // The fields start on bytes only when the message does.
    if (stream.GetNumberOfBitsUsed() % 8 != 0)
        return false;
    stream.WriteUInt8(kIdRemoteCall);
    stream.WriteUInt8(static_cast<uint8_t>(name.size()));
    stream.WriteBytes(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    stream.WriteUInt8(timestamp != nullptr ? kFlagTimestamp : 0);
    if (timestamp != nullptr)
        stream.WriteUInt64(*timestamp);
    const size_t bits = parameters.GetNumberOfBitsUsed();
    stream.WriteUInt32(static_cast<uint32_t>(bits));
    // Whole bytes, the padding of a partial last one included.
    stream.WriteBytes(parameters.GetData(), parameters.GetNumberOfBytesUsed());
    return true;
}

bool ReadRemoteCall(const uint8_t* data, size_t length, RemoteCallView& call)
{
    size_t at = 0;
    if (length < 2 || data[0] != kIdRemoteCall)
        return false;
    const size_t nameLength = data[1];
    at = 2;
    // The added 1 is the flags byte: a 3-byte name needs at least 4 bytes here. The length check
    // above keeps the subtraction from wrapping.
    if (nameLength == 0 || length - at < nameLength + 1)
        return false;
    // Filled locally, so a failed read leaves the caller's view as it was.
    RemoteCallView read;
    read.name.assign(reinterpret_cast<const char*>(data + at), nameLength);
    at += nameLength;
    const uint8_t flags = data[at++];
    if ((flags & ~kFlagTimestamp) != 0)
        return false;
    if ((flags & kFlagTimestamp) != 0)
    {
        if (length - at < 8)
            return false;
        read.hasTimestamp = true;
        read.timestamp = ReadBigEndian(data + at, 8);
        at += 8;
    }
    if (length - at < 4)
        return false;
    // Held in 64 bits so that adding 7 cannot wrap for a count near the 32-bit maximum; 13 bits
    // round up to 2 bytes.
    const uint64_t bits = ReadBigEndian(data + at, 4);
    at += 4;
    // The stated bits must be the bytes that remain, padding and all.
    if ((bits + 7) / 8 != length - at)
        return false;
    read.parameters = data + at;
    read.parameterBits = static_cast<size_t>(bits);
    call = std::move(read);
    return true;
}
} // namespace Mirel::Net
