#pragma once

// Where the GI data files of a scene lie, how an object's file is named from its hash and opened
// (with one fallback place inside the player archive), the engine's own image file ("ecm"), and
// the order in which a system's and a probe set's files are loaded into the GI data store.
//
// A file's name is the hash's first two hex digits, '/', all 32, '.', the extension: a hash whose
// text begins "0a" read as "rsc.neo" is "0a/0a<30 more digits>.rsc.neo".
#include "Platform/GIKit/GeoCore.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

class FileAccessor;
class GIDataStore;

// The folder of a scene's GI data: the scene path's directory joined with "GI" and the path's file
// name without its extension (D/N.E gives D/GI/N). The scene path is the build list's entry at the
// build index when it is 0 or more (empty outside the list), else the scene's own path.
core::string GetSceneGIFolder(int32_t buildIndex, const core::string& scenePath);

core::string MakeGIFileName(const Hash128& hash, const char* extension);

// Opens folder/name for reading through the accessor (made absolute when the folder is not). A
// folder under "archive:/" whose file is missing is tried once more under the folder's grandparent
// joined with "Lightmaps". Unless quiet, a failure logs "Failed opening GI file: '<name>'.".
bool OpenGIFile(FileAccessor& accessor, const core::string& folder, const core::string& name, bool quiet);

// The engine's image record of the "ecm" kind: width x height 4-byte texels, 16-byte aligned
// (GI memory label), null when empty. Stored as i32 width, i32 height, then the texels row after
// row, little-endian, no header.
struct RGBXImage
{
    void* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Null when the memory cannot be had; texels only for a positive size.
RGBXImage* CreateRGBXImage(int32_t width, int32_t height);
void DestroyRGBXImage(RGBXImage* image);
// False for a short read, a negative size, or texels that do not all arrive (the image's old
// texels are then gone, and it is empty). A size of 0 reads no texels and keeps the old ones.
bool ReadRGBXImage(RGBXImage& image, GIKit::Geo::IGeoStream& stream);
bool WriteRGBXImage(const RGBXImage& image, GIKit::Geo::IGeoStream& stream);

// Loads every system hash of the list that the store does not hold yet: its input workspace,
// visibility data, core (with its directionality texture and cluster image) and material data, all
// four tried even after a failure. Each hash with a failure logs
// "Failed loading Enlighten system data for hash: 0x<hash>". True when every hash loaded whole.
bool LoadSystemData(GIDataStore& store, const core::string& folder, const dynamic_array<Hash128>& hashes);
// Loads every probe-set hash the store does not hold yet (core, then positions); true when all did.
bool LoadProbeSetData(GIDataStore& store, const core::string& folder, const dynamic_array<Hash128>& hashes);
