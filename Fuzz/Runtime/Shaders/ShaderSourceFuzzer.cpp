// Shader language text, any bytes, in a buffer of exactly their size. A parse either gives a tree
// and no parse error, or no tree and at least one parse error; either way it gives back all the
// shader memory it took (the text is parsed twice, so that the names it registers the first time
// are not counted), and it never ends the process.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace
{
bool HasParseError(const ShaderErrors& errors)
{
    for (const ShaderError& error : errors.GetErrors())
        if (!error.warning && std::strncmp(error.message.c_str(), "Parse error: ", 13) == 0)
            return true;
    return false;
}

void ParseOnce(const char* text, size_t size)
{
    ShaderErrors errors;
    Corvan::ParserShader* tree = ParseShaderSource(text, size, 0, errors);
    fuzz::Require((tree == nullptr) == HasParseError(errors));
    Corvan::DestroyParserShader(tree);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0)
        std::memcpy(text.get(), data, size);
    ParseOnce(text.get(), size);
    BaseAllocator* shaderMemory = GetMemoryManager().GetAllocator(kMemShader);
    const uint32_t before = shaderMemory->GetAllocationCount();
    ParseOnce(text.get(), size);
    fuzz::Require(shaderMemory->GetAllocationCount() == before);
    return 0;
}
