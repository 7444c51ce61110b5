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
// Input positions by hash slot; 0 is an empty slot, so position 0 is never a match source. One
// table per thread, made on its first compression and cleared by every block.
size_t* HashTable()
{
    thread_local std::unique_ptr<size_t[]> table;
    if (!table)
        table.reset(new size_t[ByteCompressor::kHashSize]);
    return table.get();
}

// The working buffer of this thread's calls, kept between them so that a steady stream of calls
// maps no fresh pages; its bytes are not cleared. A buffer grown past kKeptScratchBytes (a
// refused bomb) is given back after its call.
class Scratch
{
public:
    static constexpr size_t kKeptScratchBytes = size_t(4) << 20;

    static Scratch& ForThisThread()
    {
        thread_local Scratch scratch;
        return scratch;
    }

    uint8_t* Data() { return m_Bytes.get(); }
    size_t Size() const { return m_Size; }

    // Room for size bytes, the first kept bytes preserved.
    uint8_t* Reserve(size_t size, size_t kept)
    {
        if (size > m_Size)
        {
            std::unique_ptr<uint8_t[]> grown(new uint8_t[size]);
            if (kept > 0)
                std::memcpy(grown.get(), m_Bytes.get(), kept);
            m_Bytes = std::move(grown);
            m_Size = size;
        }
        return m_Bytes.get();
    }

    void Trim()
    {
        if (m_Size > kKeptScratchBytes)
        {
            m_Bytes.reset();
            m_Size = 0;
        }
    }

private:
    std::unique_ptr<uint8_t[]> m_Bytes;
    size_t m_Size = 0;
};

// Inputs too short to hold a match: one literal run, the same fit test as the block's end.
size_t CompressShort(const uint8_t* data, size_t size, uint8_t* output, size_t capacity)
{
    if (size == 0)
        return 0;
    if (size + 1 >= capacity)
        return 0;
    output[0] = static_cast<uint8_t>(size - 1);
    std::memcpy(output + 1, data, size);
    return size + 1;
}

// Why a stream can never decode, and at which item.
struct Fault
{
    enum Kind
    {
        kNone,
        kLiteralsCutOff,
        kLengthCutOff,
        kDistanceCutOff,
        kBeforeStart,
    } kind = kNone;
    size_t at = 0;
    size_t count = 0;     // literals asked for, or the reach back
    size_t available = 0; // literals present, or the bytes held
};

enum class Decoded
{
    kDone,
    kNoRoom, // stopped before the item at state.in; a larger buffer resumes there
    kCorrupt,
};

struct DecodeState
{
    size_t in = 0;
    size_t out = 0;
};

// Decodes items from the state on into output[0, capacity). Every read is checked against the
// input's end, and the faults that no buffer size cures are found before the room is tested, so
// that a stream is either corrupt or not whatever the buffer.
Decoded DecodeItems(const uint8_t* data, size_t size, uint8_t* output, size_t capacity, DecodeState& state,
                    Fault& fault)
{
    size_t in = state.in;
    size_t out = state.out;
    while (in < size)
    {
        const size_t itemAt = in;
        const uint32_t control = data[in++];
        if (control < ByteCompressor::kMaxLiteralRun)
        {
            const size_t run = control + 1;
            if (run > size - in)
            {
                fault = {Fault::kLiteralsCutOff, itemAt, run, size - in};
                return Decoded::kCorrupt;
            }
            if (run > capacity - out)
            {
                state = {itemAt, out};
                return Decoded::kNoRoom;
            }
            std::memcpy(output + out, data + in, run);
            in += run;
            out += run;
            continue;
        }
        size_t length = control >> 5;
        if (length == 7)
        {
            if (in >= size)
            {
                fault = {Fault::kLengthCutOff, itemAt};
                return Decoded::kCorrupt;
            }
            length += data[in++];
        }
        if (in >= size)
        {
            fault = {Fault::kDistanceCutOff, itemAt};
            return Decoded::kCorrupt;
        }
        const size_t distance = ((size_t(control & 0x1F) << 8) | data[in++]) + 1;
        length += 2;
        if (distance > out)
        {
            fault = {Fault::kBeforeStart, itemAt, distance, out};
            return Decoded::kCorrupt;
        }
        if (length > capacity - out)
        {
            state = {itemAt, out};
            return Decoded::kNoRoom;
        }
        uint8_t* to = output + out;
        const uint8_t* from = to - distance;
        // Overlapping copies repeat the last distance bytes: forwards, byte by byte.
        if (distance >= length)
            std::memcpy(to, from, length);
        else
            for (size_t i = 0; i < length; ++i)
                to[i] = from[i];
        out += length;
    }
    state = {in, out};
    return Decoded::kDone;
}

std::string Describe(const Fault& fault)
{
    std::string what;
    switch (fault.kind)
    {
    case Fault::kLiteralsCutOff:
        what = "A run of " + std::to_string(fault.count) + " literal bytes is cut off after " +
               std::to_string(fault.available);
        break;
    case Fault::kLengthCutOff:
        what = "A back-reference is cut off before its length";
        break;
    case Fault::kDistanceCutOff:
        what = "A back-reference is cut off before its distance";
        break;
    case Fault::kBeforeStart:
        what = "A back-reference reaches " + std::to_string(fault.count) +
               " bytes back, before the start of the output (" + std::to_string(fault.available) + " bytes so far)";
        break;
    case Fault::kNone:
        break;
    }
    return what + " (at byte " + std::to_string(fault.at) + " of the compressed data).";
}

Ref<ByteCompressor::ByteArray> ToArray(const uint8_t* bytes, size_t size)
{
    Ref<ByteCompressor::ByteArray> array = ByteCompressor::ByteArray::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(array->Data(), bytes, size);
    return array;
}
} // namespace

size_t ByteCompressor::CompressBlockBytes(const uint8_t* data, size_t size, uint8_t* output, size_t capacity)
{
    if (size < 2)
        return CompressShort(data, size, output, capacity);
    size_t* const table = HashTable();
    std::fill(table, table + kHashSize, size_t(0));
    const size_t n = size;
    uint32_t h = uint32_t(data[0]) << 8 | data[1];
    size_t ip = 0;
    size_t op = 0;
    size_t lit = 0;
    size_t litStart = 0;
    for (;;)
    {
        if (ip + 2 < n)
        {
            h = h << 8 | data[ip + 2];
            size_t& slot = table[HashSlot(h)];
            const size_t ref = slot;
            slot = ip;
            if (ref > 0 && ip - ref - 1 < kMaxDistance && ip + 4 < n && data[ref] == data[ip] &&
                data[ref + 1] == data[ip + 1] && data[ref + 2] == data[ip + 2])
            {
                const size_t off = ip - ref - 1;
                const size_t maxLen = std::min(n - ip - 2, kMaxMatch);
                // Room for the pending literals with their control byte and the longest reference,
                // never the buffer's last byte.
                if (op + lit + 4 >= capacity)
                    return 0;
                size_t len = kMinMatch;
                // The match may run into the bytes it copies: the decoder copies forwards.
                while (len < maxLen && data[ref + len] == data[ip + len])
                    ++len;
                if (lit > 0)
                {
                    output[op++] = static_cast<uint8_t>(lit - 1);
                    std::memcpy(output + op, data + litStart, lit);
                    op += lit;
                }
                const size_t code = len - 2;
                if (code < 7)
                    output[op++] = static_cast<uint8_t>((code << 5) + (off >> 8));
                else
                {
                    output[op++] = static_cast<uint8_t>(0xE0 + (off >> 8));
                    output[op++] = static_cast<uint8_t>(code - 7);
                }
                output[op++] = static_cast<uint8_t>(off & 0xFF);
                // The last two start positions inside the match are entered; the scan resumes
                // after it with h carried on.
                ip += len - 2;
                h = uint32_t(data[ip]) << 16 | uint32_t(data[ip + 1]) << 8 | data[ip + 2];
                table[HashSlot(h)] = ip;
                ++ip;
                h = h << 8 | data[ip + 2];
                table[HashSlot(h)] = ip;
                ++ip;
                lit = 0;
                litStart = ip;
                continue;
            }
        }
        else if (ip == n)
            break;
        ++lit;
        ++ip;
        if (lit == kMaxLiteralRun)
        {
            if (op + kMaxLiteralRun + 1 >= capacity)
                return 0;
            output[op++] = static_cast<uint8_t>(kMaxLiteralRun - 1);
            std::memcpy(output + op, data + litStart, kMaxLiteralRun);
            op += kMaxLiteralRun;
            lit = 0;
            litStart = ip;
        }
    }
    if (lit > 0)
    {
        if (op + lit + 1 >= capacity)
            return 0;
        output[op++] = static_cast<uint8_t>(lit - 1);
        std::memcpy(output + op, data + litStart, lit);
        op += lit;
    }
    return op;
}

namespace
{
// Compress's loop: twice the input always fits (all literals need 33 bytes per 32 and one more),
// doubled while it does not. The bytes are left at the start of the thread's scratch.
size_t CompressToScratch(const uint8_t* data, size_t size, Scratch& scratch)
{
    if (size == 0)
        return 0;
    for (size_t guess = std::max<size_t>(2 * size, 2);; guess *= 2)
    {
        const size_t written = ByteCompressor::CompressBlockBytes(data, size, scratch.Reserve(guess, 0), guess);
        if (written > 0)
            return written;
    }
}

// Decompress's loop: from twice the input, the buffer doubles, never past the limit, and the
// decoder resumes where it stopped instead of starting again. The bytes are left at the start of
// the thread's scratch; a refusal says why in error.
bool DecompressToScratch(const uint8_t* data, size_t size, size_t maxSize, Scratch& scratch, size_t& produced,
                         std::string& error)
{
    produced = 0;
    if (size == 0)
        return true;
    size_t capacity = std::min(maxSize, size * 2);
    DecodeState state;
    Fault fault;
    for (;;)
    {
        const Decoded result =
            DecodeItems(data, size, scratch.Reserve(capacity, state.out), capacity, state, fault);
        if (result == Decoded::kDone)
        {
            produced = state.out;
            return true;
        }
        if (result == Decoded::kCorrupt)
        {
            error = Describe(fault);
            return false;
        }
        if (capacity >= maxSize)
        {
            const std::string limit = maxSize % (size_t(1) << 20) == 0 ? std::to_string(maxSize >> 20) + " MiB"
                                                                       : std::to_string(maxSize) + " bytes";
            error = "The data stands for more than the " + limit + " that decompression accepts (at byte " +
                    std::to_string(state.in) + " of the compressed data).";
            return false;
        }
        capacity = std::min(maxSize, std::max<size_t>(capacity * 2, 2));
    }
}
} // namespace

void ByteCompressor::CompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output)
{
    Scratch& scratch = Scratch::ForThisThread();
    const size_t written = CompressToScratch(data, size, scratch);
    output.assign(scratch.Data(), scratch.Data() + written);
    scratch.Trim();
}

bool ByteCompressor::DecompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output, std::string& error,
                                     size_t maxSize)
{
    output.clear();
    output.shrink_to_fit();
    error.clear();
    Scratch& scratch = Scratch::ForThisThread();
    size_t produced = 0;
    const bool decoded = DecompressToScratch(data, size, maxSize, scratch, produced, error);
    if (decoded)
        output.assign(scratch.Data(), scratch.Data() + produced);
    scratch.Trim();
    return decoded;
}

int32_t ByteCompressor::CompressBlock(Ref<ByteArray> input, Ref<ByteArray>& output)
{
    if (input.IsNull())
        SR::ThrowArgumentNullParameter("input");
    if (output.IsNull())
        SR::ThrowArgumentNullParameter("output");
    return static_cast<int32_t>(CompressBlockBytes(input->Data(), static_cast<size_t>(input->GetLength()),
                                                   output->Data(), static_cast<size_t>(output->GetLength())));
}

int32_t ByteCompressor::DecompressBlock(Ref<ByteArray> input, Ref<ByteArray>& output)
{
    if (input.IsNull())
        SR::ThrowArgumentNullParameter("input");
    if (output.IsNull())
        SR::ThrowArgumentNullParameter("output");
    DecodeState state;
    Fault fault;
    switch (DecodeItems(input->Data(), static_cast<size_t>(input->GetLength()), output->Data(),
                        static_cast<size_t>(output->GetLength()), state, fault))
    {
    case Decoded::kDone:
        return static_cast<int32_t>(state.out);
    case Decoded::kNoRoom:
        return 0;
    case Decoded::kCorrupt:
        break;
    }
    return kCorrupt;
}

Ref<ByteCompressor::ByteArray> ByteCompressor::Compress(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::ThrowArgumentNullParameter("bytes");
    const size_t size = static_cast<size_t>(bytes->GetLength());
    if (size > kMaxDecompressedSize)
        SR::Raise<System::ArgumentException>("%zu bytes are more than the %zu MiB that decompression accepts.", size,
                                             kMaxDecompressedSize >> 20);
    Scratch& scratch = Scratch::ForThisThread();
    const size_t written = CompressToScratch(bytes->Data(), size, scratch);
    Ref<ByteArray> output = ToArray(scratch.Data(), written);
    scratch.Trim();
    return output;
}

Ref<ByteCompressor::ByteArray> ByteCompressor::Decompress(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::ThrowArgumentNullParameter("bytes");
    Scratch& scratch = Scratch::ForThisThread();
    size_t produced = 0;
    std::string error;
    const bool decoded = DecompressToScratch(bytes->Data(), static_cast<size_t>(bytes->GetLength()),
                                             kMaxDecompressedSize, scratch, produced, error);
    if (!decoded)
    {
        scratch.Trim();
        SR::Raise<System::FormatException>("%s", error.c_str());
    }
    Ref<ByteArray> output = ToArray(scratch.Data(), produced);
    scratch.Trim();
    return output;
}

} // namespace Game
