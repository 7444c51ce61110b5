// Treats the input as a stored LZ4 block with a destination size taken from its first bytes. The
// decoder may refuse anything, but must never write beyond the destination or report more than
// it was given; what it accepts must survive a round trip through the compressor.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void Require(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const size_t room = (size_t(data[0]) << 8 | data[1]) * 4 + data[2] % 4;
    data += 3;
    size -= 3;

    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemFile);
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemFile);
    // Exactly the room, so that a write past it is caught.
    std::vector<uint8_t> output(room);
    uint64_t sourceSize = size;
    uint64_t destinationSize = room;
    if (decompressor->Decompress(data, &sourceSize, output.data(), &destinationSize))
    {
        Require(destinationSize > 0 && destinationSize <= room && sourceSize == size);
        output.resize(size_t(destinationSize));

        std::vector<uint8_t> packed(compressor->GetMaxCompressedSize(uint32_t(output.size())));
        uint64_t packedSize = packed.size();
        Require(compressor->Compress(output.data(), output.size(), packed.data(), &packedSize, 1));
        std::vector<uint8_t> again(output.size());
        uint64_t packedSource = packedSize;
        uint64_t againSize = again.size();
        Require(decompressor->Decompress(packed.data(), &packedSource, again.data(), &againSize));
        Require(againSize == output.size() && again == output);
    }
    MIREL_DELETE(compressor, kMemFile);
    MIREL_DELETE(decompressor, kMemFile);
    return 0;
}
