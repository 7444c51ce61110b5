#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// SHA-256 and HMAC-SHA-256, for deriving identifiers that must not reveal what they were derived
// from. Private to the host layer; not a general-purpose crypto library.
namespace Mirel::Host
{

using Sha256Digest = std::array<uint8_t, 32>;

Sha256Digest Sha256(const void* data, size_t size);
Sha256Digest HmacSha256(const void* key, size_t keySize, const void* message, size_t messageSize);

} // namespace Mirel::Host
