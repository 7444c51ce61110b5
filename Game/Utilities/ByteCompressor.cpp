#include "Game/Utilities/ByteCompressor.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Positions of the last three-byte sequences seen, by hash; a slot holds position + 1, so that 0
// is an empty slot.
constexpr int kHashBits = 14;
constexpr size_t kHashSize = size_t(1) << kHashBits;

inline uint32_t HashAt(const uint8_t* at)
{
    const uint32_t three = uint32_t(at[0]) << 16 | uint32_t(at[1]) << 8 | uint32_t(at[2]);
    return (three * 2654435761u) >> (32 - kHashBits);
}

// A literal run takes one control byte per 32 bytes; a back-reference always takes fewer bytes
// than it stands for. So literals alone are the largest output.
inline size_t CompressBound(size_t size)
{
    return size + (size + ByteCompressor::kMaxLiteralRun - 1) / ByteCompressor::kMaxLiteralRun;
}

uint8_t* PutLiterals(uint8_t* out, const uint8_t* from, size_t count)
{
    while (count > 0)
    {
        const size_t run = std::min(count, ByteCompressor::kMaxLiteralRun);
        *out++ = static_cast<uint8_t>(run - 1);
        std::memcpy(out, from, run);
        out += run;
        from += run;
        count -= run;
    }
    return out;
}

// The control byte holds the length less 2 in its top three bits (7: one more byte adds to it)
// and the top five bits of the distance less 1; the next byte holds the distance's low eight.
uint8_t* PutBackReference(uint8_t* out, size_t distance, size_t length)
{
    const size_t offset = distance - 1;
    const size_t code = length - 2;
    if (code < 7)
        *out++ = static_cast<uint8_t>(code << 5 | offset >> 8);
    else
    {
        *out++ = static_cast<uint8_t>(7 << 5 | offset >> 8);
        *out++ = static_cast<uint8_t>(code - 7);
    }
    *out++ = static_cast<uint8_t>(offset & 0xFF);
    return out;
}

std::string Describe(const std::string& what, size_t at)
{
    return what + " (at byte " + std::to_string(at) + " of the compressed data).";
}

Ref<ByteCompressor::ByteArray> ToArray(const std::vector<uint8_t>& bytes)
{
    Ref<ByteCompressor::ByteArray> array = ByteCompressor::ByteArray::New(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(array->Data(), bytes.data(), bytes.size());
    return array;
}
} // namespace

void ByteCompressor::CompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output)
{
    output.resize(CompressBound(size));
    uint8_t* out = output.data();
    const std::unique_ptr<uint32_t[]> table(new uint32_t[kHashSize]());
    size_t literalStart = 0;
    size_t at = 0;
    while (at + kMinMatch <= size)
    {
        uint32_t& slot = table[HashAt(data + at)];
        const size_t candidate = slot;
        slot = static_cast<uint32_t>(at + 1);
        // Slots are overwritten, never cleared: an old or colliding one is told by its distance
        // and its bytes.
        if (candidate != 0 && at - (candidate - 1) <= kMaxDistance &&
            std::memcmp(data + candidate - 1, data + at, kMinMatch) == 0)
        {
            const size_t from = candidate - 1;
            const size_t longest = std::min(kMaxMatch, size - at);
            size_t length = kMinMatch;
            // The match may run into the bytes it copies: the decoder copies forwards, byte by byte.
            while (length < longest && data[from + length] == data[at + length])
                ++length;
            out = PutLiterals(out, data + literalStart, at - literalStart);
            out = PutBackReference(out, at - from, length);
            // The positions inside the match are entered too, so later matches may start there.
            const size_t end = at + length;
            for (size_t inside = at + 1; inside < end && inside + kMinMatch <= size; ++inside)
                table[HashAt(data + inside)] = static_cast<uint32_t>(inside + 1);
            at = end;
            literalStart = at;
        }
        else
            ++at;
    }
    out = PutLiterals(out, data + literalStart, size - literalStart);
    output.resize(static_cast<size_t>(out - output.data()));
}

bool ByteCompressor::DecompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output, std::string& error,
                                     size_t maxSize)
{
    output.clear();
    // Twice the input holds most data at once; the capacity doubles from there as needed, never
    // past the limit, which is checked before every run is added.
    output.reserve(std::min(maxSize, std::max<size_t>(size * 2, 64)));
    const auto makeRoom = [&](size_t extra) {
        const size_t needed = output.size() + extra;
        if (needed > output.capacity())
            output.reserve(std::min(maxSize, std::max(needed, output.capacity() * 2)));
    };
    const auto refuse = [&](std::string why) {
        output.clear();
        output.shrink_to_fit();
        error = std::move(why);
        return false;
    };
    const auto overLimit = [&](size_t at) {
        const std::string limit = maxSize % (size_t(1) << 20) == 0 ? std::to_string(maxSize >> 20) + " MiB"
                                                                   : std::to_string(maxSize) + " bytes";
        return refuse(Describe("The data stands for more than the " + limit + " that decompression accepts", at));
    };
    size_t at = 0;
    while (at < size)
    {
        const size_t controlAt = at;
        const uint32_t control = data[at++];
        if (control < kMaxLiteralRun)
        {
            const size_t run = control + 1;
            if (run > size - at)
                return refuse(Describe("A run of " + std::to_string(run) + " literal bytes is cut off after " +
                                           std::to_string(size - at),
                                       controlAt));
            if (run > maxSize - output.size())
                return overLimit(controlAt);
            makeRoom(run);
            output.insert(output.end(), data + at, data + at + run);
            at += run;
            continue;
        }
        size_t length = control >> 5;
        if (length == 7)
        {
            if (at >= size)
                return refuse(Describe("A back-reference is cut off before its length", controlAt));
            length += data[at++];
        }
        if (at >= size)
            return refuse(Describe("A back-reference is cut off before its distance", controlAt));
        const size_t distance = ((size_t(control & 0x1F) << 8) | data[at++]) + 1;
        length += 2;
        if (distance > output.size())
            return refuse(Describe("A back-reference reaches " + std::to_string(distance) +
                                       " bytes back, before the start of the output (" + std::to_string(output.size()) +
                                       " bytes so far)",
                                   controlAt));
        if (length > maxSize - output.size())
            return overLimit(controlAt);
        const size_t from = output.size() - distance;
        makeRoom(length);
        output.resize(output.size() + length);
        uint8_t* to = output.data() + output.size() - length;
        const uint8_t* source = output.data() + from;
        // Overlapping copies repeat the last distance bytes: forwards, byte by byte.
        if (distance >= length)
            std::memcpy(to, source, length);
        else
            for (size_t i = 0; i < length; ++i)
                to[i] = source[i];
    }
    error.clear();
    return true;
}

Ref<ByteCompressor::ByteArray> ByteCompressor::Compress(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::ThrowArgumentNullParameter("bytes");
    const size_t size = static_cast<size_t>(bytes->GetLength());
    if (size > kMaxDecompressedSize)
        SR::Raise<System::ArgumentException>("%zu bytes are more than the %zu MiB that decompression accepts.", size,
                                             kMaxDecompressedSize >> 20);
    std::vector<uint8_t> output;
    CompressBytes(bytes->Data(), size, output);
    return ToArray(output);
}

Ref<ByteCompressor::ByteArray> ByteCompressor::Decompress(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::ThrowArgumentNullParameter("bytes");
    std::vector<uint8_t> output;
    std::string error;
    if (!DecompressBytes(bytes->Data(), static_cast<size_t>(bytes->GetLength()), output, error))
        SR::Raise<System::FormatException>("%s", error.c_str());
    return ToArray(output);
}

} // namespace Game
