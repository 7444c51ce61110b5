#pragma once

#include <cstddef>
#include <cstdint>

// The SHA-1 digest (FIPS 180) of a byte run (nettle's), for names derived from addresses such as
// the bundle cache's folder names. Not for anything that needs to resist an attacker. Any thread.
namespace Mirel::Host
{
constexpr size_t kSha1DigestSize = 20;
void ComputeSha1(const void* data, size_t length, uint8_t digest[kSha1DigestSize]);
} // namespace Mirel::Host
