// Reads the input as a geographic path document through the kit's XML walk. Whatever the bytes,
// nothing crashes; a walk that succeeds closes every element it opened; a read either succeeds or
// raises a script exception, and what it read converts to as many local points.
#include "Fuzz/FuzzTarget.h"
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Kits/Splines/Import/GeoPathReader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string_view>

namespace geo_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<GeoPathReader>(image);
}
} // namespace geo_fuzz

using namespace geo_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: reading makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("GeoPathFuzz"));
    SR::RuntimeApiRegisterAssembly("GeoPathFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "GeoPathFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    int64_t depth = 0;
    bool negative = false;
    const bool walked = DavoXmlReader::Walk(text, [&](DavoXmlNodeKind kind, std::string_view) {
        if (kind == DavoXmlNodeKind::ElementStart)
            ++depth;
        else if (kind == DavoXmlNodeKind::ElementEnd && --depth < 0)
            negative = true;
    });
    fuzz::Require(!negative);
    if (walked)
        fuzz::Require(depth == 0);

    Ref<GeoPathReader> reader(SR::New<GeoPathReader>());
    try
    {
        reader->ReadText(text);
    }
    catch (const SR::ManagedException&)
    {
    }
    const int32_t count = reader->points->Count();
    if (count > 0)
        fuzz::Require(reader->ToLocalMetres(1.0f)->GetLength() == count);
    return 0;
}
