// Reads the input as two content files, an object set and a serialized file that may name it,
// split at the first zero byte. Inserted or refused, the build's sources stay whole: refused, they
// are as they were and the message names a file; inserted, the set is gone from them and the file
// is left with its own text or the inserted one.
#include "Fuzz/FuzzTarget.h"
#include "Tools/ContentBuilder/Levels/SceneObjectSets.h"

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
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string setText = input.substr(0, split);
    const std::string sceneText = split == std::string::npos ? std::string() : input.substr(split + 1);
    std::vector<ContentSource> sources = {{"Content/Table.objects.json", "Table.objects", setText},
                                          {"Content/level1.json", "level1", sceneText}};
    const std::vector<ContentSource> before = sources;
    std::string error;
    if (!InsertSceneObjectSets(sources, error))
    {
        fuzz::Require(error.rfind("Content/", 0) == 0);
        fuzz::Require(sources.size() == before.size());
        for (size_t i = 0; i < sources.size(); ++i)
            fuzz::Require(sources[i].path == before[i].path && sources[i].text == before[i].text);
        return 0;
    }
    fuzz::Require(sources.size() == 1 && sources[0].path == "Content/level1.json");
    return 0;
}
