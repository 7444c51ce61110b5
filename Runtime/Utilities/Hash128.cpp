/*
 * Formats a 128-bit hash as hexadecimal text from the in-memory bytes of its halves.
 */
#include "Runtime/Utilities/Hash128.h"

#include "Runtime/Utilities/StringUtility.h"

core::string Hash128ToString(const Hash128& hash)
{
    return BytesToHexString(hash.u64, sizeof(hash.u64));
}
