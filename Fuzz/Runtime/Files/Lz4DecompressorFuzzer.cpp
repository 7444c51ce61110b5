// Treats the input as a stored LZ4 block with a destination size taken from its first bytes. The
// decoder may refuse anything, but must never write beyond the destination or report more than
// it was given; what it accepts must survive a round trip through the compressor.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t choice[3];
    if (!fuzz::TakeLeading(data, size, choice))
        return 0;
    const size_t room = (size_t(choice[0]) << 8 | choice[1]) * 4 + choice[2] % 4;

    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4, kMemFile);
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemFile);
    // Exactly the room, so that a write past it is caught.
    std::vector<uint8_t> output(room);
    uint64_t sourceSize = size;
    uint64_t destinationSize = room;
    if (decompressor->Decompress(data, &sourceSize, output.data(), &destinationSize))
    {
        fuzz::Require(destinationSize > 0 && destinationSize <= room && sourceSize == size);
        output.resize(size_t(destinationSize));

        std::vector<uint8_t> packed(compressor->GetMaxCompressedSize(uint32_t(output.size())));
        uint64_t packedSize = packed.size();
        fuzz::Require(compressor->Compress(output.data(), output.size(), packed.data(), &packedSize, 1));
        std::vector<uint8_t> again(output.size());
        uint64_t packedSource = packedSize;
        uint64_t againSize = again.size();
        fuzz::Require(decompressor->Decompress(packed.data(), &packedSource, again.data(), &againSize));
        fuzz::Require(againSize == output.size() && again == output);
    }
    MIREL_DELETE(compressor, kMemFile);
    MIREL_DELETE(decompressor, kMemFile);
    return 0;
}
