/*
 * Computes plain and keyed SHA-256 digests, each in a single call with its own nettle context on
 * the stack, so calls share no state.
 */
#include "Platform/Host/Digests/Sha256.h"

#include <nettle/hmac.h>
#include <nettle/sha2.h>

namespace Mirel::Host
{

// The digest calls write as many bytes as the array holds, which must be the full digest.
static_assert(SHA256_DIGEST_SIZE == sizeof(Sha256Digest));

Sha256Digest Sha256(const void* data, size_t size)
{
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, size, static_cast<const uint8_t*>(data));
    Sha256Digest digest;
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

Sha256Digest HmacSha256(const void* key, size_t keySize, const void* message, size_t messageSize)
{
    hmac_sha256_ctx context;
    // The key must go in before the message.
    hmac_sha256_set_key(&context, keySize, static_cast<const uint8_t*>(key));
    hmac_sha256_update(&context, messageSize, static_cast<const uint8_t*>(message));
    Sha256Digest digest;
    hmac_sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

} // namespace Mirel::Host
