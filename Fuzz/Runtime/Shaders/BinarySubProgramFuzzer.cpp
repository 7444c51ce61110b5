// The compiled sub-programs of a shader's binary blob. The first byte chooses the form: even, the
// rest is one record; odd, the rest is a whole blob and the second byte the entry to read from it.
//
// A record that reads (through the shader build's entry points) has the magic and the type
// ReadGpuProgramType gives, no list outgrows the bytes that carry it, and no binding lies outside
// the channels; a found entry lies inside the blob. Each input starts from the built-in keywords alone and frees what it registered, so inputs
// do not depend on each other.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>
#include <cstring>

namespace
{
void CheckRecord(const uint8_t* bytes, size_t size)
{
    Corvan::ParserSubProgram* read = ReadGpuProgramBlob(bytes, bytes + size);
    const int32_t peeked = ReadGpuProgramType(bytes, bytes + size);
    fuzz::Require(peeked == PeekBinaryProgramType(bytes, size));
    if (size < 8)
        fuzz::Require(peeked == 0 && read == nullptr);
    if (read == nullptr)
        return;
    fuzz::Require(size >= 8);
    uint32_t magic;
    std::memcpy(&magic, bytes, 4);
    fuzz::Require(magic == kBinarySubProgramMagic);
    fuzz::Require(read->gpuProgramType == peeked);
    fuzz::Require(read->gpuProgramIndex == -1);
    fuzz::Require(read->code.size() <= size);
    // Each parameter takes at least 28 stored bytes, each resource 16.
    size_t parameters = read->vectorParams.size() + read->matrixParams.size();
    for (const Corvan::ParserConstantBuffer& buffer : read->constantBuffers)
        parameters += buffer.vectorParams.size() + buffer.matrixParams.size();
    fuzz::RequireFits(parameters, 28, size);
    fuzz::RequireFits(read->constantBuffers.size(), 12, size);
    fuzz::RequireFits(read->textureParams.size() + read->bufferBindings.size() + read->constantBufferBindings.size(),
                      16, size);
    fuzz::Require(read->channels.targetMask < (1u << Corvan::ParserChannels::kTargetCount));
    for (int32_t target = 0; target < Corvan::ParserChannels::kTargetCount; ++target)
    {
        const bool bound = (read->channels.targetMask & (1u << target)) != 0;
        fuzz::Require(bound || read->channels.source[target] == -1);
        fuzz::Require(read->channels.source[target] < 32);
    }
    Corvan::DestroyParserSubProgram(read);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t form = 0;
    if (!fuzz::TakeLeading(data, size, form))
        return 0;
    InitializeBuiltinShaderKeywords();
    if ((form & 1) == 0)
    {
        const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
        CheckRecord(input.data(), input.size());
    }
    else
    {
        uint8_t index = 0;
        if (fuzz::TakeLeading(data, size, index))
        {
            const dynamic_array<uint8_t> blob = fuzz::CopyInput(data, size);
            const uint8_t* record = nullptr;
            size_t length = 0;
            if (FindBinarySubProgram(blob.data(), blob.size(), index, record, length))
            {
                fuzz::Require(record >= blob.data() && length <= blob.size());
                fuzz::Require(size_t(record - blob.data()) <= blob.size() - length);
                CheckRecord(record, length);
            }
        }
    }
    DestroyShaderKeywords();
    return 0;
}
