#include "Runtime/Files/Compression/LzmaDecompressor.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <lzma/LzmaDec.h>

#include <new>

namespace
{
void* LzmaAlloc(void* /*allocator*/, size_t size)
{
    return MIREL_MALLOC_ALIGNED(kMemFile, size, 16);
}

void LzmaFree(void* /*allocator*/, void* address)
{
    MIREL_FREE(kMemFile, address);
}

ISzAlloc g_LzmaAllocator = {LzmaAlloc, LzmaFree};

// The decoder followed by whether it has been set up from the stream's property bytes; the
// tables exist only once it has.
struct LzmaStreamState
{
    CLzmaDec decoder;
    bool initialized;
};
} // namespace

bool LzmaDecompressor::Decompress(const void* source, uint64_t* sourceSize, void* destination,
                                  uint64_t* destinationSize)
{
    // Without the property bytes there is no stream to decode; taking the rest as size - 5
    // would wrap to a huge input length.
    if (source == nullptr || *sourceSize < kPropertySize)
        return false;

    const Byte* bytes = static_cast<const Byte*>(source);
    SizeT inputSize = static_cast<SizeT>(*sourceSize - kPropertySize);
    SizeT outputSize = static_cast<SizeT>(*destinationSize);
    ELzmaStatus status;
    const SRes result = LzmaDecode(static_cast<Byte*>(destination), &outputSize, bytes + kPropertySize, &inputSize,
                                   bytes, kPropertySize, LZMA_FINISH_ANY, &status, &g_LzmaAllocator);
    if (result != SZ_OK)
        return false;
    *sourceSize = inputSize + kPropertySize;
    *destinationSize = outputSize;
    return true;
}

bool LzmaDecompressor::CreateStreamState(void** state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(*state);
    if (stream == nullptr)
    {
        void* memory = MIREL_MALLOC(kMemFile, sizeof(LzmaStreamState));
        if (memory == nullptr)
            return false;
        stream = new (memory) LzmaStreamState();
        *state = stream;
    }
    else if (stream->initialized)
    {
        LzmaDec_Free(&stream->decoder, &g_LzmaAllocator);
    }
    LzmaDec_Construct(&stream->decoder);
    stream->initialized = false;
    return true;
}

void LzmaDecompressor::DestroyStreamState(void* state)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return;
    if (stream->initialized)
        LzmaDec_Free(&stream->decoder, &g_LzmaAllocator);
    MIREL_FREE(kMemFile, stream);
}

bool LzmaDecompressor::DecompressStream(void* state, const void* source, uint64_t* sourceSize, void* destination,
                                        uint64_t* destinationSize, bool final)
{
    LzmaStreamState* stream = static_cast<LzmaStreamState*>(state);
    if (stream == nullptr)
        return false;

    // The decoder copies from its input even when nothing is left, so it always gets a real
    // address.
    static const Byte kNoInput = 0;
    const Byte* input = source != nullptr ? static_cast<const Byte*>(source) : &kNoInput;
    const uint64_t available = source != nullptr ? *sourceSize : 0;
    Byte* output = static_cast<Byte*>(destination);
    const uint64_t room = output != nullptr ? *destinationSize : 0;
    uint64_t consumed = 0;
    uint64_t produced = 0;

    if (!stream->initialized)
    {
        if (available < kPropertySize)
            return false;
        // The decoder allocates the whole dictionary the stream claims; a hostile claim must not
        // reserve gigabytes.
        CLzmaProps properties;
        if (LzmaProps_Decode(&properties, input, unsigned(kPropertySize)) != SZ_OK ||
            properties.dicSize > kMaxStreamDictionarySize)
            return false;
        if (LzmaDec_Allocate(&stream->decoder, input, kPropertySize, &g_LzmaAllocator) != SZ_OK)
            return false;
        LzmaDec_Init(&stream->decoder);
        stream->initialized = true;
        consumed = kPropertySize;
    }

    while (produced < room)
    {
        SizeT inputSize = static_cast<SizeT>(available - consumed);
        SizeT outputSize = static_cast<SizeT>(room - produced);
        ELzmaStatus status;
        const SRes result = LzmaDec_DecodeToBuf(&stream->decoder, output + produced, &outputSize,
                                                input + consumed, &inputSize,
                                                final ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK)
            return false;
        consumed += inputSize;
        produced += outputSize;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK || status == LZMA_STATUS_NEEDS_MORE_INPUT)
            break;
        // A step that moves nothing would repeat forever.
        if (inputSize == 0 && outputSize == 0)
            break;
    }

    *sourceSize = consumed;
    *destinationSize = produced;
    return true;
}
