#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Raw LZF compression of byte arrays: no header, only runs of up to 32 literals and back-references
// of 3 to 264 bytes reaching at most 8192 bytes back. Decompression never grows past
// kMaxDecompressedSize and refuses data that reaches before the start of its output or ends inside
// a run, so that bytes from a file cannot make it allocate without end. Any thread; no state.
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

    // The raw LZF form of the bytes. A null array raises ArgumentNullException; more than
    // kMaxDecompressedSize bytes raise ArgumentException, since they would not decompress again.
    static Ref<ByteArray> Compress(Ref<ByteArray> bytes);
    // The bytes the raw LZF data stands for. A null array raises ArgumentNullException, data that
    // is cut off, reaches before its start or stands for more than kMaxDecompressedSize bytes
    // raises FormatException saying which.
    static Ref<ByteArray> Decompress(Ref<ByteArray> bytes);
    MIREL_METHOD(Compress)
    MIREL_METHOD(Decompress)

    // The same over plain memory, for native callers. The output is replaced; a refused
    // decompression leaves it empty and says why in error.
    static void CompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output);
    static bool DecompressBytes(const uint8_t* data, size_t size, std::vector<uint8_t>& output, std::string& error,
                                size_t maxSize = kMaxDecompressedSize);
};

} // namespace Game
