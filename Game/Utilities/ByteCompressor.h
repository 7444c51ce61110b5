#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Raw LZF compression of byte arrays: no header, only runs of up to 32 literals and back-references
// of 3 to 264 bytes reaching at most 8192 bytes back. The compressor is greedy with one candidate
// per hash slot, so its bytes are fixed by HashSlot and the scan order: stored replays depend on
// them. Decompression never grows past kMaxDecompressedSize and refuses data that reaches before
// the start of its output or ends inside an item, so that bytes from a file cannot make it
// allocate or loop without end. Any thread: each thread compresses with its own hash table.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ByteCompressor final : public System::Object
{
    MIREL_CLASS(ByteCompressor, System::Object, "Game", "ByteCompressor")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    // 64 MiB: far above any clip the recorder can make in its 150.9 s, far below what the device
    // can give.
    static constexpr size_t kMaxDecompressedSize = size_t(64) << 20;
    static constexpr size_t kMaxDistance = 8192;
    static constexpr size_t kMaxLiteralRun = 32;
    static constexpr size_t kMinMatch = 3;
    static constexpr size_t kMaxMatch = 264;
    static constexpr uint32_t kHashLog = 14;
    static constexpr uint32_t kHashSize = uint32_t(1) << kHashLog;
    // DecompressBlock's result for data that no buffer size can decode (cut off, or reaching
    // before the start), apart from the 0 of a buffer too small.
    static constexpr int32_t kCorrupt = -1;

    // The hash table slot of the last four bytes seen, h (the newest byte lowest). The shift
    // depends on h itself; the formula decides which matches are found.
    static constexpr uint32_t HashSlot(uint32_t h)
    {
        return ((h ^ (h << 5)) >> ((24u - kHashLog - 5u * h) & 31u)) & (kHashSize - 1);
    }

    // The raw LZF form of the bytes. A null array raises ArgumentNullException; more than
    // kMaxDecompressedSize bytes raise ArgumentException, since they would not decompress again.
    static Ref<ByteArray> Compress(Ref<ByteArray> bytes);
    // The bytes the raw LZF data stands for. A null array raises ArgumentNullException, data that
    // is cut off, reaches before its start or stands for more than kMaxDecompressedSize bytes
    // raises FormatException saying which.
    static Ref<ByteArray> Decompress(Ref<ByteArray> bytes);
    // One pass of the compressor into the output buffer: the bytes written, or 0 when they would
    // not fit with one byte to spare (Compress doubles its buffer then). Null arrays raise
    // ArgumentNullException. Fewer than 2 input bytes are written as one literal run.
    static int32_t CompressBlock(Ref<ByteArray> input, Ref<ByteArray>& output);
    // One pass of the decoder into the output buffer: the bytes produced (an exact fit counts), 0
    // when they do not fit, or kCorrupt for data that is cut off or reaches before the start of its
    // output (found before the room runs out, so a larger buffer never cures it). Empty data
    // produces 0 bytes.
    static int32_t DecompressBlock(Ref<ByteArray> input, Ref<ByteArray>& output);
    MIREL_METHOD(Compress)
    MIREL_METHOD(Decompress)
    MIREL_METHOD(CompressBlock)
    MIREL_METHOD(DecompressBlock)

    // The same over plain memory, for native callers. The output is replaced; a refused
    // decompression leaves it empty and says why in error.
    static void CompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output);
    // CompressBlock over plain memory: the bytes written into output, or 0 when capacity is short.
    static size_t CompressBlockBytes(const uint8_t* data, size_t size, uint8_t* output, size_t capacity);
    static bool DecompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output, std::string& error,
                                size_t maxSize = kMaxDecompressedSize);
};

} // namespace Game
