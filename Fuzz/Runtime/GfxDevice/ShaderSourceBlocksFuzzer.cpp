// Splits the input as a compiled program text, stage after stage as the GLSL build does, each
// stage fed the previous remainder. The input lies in a buffer of exactly its size, so a read past
// the text is a finding; a stage's body and remainder together never exceed its source, and a
// stage without a block leaves its source untouched.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> text(new char[size]);
    if (size != 0)
        std::memcpy(text.get(), data, size);
    std::string_view source(text.get(), size);
    for (const char* stage : {"VERTEX", "FRAGMENT", "GEOMETRY", "DOMAIN", "HULL"})
    {
        std::string remainder;
        const std::string body = ExtractShaderBlock(stage, source, &remainder);
        fuzz::Require(body.size() + remainder.size() <= source.size());
        if (body.empty())
            fuzz::Require(remainder == source);
        fuzz::Require(ExtractShaderBlock(stage, source, nullptr) == body);
        // The next stage reads exactly the remainder's bytes.
        text.reset(new char[remainder.size()]);
        if (!remainder.empty())
            std::memcpy(text.get(), remainder.data(), remainder.size());
        source = std::string_view(text.get(), remainder.size());
    }
    return 0;
}
