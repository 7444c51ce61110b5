#pragma once

#include "Tools/ContentBuilder/BuiltContent.h"
// The builder's other half: writing what it built.
#include "Tools/ContentBuilder/ContentWriter.h"

#include <string>
#include <vector>

// The content builder: turns the readable descriptions in Content/ into the player's data files.
//
// One JSON text describes one data file, named by its data name ("level0", "globalgamemanagers",
// "sharedassets0.assets", "data.mirel3d"). A serialized file:
//
//   { "formatVersion": 17, "bigEndian": false, "typeTrees": true,       (all optional)
//     "externals": ["sharedassets0.assets"],                             (optional)
//     "referencedAs": "library/mirel default resources",                 (optional)
//     "objects": [ { "name": "Player", "class": "GameObject", "pathID": 3, "fields": { ... } } ] }
//
// Each object is produced through the class registry, so it starts with its class's defaults;
// "fields" then sets stored fields by their stored names, found through the class's own type
// tree: numbers, bools, strings, arrays (replacing the whole array), nested structures, and
// object references, given as null, as the name of an object of the same file, or as
// {"file": <external data name>, "name": <object name>} (or "pathID" for an object the build
// does not make). An object whose class stores "m_Name" gets its name there unless the fields say
// otherwise. Path ids default to the next free one from 1 on, in listing order.
//
// The set bytes are read back into the object through its own read and written again, so that
// values the class does not keep are refused as well as unknown names, wrong JSON types and
// integers out of range.
//
// A bundle's first file adds "bundle": {"name": "...", "assets": {"assets/a.prefab": "<object>"},
// "dependencies": ["..."], "scenes": false}: the builder adds the bundle object at path id 1 with
// the container in key order and each asset's preload run (the asset, then the objects of the
// build its followed references reach in any file, by file id and path id; each must be in that
// file or among its externals). Inside the bundle's archive that file is named BundleFileName(name). A scene
// bundle ("scenes": true) maps scene paths to the data names of scene files of the same archive:
// its first file is stored as "BuildPlayer-<first scene>.sharedAssets", each scene file as
// "BuildPlayer-<scene>". Other files of the build reference renamed files by their archive paths.
//
// "referencedAs" is the path the other files of the build store in their externals for this one
// (the built-in resource file's engine path), in place of its data name.
//
// A text asset (or a shader) may take its text from a file beside the content file ("text": file
// name). A shader's "programs" are its compiled sub-programs (ShaderBaker.h), inline or in a JSON
// file beside; they are stored LZ4-compressed with "decompressedSize".
//
// A serialized file may take scene objects defined once elsewhere, "insertObjects": ["<set>"]; the
// sets are content files "<set>.objects.json" among the sources (SceneObjectSets.h).
//
// An archive:   { "archive": { "files": ["globalgamemanagers", "level0"], "compression": "lz4" } }
// packs serialized files of the same build (node flag 4), in the order given.
//
// Needs the runtime started and the classes registered; an archive also needs the file system.
// Main thread; installs its own reference mapping for the time of a build.

struct ContentSource
{
    // Where the text came from, for messages.
    std::string path;
    // The data file it describes.
    std::string dataName;
    std::string text;
};

// Builds every source. False with a message naming the source, object and field path.
bool BuildContent(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error);

// The name of a bundle's first file inside its archive: "CAB-" and 32 hexadecimal digits of a hash
// of the bundle's name.
std::string BundleFileName(const std::string& bundleName);

// The data name a content file stands for: its file name without ".json".
std::string DataNameOfContentPath(const std::string& path);
