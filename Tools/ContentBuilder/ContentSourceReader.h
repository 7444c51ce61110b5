#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The content builder's first step: one content text read into what it describes, its JSON
// parsed and its keys checked. Only the objects' "fields" are left to the object builder
// (ObjectBuilder.h), which checks them against each class's type tree. Private to the content
// builder; the JSON library is included only where the JSON is read.

using ContentJson = nlohmann::ordered_json;

struct ObjectSource
{
    std::string name;
    ClassID classID = 0;
    int64_t pathID = 0;
    // Inside the JSON of the file source.
    const ContentJson* fields = nullptr;
    // A mesh's "geometry" (MeshContent.h); null for other objects.
    const ContentJson* geometry = nullptr;
    // A light-probe asset's "probeGroups" (LightProbeContent.h); null for other objects.
    const ContentJson* probeGroups = nullptr;
    // A text asset's "text": the name of the file beside the content file whose bytes become its
    // text; null for other objects.
    const ContentJson* text = nullptr;
    // A text asset's "bytes": its text given as byte values, for a text that is no text (a
    // file's bytes); null for other objects.
    const ContentJson* bytes = nullptr;
    // A shader's "programs": its compiled sub-programs (ShaderBaker.h), inline or as the name of a
    // JSON file beside the content file; null for other objects.
    const ContentJson* programs = nullptr;
    // A texture's "image" (TextureContent.h); null for other objects.
    const ContentJson* image = nullptr;
    // A terrain data asset's "heights" (TerrainContent.h); null for other objects.
    const ContentJson* heights = nullptr;
    // An audio clip's "audio" (AudioClipContent.h); null for other objects.
    const ContentJson* audio = nullptr;
    // A generic animation clip's curves or a blend-tree controller's tree, "animation"
    // (AnimationContent.h); null for other objects.
    const ContentJson* animation = nullptr;
    // A font's "fontData": the path of an installed font file (under /usr/share/fonts) whose bytes
    // the font embeds; null for other objects.
    const ContentJson* fontData = nullptr;
    // A script component's "storedFields": the script fields of an earlier form of its script, the
    // layout its data is written in; null for the script's current layout.
    const ContentJson* storedFields = nullptr;
    // The layout the object's data was written in when it is not its class's own; null otherwise.
    std::shared_ptr<const TypeTree> storedLayout;
    Object* object = nullptr;
    // The object's stored defaults, read back into it once it is checked, so that it holds no
    // links to other objects of the build when they are deleted.
    std::vector<uint8_t> defaults;
    // The bytes stored for it in its file; empty until it is built.
    std::vector<uint8_t> built;
};

// A serialized file that is a bundle's first file: the builder adds the bundle object at local
// id 1 and fills its container and preload runs from the named objects.
struct BundleSource
{
    std::string name;
    // Container keys and the names of the file's objects they offer; in a scene bundle, scene
    // paths and the data names of the scene files.
    std::vector<std::pair<std::string, std::string>> assets;
    std::vector<std::string> dependencies;
    bool scenes = false;
    // Index of the bundle object among the file's objects.
    size_t objectIndex = 0;
};

struct FileSource
{
    FileSource();
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    const ContentSource* source = nullptr;
    std::unique_ptr<ContentJson> json;
    bool isArchive = false;
    SerializedFileWriteSettings settings;
    std::vector<std::string> externals;
    // The path other files of the build store in their externals for this one, when it is not its
    // data name: the built-in resource file is known to the engine by a path of its own.
    std::string referencedAs;
    std::vector<ObjectSource> objects;
    std::map<std::string, size_t> objectsByName;
    BuiltArchive archive;
    std::unique_ptr<BundleSource> bundle;
    // A scene's "realtimeGI" (GIContent.h); null without one.
    const ContentJson* realtimeGI = nullptr;
};

// Reads a serialized file's settings, externals and objects (names, classes and path ids, the
// missing path ids given out), or an archive's member names and compression. Throws ContentError
// naming the source. The source must outlive the result.
std::unique_ptr<FileSource> ReadContentSource(const ContentSource& source);

// The bytes of a file a content file names beside itself: a plain file name, never a path.
// Throws ContentError with `where` and the key the name was given under.
std::string ReadFileBeside(const ContentJson& name, const std::string& contentPath, const char* key,
                           const std::string& where);

// The file source of that data name among the build's, or null.
const FileSource* FindFileSource(const std::vector<std::unique_ptr<FileSource>>& files, const std::string& dataName);
