// Reads the input as two "animation" descriptions, a blend-tree controller's and a clip's, split at
// the first zero byte, and builds them in one content file beside two well-formed clips. Built or
// refused, nothing of the build is left behind; refused, the message names the file; built, the
// file is the build's one serialized file.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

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
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string controller = input.substr(0, split);
    const std::string clip = split == std::string::npos ? std::string("{}") : input.substr(split + 1);
    std::string text = R"({"objects": [
        {"name": "Rest", "class": "AnimationClip", "animation": {"curves": [
            {"path": "Spin", "property": "localScale", "value": [1, 0.1, 1]}]}},
        {"name": "Fast", "class": "AnimationClip", "animation": )";
    text.append(clip);
    text.append(R"(},
        {"name": "Spinner", "class": "AnimatorController", "animation": )");
    text.append(controller);
    text.append("}]}");

    const size_t objectsBefore = GetInstanceIDMapSize();
    BuiltContent built;
    std::string error;
    if (BuildContent({ContentSource{"anim.json", "anim", text}}, built, error))
        fuzz::Require(error.empty() && built.serializedFiles.size() == 1);
    else
        fuzz::Require(error.rfind("anim.json", 0) == 0 && built.serializedFiles.empty());
    fuzz::Require(GetInstanceIDMapSize() == objectsBefore);
    return 0;
}
