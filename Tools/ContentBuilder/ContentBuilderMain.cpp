// The content builder's command line:
//   MirelContentBuilder --output <folder> [--info-plist <Info.json> <bundle>]
//                       [--launch-image <image.png> <bundle>] <content.json>...
// Each content file describes the data file named after it; all of them are built together so
// that references between them resolve. The information property list is checked as the player
// reads it and written into the bundle's root; the launch image is checked as the splash decodes
// it and written into the bundle's asset catalog as "LaunchImage". A level description
// ("<id>.level.json", LevelDescription.h) stands for its scene and its shared assets. The script runtime runs over the engine's and the
// game's script assemblies for the build. Exit status 0 when every file was written, 1 otherwise,
// with one line on standard error naming the file, object and field.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentScriptAssemblies.h"
#include "Tools/ContentBuilder/Levels/LevelDescription.h"

#include "Platform/Host/HostImages.h"
#include "Platform/Host/Device/InfoPlist.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
int Usage()
{
    std::fprintf(stderr,
                 "usage: MirelContentBuilder --output <folder> [--info-plist <Info.json> <bundle>] "
                 "[--launch-image <image.png> <bundle>] <content.json>...\n");
    return 2;
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

int WriteInfoPlist(const std::string& source, const std::string& bundle)
{
    std::string text;
    if (!ReadText(source, text))
    {
        std::fprintf(stderr, "error: %s: cannot be read\n", source.c_str());
        return 1;
    }
    Mirel::Host::InfoPlist plist;
    std::string error;
    if (!Mirel::Host::ParseInfoPlist(text.data(), text.size(), plist, error))
    {
        std::fprintf(stderr, "error: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    std::error_code ignored;
    std::filesystem::create_directories(bundle, ignored);
    const std::string target = bundle + "/Info.json";
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush())
    {
        std::fprintf(stderr, "error: %s: cannot be written\n", target.c_str());
        return 1;
    }
    return 0;
}

int WriteLaunchImage(const std::string& source, const std::string& bundle)
{
    std::string bytes;
    if (!ReadText(source, bytes))
    {
        std::fprintf(stderr, "error: %s: cannot be read\n", source.c_str());
        return 1;
    }
    Mirel::Host::Image image;
    std::string error;
    if (!Mirel::Host::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, error))
    {
        std::fprintf(stderr, "error: %s: %s\n", source.c_str(), error.c_str());
        return 1;
    }
    std::error_code ignored;
    std::filesystem::create_directories(bundle + "/Assets", ignored);
    const std::string target = bundle + "/Assets/LaunchImage.png";
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush())
    {
        std::fprintf(stderr, "error: %s: cannot be written\n", target.c_str());
        return 1;
    }
    return 0;
}

int Build(const std::string& output, const std::vector<std::string>& inputs)
{
    std::vector<ContentSource> sources;
    for (const std::string& path : inputs)
    {
        ContentSource source;
        source.path = path;
        source.dataName = DataNameOfContentPath(path);
        if (!ReadText(path, source.text))
        {
            std::fprintf(stderr, "error: %s: cannot be read\n", path.c_str());
            return 1;
        }
        // A level description stands for its scene and its shared assets.
        if (IsLevelDescriptionPath(path))
        {
            std::string error;
            if (!ExpandLevelDescription(source, sources, error))
            {
                std::fprintf(stderr, "error: %s\n", error.c_str());
                return 1;
            }
            continue;
        }
        sources.push_back(std::move(source));
    }

    std::error_code ignored;
    std::filesystem::create_directories(output, ignored);
    BuiltContent built;
    std::string error;
    if (!BuildContent(sources, built, error) || !WriteBuiltContent(built, output, error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string output;
    std::string infoPlist;
    std::string bundle;
    std::string launchImage;
    std::string launchImageBundle;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--output") == 0 && i + 1 < argc)
            output = argv[++i];
        else if (std::strcmp(argv[i], "--info-plist") == 0 && i + 2 < argc)
        {
            infoPlist = argv[++i];
            bundle = argv[++i];
        }
        else if (std::strcmp(argv[i], "--launch-image") == 0 && i + 2 < argc)
        {
            launchImage = argv[++i];
            launchImageBundle = argv[++i];
        }
        else if (argv[i][0] == '-')
            return Usage();
        else
            inputs.emplace_back(argv[i]);
    }
    if (output.empty() || inputs.empty())
        return Usage();

    SetupCommandLine(argc, argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    RegisterAllClasses();
    InitializeClassRegistry();
    RunClassInitCallbacks();
    CreateFileSystem();

    // Script assets name classes of the script assemblies, and script components take their
    // scripts' fields.
    std::string error;
    int status = 0;
    if (!StartContentScriptRuntime(error))
    {
        std::fprintf(stderr, "error: %s\n", error.c_str());
        status = 1;
    }
    if (status == 0)
        status = Build(output, inputs);
    if (status == 0 && !infoPlist.empty())
        status = WriteInfoPlist(infoPlist, bundle);
    if (status == 0 && !launchImage.empty())
        status = WriteLaunchImage(launchImage, launchImageBundle);

    StopContentScriptRuntime();
    DestroyFileSystem();
    RunClassCleanupCallbacks();
    RuntimeCleanup();
    return status;
}
