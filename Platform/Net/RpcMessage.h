#pragma once

#include "Platform/Net/BitStream.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The transport's remote call message: id 11, the name (an 8-bit length, 1-255 bytes), a flags byte
// (bit 0: a 64-bit timestamp follows), the parameters' bit count (32-bit) and the parameter bits,
// padded to whole bytes. Every field starts on a byte, so a reader hands out the parameters where
// they lie in the message. Readers answer false on bytes too short for the layout and size nothing
// beyond what came. Any thread.

namespace Mirel::Net
{
constexpr uint8_t kIdRemoteCall = 11;
constexpr size_t kMaximumRemoteCallName = 255;

struct RemoteCallView
{
    std::string name;
    bool hasTimestamp = false;
    uint64_t timestamp = 0;
    // Into the message's bytes: valid while they are.
    const uint8_t* parameters = nullptr;
    size_t parameterBits = 0;
};

// False (nothing written) for an empty name or one longer than 255 bytes.
bool WriteRemoteCall(BitStream& stream, const std::string& name, const uint64_t* timestamp, const BitStream& parameters);
// From the id byte on.
bool ReadRemoteCall(const uint8_t* data, size_t length, RemoteCallView& call);
} // namespace Mirel::Net
