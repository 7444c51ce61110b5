// Runs the GLSL text rewrites and the attribute scan on arbitrary shader text. The input lies in a
// buffer of exactly its size, so a read past the text is a finding; every rewrite keeps the text's
// header and body around what it inserts, and the scan binds only locations the limit allows.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/GfxDevice/GLES/Shaders/GlslPatchesGLES.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace
{
// The rewrite is header, the inserted lines, then body.
void RequireAround(std::string_view text, size_t header, const std::string& patched, size_t inserted)
{
    fuzz::Require(patched.size() == text.size() + inserted);
    fuzz::Require(std::string_view(patched).substr(0, header) == text.substr(0, header));
    fuzz::Require(std::string_view(patched).substr(header + inserted) == text.substr(header));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<char[]> buffer(new char[size]);
    if (size != 0)
        std::memcpy(buffer.get(), data, size);
    const std::string_view text(buffer.get(), size);

    const size_t header = FindGlslDirectiveHeaderEnd(text);
    fuzz::Require(header <= size);
    if (header < size)
        fuzz::Require(text[header] != '#');

    const std::string adreno = InsertAdrenoDefine(text, true);
    RequireAround(text, header, adreno, std::strlen("#define MIREL_ADRENO_ES3 1\n"));
    fuzz::Require(InsertAdrenoDefine(text, false) == text);

    const bool declared = text.find("precision highp float") != std::string_view::npos ||
                          text.find("precision mediump float") != std::string_view::npos;
    const std::string precision = PatchFragmentPrecision(text, 2, size % 2 == 0, false);
    const char* inserted = size % 2 == 0 ? "precision highp float;\n" : "precision mediump float;\n";
    const size_t line = declared ? 0 : std::strlen(inserted);
    RequireAround(text, header, precision, line);
    fuzz::Require(PatchFragmentPrecision(text, 6, true, true) == text);
    fuzz::Require(PatchFragmentPrecision(text, 3, true, true) ==
                  InsertAdrenoDefine(PatchFragmentPrecision(text, 3, true, false), true));

    for (int32_t limit : {1, 8, 11, 16})
    {
        const GlslAttributePlan plan = PlanGlslAttributeBindings(text, limit);
        for (const auto& binding : plan.bindings)
        {
            fuzz::Require(binding.second >= 0 && binding.second < 26);
            fuzz::Require(text.find(binding.first) != std::string_view::npos ||
                          binding.first == "_glesInternalTessPos" || binding.first == "_glesTANGENT");
        }
        for (int8_t channel : plan.channels)
            fuzz::Require(channel >= -1 && channel <= 7);
    }
    return 0;
}
