#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 and HMAC-SHA-256 (nettle's), for deriving identifiers that must not reveal what they were
// derived from and for the defaults store's checksum. Private to the host layer. Any thread.
namespace Mirel::Host
{

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(const void* data, size_t size);
Sha256Digest HmacSha256(const void* key, size_t keySize, const void* message, size_t messageSize);

} // namespace Mirel::Host
