/*
 * Computes MD5 digests by cutting the input into 64-byte blocks and folding each into four 32-bit
 * words. The static forms turn text into bytes, then run a fresh Md5HashAlgorithm through
 * ComputeHash. HashCore keeps an incomplete block in blockBuffer between calls, and HashFinal pads
 * that remainder and writes out the words. Initialize has to come before the first HashCore of
 * each new message.
 */
#include "Kits/Splines/Tools/Md5Digest.h"

#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"

#include <cstring>
#include <string>

namespace Kits::Splines
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

constexpr uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
// One rotation per step, four values repeating within each round of 16. They all lie between 4 and
// 23, as RotateLeft needs.
constexpr uint32_t kShift[64] = {7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
                                 14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
                                 4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21};
// floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
                                0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
                                0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
                                0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
                                0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
                                0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
                                0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
                                0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
                                0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
                                0xeb86d391};

uint32_t RotateLeft(uint32_t x, uint32_t c)
{
    // c must be 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
    // value.
    return (x << c) | (x >> (32u - c));
}

void ProcessBlock(uint32_t* state, const uint8_t* block)
{
    uint32_t m[16];
    // Words are read low byte first whatever the host's byte order: bytes 01 02 03 04 become
    // 0x04030201. Going byte by byte also means the block needs no alignment.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16 |
               uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (uint32_t i = 0; i < 64; ++i)
    {
        // f mixes b, c and d by the round's rule and g picks the message word. Each round visits
        // all 16 words in its own order: step 16 takes word 1, step 17 word 6, step 32 word 5 and
        // step 48 word 0.
        uint32_t f = 0, g = 0;
        if (i < 16)
            f = (b & c) | (~b & d), g = i;
        else if (i < 32)
            f = (d & b) | (~d & c), g = (5 * i + 1) % 16;
        else if (i < 48)
            f = b ^ c ^ d, g = (3 * i + 5) % 16;
        else
            f = c ^ (b | ~d), g = (7 * i) % 16;
        // The order matters: d is saved before it is overwritten, c takes the old b, and b is
        // updated while a still holds its old value.
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    // The block's result is added to the state it started from, wrapping at 32 bits, so each block
    // depends on those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

Ref<ByteArray> Utf8Bytes(const Ref<System::String>& text)
{
    Ref<System::Text::UTF8Encoding> encoding(SR::New<System::Text::UTF8Encoding>(false));
    return encoding->GetBytes(text);
}

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}
} // namespace

Ref<ByteArray> Md5Digest::Hash(const Ref<ByteArray>& bytes)
{
    // Checked here so that the exception names this method's parameter; ComputeHash would report
    // "buffer".
    if (bytes.IsNull())
        SR::ThrowArgumentNullParameter("bytes");
    Ref<Md5HashAlgorithm> md5(SR::New<Md5HashAlgorithm>());
    return md5->ComputeHash(bytes);
}

Ref<ByteArray> Md5Digest::Hash(const Ref<System::String>& text, const Ref<System::Text::Encoding>& encoding)
{
    // Text is checked before encoding, so when both are null the exception names text.
    if (text.IsNull())
        SR::ThrowArgumentNullParameter("text");
    if (encoding.IsNull())
        SR::ThrowArgumentNullParameter("encoding");
    return Hash(encoding->GetBytes(text));
}

Ref<ByteArray> Md5Digest::Hash(const Ref<System::String>& text)
{
    if (text.IsNull())
        SR::ThrowArgumentNullParameter("text");
    return Hash(Utf8Bytes(text));
}

Ref<System::String> Md5Digest::HashToText(const Ref<ByteArray>& bytes)
{
    const Ref<ByteArray> digest = Hash(bytes);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (uint8_t b : *digest)
    {
        // High half first, so every byte gives exactly two digits: 0x0A becomes "0A".
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return Text(text);
}

Ref<System::String> Md5Digest::HashToText(const Ref<System::String>& text, const Ref<System::Text::Encoding>& encoding)
{
    if (text.IsNull())
        SR::ThrowArgumentNullParameter("text");
    if (encoding.IsNull())
        SR::ThrowArgumentNullParameter("encoding");
    return HashToText(encoding->GetBytes(text));
}

Ref<System::String> Md5Digest::HashToText(const Ref<System::String>& text)
{
    if (text.IsNull())
        SR::ThrowArgumentNullParameter("text");
    return HashToText(Utf8Bytes(text));
}

Md5HashAlgorithm::Md5HashAlgorithm()
{
    // A virtual call inside a constructor runs this class's own version, so an override in a
    // derived class is not used here.
    Initialize();
}

void Md5HashAlgorithm::Initialize()
{
    // Both arrays are replaced, not cleared, so pointers taken from the old ones must not be kept
    // across this call. hashValue keeps the previous digest until HashFinal.
    blockBuffer = ByteArray::New(64);
    bufferedCount = 0;
    totalLength = 0;
    state = WordArray::New(4);
    for (int32_t i = 0; i < 4; ++i)
        (*state)[i] = kInitialState[i];
}

void Md5HashAlgorithm::HashCore(const Ref<ByteArray>& array, int32_t start, int32_t count)
{
    if (array.IsNull())
        SR::ThrowArgumentNullParameter("array");
    // The sum is taken in 64 bits, so a large start plus count cannot wrap round and pass the
    // test.
    if (start < 0 || count < 0 || int64_t(start) + count > array->GetLength())
        SR::ThrowArgumentOutOfRange("count");
    const uint8_t* input = array->Data() + start;
    uint8_t* buffer = blockBuffer->Data();
    uint32_t* words = state->Data();
    totalLength += count;
    // Too little for a whole block, so the bytes only join the buffer. A count of 0 also ends here
    // and changes nothing.
    if (bufferedCount + count < 64)
    {
        std::memcpy(buffer + bufferedCount, input, size_t(count));
        bufferedCount += count;
        return;
    }
    // Tops up the buffered block first, then digests whole blocks straight from the input. With 10
    // bytes buffered and count 150, fill is 54, one more block takes offset to 118, and 32 bytes
    // stay buffered.
    const int32_t fill = 64 - bufferedCount;
    std::memcpy(buffer + bufferedCount, input, size_t(fill));
    ProcessBlock(words, buffer);
    int32_t offset = fill;
    for (; count - offset >= 64; offset += 64)
        ProcessBlock(words, input + offset);
    // The loop leaves fewer than 64 bytes, which keeps bufferedCount within 0..63 and so leaves
    // HashFinal room for its marker byte.
    bufferedCount = count - offset;
    std::memcpy(buffer, input + offset, size_t(bufferedCount));
}

Ref<ByteArray> Md5HashAlgorithm::HashFinal()
{
    uint8_t* buffer = blockBuffer->Data();
    uint32_t* words = state->Data();
    // The length in bits, of the message alone: the padding below is written straight into the
    // buffer and never counted.
    const uint64_t bits = uint64_t(totalLength) * 8u;
    int32_t used = bufferedCount;
    // With 55 bytes buffered, used becomes 56 and the length still fits this block; with 56 it
    // becomes 57 and a second block is needed.
    buffer[used++] = 0x80;
    // No room for the length: this block ends in zeros and one more carries it.
    if (used > 56)
    {
        std::memset(buffer + used, 0, size_t(64 - used));
        ProcessBlock(words, buffer);
        used = 0;
    }
    std::memset(buffer + used, 0, size_t(56 - used));
    // The length goes in low byte first: a 3-byte message has 24 bits, so byte 56 is 24 and the
    // next seven are 0.
    for (int i = 0; i < 8; ++i)
        buffer[56 + i] = uint8_t(bits >> (8 * i));
    ProcessBlock(words, buffer);
    // The state words and totalLength are not reset here, so Initialize must run before another
    // message is fed in.
    bufferedCount = 0;
    Ref<ByteArray> digest = ByteArray::New(16);
    // Low byte of each word first: byte 5 of the digest is bits 8 to 15 of word 1.
    for (int i = 0; i < 16; ++i)
        (*digest)[i] = uint8_t(words[i / 4] >> (8 * (i % 4)));
    hashValue = digest;
    return digest;
}

Ref<ByteArray> Md5HashAlgorithm::ComputeHash(const Ref<ByteArray>& bytes)
{
    if (bytes.IsNull())
        SR::ThrowArgumentNullParameter("buffer");
    // Drops anything fed in earlier through HashCore, so the result covers this array only.
    Initialize();
    HashCore(bytes, 0, bytes->GetLength());
    return HashFinal();
}

Ref<System::String> Md5TextHelper::Md5Hex(const Ref<System::String>& text)
{
    if (text.IsNull())
        SR::ThrowArgumentNullParameter("s");
    const Ref<ByteArray> digest = Md5Digest::Hash(Utf8Bytes(text));
    // Lower case, unlike HashToText, so the two texts of one digest differ when compared exactly.
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : *digest)
    {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return Text(hex);
}

} // namespace Kits::Splines
