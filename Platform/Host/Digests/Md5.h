#pragma once

#include <cstddef>
#include <cstdint>

// The MD5 digest (RFC 1321) of a byte run, for the hashed identifiers the engine asks the shell
// for. Not for anything that needs to resist an attacker. Any thread.
namespace Mirel::Host
{
void ComputeMd5(const void* data, size_t length, uint8_t digest[16]);
} // namespace Mirel::Host
