#pragma once

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>
#include <vector>

// How a serialized file is written.
struct SerializedFileWriteSettings
{
    // 9 to 17.
    uint32_t formatVersion = kMaxSerializedFileVersion;
    // Metadata and object data big-endian (the header always is).
    bool bigEndian = false;
    // Store each class's type tree; without them the reader insists on a matching engine version.
    bool typeTrees = true;
    core::string engineVersion = kSerializedFileEngineVersion;
    uint32_t targetPlatform = kSerializedFileTargetPlatform;
    // Carried into every object's binary write and type-tree build.
    uint32_t transferOptions = kReadWriteFromSerializedFile;
};

// Writes one serialized file in the layout AssetDataFile reads: header, metadata (type table with
// or without trees, object table, script types, externals) and the object data, each object
// starting at a multiple of 8 from the file start. Objects are written through their own binary
// write and described by their own type-tree build; big-endian files are swapped field by field
// along the tree. Used by the content builder and tests; one thread.
class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriteSettings& settings);

    // The object's current state under the path id; path ids must be distinct. False when a
    // big-endian file is written and the tree does not describe the data (nothing is added).
    bool AddObject(int64_t pathID, Object& object, int16_t scriptTypeIndex = -1);
    // Data already in the stored native form, described by tree (which must describe it exactly).
    bool AddObjectData(int64_t pathID, ClassID classID, const TypeTree& tree, const dynamic_array<uint8_t>& data,
                       int16_t scriptTypeIndex = -1);
    void AddScriptType(const ScriptTypeReference& reference);
    void AddExternal(const ExternalReference& reference);

    // False for a format version outside 9 to 17; out is then left empty.
    bool Write(dynamic_array<uint8_t>& out) const;

private:
    struct PendingObject
    {
        int64_t pathID;
        ClassID classID;
        int16_t scriptTypeIndex;
        size_t type;
        dynamic_array<uint8_t> data;
    };
    struct PendingType
    {
        ClassID classID;
        int16_t scriptTypeIndex;
        TypeTree tree;
    };

    size_t FindOrAddType(ClassID classID, int16_t scriptTypeIndex, const TypeTree& tree);

    SerializedFileWriteSettings m_Settings;
    std::vector<PendingType> m_Types;
    std::vector<PendingObject> m_Objects;
    std::vector<ScriptTypeReference> m_ScriptTypes;
    std::vector<ExternalReference> m_Externals;
};

// The layout hash the writer stores for an engine class in the type table: every node's version,
// depth, array flag, type, name, size and meta flags in tree order (byte offsets and running
// numbers left out). The content builder writes the same hashes into the build settings, so that a
// file without type trees is found out when its classes changed.
Hash128 ComputeTypeTreeLayoutHash(const TypeTree& tree);

// Reverses every multi-byte value of stored native data along its tree, in place. False when the
// tree does not describe the data (a size it cannot know, or data that ends early).
bool SwapStoredData(const TypeTree& tree, dynamic_array<uint8_t>& data);
