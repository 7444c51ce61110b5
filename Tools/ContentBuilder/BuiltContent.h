#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What a content build makes (BuildContent, ContentBuilder.h) and WriteBuiltContent
// (ContentWriter.h) puts on disk: the serialized files' bytes, the archives to pack from them and
// the markers of the "Managed" folder. Plain data.

struct BuiltSerializedFile
{
    std::string dataName;
    std::vector<uint8_t> bytes;
};

struct BuiltArchive
{
    std::string dataName;
    // Data names of serialized files of the same build.
    std::vector<std::string> files;
    // The name each of them has inside the archive (a bundle's files are named by the builder).
    std::vector<std::string> storedNames;
    uint32_t compressionType = 0;
};

// With a script manager among the objects, the data's "Managed" folder gets one assembly marker
// (MonoManager.h) for the core library and each assembly the manager names.
inline constexpr const char* kManagedFolderName = "Managed";
inline constexpr const char* kCoreLibraryFileName = "mscorlib.dll";

struct BuiltContent
{
    std::vector<BuiltSerializedFile> serializedFiles;
    // The textures' stream files ("<data name>.resS") and the audio clips' resource files
    // ("<data name>.resource"), written beside the serialized files.
    std::vector<BuiltSerializedFile> streamFiles;
    // The scenes' realtime-GI data files (GIContent.h), each named by its path below the output
    // folder.
    std::vector<BuiltSerializedFile> giFiles;
    std::vector<BuiltArchive> archives;
    // File names of the markers of the "Managed" folder; empty without a script manager.
    std::vector<std::string> managedAssemblies;
};
