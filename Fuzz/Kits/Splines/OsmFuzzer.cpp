// Reads the input, as map data, into the spline kit's map importer tables. Whatever the bytes,
// nothing crashes, every node is found by its id, and every way's tags are values of a key.
#include "Fuzz/FuzzTarget.h"
#include "Kits/Splines/Import/DavoOsmImporter.h"
#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string_view>

namespace osm_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::Splines;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<DavoXmlAttribute>(image);
    SR::RegisterClass<DavoXmlNode>(image);
}

bool IsValueOfAKey(const DavoOsmImporter::Tables& tables, const DavoOsmTag* tag)
{
    for (const auto& key : tables.keys)
        for (const auto& value : key->values)
            if (value.get() == tag)
                return true;
    return false;
}
} // namespace osm_fuzz

using namespace osm_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: reading makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("OsmFuzz"));
    SR::RuntimeApiRegisterAssembly("OsmFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "OsmFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DavoOsmImporter::Tables tables;
    if (!DavoOsmImporter::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tables))
        return 0;
    for (const DavoOsmNode& node : tables.nodes)
        fuzz::Require(tables.nodeIndex.count(node.id) == 1);
    for (const DavoOsmWay& way : tables.ways)
        for (const DavoOsmTag* tag : way.tags)
            fuzz::Require(IsValueOfAKey(tables, tag));
    return 0;
}
