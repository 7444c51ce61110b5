// Shader sources reach the Metal layer from shader assets: any bytes are either refused with a
// reason and no sections, or read into sections whose bodies lie inside the source in order, with
// distinct identifier names and lines that count up, each of which the compiler text reproduces.
#include "Fuzz/FuzzTarget.h"
#include "Platform/Metal/MetalShaderSource.h"

#include <algorithm>
#include <set>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace MirelMetal;
    const std::string_view source(reinterpret_cast<const char*>(data), size);
    std::vector<ShaderSection> sections;
    std::string error;
    if (!ReadShaderSource(source, &sections, &error))
    {
        fuzz::Require(!error.empty() && sections.empty());
        return 0;
    }
    fuzz::Require(!sections.empty() && sections.size() <= kMaxShaderSections);
    const uint32_t lines = static_cast<uint32_t>(std::count(source.begin(), source.end(), '\n')) + 1;
    std::set<std::string> names;
    const char* previousEnd = source.data();
    uint32_t previousLine = 0;
    for (const ShaderSection& section : sections)
    {
        fuzz::Require(!section.function.empty() && section.function.size() <= kMaxShaderFunctionName);
        fuzz::Require(names.insert(section.function).second);
        fuzz::Require(section.body.data() >= previousEnd &&
                      section.body.data() + section.body.size() <= source.data() + source.size());
        fuzz::Require(section.firstLine > previousLine && section.firstLine <= lines + 1);
        const std::string text = ShaderSectionText(section);
        fuzz::Require(text.rfind("#version 450\n#line ", 0) == 0 && text.find(section.body) != std::string::npos);
        previousEnd = section.body.data() + section.body.size();
        previousLine = section.firstLine;
    }
    return 0;
}
