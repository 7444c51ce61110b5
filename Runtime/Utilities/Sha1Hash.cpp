/*
 * Computes the digest in a stack buffer, then spells each byte as two digits, high half first.
 */
#include "Runtime/Utilities/Sha1Hash.h"

#include "Platform/Host/Digests/Sha1.h"
#include "Runtime/Utilities/StringUtility.h"

core::string SHA1HexString(const void* data, size_t length)
{
    uint8_t digest[Mirel::Host::kSha1DigestSize];
    Mirel::Host::ComputeSha1(data, length, digest);
    return BytesToHexString(digest, sizeof(digest));
}
