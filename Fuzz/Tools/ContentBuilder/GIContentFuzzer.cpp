// Reads the input as a scene's "realtimeGI" description over two facing plates and builds the
// scene with the plates' mesh file. Built or refused, nothing of the build is left behind; refused,
// the message names the scene's file and no GI file is made. Descriptions asking for more than 16
// texels per unit or 256 rays are skipped: they are valid, only too slow to bake at fuzzing speed.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace
{

// The fixed part of the scene, spliced in as one complete JSON array. Both plates use the same
// mesh. Upper sits at z = 1, and its quaternion (1, 0, 0, 0) is a half turn about x, which takes
// the mesh normal (0, 0, 1) to (0, 0, -1), so it looks down at Lower. The four probes lie between
// them, three at z = 0.5 and one at 0.7, so they span a volume.
const char kObjects[] = R"([
  {"name": "Lower", "class": "GameObject", "fields": {"m_Component": [{"first": 4, "second": "Lower/Transform"},
    {"first": 33, "second": "Lower/MeshFilter"}, {"first": 23, "second": "Lower/MeshRenderer"}]}},
  {"name": "Lower/Transform", "class": "Transform", "fields": {"m_GameObject": "Lower"}},
  {"name": "Lower/MeshFilter", "class": "MeshFilter",
   "fields": {"m_GameObject": "Lower", "m_Mesh": {"file": "giassets.assets", "name": "Plate"}}},
  {"name": "Lower/MeshRenderer", "class": "MeshRenderer", "fields": {"m_GameObject": "Lower"}},
  {"name": "Upper", "class": "GameObject", "fields": {"m_Component": [{"first": 4, "second": "Upper/Transform"},
    {"first": 33, "second": "Upper/MeshFilter"}, {"first": 23, "second": "Upper/MeshRenderer"}]}},
  {"name": "Upper/Transform", "class": "Transform", "fields": {"m_GameObject": "Upper",
    "m_LocalPosition": {"x": 0, "y": 0, "z": 1}, "m_LocalRotation": {"x": 1, "y": 0, "z": 0, "w": 0}}},
  {"name": "Upper/MeshFilter", "class": "MeshFilter",
   "fields": {"m_GameObject": "Upper", "m_Mesh": {"file": "giassets.assets", "name": "Plate"}}},
  {"name": "Upper/MeshRenderer", "class": "MeshRenderer", "fields": {"m_GameObject": "Upper"}},
  {"name": "Probes", "class": "LightProbes", "probeGroups": [{"hash": "000102030405060708090a0b0c0d0e0f",
    "positions": [[0, 0, 0.5], [0.2, 0, 0.5], [0, 0.2, 0.5], [0, 0, 0.7]]}]},
  {"name": "LightmapSettings", "class": "LightmapSettings"}])";

// A one-unit square at z = 0 with its normals along +z. Its two triangles, 0-1-3 and 0-3-2, share
// the diagonal and run counterclockwise seen from +z. The second UV set covers the full 0 to 1
// square.
const char kAssets[] = R"({"objects": [{"name": "Plate", "class": "Mesh", "geometry": {
  "vertices": [[-0.5, -0.5, 0], [0.5, -0.5, 0], [-0.5, 0.5, 0], [0.5, 0.5, 0]],
  "normals": [[0, 0, 1], [0, 0, 1], [0, 0, 1], [0, 0, 1]],
  "uv1": [[0, 0], [1, 0], [0, 1], [1, 1]],
  "subMeshes": [[0, 1, 3, 0, 3, 2]]}}]})";

bool TooSlow(const nlohmann::json& gi)
{
    // Text that does not parse arrives as a discarded value, which is no object, so it counts as
    // fast and still goes to the build.
    if (!gi.is_object())
        return false;
    // The order of the tests matters: indexing a const object needs the key to exist, and get
    // would throw on a string. A count of 256 is built, 257 is skipped.
    for (const char* key : {"transferRays", "probeRays"})
        if (gi.contains(key) && gi[key].is_number() && !(gi[key].get<double>() <= 256.0))
            return true;
    return gi.contains("texelsPerUnit") && gi["texelsPerUnit"].is_number() &&
           !(gi["texelsPerUnit"].get<double>() <= 16.0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string gi(reinterpret_cast<const char*>(data), size);
    if (TooSlow(nlohmann::json::parse(gi, nullptr, false)))
        return 0;
    // The raw bytes are pasted in rather than the parsed value, so malformed input reaches the
    // builder's own parser.
    const std::string scene =
        R"({"externals": ["giassets.assets"], "realtimeGI": )" + gi + R"(, "objects": )" + kObjects + "}";

    const size_t objectsBefore = GetInstanceIDMapSize();
    BuiltContent built;
    std::string error;
    if (BuildContent({ContentSource{"gilevel.json", "gilevel", scene},
                      ContentSource{"giassets.assets.json", "giassets.assets", kAssets}},
                     built, error))
        fuzz::Require(error.empty() && built.serializedFiles.size() == 2);
    else
        fuzz::Require(error.rfind("gilevel.json", 0) == 0 && built.giFiles.empty() && built.serializedFiles.empty());
    // Counted while the built content is still alive, so that content may not keep engine objects
    // registered either.
    fuzz::Require(GetInstanceIDMapSize() == objectsBefore);
    return 0;
}
