// Treats the input as stored LZMA data (5 property bytes, then the stream), decoded once in one
// call and once incrementally in pieces whose sizes come from the first bytes. Neither may read or
// write outside its buffers, loop forever, or report more than it was given.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"

#include <algorithm>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t choice[3];
    if (!fuzz::TakeLeading(data, size, choice))
        return 0;
    const size_t room = (size_t(choice[0]) << 8 | choice[1]) * 2;
    const size_t piece = size_t(choice[2]) + 1;

    IDecompressor* decompressor = CreateDecompressor(kCompressionLzma, kMemFile);
    std::vector<uint8_t> whole(room);
    uint64_t sourceSize = size;
    uint64_t destinationSize = room;
    if (decompressor->Decompress(data, &sourceSize, whole.data(), &destinationSize))
        fuzz::Require(sourceSize <= size && sourceSize >= 5 && destinationSize <= room);

    void* state = nullptr;
    fuzz::Require(decompressor->CreateStreamState(&state));
    std::vector<uint8_t> streamed(room);
    size_t consumed = 0;
    size_t produced = 0;
    // Each round offers one more piece; a round that moves nothing with all input given ends it.
    for (int round = 0; round < 100000 && produced < room; ++round)
    {
        const size_t given = std::min(size, std::max<size_t>(5, (consumed / piece + 1) * piece));
        uint64_t input = given - consumed;
        uint64_t output = room - produced;
        const bool final = given == size;
        if (!decompressor->DecompressStream(state, data + consumed, &input, streamed.data() + produced, &output, final))
            break;
        fuzz::Require(input <= given - consumed && output <= room - produced);
        consumed += size_t(input);
        produced += size_t(output);
        if (final && input == 0 && output == 0)
            break;
    }
    decompressor->DestroyStreamState(state);
    MIREL_DELETE(decompressor, kMemFile);
    return 0;
}
