/*
 * Parses the header and metadata of a serialized file, then reads single objects out of it on
 * request. The Open overloads differ in who owns the byte source and meet in OpenReader, which
 * chooses the layout by format number, fills the object, type, script and external tables, checks
 * the object ranges and patches class ids. ReadObject relies on those tables: it finds the entry
 * by path id, compares the stored type tree with the running class's layout, and picks a
 * converting, swapped or direct read. A successful open must therefore come before any lookup or
 * read.
 */
#include "Runtime/Persistence/SerializedFile.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Persistence/FileCacherRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;
// PatchClassIDs gives this class to script components whose script is the default resources'
// terrain script.
constexpr ClassID kTerrainClassID = 218;
constexpr int64_t kDefaultResourcesTerrainScriptID = 12000;
constexpr const char kDefaultResourcesPath[] = "library/mirel default resources";
// Added to the hide flags of objects read from a file opened with kBuiltinResourceFile.
constexpr uint32_t kBuiltinResourceHideFlags = 0x3F;

void LogSerializedFileError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into a fixed buffer: a message of 2048 characters or more is cut short but still ends in
// a zero byte.
void LogSerializedFileError(const char* format, ...)
{
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogMessage(buffer, 0, "", 0, kLogError, 0, 0, 0);
}

// Header words are big-endian even when the metadata is not, so the value is put together from
// single bytes: 00 00 01 10 gives 272 on any host.
uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}
} // namespace

// The metadata block in memory and a cursor over it. Every read is checked against the block's
// end; a read past it fails the whole parse.
struct AssetDataFile::Metadata
{
    const uint8_t* begin = nullptr;
    const uint8_t* cursor = nullptr;
    const uint8_t* end = nullptr;
    bool swapped = false;

    size_t Remaining() const { return size_t(end - cursor); }

    template <class T>
    bool Read(T& value)
    {
        // Checked before anything moves, so a failed read leaves both the cursor and the value as
        // they were.
        if (Remaining() < sizeof(T))
            return false;
        // Copied rather than dereferenced because the cursor can stand at any byte, for example
        // right after a string.
        std::memcpy(&value, cursor, sizeof(T));
        cursor += sizeof(T);
        if (swapped)
            value = serialize_detail::ByteSwapped(value);
        return true;
    }
    bool ReadHash(uint32_t (&hash)[4])
    {
        for (uint32_t& word : hash)
        {
            if (!Read(word))
                return false;
        }
        return true;
    }
    bool Skip(size_t size)
    {
        if (Remaining() < size)
            return false;
        cursor += size;
        return true;
    }
    // Padding to the next multiple of 4, counted from the first metadata byte.
    bool Align4() { return Skip(((size_t(cursor - begin) + 3) & ~size_t(3)) - size_t(cursor - begin)); }
    // Up to a zero byte or the end of the block; the cursor moves one past the zero byte.
    void ReadString(core::string& text)
    {
        // Strings do not fail the parse: at the end of the block the result is empty, and the next
        // fixed-size read reports the shortage.
        if (Remaining() == 0)
        {
            text.assign("");
            return;
        }
        const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(cursor, 0, Remaining()));
        const uint8_t* stop = zero != nullptr ? zero : end;
        text.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
        cursor = zero != nullptr ? zero + 1 : end;
    }
    // A count of entries of at least minimumSize bytes each that still fits the block.
    bool CountFits(int32_t count, size_t minimumSize) const
    {
        // Multiplied in 64 bits so that a huge count cannot wrap. Callers check this before they
        // reserve memory or loop, so a damaged count is refused first.
        return count >= 0 && uint64_t(count) * minimumSize <= Remaining();
    }
};

// The non-empty results are printf formats with one %s for the file's path; success gives an empty
// text.
const char* GetSerializedFileOpenMessageFormat(int result)
{
    if (result == kSerializedFileOpened)
        return "";
    if (result == kSerializedFileVersionTooNew)
        return "Failed to load '%s' because its serialized file version is higher than what this version of Mirel "
               "supports.";
    return "Unknown error occurred while loading '%s'.";
}

AssetDataFile::AssetDataFile() = default;

AssetDataFile::~AssetDataFile()
{
    // The reader goes before the file it reads.
    m_Reader.reset();
    m_OwnedFile.reset();
}

void AssetDataFile::Release()
{
    // fetch_sub returns the count from before the decrement, so 1 means this call gave up the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        MIREL_DELETE(this, kMemSerialization);
}

// Opens by path and owns the source. The path is stored before the open check, so it is known even
// when opening fails.
int AssetDataFile::Open(const char* path, std::vector<std::unique_ptr<CacheReaderBase>> resourceImages,
                        uint64_t cacheSize, uint32_t options, uint32_t startOffset, int64_t length)
{
    auto file = std::make_unique<FileSystemReadSource>(path);
    m_Path = path;
    m_ResourceImages = std::move(resourceImages);
    if (!file->IsOpen())
        return kSerializedFileOpenFailed;
    m_OwnedFile = std::move(file);
    m_Reader = std::make_unique<FileCacherRead>(*m_OwnedFile, cacheSize);
    return OpenReader(options, startOffset, length);
}

// Reads from a source the caller owns: m_OwnedFile stays empty, so the caller must keep the file
// alive as long as this object reads from it.
int AssetDataFile::Open(FileReadSource& file, std::vector<std::unique_ptr<CacheReaderBase>> resourceImages,
                        uint64_t cacheSize, uint32_t options, uint32_t startOffset, int64_t length)
{
    m_Path = file.GetPath();
    m_ResourceImages = std::move(resourceImages);
    m_Reader = std::make_unique<FileCacherRead>(file, cacheSize);
    return OpenReader(options, startOffset, length);
}

// Takes over a finished reader, which may have no file behind it; the path then serves as a name
// in messages.
int AssetDataFile::Open(std::unique_ptr<CacheReaderBase> reader, const char* path, uint32_t options,
                        uint32_t startOffset, int64_t length)
{
    m_Path = path;
    m_Reader = std::move(reader);
    return OpenReader(options, startOffset, length);
}

// Order matters here: the header decides layout and byte order, the metadata needs both, the range
// check needs the object table, and the script and class steps need the checked table. Each
// failure returns at once, with the tables possibly half filled.
int AssetDataFile::OpenReader(uint32_t options, uint32_t startOffset, int64_t length)
{
    m_Options = options | kSerializedFileTransfer;
    // Until the header says otherwise.
    m_Swapped = (options & kSwapEndianess) != 0;
    m_StartOffset = startOffset;
    uint64_t usable = length < 0 ? m_Reader->GetTotalLength() : uint64_t(length);
    // Offsets inside the file are 32-bit words, so anything beyond that range could not be
    // addressed.
    usable = std::min<uint64_t>(usable, UINT32_MAX);
    m_Length = uint32_t(usable);
    if (m_Length < kSerializedFileHeaderSize)
        return kSerializedFileOpenFailed;

    uint8_t header[kSerializedFileHeaderSize];
    if (!m_Reader->ReadRange(header, startOffset, sizeof(header)))
        return kSerializedFileOpenFailed;
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    m_FormatVersion = ReadBigEndian32(header + 8);
    uint32_t dataOffset = ReadBigEndian32(header + 12);
    if (metadataSize == UINT32_MAX || m_FormatVersion == 1)
        return kSerializedFileOpenFailed;
    // Tested before any further field is interpreted, and given its own result so that the message
    // can name the cause.
    if (m_FormatVersion > kMaxSerializedFileVersion)
        return kSerializedFileVersionTooNew;

    // Summed in 64 bits, since two 32-bit words could wrap and slip under the length check.
    const uint64_t fileEnd = uint64_t(startOffset) + fileSize;
    uint64_t metadataStart;
    uint64_t metadataLength;
    uint32_t objectLimit;
    uint8_t endianness;
    // Formats below 9 keep the metadata at the file's tail, led by the byte order byte. With file
    // size 1000 and metadata size 200, that byte is at 800, the metadata fills 801 to 999, and
    // object data must end by 800. Object offsets already count from the file start, hence data
    // offset 0.
    if (m_FormatVersion < 9)
    {
        if (metadataSize == 0 || metadataSize > fileSize || fileEnd > m_Length)
            return kSerializedFileOpenFailed;
        const uint64_t blockStart = uint64_t(startOffset) + (fileSize - metadataSize);
        if (!m_Reader->ReadRange(&endianness, blockStart, 1))
            return kSerializedFileOpenFailed;
        metadataStart = blockStart + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectLimit = fileSize - metadataSize;
    }
    else
    {
        // From format 9 on the metadata follows the header directly and the object data begins at
        // dataOffset, which must not lie beyond the file size.
        if (fileSize < dataOffset || fileEnd > m_Length || fileSize == 0 || fileSize == UINT32_MAX)
            return kSerializedFileOpenFailed;
        // The metadata must lie inside the file, or the buffer below would be sized by a word that
        // nothing backs.
        if (fileSize < kSerializedFileHeaderSize || metadataSize > fileSize - kSerializedFileHeaderSize)
            return kSerializedFileOpenFailed;
        endianness = header[16];
        metadataStart = uint64_t(startOffset) + kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        objectLimit = fileSize;
    }
    // The byte has two valid values: 0 for fields readable as they are, 1 for fields that need
    // swapping.
    if (endianness >= 2)
        return kSerializedFileOpenFailed;
    m_Swapped = endianness != 0;

    // Freed when this call returns; the cursor below merely points into it and must not be kept.
    dynamic_array<uint8_t> block(kMemSerialization);
    block.resize(size_t(metadataLength));
    if (metadataLength != 0 && !m_Reader->ReadRange(block.data(), metadataStart, metadataLength))
        return kSerializedFileOpenFailed;

    Metadata metadata;
    metadata.begin = block.data();
    metadata.cursor = block.data();
    metadata.end = block.data() + block.size();
    metadata.swapped = m_Swapped;
    m_Objects.clear();
    m_Types.clear();
    if (!ParseMetadata(metadata))
        return kSerializedFileOpenFailed;
    // Makes each start relative to the file instead of the data area: with data offset 4096, an
    // entry at 100 of 50 bytes becomes 4196 to 4246. m_StartOffset is not included, so readers add
    // it themselves.
    for (ObjectEntry& entry : m_Objects)
    {
        uint32_t start;
        uint32_t end;
        // The sums are checked for overflow because a start of 0xFFFFFFF0 plus an offset of 0x20
        // would wrap to 0x10 and look valid.
        if (__builtin_add_overflow(entry.byteStart, dataOffset, &start) ||
            __builtin_add_overflow(start, entry.byteSize, &end) || end > objectLimit)
            return kSerializedFileOpenFailed;
        entry.byteStart = start;
    }
    // These formats store no script table, so it is collected from the objects' data. That needs
    // the adjusted starts from the loop above, and PatchClassIDs needs the resulting script
    // indices.
    if (m_FormatVersion <= 10 && !ExtractScriptTypes())
        return kSerializedFileOpenFailed;
    PatchClassIDs();
    return kSerializedFileOpened;
}

// The sections follow each other without stored lengths, so each must be consumed exactly, even
// the parts not kept. One wrong size would shift everything after it. On false the tables may hold
// part of the data, and OpenReader fails the open.
bool AssetDataFile::ParseMetadata(Metadata& metadata)
{
    const uint32_t v = m_FormatVersion;
    core::string engineVersion;
    if (v >= 7)
        metadata.ReadString(engineVersion);
    if (v >= 8)
    {
        if (!metadata.Read(m_TargetPlatform))
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            LogSerializedFileError(
                "The file can not be loaded because it was created for another build target that is not compatible "
                "with this platform.\nPlease make sure to build AssetBundles using the build target platform that "
                "it is used by.\nFile's Build target is: %d\n",
                int(m_TargetPlatform));
            return false;
        }
    }

    // Up to format 12 every type entry carries a tree and is keyed by its class id. A repeated id
    // replaces the earlier tree.
    if (v < 13)
    {
        int32_t typeCount;
        // A class id and at least one byte of tree per entry.
        if (!metadata.Read(typeCount) || !metadata.CountFits(typeCount, 5))
            return false;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            int32_t classID;
            if (!metadata.Read(classID))
                return false;
            auto tree = std::make_unique<TypeTree>(kMemTypeTree);
            if (!TypeTree::ReadStored(*tree, metadata.cursor, metadata.end, int(v), m_Swapped))
                return false;
            TypeEntry& entry = m_Types[classID];
            entry.classID = classID;
            entry.typeTree = std::move(tree);
        }
        m_HasTypeTrees = typeCount > 0;
    }
    else
    {
        uint8_t hasTypeTrees;
        int32_t typeCount;
        if (!metadata.Read(hasTypeTrees) || !metadata.Read(typeCount))
            return false;
        m_HasTypeTrees = hasTypeTrees != 0;
        // The class id and layout hash take 4 + 16 = 20 bytes; from format 17 on the stripped flag
        // and script index add 1 + 2. The optional script hash and tree are left out, as this is a
        // lower bound.
        const size_t minimumEntry = v >= 17 ? 23 : 20;
        if (!metadata.CountFits(typeCount, minimumEntry))
            return false;
        for (int32_t i = 0; i < typeCount; ++i)
        {
            int32_t classID;
            if (!metadata.Read(classID))
                return false;
            // Objects name their type by this key: the stored class id before format 17, where a
            // negative id marks a script type, and the position in the table from 17 on. Several
            // script types can then share class id 114 without colliding.
            int32_t key = classID;
            bool isScriptType = classID < 0;
            uint8_t isStripped = 0;
            int16_t scriptTypeIndex = -1;
            if (v >= 17)
            {
                if (!metadata.Read(isStripped) || !metadata.Read(scriptTypeIndex))
                    return false;
                // Objects take their class id from this entry in 16 bits, so wider ids are
                // refused.
                if (classID > 0xFFFF)
                {
                    LogSerializedFileError("Invalid serialized file version. File: \"%s\" uses new 32-bit ClassIDs "
                                           "and cannot be loaded with this version anymore.",
                                           m_Path.c_str());
                    return false;
                }
                key = i;
                isScriptType = classID == kMonoBehaviourClassID;
            }
            TypeEntry& entry = m_Types[key];
            entry.classID = classID;
            entry.isStripped = isStripped;
            entry.scriptTypeIndex = scriptTypeIndex;
            // Present for script types alone and placed before the layout hash; judging the kind
            // wrongly would shift all later fields by 16 bytes.
            if (isScriptType && !metadata.ReadHash(entry.scriptHash))
                return false;
            if (!metadata.ReadHash(entry.layoutHash))
                return false;
            if (m_HasTypeTrees)
            {
                auto tree = std::make_unique<TypeTree>(kMemTypeTree);
                if (!TypeTree::ReadStored(*tree, metadata.cursor, metadata.end, int(v), m_Swapped))
                    return false;
                entry.typeTree = std::move(tree);
            }
        }
    }
    // Four bytes that are not used here but must be passed to reach the object count.
    if (v >= 7 && v <= 13 && !metadata.Skip(4))
        return false;

    int32_t objectCount;
    if (!metadata.Read(objectCount))
        return false;
    // Sums the fixed fields of one entry: 4 + 12 + 4 = 20 bytes in format 13, 8 + 12 + 4 + 1 = 25
    // in format 15, and 8 + 12 = 20 in format 17. Alignment padding is not counted, so a valid
    // table is not refused.
    size_t minimumObject = (v >= 14 ? 8 : 4) + 12 + (v < 17 ? 4 : 0) + (v == 15 || v == 16 ? 1 : 0);
    if (!metadata.CountFits(objectCount, minimumObject))
        return false;
    m_Objects.reserve(size_t(objectCount));
    for (int32_t i = 0; i < objectCount; ++i)
    {
        ObjectEntry entry;
        // Path ids are 32 bits wide before format 14; later ones take 64 bits and start on a
        // multiple of 4. In format 15 an entry of 25 bytes begun at 100 ends at 125, so the next
        // one starts at 128.
        if (v < 14)
        {
            int32_t pathID;
            if (!metadata.Read(pathID))
                return false;
            entry.pathID = pathID;
        }
        else if (!metadata.Align4() || !metadata.Read(entry.pathID))
        {
            return false;
        }
        if (!metadata.Read(entry.byteStart) || !metadata.Read(entry.byteSize) || !metadata.Read(entry.typeID))
            return false;
        // Before format 17 each entry states its own class and script index; afterwards both come
        // from the type entry, which has to exist.
        if (v < 17)
        {
            int16_t scriptTypeIndex;
            if (!metadata.Read(entry.classID) || !metadata.Read(scriptTypeIndex))
                return false;
            // The field is stored in all these formats but used from 11 on. For older files
            // ExtractScriptTypes supplies the index for script components.
            entry.scriptTypeIndex = v >= 11 ? scriptTypeIndex : -1;
            if ((v == 15 || v == 16) && !metadata.Read(entry.isStripped))
                return false;
        }
        else
        {
            // The type index is taken as stored: one outside the table names no class at all.
            const TypeEntry* type = FindType(entry.typeID);
            if (type == nullptr)
                return false;
            entry.classID = int16_t(type->classID);
            entry.scriptTypeIndex = type->scriptTypeIndex;
            entry.isStripped = type->isStripped;
        }
        // Stored order is kept, and FindObject and GetHighestID depend on it being ascending by
        // path id.
        m_Objects.push_back(entry);
    }

    // Without type trees the data can be read solely with the running classes' own layout, so the
    // file must come from a matching engine. Files without objects and built-in resource files are
    // exempt.
    if (!m_Objects.empty() && !m_HasTypeTrees && (m_Options & kBuiltinResourceFile) == 0)
    {
        const char* text = engineVersion.c_str();
        const char* lineBreak = std::strchr(text, '\n');
        // When the text has a line break, the part after the first one is compared with the
        // revision tag; otherwise the whole text must equal the engine version.
        const bool matches = lineBreak != nullptr ? std::strcmp(lineBreak + 1, kSerializedFileRevisionTag) == 0
                                                  : std::strcmp(text, kSerializedFileEngineVersion) == 0;
        if (!matches)
        {
            LogSerializedFileError(
                "Invalid serialized file version. File: \"%s\". Expected version: 5.3.7f1. Actual version: %s.",
                m_Path.c_str(), engineVersion.c_str());
            return false;
        }
    }

    if (v >= 11)
    {
        int32_t scriptCount;
        // An entry is a 4-byte file index plus a local id of 8 bytes from format 14 on, or 4 bytes
        // before: 12 or 8 in total.
        if (!metadata.Read(scriptCount) || !metadata.CountFits(scriptCount, v >= 14 ? 12 : 8))
            return false;
        m_ScriptTypes.reserve(size_t(scriptCount));
        for (int32_t i = 0; i < scriptCount; ++i)
        {
            ScriptTypeReference reference;
            if (!metadata.Read(reference.fileIndex))
                return false;
            if (v < 14)
            {
                int32_t localID;
                if (!metadata.Read(localID))
                    return false;
                reference.localID = localID;
            }
            else if (!metadata.Align4() || !metadata.Read(reference.localID))
            {
                return false;
            }
            m_ScriptTypes.push_back(reference);
        }
    }

    int32_t externalCount;
    // Counts one terminator for the dropped string, 16 + 4 bytes for guid and type, and one
    // terminator for the path: 22 bytes from format 6 on, 21 in format 5, 1 before that.
    const size_t minimumExternal = (v >= 6 ? 1 : 0) + (v >= 5 ? 20 : 0) + 1;
    if (!metadata.Read(externalCount) || !metadata.CountFits(externalCount, minimumExternal))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        ExternalReference reference;
        core::string dropped;
        if (v >= 6)
            metadata.ReadString(dropped);
        if (v >= 5 && (!metadata.ReadHash(reference.guid) || !metadata.Read(reference.type)))
            return false;
        metadata.ReadString(reference.filePath);
        // The order must be kept, because references name externals by position: file index n
        // means entry n - 1, and 0 is the file itself.
        AddExternalRef(reference);
    }
    if (v >= 5)
    {
        // Read to its end but not kept.
        core::string userText;
        metadata.ReadString(userText);
    }
    return true;
}

// Builds the script table by finding where m_Script lies in each script component's data, using
// the stored type tree, and reading the reference there. One component whose script cannot be
// located fails the whole open.
bool AssetDataFile::ExtractScriptTypes()
{
    for (ObjectEntry& object : m_Objects)
    {
        if (object.classID != kMonoBehaviourClassID)
            continue;
        const TypeEntry* type = FindType(object.typeID);
        if (type == nullptr || type->typeTree == nullptr)
        {
            LogSerializedFileError("Script extraction failure");
            return false;
        }
        const TypeTree& tree = *type->typeTree;
        // Sums the sizes of the fields before m_Script. After a 12-byte field and a 1-byte field
        // with the align flag the offset goes 12, 13, then 16.
        uint64_t offset = 0;
        bool found = false;
        for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.NextSibling())
        {
            if (std::strcmp(child.GetName(), "m_Script") == 0)
            {
                found = true;
                break;
            }
            const TypeTreeNode& node = child.GetNode();
            // A field without a fixed size leaves the offset of everything after it unknown, so
            // the search stops and the check below reports failure.
            if (node.m_ByteSize == -1)
                break;
            offset += uint64_t(uint32_t(node.m_ByteSize));
            if ((node.m_MetaFlag & kAlignBytesFlag) != 0)
                offset = (offset + 3) & ~uint64_t(3);
        }
        // The reference must lie inside the object's own data, not in whatever follows it.
        if (!found || offset + 8 > object.byteSize)
        {
            LogSerializedFileError("Script extraction failure");
            return false;
        }
        int32_t pair[2];
        // The reference is a 32-bit file index followed by a 32-bit local id. The reader returns
        // raw bytes, so swapping is done by hand afterwards.
        if (!m_Reader->ReadRange(pair, uint64_t(m_StartOffset) + object.byteStart + offset, sizeof(pair)))
        {
            LogSerializedFileError("Script extraction failure");
            return false;
        }
        ScriptTypeReference reference;
        reference.fileIndex = m_Swapped ? serialize_detail::ByteSwapped(pair[0]) : pair[0];
        reference.localID = m_Swapped ? serialize_detail::ByteSwapped(pair[1]) : pair[1];
        // Equal references share one table entry, so components with the same script get the same
        // index.
        size_t index = 0;
        while (index < m_ScriptTypes.size() && !(m_ScriptTypes[index] == reference))
            ++index;
        if (index == m_ScriptTypes.size())
            m_ScriptTypes.push_back(reference);
        object.scriptTypeIndex = int16_t(index);
    }
    return true;
}

// Changes class ids in the object table alone; type entries keep the stored id. For an object of
// the new class UpdateLayoutState then finds no match and leaves the state at -1, so ReadObject
// converts through the stored tree when there is one.
void AssetDataFile::PatchClassIDs()
{
    for (ObjectEntry& object : m_Objects)
    {
        if (object.classID == kMonoBehaviourClassID && object.scriptTypeIndex >= 0 &&
            size_t(object.scriptTypeIndex) < m_ScriptTypes.size())
        {
            const ScriptTypeReference& script = m_ScriptTypes[size_t(object.scriptTypeIndex)];
            // File index 0 is this file and cannot be the default resources. Index 2 refers to
            // external 1, which is why the upper bound includes the count.
            if (script.fileIndex > 0 && size_t(script.fileIndex) <= m_ExternalCount &&
                script.localID == kDefaultResourcesTerrainScriptID)
            {
                const ExternalReference& external = GetExternal(size_t(script.fileIndex - 1));
                // Either the path or the guid is enough to recognize the file.
                const bool defaultResources = external.filePath == kDefaultResourcesPath ||
                                              (external.guid[0] == 0 && external.guid[1] == 0 &&
                                               external.guid[2] == 14 && external.guid[3] == 0);
                if (defaultResources)
                {
                    object.classID = int16_t(kTerrainClassID);
                    // The object no longer counts as a script component, so GetObjectInfo reports
                    // no script for it.
                    object.scriptTypeIndex = -1;
                }
            }
        }
        switch (object.classID)
        {
            case 241: object.classID = 240; break;
            case 243: object.classID = 273; break;
            case 245: object.classID = 272; break;
            case 1012: object.classID = 1011; break;
            default: break;
        }
    }
}

// Binary search over the ascending path ids. With ids 1, 4 and 9, a search for 5 lands on 9, which
// differs, and gives null.
const ObjectEntry* AssetDataFile::FindObject(int64_t pathID) const
{
    const ObjectEntry* begin = m_Objects.begin();
    const ObjectEntry* end = m_Objects.end();
    const ObjectEntry* found =
        std::lower_bound(begin, end, pathID, [](const ObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return found != end && found->pathID == pathID ? found : nullptr;
}

const TypeEntry* AssetDataFile::FindType(int32_t typeID) const
{
    auto found = m_Types.find(typeID);
    return found != m_Types.end() ? &found->second : nullptr;
}

ClassID AssetDataFile::GetClassID(int64_t pathID) const
{
    // Ids come from references and from damaged tables too: a missing object is no programmer error.
    const ObjectEntry* entry = FindObject(pathID);
    // 0 means that the file has no such object.
    return entry != nullptr ? ClassID(entry->classID) : 0;
}

bool AssetDataFile::GetObjectInfo(int64_t pathID, ClassID& classID, ScriptTypeReference& scriptType,
                                  MemoryLabel& label) const
{
    const ObjectEntry* entry = FindObject(pathID);
    // On false the outputs are left untouched.
    if (entry == nullptr)
        return false;
    classID = entry->classID;
    // An index outside the script table is treated like no script, and both cases give file index
    // -1.
    if (entry->scriptTypeIndex >= 0 && size_t(entry->scriptTypeIndex) < m_ScriptTypes.size())
        scriptType = m_ScriptTypes[size_t(entry->scriptTypeIndex)];
    else
        scriptType = ScriptTypeReference{-1, 0};
    label = m_ObjectLabel;
    return true;
}

// Appends to the list without clearing it. Objects whose class is unregistered or has no factory
// are left out, since nothing could create them.
void AssetDataFile::CollectProducibleIDs(dynamic_array<int64_t>& ids) const
{
    for (const ObjectEntry& entry : m_Objects)
    {
        const ClassRecord* record = FindClassRecord(entry.classID);
        if (record != nullptr && record->factory != nullptr)
            ids.push_back(entry.pathID);
    }
}

int64_t AssetDataFile::GetHighestID() const
{
    // The last entry has the highest id because the table is ascending.
    return m_Objects.empty() ? 0 : m_Objects.back().pathID;
}

// Entries live in fixed-size blocks. Growing the outer vector moves the block pointers and not the
// entries, so references handed out by GetExternal stay valid when more are added.
void AssetDataFile::AddExternalRef(const ExternalReference& reference)
{
    // True for the first entry and again whenever the last block is full.
    if (m_ExternalCount % kExternalBlockSize == 0)
        m_ExternalBlocks.push_back(std::make_unique<ExternalReference[]>(kExternalBlockSize));
    ExternalReference& entry = m_ExternalBlocks.back()[m_ExternalCount % kExternalBlockSize];
    entry.filePath = reference.filePath;
    entry.type = reference.type;
    std::memcpy(entry.guid, reference.guid, sizeof(entry.guid));
    ++m_ExternalCount;
}

const ExternalReference& AssetDataFile::GetExternal(size_t index) const
{
    MIREL_ASSERT(index < m_ExternalCount);
    return m_ExternalBlocks[index / kExternalBlockSize][index % kExternalBlockSize];
}

// Decides once per type whether the stored layout equals the running one: -1 not compared, 0
// equal, 1 different. The first matching object read settles it for all later ones of that type.
void AssetDataFile::UpdateLayoutState(TypeEntry& type, Object& object)
{
    // The object's class is compared with the class the entry describes: from format 17 on the
    // key is a table index, which says nothing about the class.
    if (!m_HasTypeTrees || object.GetClassID() != type.classID || type.layoutState != -1)
        return;
    if (type.typeTree == nullptr)
    {
        type.layoutState = 1;
        return;
    }
    // The running layout is generated from the object itself, so a script component must be bound
    // to its script beforehand, or the script's fields would be missing from the comparison.
    TypeTree current(kMemTypeTree);
    TypeTreeBuildTransfer build(current, m_Options | kLayoutComparison);
    object.TransferGenerateTypeTree(build);
    type.layoutState = TypeTree::Equals(current.Root(), type.typeTree->Root()) ? 0 : 1;
}

// Logs and nothing more: a size mismatch alone does not make ReadObject fail.
void AssetDataFile::ReportMismatchedSerialization(ClassID classID, uint32_t expected, uint64_t read) const
{
    if (classID == kMonoBehaviourClassID)
    {
        LogSerializedFileError("A script behaviour (%s) has a different serialization layout when loading. (Read %d "
                               "bytes but expected %d bytes)\nDid you #ifdef MIREL_EDITOR a section of your "
                               "serialized properties in any of your scripts?",
                               "script unknown or not yet loaded", int(read), int(expected));
        return;
    }
    const char* name = ClassIdToName(classID);
    LogSerializedFileError("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                           name != nullptr ? name : "", int(read), int(expected));
}

// Fills an existing object from its stored data. When the path id is unknown the object is not
// touched; when the data is corrupted it may already be partly filled. Both output pointers are
// optional.
ReadObjectResult AssetDataFile::ReadObject(int64_t pathID, int mode, bool persistent, const TypeTree** typeTree,
                                           bool* readThroughTypeTree, Object& object)
{
    // Cleared first so that the early return below leaves defined values.
    if (readThroughTypeTree != nullptr)
        *readThroughTypeTree = false;
    if (typeTree != nullptr)
        *typeTree = nullptr;
    const ObjectEntry* entry = FindObject(pathID);
    if (entry == nullptr)
        return ReadObjectResult::kNotFound;

    // Searched directly because FindType returns a const entry, while the layout state may be
    // updated here.
    auto typeFound = m_Types.find(entry->typeID);
    TypeEntry* type = typeFound != m_Types.end() ? &typeFound->second : nullptr;
    if (type != nullptr)
        UpdateLayoutState(*type, object);

    uint32_t options = m_Options | (m_Swapped ? (kSwapEndianess | kReadWriteFromSerializedFile) : kReadWriteFromSerializedFile);
    if (mode == 1)
        options |= kLoadPathRead;
    object.SetIsPersistent(persistent);

    const uint64_t start = uint64_t(m_StartOffset) + entry->byteStart;
    bool corrupted;
    // State -1 goes through the tree just like 1: without a proven match the stored order cannot
    // be assumed. The two branches below read the fields in the running class's own order.
    if (type != nullptr && type->typeTree != nullptr && type->layoutState != 0)
    {
        TypeTreeConvertingRead read(options, object.GetMemoryLabel());
        read.Init(*m_Reader, start, entry->byteSize, type->typeTree->Root());
        // A field that the stored tree lacks is not filled by the conversion, so it needs its
        // default beforehand.
        object.ResetToDefaults();
        object.TransferSafeRead(read);
        // With a start of 4196, 50 stored bytes and a reader ending at 4240, 44 bytes were
        // consumed. That is accepted here but reported by the direct reads below.
        const uint64_t consumed = read.GetCachedReader().End() - start;
        // Fields the running code no longer has are skipped, so only an overrun is a mismatch.
        if (consumed > entry->byteSize)
            ReportMismatchedSerialization(entry->classID, entry->byteSize, consumed);
        corrupted = read.IsCorrupted();
        if (readThroughTypeTree != nullptr)
            *readThroughTypeTree = true;
    }
    else if (m_Swapped)
    {
        SwappedBinaryReadTransfer read(options, object.GetMemoryLabel());
        read.Init(*m_Reader, start, entry->byteSize);
        object.TransferReadSwapped(read);
        const uint64_t consumed = read.GetCachedReader().End() - start;
        // Both layouts are taken as identical here, so reading too few bytes is as much a mismatch
        // as reading too many.
        if (consumed != entry->byteSize)
            ReportMismatchedSerialization(entry->classID, entry->byteSize, consumed);
        corrupted = read.IsCorrupted();
    }
    else
    {
        BinaryReadTransfer read(options, object.GetMemoryLabel());
        read.Init(*m_Reader, start, entry->byteSize);
        object.TransferRead(read);
        const uint64_t consumed = read.GetCachedReader().End() - start;
        if (consumed != entry->byteSize)
            ReportMismatchedSerialization(entry->classID, entry->byteSize, consumed);
        corrupted = read.IsCorrupted();
    }

    if (typeTree != nullptr && type != nullptr)
        *typeTree = type->typeTree.get();
    // Combined after the read, so flags the object holds by then are kept.
    if ((m_Options & kBuiltinResourceFile) != 0)
        object.SetHideFlags(object.GetHideFlags() | kBuiltinResourceHideFlags);
    if (corrupted)
    {
        // The block reader has said where; this names the object, which the caller must drop.
        LogSerializedFileError("The object with path id %lld of '%s' could not be read: its data is corrupted.",
                               static_cast<long long>(pathID), m_Path.c_str());
        return ReadObjectResult::kCorrupted;
    }
    return ReadObjectResult::kRead;
}
