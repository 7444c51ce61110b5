// Reads the input as a terrain data's "heights" description and builds it in one content file.
// Built or refused, nothing of the build is left behind; refused, the message names the file;
// built, the file is the build's one serialized file. Descriptions of more than 513 samples a side
// are skipped: they are valid, only too large to build at fuzzing speed.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string heights(reinterpret_cast<const char*>(data), size);
    const nlohmann::json parsed = nlohmann::json::parse(heights, nullptr, false);
    if (parsed.is_object() && parsed.contains("resolution") && parsed["resolution"].is_number() &&
        !(parsed["resolution"].get<double>() <= 513.0))
        return 0;
    const std::string text = R"({"objects": [{"name": "Hills", "class": "TerrainData", "heights": )" + heights + "}]}";

    const size_t objectsBefore = GetInstanceIDMapSize();
    BuiltContent built;
    std::string error;
    if (BuildContent({ContentSource{"terrain.json", "terrain", text}}, built, error))
        fuzz::Require(error.empty() && built.serializedFiles.size() == 1);
    else
        fuzz::Require(error.rfind("terrain.json", 0) == 0 && built.serializedFiles.empty());
    fuzz::Require(GetInstanceIDMapSize() == objectsBefore);
    return 0;
}
