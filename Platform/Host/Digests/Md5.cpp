/*
 * Hashes the whole run in one pass through nettle and writes all 16 bytes of the digest.
 */
#include "Platform/Host/Digests/Md5.h"

#include <nettle/md5.h>

namespace Mirel::Host
{
void ComputeMd5(const void* data, size_t length, uint8_t digest[16])
{
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, length, static_cast<const uint8_t*>(data));
    md5_digest(&context, MD5_DIGEST_SIZE, digest);
}
} // namespace Mirel::Host
