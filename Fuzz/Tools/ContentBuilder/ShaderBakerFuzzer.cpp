// Reads the input as a shader's "programs" JSON and bakes it. Refused, the message names the
// shader; baked, the blob decompresses to exactly its stored size, its index holds one entry per
// described record, and each entry reads back as a sub-program of the type it was given. Each GLSL
// program translates to the Metal dialect or is refused by name.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Runtime/Shaders/Parser/BinarySubProgram.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ContentJson described = ContentJson::parse(data, data + size, nullptr, false);
    if (described.is_discarded())
        return 0;
    BakedSubPrograms baked;
    try
    {
        baked = BakeSubPrograms(described, "fuzz.shader");
    }
    catch (const ContentError& e)
    {
        fuzz::Require(e.message.rfind("fuzz.shader: ", 0) == 0);
        return 0;
    }
    if (described.empty())
    {
        fuzz::Require(baked.decompressedSize == 0 && baked.compressed.empty());
        return 0;
    }
    std::vector<uint8_t> blob(baked.decompressedSize);
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4HC, kMemDefault);
    uint64_t consumed = baked.compressed.size();
    uint64_t produced = blob.size();
    fuzz::Require(decompressor->Decompress(baked.compressed.data(), &consumed, blob.data(), &produced));
    MIREL_DELETE(decompressor, kMemDefault);
    fuzz::Require(produced == blob.size() && consumed == baked.compressed.size());

    const uint8_t* record = nullptr;
    size_t length = 0;
    for (size_t i = 0; i < described.size(); ++i)
    {
        fuzz::Require(FindBinarySubProgram(blob.data(), blob.size(), int32_t(i), record, length));
        Corvan::ParserSubProgram* read = ReadBinarySubProgram(record, length);
        fuzz::Require(read != nullptr);
        fuzz::Require(read->gpuProgramType == described[i]["type"].get<int32_t>());
        Corvan::DestroyParserSubProgram(read);
    }
    fuzz::Require(!FindBinarySubProgram(blob.data(), blob.size(), int32_t(described.size()), record, length));

    // A GLSL program the Metal dialect is derived from: refused by name, or two records that bake.
    for (const ContentJson& program : described)
    {
        if (program["type"] != 5)
            continue;
        try
        {
            const std::vector<ContentJson> metal = TranslateGLSLRecordToMetal(program, "fuzz.shader");
            fuzz::Require(metal.size() == 2);
            for (const ContentJson& stage : metal)
                EncodeSubProgramRecord(stage, "fuzz.shader");
        }
        catch (const ContentError& e)
        {
            fuzz::Require(e.message.rfind("fuzz.shader", 0) == 0);
        }
    }
    return 0;
}
