/*
 * Hashes a byte run in one pass with a nettle context on the stack.
 */
#include "Platform/Host/Digests/Sha1.h"

#include <nettle/sha1.h>

namespace Mirel::Host
{

// The header names the size without including nettle; this keeps both equal.
static_assert(SHA1_DIGEST_SIZE == kSha1DigestSize);

void ComputeSha1(const void* data, size_t length, uint8_t digest[kSha1DigestSize])
{
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, length, static_cast<const uint8_t*>(data));
    sha1_digest(&context, kSha1DigestSize, digest);
}

} // namespace Mirel::Host
