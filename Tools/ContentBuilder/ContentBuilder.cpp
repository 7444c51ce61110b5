#include "Tools/ContentBuilder/ContentBuilder.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/MemoryCacheWriter.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Tools/ContentBuilder/StoredValue.h"

#include <nlohmann/json.hpp>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

namespace
{
using Json = nlohmann::ordered_json;

// Carries one finished message out of the nested walks; caught in BuildContent.
struct ContentError
{
    std::string message;
};

[[noreturn]] void Fail(const std::string& message)
{
    throw ContentError{message};
}

std::string JsonTypeName(const Json& json)
{
    return json.type_name();
}

struct ObjectSource
{
    std::string name;
    ClassID classID = 0;
    int64_t pathID = 0;
    const Json* fields = nullptr;
    Object* object = nullptr;
    // The object's stored defaults, read back into it once it is checked, so that it holds no
    // links to other objects of the build when they are deleted.
    std::vector<uint8_t> defaults;
};

struct FileSource
{
    const ContentSource* source = nullptr;
    Json json;
    bool isArchive = false;
    SerializedFileWriteSettings settings;
    std::vector<std::string> externals;
    std::vector<ObjectSource> objects;
    std::map<std::string, size_t> objectsByName;
    BuiltArchive archive;
};

void RequireKeys(const Json& json, std::initializer_list<const char*> allowed, const std::string& where)
{
    for (const auto& entry : json.items())
    {
        bool known = false;
        for (const char* key : allowed)
            known = known || entry.key() == key;
        if (!known)
        {
            std::string list;
            for (const char* key : allowed)
                list += (list.empty() ? "" : ", ") + std::string(key);
            Fail(where + ": unknown key '" + entry.key() + "' (known keys: " + list + ")");
        }
    }
}

// References while a build runs: every object of the build is live, so a stored key maps to the
// live object's instance id and back, relative to the file being worked on. Keys of objects the
// build does not make get ids of their own, odd and negative, which no engine object ever has.
class BuildReferenceKeys : public IFileKeyRemapper
{
public:
    void SetCurrentFile(const FileSource* file) { m_Current = file; }

    void AddLiveObject(const std::string& dataName, int64_t pathID, InstanceID instanceID)
    {
        m_ByKey[{dataName, pathID}] = instanceID;
        m_ByID[instanceID] = {dataName, pathID};
    }

    void InstanceIDToFileKey(InstanceID instanceID, int32_t& fileID, int64_t& pathID) override
    {
        fileID = 0;
        pathID = 0;
        const auto found = m_ByID.find(instanceID);
        if (found == m_ByID.end() || m_Current == nullptr)
            return;
        const int32_t index = FileIndexOf(found->second.first);
        if (index < 0)
            return;
        fileID = index;
        pathID = found->second.second;
    }

    InstanceID FileKeyToInstanceID(int32_t fileID, int64_t pathID) override
    {
        if (m_Current == nullptr || fileID < 0 || size_t(fileID) > m_Current->externals.size())
            return 0;
        const std::string& dataName = fileID == 0 ? m_Current->source->dataName : m_Current->externals[size_t(fileID - 1)];
        const std::pair<std::string, int64_t> key{dataName, pathID};
        const auto found = m_ByKey.find(key);
        if (found != m_ByKey.end())
            return found->second;
        const InstanceID made = m_NextUnmadeID;
        m_NextUnmadeID -= 2;
        AddLiveObject(dataName, pathID, made);
        return made;
    }

private:
    // 0 for the current file, 1 + the externals index, -1 when it is neither.
    int32_t FileIndexOf(const std::string& dataName) const
    {
        if (dataName == m_Current->source->dataName)
            return 0;
        for (size_t i = 0; i < m_Current->externals.size(); ++i)
        {
            if (m_Current->externals[i] == dataName)
                return int32_t(i + 1);
        }
        return -1;
    }

    const FileSource* m_Current = nullptr;
    std::map<std::pair<std::string, int64_t>, InstanceID> m_ByKey;
    std::unordered_map<InstanceID, std::pair<std::string, int64_t>> m_ByID;
    InstanceID m_NextUnmadeID = -1;
};

// Installs the build's reference mapping for its lifetime and puts the previous one back.
class ScopedFileKeyRemapper
{
public:
    explicit ScopedFileKeyRemapper(IFileKeyRemapper* remapper) : m_Previous(GetFileKeyRemapper())
    {
        SetFileKeyRemapper(remapper);
    }
    ~ScopedFileKeyRemapper() { SetFileKeyRemapper(m_Previous); }
    ScopedFileKeyRemapper(const ScopedFileKeyRemapper&) = delete;
    ScopedFileKeyRemapper& operator=(const ScopedFileKeyRemapper&) = delete;

private:
    IFileKeyRemapper* m_Previous;
};

std::vector<uint8_t> WriteObject(Object& object)
{
    dynamic_array<uint8_t> data(kMemSerialization);
    MemoryCacheWriter sink(data);
    BinaryWriteTransfer write(kReadWriteFromSerializedFile);
    write.Begin(sink);
    object.TransferWrite(write);
    write.Finish();
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The object's own read over the bytes; answers how many it consumed.
uint64_t ReadObject(Object& object, const std::vector<uint8_t>& bytes, bool& corrupted)
{
    dynamic_array<uint8_t> data(kMemSerialization);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader reader(data);
    BinaryReadTransfer read(kReadWriteFromSerializedFile, object.GetMemoryLabel());
    read.Init(reader, 0, data.size());
    object.TransferRead(read);
    const uint64_t consumed = read.GetCachedReader().End();
    corrupted = read.IsCorrupted();
    return consumed;
}

std::string JoinPath(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "." + name;
}

bool IsReferenceType(const char* type)
{
    const size_t length = std::strlen(type);
    return length > 6 && std::strncmp(type, "PPtr<", 5) == 0 && type[length - 1] == '>';
}

class Builder
{
public:
    bool Run(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error);

private:
    void ReadSource(const ContentSource& source);
    void ReadSerializedFile(FileSource& file);
    void ReadArchive(FileSource& file);
    void ProduceObjects();
    void BuildFile(FileSource& file, BuiltContent& built);
    void BuildObject(FileSource& file, ObjectSource& object, SerializedFileWriter& writer);
    void ReleaseObjects();

    // The walk of the JSON over the stored value; path is the field path so far.
    void Apply(StoredValue& value, const Json& json, const std::string& path);
    void ApplyArray(StoredValue& array, const Json& json, const std::string& path);
    void ApplyLeaf(StoredValue& value, const Json& json, const std::string& path);
    void ApplyString(StoredValue& value, const Json& json, const std::string& path);
    void ApplyReference(StoredValue& value, const Json& json, const std::string& path);
    [[noreturn]] void FailAt(const std::string& path, const std::string& message) const;

    const FileSource* FindFile(const std::string& dataName) const;

    std::vector<std::unique_ptr<FileSource>> m_Files;
    BuildReferenceKeys m_Keys;
    std::set<std::string> m_ManagedAssemblies;
    bool m_HasScriptManager = false;
    // What is being built, for messages.
    const FileSource* m_File = nullptr;
    const ObjectSource* m_Object = nullptr;
};

void Builder::FailAt(const std::string& path, const std::string& message) const
{
    std::string where = m_File->source->path + ": object '" + m_Object->name + "'";
    if (!path.empty())
        where += ": field '" + path + "'";
    Fail(where + ": " + message);
}

const FileSource* Builder::FindFile(const std::string& dataName) const
{
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        if (file->source->dataName == dataName)
            return file.get();
    }
    return nullptr;
}

void Builder::ReadSource(const ContentSource& source)
{
    if (source.dataName.empty())
        Fail(source.path + ": names no data file");
    if (FindFile(source.dataName) != nullptr)
        Fail(source.path + ": the data file '" + source.dataName + "' is described twice");
    auto file = std::make_unique<FileSource>();
    file->source = &source;
    try
    {
        file->json = Json::parse(source.text);
    }
    catch (const Json::parse_error& e)
    {
        Fail(source.path + ": not valid JSON: " + e.what());
    }
    if (!file->json.is_object())
        Fail(source.path + ": expected a JSON object at the top");
    FileSource& added = *file;
    m_Files.push_back(std::move(file));
    if (added.json.contains("archive"))
        ReadArchive(added);
    else
        ReadSerializedFile(added);
}

void Builder::ReadSerializedFile(FileSource& file)
{
    const std::string& where = file.source->path;
    const Json& json = file.json;
    RequireKeys(json, {"formatVersion", "bigEndian", "typeTrees", "externals", "objects"}, where);
    if (json.contains("formatVersion"))
    {
        const Json& version = json["formatVersion"];
        if (!version.is_number_integer() || version.get<int64_t>() < 9 ||
            version.get<int64_t>() > int64_t(kMaxSerializedFileVersion))
            Fail(where + ": 'formatVersion' must be an integer from 9 to " + std::to_string(kMaxSerializedFileVersion));
        file.settings.formatVersion = version.get<uint32_t>();
    }
    for (const char* key : {"bigEndian", "typeTrees"})
    {
        if (!json.contains(key))
            continue;
        if (!json[key].is_boolean())
            Fail(where + ": '" + key + "' must be true or false");
        (std::strcmp(key, "bigEndian") == 0 ? file.settings.bigEndian : file.settings.typeTrees) = json[key].get<bool>();
    }
    if (json.contains("externals"))
    {
        const Json& externals = json["externals"];
        if (!externals.is_array())
            Fail(where + ": 'externals' must be an array of data names");
        for (const Json& external : externals)
        {
            if (!external.is_string() || external.get<std::string>().empty())
                Fail(where + ": 'externals' must be an array of data names");
            file.externals.push_back(external.get<std::string>());
        }
    }

    const Json empty = Json::array();
    const Json& objects = json.contains("objects") ? json["objects"] : empty;
    if (!objects.is_array())
        Fail(where + ": 'objects' must be an array");
    std::set<int64_t> takenPathIDs;
    for (const Json& entry : objects)
    {
        if (!entry.is_object())
            Fail(where + ": every entry of 'objects' must be an object");
        const std::string objectWhere = where + ": object " + std::to_string(file.objects.size());
        RequireKeys(entry, {"name", "class", "pathID", "fields"}, objectWhere);
        if (!entry.contains("name") || !entry["name"].is_string() || entry["name"].get<std::string>().empty())
            Fail(objectWhere + ": needs a 'name'");
        ObjectSource object;
        object.name = entry["name"].get<std::string>();
        const std::string named = where + ": object '" + object.name + "'";
        if (file.objectsByName.count(object.name) != 0)
            Fail(named + ": the name is used twice in the file");
        if (!entry.contains("class") || !entry["class"].is_string())
            Fail(named + ": needs a 'class'");
        const std::string className = entry["class"].get<std::string>();
        object.classID = ClassNameToId(className.c_str());
        const ClassRecord* record = object.classID >= 0 ? FindClassRecord(object.classID) : nullptr;
        if (record == nullptr)
            Fail(named + ": unknown class '" + className + "'");
        if (record->factory == nullptr || record->isAbstract)
            Fail(named + ": the class '" + className + "' cannot be made (abstract or without a C++ type)");
        if (entry.contains("pathID"))
        {
            const Json& pathID = entry["pathID"];
            if (!pathID.is_number_integer() || pathID.get<int64_t>() == 0 ||
                (pathID.is_number_unsigned() && pathID.get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())))
                Fail(named + ": 'pathID' must be a non-zero 64-bit integer");
            object.pathID = pathID.get<int64_t>();
            if (!takenPathIDs.insert(object.pathID).second)
                Fail(named + ": the path id " + std::to_string(object.pathID) + " is used twice in the file");
        }
        if (entry.contains("fields"))
        {
            if (!entry["fields"].is_object())
                Fail(named + ": 'fields' must be an object");
            object.fields = &entry["fields"];
        }
        file.objectsByName[object.name] = file.objects.size();
        file.objects.push_back(std::move(object));
    }
    // Objects without a path id take the lowest free ones, in listing order.
    int64_t next = 1;
    for (ObjectSource& object : file.objects)
    {
        if (object.pathID != 0)
            continue;
        while (takenPathIDs.count(next) != 0)
            ++next;
        object.pathID = next;
        takenPathIDs.insert(next);
    }
}

void Builder::ReadArchive(FileSource& file)
{
    const std::string& where = file.source->path;
    file.isArchive = true;
    RequireKeys(file.json, {"archive"}, where);
    const Json& archive = file.json["archive"];
    if (!archive.is_object())
        Fail(where + ": 'archive' must be an object");
    RequireKeys(archive, {"files", "compression"}, where + ": archive");
    file.archive.dataName = file.source->dataName;
    if (!archive.contains("files") || !archive["files"].is_array())
        Fail(where + ": the archive needs 'files', an array of data names");
    for (const Json& name : archive["files"])
    {
        if (!name.is_string())
            Fail(where + ": the archive needs 'files', an array of data names");
        file.archive.files.push_back(name.get<std::string>());
    }
    if (archive.contains("compression"))
    {
        const Json& compression = archive["compression"];
        if (compression == "none")
            file.archive.compressionType = kCompressionNone;
        else if (compression == "lz4")
            file.archive.compressionType = kCompressionLz4;
        else
            Fail(where + ": 'compression' must be \"none\" or \"lz4\"");
    }
}

void Builder::ProduceObjects()
{
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        for (ObjectSource& source : file->objects)
        {
            source.object = ProduceObject(source.classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (source.object == nullptr)
                Fail(file->source->path + ": object '" + source.name + "': the class '" +
                     ClassIdToName(source.classID) + "' made no object");
            source.object->ResetToDefaults();
            m_Keys.AddLiveObject(file->source->dataName, source.pathID, source.object->GetInstanceID());
        }
    }
}

void Builder::ReleaseObjects()
{
    // Links between the objects go first, then the objects.
    m_Keys.SetCurrentFile(nullptr);
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        for (ObjectSource& source : file->objects)
        {
            if (source.object != nullptr && !source.defaults.empty())
            {
                bool corrupted = false;
                ReadObject(*source.object, source.defaults, corrupted);
            }
        }
    }
    Mutex::AutoLock lock(GetObjectMutex());
    for (const std::unique_ptr<FileSource>& file : m_Files)
    {
        for (ObjectSource& source : file->objects)
        {
            DeleteObjectInternal(source.object);
            source.object = nullptr;
        }
    }
}

void Builder::BuildFile(FileSource& file, BuiltContent& built)
{
    m_File = &file;
    m_Keys.SetCurrentFile(&file);
    SerializedFileWriter writer(file.settings);
    for (ObjectSource& object : file.objects)
        BuildObject(file, object, writer);
    for (const std::string& name : file.externals)
    {
        ExternalReference reference;
        reference.filePath = core::string(name.c_str());
        writer.AddExternal(reference);
    }
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!writer.Write(bytes))
        Fail(file.source->path + ": the serialized file could not be written");
    built.serializedFiles.push_back({file.source->dataName, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    m_Keys.SetCurrentFile(nullptr);
}

void Builder::BuildObject(FileSource& file, ObjectSource& source, SerializedFileWriter& writer)
{
    m_Object = &source;
    Object& object = *source.object;
    const char* className = ClassIdToName(source.classID);

    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, file.settings.transferOptions);
    object.TransferGenerateTypeTree(build);

    source.defaults = WriteObject(object);
    StoredValue value;
    size_t position = 0;
    if (!ParseStoredValue(tree.Root(), source.defaults.data(), source.defaults.size(), position, value) ||
        position != source.defaults.size())
        FailAt("", std::string("the type tree of class '") + className + "' does not describe its stored data");

    // The object's name lands in its stored name unless the fields set that themselves.
    StoredValue* storedName = FindChildValue(value, "m_Name");
    if (storedName != nullptr && std::strcmp(storedName->node.GetType(), "string") == 0 &&
        (source.fields == nullptr || !source.fields->contains("m_Name")))
        ApplyString(*storedName, Json(source.name), "m_Name");
    if (source.fields != nullptr)
        Apply(value, *source.fields, "");

    std::vector<uint8_t> bytes;
    WriteStoredValue(value, bytes);

    // The class's own read is the judge of what it stores: bytes it does not consume, or values
    // that do not come back out of it the same, are refused.
    bool corrupted = false;
    const uint64_t consumed = ReadObject(object, bytes, corrupted);
    if (corrupted || consumed != bytes.size())
        FailAt("", std::string("the class '") + className + "' read " + std::to_string(consumed) + " of the " +
                       std::to_string(bytes.size()) + " bytes set");
    const std::vector<uint8_t> kept = WriteObject(object);
    if (kept != bytes)
    {
        StoredValue keptValue;
        size_t keptPosition = 0;
        if (!ParseStoredValue(tree.Root(), kept.data(), kept.size(), keptPosition, keptValue))
            FailAt("", std::string("the class '") + className + "' does not keep the values set");
        const StoredValue* given = nullptr;
        const StoredValue* back = nullptr;
        const std::string path = FirstDifference(value, keptValue, "", &given, &back);
        FailAt(path, "the class does not keep the value " + DescribeValue(*given) + " (it reads back as " +
                         DescribeValue(*back) + ")");
    }

    dynamic_array<uint8_t> data(kMemSerialization);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    if (!writer.AddObjectData(source.pathID, source.classID, tree, data))
        FailAt("", "the data could not be stored in the file's byte order");

    // The script manager names the assemblies the player opens: each gets its marker in the
    // data's "Managed" folder.
    if (IsDerivedFrom(object, MonoManager::kClassID))
    {
        m_HasScriptManager = true;
        for (const core::string& name : static_cast<MonoManager&>(object).GetAssemblyNames())
        {
            if (name.empty())
                continue;
            if (MakeAssemblyMarkerText(name.c_str()).size() > kMaxAssemblyMarkerSize ||
                std::strpbrk(name.c_str(), "/\\") != nullptr || name == ".." || name == ".")
                FailAt("m_AssemblyNames", std::string("'") + name.c_str() + "' is not a plain assembly file name");
            m_ManagedAssemblies.insert(name.c_str());
        }
    }

    bool ignored = false;
    ReadObject(object, source.defaults, ignored);
}

void Builder::Apply(StoredValue& value, const Json& json, const std::string& path)
{
    const char* type = value.node.GetType();
    if (IsReferenceType(type))
    {
        ApplyReference(value, json, path);
        return;
    }
    if (std::strcmp(type, "string") == 0 && value.items.size() == 1 && value.items[0].IsArray())
    {
        ApplyString(value, json, path);
        return;
    }
    if (value.IsArray())
    {
        ApplyArray(value, json, path);
        return;
    }
    if (value.IsLeaf())
    {
        ApplyLeaf(value, json, path);
        return;
    }
    // Vectors, maps and the like: one "Array" inside.
    if (value.items.size() == 1 && value.items[0].IsArray())
    {
        ApplyArray(value.items[0], json, path);
        return;
    }
    if (!json.is_object())
        FailAt(path, std::string("expected an object (the field is a '") + type + "'), not " + JsonTypeName(json));
    for (const auto& entry : json.items())
    {
        StoredValue* child = FindChildValue(value, entry.key().c_str());
        if (child == nullptr)
        {
            std::string known;
            for (const StoredValue& item : value.items)
                known += (known.empty() ? "" : ", ") + std::string(item.node.GetName());
            FailAt(JoinPath(path, entry.key()), "unknown field (the fields here: " + known + ")");
        }
        Apply(*child, entry.value(), JoinPath(path, entry.key()));
    }
}

void Builder::ApplyArray(StoredValue& array, const Json& json, const std::string& path)
{
    if (!json.is_array())
        FailAt(path, "expected an array, not " + JsonTypeName(json));
    const TypeTreeIterator element = ArrayElementNode(array.node);
    if (!element)
        FailAt(path, "the array's layout names no element");
    array.items.clear();
    array.items.resize(json.size());
    for (size_t i = 0; i < json.size(); ++i)
    {
        const std::string elementPath = path + "[" + std::to_string(i) + "]";
        if (!MakeDefaultValue(element, array.items[i]))
            FailAt(elementPath, "the element has no fixed layout to start from");
        Apply(array.items[i], json[i], elementPath);
    }
}

void Builder::ApplyString(StoredValue& value, const Json& json, const std::string& path)
{
    if (!json.is_string())
        FailAt(path, "expected a string, not " + JsonTypeName(json));
    StoredValue& characters = value.items[0];
    const TypeTreeIterator element = ArrayElementNode(characters.node);
    const std::string text = json.get<std::string>();
    characters.items.clear();
    characters.items.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (!element || !MakeDefaultValue(element, characters.items[i]) || characters.items[i].bytes.size() != 1)
            FailAt(path, "the string's layout is not one of characters");
        characters.items[i].bytes[0] = uint8_t(text[i]);
    }
}

void Builder::ApplyLeaf(StoredValue& value, const Json& json, const std::string& path)
{
    const char* typeName = value.node.GetType();
    const LeafType* type = FindLeafType(typeName);
    if (type == nullptr || value.bytes.size() != type->size)
        FailAt(path, std::string("fields of type '") + typeName + "' cannot be set");
    uint8_t raw[8] = {};
    switch (type->kind)
    {
    case LeafKind::kBool:
        if (!json.is_boolean())
            FailAt(path, "expected true or false, not " + JsonTypeName(json));
        raw[0] = json.get<bool>() ? 1 : 0;
        break;
    case LeafKind::kSigned:
    case LeafKind::kUnsigned:
    {
        if (!json.is_number_integer())
            FailAt(path, std::string("expected an integer (the field is a '") + typeName + "'), not " +
                             (json.is_number() ? json.dump() : JsonTypeName(json)));
        const unsigned bits = 8 * type->size;
        bool fits;
        uint64_t stored;
        if (json.is_number_unsigned())
        {
            const uint64_t u = json.get<uint64_t>();
            const uint64_t max = type->kind == LeafKind::kSigned ? (uint64_t(1) << (bits - 1)) - 1
                                 : bits == 64                    ? std::numeric_limits<uint64_t>::max()
                                                                 : (uint64_t(1) << bits) - 1;
            fits = u <= max;
            stored = u;
        }
        else
        {
            const int64_t i = json.get<int64_t>();
            const int64_t min = bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
            fits = type->kind == LeafKind::kSigned ? i >= min : i >= 0;
            stored = uint64_t(i);
        }
        if (!fits)
            FailAt(path, json.dump() + " is out of range for a '" + typeName + "'");
        std::memcpy(raw, &stored, 8);
        break;
    }
    case LeafKind::kFloat:
    {
        if (!json.is_number())
            FailAt(path, "expected a number, not " + JsonTypeName(json));
        const double d = json.get<double>();
        if (type->size == 4)
        {
            if (!(std::fabs(d) <= double(FLT_MAX)))
                FailAt(path, json.dump() + " is out of range for a 'float'");
            const float f = float(d);
            std::memcpy(raw, &f, 4);
        }
        else
        {
            std::memcpy(raw, &d, 8);
        }
        break;
    }
    }
    std::memcpy(value.bytes.data(), raw, type->size);
}

void Builder::ApplyReference(StoredValue& value, const Json& json, const std::string& path)
{
    StoredValue* fileID = FindChildValue(value, "m_FileID");
    StoredValue* pathID = FindChildValue(value, "m_PathID");
    if (fileID == nullptr || pathID == nullptr || fileID->bytes.size() != 4 || pathID->bytes.size() != 8)
        FailAt(path, "the reference's layout is not a file id and a path id");

    int32_t storedFileID = 0;
    int64_t storedPathID = 0;
    const FileSource* target = nullptr;
    std::string targetName;
    if (json.is_null())
    {
    }
    else if (json.is_string())
    {
        target = m_File;
        targetName = json.get<std::string>();
    }
    else if (json.is_object())
    {
        for (const auto& entry : json.items())
        {
            if (entry.key() != "file" && entry.key() != "name" && entry.key() != "pathID")
                FailAt(path, "unknown key '" + entry.key() + "' in a reference (known keys: file, name, pathID)");
        }
        if (!json.contains("file") || !json["file"].is_string())
            FailAt(path, "a reference object needs a 'file'");
        if (json.contains("name") == json.contains("pathID"))
            FailAt(path, "a reference object needs either a 'name' or a 'pathID'");
        const std::string dataName = json["file"].get<std::string>();
        if (dataName != m_File->source->dataName)
        {
            size_t index = 0;
            while (index < m_File->externals.size() && m_File->externals[index] != dataName)
                ++index;
            if (index == m_File->externals.size())
                FailAt(path, "'" + dataName + "' is not among the file's externals");
            storedFileID = int32_t(index + 1);
        }
        if (json.contains("pathID"))
        {
            const Json& id = json["pathID"];
            if (!id.is_number_integer() || id.get<int64_t>() == 0)
                FailAt(path, "'pathID' must be a non-zero integer");
            storedPathID = id.get<int64_t>();
        }
        else
        {
            if (!json["name"].is_string())
                FailAt(path, "'name' must be a string");
            targetName = json["name"].get<std::string>();
            target = FindFile(dataName);
            if (target == nullptr || target->isArchive)
                FailAt(path, "'" + dataName + "' is not a serialized file of this build");
        }
    }
    else
    {
        FailAt(path, "expected a reference (null, an object name or {\"file\", \"name\"}), not " + JsonTypeName(json));
    }

    if (target != nullptr)
    {
        const auto found = target->objectsByName.find(targetName);
        if (found == target->objectsByName.end())
            FailAt(path, "no object named '" + targetName + "' in '" + target->source->dataName + "'");
        const ObjectSource& referenced = target->objects[found->second];
        storedPathID = referenced.pathID;
        // "PPtr<Transform>" holds transforms and what derives from them.
        const std::string type = value.node.GetType();
        const std::string wanted = type.substr(5, type.size() - 6);
        const ClassID wantedID = ClassNameToId(wanted.c_str());
        if (wantedID >= 0 && wantedID < kClassIdCount && referenced.classID < kClassIdCount &&
            !IsDerivedFrom(referenced.classID, wantedID))
            FailAt(path, "'" + targetName + "' is a " + ClassIdToName(referenced.classID) + ", not a " + wanted);
    }
    std::memcpy(fileID->bytes.data(), &storedFileID, 4);
    std::memcpy(pathID->bytes.data(), &storedPathID, 8);
}

bool Builder::Run(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error)
{
    built = BuiltContent();
    error.clear();
    ScopedFileKeyRemapper remapper(&m_Keys);
    bool produced = false;
    try
    {
        for (const ContentSource& source : sources)
            ReadSource(source);
        for (const std::unique_ptr<FileSource>& file : m_Files)
        {
            if (!file->isArchive)
                continue;
            for (const std::string& name : file->archive.files)
            {
                const FileSource* member = FindFile(name);
                if (member == nullptr || member->isArchive)
                    Fail(file->source->path + ": the archive's file '" + name +
                         "' is not a serialized file of this build");
            }
            built.archives.push_back(file->archive);
        }
        produced = true;
        ProduceObjects();
        for (const std::unique_ptr<FileSource>& file : m_Files)
        {
            if (!file->isArchive)
                BuildFile(*file, built);
        }
        if (m_HasScriptManager)
        {
            built.managedAssemblies.push_back(kCoreLibraryFileName);
            for (const std::string& name : m_ManagedAssemblies)
            {
                if (name != kCoreLibraryFileName)
                    built.managedAssemblies.push_back(name);
            }
        }
    }
    catch (const ContentError& e)
    {
        error = e.message;
    }
    catch (const Json::exception& e)
    {
        // Every JSON access is checked first; this only keeps a missed one from ending the build.
        error = std::string("unexpected JSON content: ") + e.what();
    }
    if (!error.empty())
    {
        if (produced)
            ReleaseObjects();
        built = BuiltContent();
        return false;
    }
    ReleaseObjects();
    return true;
}
} // namespace

bool BuildContent(const std::vector<ContentSource>& sources, BuiltContent& built, std::string& error)
{
    Builder builder;
    return builder.Run(sources, built, error);
}

bool WriteBuiltContent(const BuiltContent& built, const std::string& folder, std::string& error)
{
    if (!built.managedAssemblies.empty())
    {
        const std::string managed = folder + "/" + kManagedFolderName;
        std::error_code ignored;
        std::filesystem::create_directories(managed, ignored);
        for (const std::string& name : built.managedAssemblies)
        {
            const std::string path = managed + "/" + name;
            const std::string text = MakeAssemblyMarkerText(name.c_str());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(text.data(), std::streamsize(text.size()));
            out.close();
            if (!out)
            {
                error = path + ": could not be written";
                return false;
            }
        }
    }
    for (const BuiltSerializedFile& file : built.serializedFiles)
    {
        const std::string path = folder + "/" + file.dataName;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        out.close();
        if (!out)
        {
            error = path + ": could not be written";
            return false;
        }
    }
    for (const BuiltArchive& archive : built.archives)
    {
        std::vector<ArchiveWriterFile> files;
        for (const std::string& name : archive.files)
        {
            for (const BuiltSerializedFile& file : built.serializedFiles)
            {
                if (file.dataName == name)
                    files.push_back({core::string(name.c_str()), file.bytes, 4});
            }
        }
        ArchiveWriterSettings settings;
        settings.compressionType = archive.compressionType;
        const std::string path = folder + "/" + archive.dataName;
        if (!WriteArchive(core::string(path.c_str()), files, settings))
        {
            error = path + ": the archive could not be written";
            return false;
        }
    }
    return true;
}

std::string DataNameOfContentPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string suffix = ".json";
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        name.resize(name.size() - suffix.size());
    return name;
}
