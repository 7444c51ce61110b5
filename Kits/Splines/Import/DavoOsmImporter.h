#pragma once

#include "Kits/Splines/Import/DavoXmlReader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Map data (the OpenStreetMap XML format) into shapes, in two calls: Import reads the nodes,
// ways and tag keys into the importer's tables; a tool marks the tag values it wants (`import`);
// CreateShapes builds one shape object per way carrying a marked value under a new root, in
// metres around the centre of all nodes, and empties the tables. A document that fails to parse
// leaves the tables of the last good one. Main thread.
namespace Kits::Splines
{

struct DavoOsmTag
{
    bool flag = true;
    // Set by the tool for values whose ways are wanted.
    bool import = false;
    std::string name;
    // A key's distinct values; empty for a value.
    std::vector<std::unique_ptr<DavoOsmTag>> values;
};

struct DavoOsmNode
{
    int64_t id = 0;
    // x latitude, z longitude in degrees when read; metres after the conversion.
    MirelEngine::Vector3 position{};
};

struct DavoOsmWay
{
    int64_t id = 0;
    std::vector<int64_t> nodeRefs;
    std::string name;
    // Value records owned by the keys: marking one marks it for every way that carries it.
    std::vector<DavoOsmTag*> tags;
};

struct DavoOsmImporter
{
    static constexpr const char* kDefaultWayName = "Way";
    static constexpr const char* kMalformed = "Map data is malformed; nothing imported";

    struct Tables
    {
        std::vector<DavoOsmNode> nodes;
        std::vector<DavoOsmWay> ways;
        std::vector<std::unique_ptr<DavoOsmTag>> keys;
        // Node id to its index in `nodes`; the first node of an id wins.
        std::unordered_map<int64_t, size_t> nodeIndex;
    };
    static inline Tables tables;

    // Replaces the tables by the document's; false (tables untouched, logged) when it is
    // malformed or above 16 MB.
    static bool Import(std::string_view text);
    static bool Parse(std::string_view text, Tables& into);
    // The shapes of the marked ways under a new root named rootName; none without nodes. A
    // reference to a missing node skips that point, and a way left with fewer than two points
    // makes no shape.
    static Mirel::ScriptRuntime::Ref<MirelEngine::GameObject> CreateShapes(bool constantSpeed, const char* rootName,
                                                                          float scale, float smoothness);
    static const DavoOsmNode* FindNode(int64_t id);
    static bool IsWayImported(const DavoOsmWay& way);
    // The marked values' names joined by blanks.
    static std::string WayObjectName(const DavoOsmWay& way);
    static void Clear();
};

} // namespace Kits::Splines
