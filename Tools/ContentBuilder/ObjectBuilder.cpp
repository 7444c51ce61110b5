/*
 * Turns JSON field values into the serialized bytes of one object by way of a live instance of its
 * class. SetFields writes the instance out, parses those bytes along its type tree into
 * StoredValue nodes, lets Apply and its helpers overwrite them from the JSON, and has the instance
 * read the result. BuildObject then puts payloads such as geometry, pixels or text on the
 * instance, writes and reads it again after each, and hands the last bytes to the file's writer.
 * m_File and m_Object name the current object for error texts and reference lookups, so Build or
 * LinkScript sets them first. source.defaults and source.built keep both states, which the two
 * functions at the end read back.
 */
#include "Tools/ContentBuilder/ObjectBuilder.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"
#include "Runtime/Mono/Serialization/ScriptFieldTypeTree.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Text/Font.h"
#include "Tools/ContentBuilder/AnimationContent.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/LightProbeContent.h"
#include "Tools/ContentBuilder/Meshes/MeshContent.h"
#include "Tools/ContentBuilder/ShaderBaker.h"
#include "Tools/ContentBuilder/TerrainContent.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace
{
// Gives the kind of the value and not its content, so 3 and 4.5 both come out as "number".
// Messages that need the value itself use dump() instead.
std::string JsonTypeName(const ContentJson& json)
{
    return json.type_name();
}

// Writes with the same transfer flag that ReadObject and ReadObjectThrough read with; the checks
// that compare consumed bytes with written ones depend on that match.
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

// The object's converting read over the bytes, laid out as the tree describes; answers how far it
// read.
uint64_t ReadObjectThrough(Object& object, const std::vector<uint8_t>& bytes, const TypeTree& layout,
                           bool& corrupted)
{
    // Unlike ReadObject, which takes the bytes in the order the class reads them now, this hands
    // the layout's root to the read, so fields can be matched with it. It serves data whose layout
    // may differ from the class's own.
    dynamic_array<uint8_t> data(kMemSerialization);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader reader(data);
    TypeTreeConvertingRead read(kReadWriteFromSerializedFile, object.GetMemoryLabel());
    read.Init(reader, 0, data.size(), layout.Root());
    object.TransferSafeRead(read);
    corrupted = read.IsCorrupted();
    return read.GetCachedReader().End();
}

// The script field types a stored layout may name, as the script declared them, and the kinds
// that store them; "[]" after a name makes an array of it.
struct DescribedFieldType
{
    const char* name;
    ScriptFieldKind kind;
    // Flags put on the field's node besides kScriptFieldMetaFlags. They tell apart types stored as
    // one kind: "char" and "ushort" are both kUShort, and only the char flag differs.
    uint32_t addedMetaFlags;
};
// Names are matched exactly, case included, so "vector3" finds nothing. The order here is also the
// order in which the error for an unknown type lists them.
constexpr DescribedFieldType kDescribedFieldTypes[] = {
    {"bool", ScriptFieldKind::kBool, kScriptFieldBoolMetaFlag},
    {"char", ScriptFieldKind::kUShort, kScriptFieldCharMetaFlag},
    {"sbyte", ScriptFieldKind::kSByte, 0},
    {"byte", ScriptFieldKind::kByte, 0},
    {"short", ScriptFieldKind::kShort, 0},
    {"ushort", ScriptFieldKind::kUShort, 0},
    {"int", ScriptFieldKind::kInt, 0},
    {"uint", ScriptFieldKind::kUInt, 0},
    {"long", ScriptFieldKind::kLong, 0},
    {"ulong", ScriptFieldKind::kULong, 0},
    {"float", ScriptFieldKind::kFloat, 0},
    {"double", ScriptFieldKind::kDouble, 0},
    {"string", ScriptFieldKind::kString, 0},
    {"Vector2", ScriptFieldKind::kVector2, 0},
    {"Vector3", ScriptFieldKind::kVector3, 0},
    {"Vector4", ScriptFieldKind::kVector4, 0},
    {"Rect", ScriptFieldKind::kRect, 0},
    {"Quaternion", ScriptFieldKind::kQuaternion, 0},
    {"Matrix4x4", ScriptFieldKind::kMatrix, 0},
    {"Bounds", ScriptFieldKind::kBounds, 0},
    {"Color", ScriptFieldKind::kColor, 0},
    {"Color32", ScriptFieldKind::kColor32, 0},
    {"LayerMask", ScriptFieldKind::kLayerMask, 0},
    {"AnimationCurve", ScriptFieldKind::kCurve, 0},
    {"Gradient", ScriptFieldKind::kGradient, 0},
    {"RectOffset", ScriptFieldKind::kOffsets, 0},
    {"GUIStyle", ScriptFieldKind::kStyle, 0},
};

// The name must come without its "[]", as "float[]" matches no entry. The result points into the
// constant table, so it can be kept for as long as the program runs; null means an unknown name.
const DescribedFieldType* FindDescribedFieldType(const std::string& name)
{
    for (const DescribedFieldType& type : kDescribedFieldTypes)
    {
        if (name == type.name)
            return &type;
    }
    return nullptr;
}

std::string DescribedFieldTypeNames()
{
    std::string names;
    for (const DescribedFieldType& type : kDescribedFieldTypes)
        names += (names.empty() ? "" : ", ") + std::string(type.name);
    return names;
}

// Builds the dotted paths of error texts: "" and "m_Size" give "m_Size", "m_Size" and "x" give
// "m_Size.x". Array indexes are appended by the callers without a dot, as in "items[2].x".
std::string JoinPath(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "." + name;
}

// At least one character must stand between the brackets: "PPtr<>" has length 6 and is refused.
// ApplyReference cuts the class name out by fixed offsets and relies on this form.
bool IsReferenceType(const char* type)
{
    const size_t length = std::strlen(type);
    return length > 6 && std::strncmp(type, "PPtr<", 5) == 0 && type[length - 1] == '>';
}
} // namespace

// Keeps pointers to file and source, not copies, so both must outlive the call. The source is
// written to as well: it receives its defaults, its built bytes and, for a described layout, that
// layout.
void ObjectBuilder::Build(const FileSource& file, ObjectSource& source, SerializedFileWriter& writer)
{
    m_File = &file;
    m_Object = &source;
    try
    {
        BuildObject(file, source, writer);
    }
    catch (const ContentJson::exception& e)
    {
        // Every JSON access is checked first; this only keeps a missed one from ending the build.
        Fail(std::string("unexpected JSON content: ") + e.what());
    }
}

// Yields texts such as "a.json: object 'Cube': field 'm_Size.x': ..."; an empty path leaves the
// field part out. Callers use a pointer right after the check that found it null and ended here,
// so control must not come back to them.
void ObjectBuilder::FailAt(const std::string& path, const std::string& message) const
{
    std::string where = m_File->source->path + ": object '" + m_Object->name + "'";
    if (!path.empty())
        where += ": field '" + path + "'";
    Fail(where + ": " + message);
}

// Runs SetFields for its effect on the live object and drops the bytes it returns. The defaults
// are not read back afterwards, as BuildObject does, so the script object keeps the names its
// fields gave it. The source's object must be a MonoScript, since the cast does not check.
void ObjectBuilder::LinkScript(const FileSource& file, ObjectSource& source)
{
    m_File = &file;
    m_Object = &source;
    try
    {
        TypeTree tree(kMemTypeTree);
        SetFields(source, tree);
    }
    catch (const ContentJson::exception& e)
    {
        Fail(std::string("unexpected JSON content: ") + e.what());
    }
    // Has to follow SetFields, whose read put the stored names on the object. Without a script
    // manager the rebuild is skipped and the script only holds its names.
    if (GetMonoManager() != nullptr)
        static_cast<MonoScript&>(*source.object).RebuildFromStoredNames();
}

// Sets the component's script before SetFields generates the type tree, so that the tree can
// include the script's fields. With no "m_Script" among the fields there is nothing to bind, and
// the component stays as it is.
void ObjectBuilder::BindScript(ObjectSource& source)
{
    Object& object = *source.object;
    if (source.fields == nullptr || !source.fields->is_object() || !source.fields->contains("m_Script"))
        return;
    // This tree and the bytes written next serve only to find the m_Script node, so that the JSON
    // reference goes through Apply and gets the same checks as one in any other field.
    TypeTree tree(kMemTypeTree);
    TypeTreeBuildTransfer build(tree, kReadWriteFromSerializedFile);
    object.TransferGenerateTypeTree(build);
    const std::vector<uint8_t> unbound = WriteObject(object);
    StoredValue value;
    size_t position = 0;
    StoredValue* script = nullptr;
    if (ParseStoredValue(tree.Root(), unbound.data(), unbound.size(), position, value))
        script = FindChildValue(value, "m_Script");
    if (script == nullptr)
        FailAt("m_Script", "the script component's layout holds no script reference");
    Apply(*script, (*source.fields)["m_Script"], "m_Script");
    // Bound as a read binds it, without reading the script's fields that these bytes lack.
    const StoredValue* fileID = FindChildValue(*script, "m_FileID");
    const StoredValue* pathID = FindChildValue(*script, "m_PathID");
    int32_t storedFileID = 0;
    int64_t storedPathID = 0;
    // The fixed sizes hold because ApplyReference has just refused a reference whose file id is
    // not 4 bytes long or whose path id is not 8.
    std::memcpy(&storedFileID, fileID->bytes.data(), 4);
    std::memcpy(&storedPathID, pathID->bytes.data(), 8);
    IFileKeyRemapper* keys = GetFileKeyRemapper();
    // A null reference has path id 0 and gives script id 0, as does a missing remapper. The test
    // below lets id 0 pass, so a component may be built without a script.
    const InstanceID scriptID = keys != nullptr && storedPathID != 0 ? keys->FileKeyToInstanceID(storedFileID, storedPathID) : 0;
    auto& behaviour = static_cast<MonoBehaviour&>(object);
    behaviour.SetScript(scriptID);
    // A script id with no instance behind it means that no class could be set up for it. Going on
    // would give a type tree without the script's fields.
    if (behaviour.GetScriptInstanceID() != 0 && behaviour.GetInstance() == nullptr)
        FailAt("m_Script", "the script names no class of the script assemblies the builder links");
}

// Gives the component's index among the file's script types and adds its script on first use:
// components with scripts A, B, A get 0, 1, 0. A null script, or data without a usable m_Script,
// gives -1, the value that also marks objects without a script.
int16_t ObjectBuilder::ScriptTypeIndexOf(const std::vector<uint8_t>& bytes, const TypeTree& tree,
                                         SerializedFileWriter& writer)
{
    // Indexes count per output file, so a different writer starts the list anew.
    // CheckOneLayoutPerType resets its own list in the same way.
    if (m_ScriptTypesWriter != &writer)
    {
        m_ScriptTypesWriter = &writer;
        m_ScriptTypes.clear();
    }
    StoredValue value;
    size_t position = 0;
    if (!ParseStoredValue(tree.Root(), bytes.data(), bytes.size(), position, value))
        return -1;
    StoredValue* script = FindChildValue(value, "m_Script");
    StoredValue* fileID = script != nullptr ? FindChildValue(*script, "m_FileID") : nullptr;
    StoredValue* pathID = script != nullptr ? FindChildValue(*script, "m_PathID") : nullptr;
    if (fileID == nullptr || pathID == nullptr || fileID->bytes.size() != 4 || pathID->bytes.size() != 8)
        return -1;
    ScriptTypeReference reference;
    std::memcpy(&reference.fileIndex, fileID->bytes.data(), 4);
    std::memcpy(&reference.localID, pathID->bytes.data(), 8);
    if (reference.localID == 0)
        return -1;
    size_t index = 0;
    while (index < m_ScriptTypes.size() && !(m_ScriptTypes[index] == reference))
        ++index;
    if (index == m_ScriptTypes.size())
    {
        // The index is returned as an int16_t, so INT16_MAX itself is refused and 32766 is the
        // highest index given out. The cast below therefore loses nothing.
        if (index >= size_t(INT16_MAX))
            FailAt("m_Script", "the file holds more scripts than its type table can name");
        // The list here and the writer's table grow together and in the same order, which is what
        // makes an index into one valid for the other.
        m_ScriptTypes.push_back(reference);
        writer.AddScriptType(reference);
    }
    return int16_t(index);
}

// Returns the object's bytes with its JSON fields set and leaves in tree the layout that describes
// them. The live object holds the set values afterwards, and BuildObject relies on that when it
// adds payloads to it.
std::vector<uint8_t> ObjectBuilder::SetFields(ObjectSource& source, TypeTree& tree)
{
    Object& object = *source.object;
    const char* className = ClassIdToName(source.classID);
    // The component's own fields, before its script adds its own.
    TypeTree engineFields(kMemTypeTree);
    // Must run ahead of BindScript. With the script's fields in this tree, BuildStoredScriptLayout
    // would take their names as used and refuse a description that lists them.
    if (source.storedFields != nullptr)
    {
        TypeTreeBuildTransfer build(engineFields, m_File->settings.transferOptions);
        object.TransferGenerateTypeTree(build);
    }
    if (IsDerivedFrom(object, MonoBehaviour::kClassID))
        BindScript(source);

    // Generated only now because binding the script changes which fields the object has.
    tree.Reset();
    TypeTreeBuildTransfer build(tree, m_File->settings.transferOptions);
    object.TransferGenerateTypeTree(build);

    // Taken before any JSON value reaches the object, so that reading these bytes undoes the
    // build. For a script component they are written after binding and so include its script.
    source.defaults = WriteObject(object);
    StoredValue value;
    size_t position = 0;
    // Parsing must also use up every byte. Bytes beyond the tree's last field would have no node,
    // and WriteStoredValue would leave them out of the result.
    if (!ParseStoredValue(tree.Root(), source.defaults.data(), source.defaults.size(), position, value) ||
        position != source.defaults.size())
        FailAt("", std::string("the type tree of class '") + className + "' does not describe its stored data");

    // The object's name lands in its stored name unless the fields set that themselves.
    StoredValue* storedName = FindChildValue(value, "m_Name");
    // An "m_Name" among the fields wins over the source's name. Classes without a string of that
    // name are left alone.
    if (storedName != nullptr && std::strcmp(storedName->node.GetType(), "string") == 0 &&
        (source.fields == nullptr || !source.fields->contains("m_Name")))
        ApplyString(*storedName, ContentJson(source.name), "m_Name");
    // The described layout takes the tree's place, since the writer must store the bytes with the
    // tree that fits them. This path returns before the exact read-back below, because the class
    // may read such data without keeping all of it.
    if (source.storedFields != nullptr)
    {
        TypeTree layout(kMemTypeTree);
        std::vector<uint8_t> bytes = SetStoredLayoutFields(source, value, engineFields, layout);
        tree.CopyFrom(layout);
        return bytes;
    }
    // Only the fields that the JSON names change; the others keep the values the object wrote
    // above.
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
    // Consuming every byte does not prove that the values were kept. If a class clamps a field
    // from 5 to 1 on reading, the count still fits, but this second write holds 1 and differs from
    // the bytes set.
    const std::vector<uint8_t> kept = WriteObject(object);
    if (kept != bytes)
    {
        StoredValue keptValue;
        size_t keptPosition = 0;
        // The bytes are parsed again only to name the field at fault. If they no longer fit the
        // tree, only the general message can be given.
        if (!ParseStoredValue(tree.Root(), kept.data(), kept.size(), keptPosition, keptValue))
            FailAt("", std::string("the class '") + className + "' does not keep the values set");
        const StoredValue* given = nullptr;
        const StoredValue* back = nullptr;
        // Gives the path of the first differing node and points given and back at its two
        // versions, which live in value and keptValue. Both must stay in scope until the message
        // is made.
        const std::string path = FirstDifference(value, keptValue, "", &given, &back);
        FailAt(path, "the class does not keep the value " + DescribeValue(*given) + " (it reads back as " +
                         DescribeValue(*back) + ")");
    }

    return bytes;
}

// Makes the tree of a script component from the engine's fields and a list such as [{"name":
// "speeds", "type": "float[]"}]. Here the "[]" is cut off, "float" gives kFloat, and the function
// for arrays adds the node. Every entry is checked before the layout is touched.
void ObjectBuilder::BuildStoredScriptLayout(const TypeTree& engineFields, const ContentJson& described,
                                            TypeTree& layout)
{
    struct Field
    {
        // Points into the JSON, and type into the constant table. The JSON must therefore stay
        // unchanged until the last field is added below, where the name is passed on as a C
        // string.
        const std::string* name;
        const DescribedFieldType* type;
        bool array;
    };
    std::vector<Field> fields;
    std::set<std::string> names;
    // Seeding the set with the component's own names makes a described field that repeats one of
    // them fail as stored twice, just like two described fields of one name. Lookups by name need
    // them unique.
    for (TypeTreeIterator child = engineFields.Root().FirstChild(); child; child = child.NextSibling())
        names.insert(child.GetName());
    for (size_t i = 0; i < described.size(); ++i)
    {
        const std::string path = "storedFields[" + std::to_string(i) + "]";
        const ContentJson& entry = described[i];
        if (!entry.is_object() || !entry.contains("name") || !entry.contains("type"))
            FailAt(path, "expected {\"name\": ..., \"type\": ...}, not " + entry.dump());
        // Refuses other keys, so that a misspelt or unsupported one is reported and not passed
        // over.
        for (const auto& item : entry.items())
        {
            if (item.key() != "name" && item.key() != "type")
                FailAt(path, "unknown key '" + item.key() + "' (known keys: name, type)");
        }
        if (!entry["name"].is_string() || entry["name"].get_ref<const std::string&>().empty())
            FailAt(path + ".name", "expected a field name, not " + entry["name"].dump());
        if (!entry["type"].is_string())
            FailAt(path + ".type", "expected a type name, not " + entry["type"].dump());
        const std::string& name = entry["name"].get_ref<const std::string&>();
        std::string typeName = entry["type"].get<std::string>();
        // Only one "[]" is taken off: "int[][]" becomes "int[]", which the table does not hold, so
        // nested arrays are refused. A bare "[]" is too short to count as an array and fails as an
        // unknown type.
        const bool array = typeName.size() > 2 && typeName.compare(typeName.size() - 2, 2, "[]") == 0;
        if (array)
            typeName.resize(typeName.size() - 2);
        const DescribedFieldType* type = FindDescribedFieldType(typeName);
        if (type == nullptr)
            FailAt(path + ".type", "unknown script field type '" + entry["type"].get<std::string>() + "' (the types: " +
                                       DescribedFieldTypeNames() + ", each also as an array with [])");
        // insert reports false in second when the name is already there, so the check and the
        // entry are one step.
        if (!names.insert(name).second)
            FailAt(path + ".name", "the field '" + name + "' is stored twice");
        fields.push_back({&name, type, array});
    }

    // The root and the component's own fields as the component describes them; then each field as
    // the type-tree kind of script fields describes one of its type.
    layout.Reset();
    TypeTreeBuildTransfer build(layout, m_File->settings.transferOptions);
    const TypeTreeIterator root = engineFields.Root();
    // The flag cleared here speaks of the children under the old root. This root gets a different
    // set of them, so the old answer is not carried over.
    build.BeginTransfer(root.GetName(), root.GetType(), nullptr,
                        root.GetNode().m_MetaFlag & ~uint32_t(kAnyChildUsesAlignBytesFlag));
    // The root keeps the component's version, as the converting read gets this root as the
    // description of the data.
    build.SetVersion(root.GetNode().m_Version);
    // The component's own fields must come first: SetStoredLayoutFields counts them and takes that
    // many leading children of the layout as theirs.
    build.AppendFragment(engineFields);
    // Two tables of functions indexed by ScriptFieldKind: elements describes an array of the kind
    // and single describes one value. Each call below appends a field to the layout through the
    // shared transfer.
    const ScriptFieldKindFunctions& functions = GetScriptFieldTypeTreeFunctions();
    for (const Field& field : fields)
    {
        ScriptFieldCommandData command;
        command.fieldName = field.name->c_str();
        command.metaFlags = kScriptFieldMetaFlags | field.type->addedMetaFlags;
        ScriptFieldContext context;
        context.transfer = &build;
        const size_t kind = size_t(field.type->kind);
        (field.array ? functions.elements[kind] : functions.single[kind])(command, context);
    }
    build.EndTransfer();
}

// Sets the JSON on data laid out as described in storedFields and not as the class stores it now.
// Starting bytes are put together child by child, parsed along the layout, overwritten from the
// JSON, and read by the object through the converting read.
std::vector<uint8_t> ObjectBuilder::SetStoredLayoutFields(ObjectSource& source, const StoredValue& current,
                                                          const TypeTree& engineFields, TypeTree& layout)
{
    Object& object = *source.object;
    const char* className = ClassIdToName(source.classID);
    BuildStoredScriptLayout(engineFields, *source.storedFields, layout);

    // The component's own fields hold what it holds now, its script among them; the described
    // fields start at zero.
    size_t engineCount = 0;
    // With 4 fields of its own and 2 described ones, the component's children 0 to 3 are copied
    // from current, and 4 and 5 start from a default value.
    for (TypeTreeIterator child = engineFields.Root().FirstChild(); child; child = child.NextSibling())
        ++engineCount;
    std::vector<uint8_t> defaults;
    size_t index = 0;
    for (TypeTreeIterator child = layout.Root().FirstChild(); child; child = child.NextSibling(), ++index)
    {
        // The position alone pairs a layout child with its current value; names are not compared.
        // This holds because both trees begin with the component's own fields in one order.
        if (index < engineCount && index < current.items.size())
        {
            WriteStoredValue(current.items[index], defaults);
            continue;
        }
        StoredValue zero;
        if (!MakeDefaultValue(child, zero))
            FailAt(child.GetName(), "the stored field has no fixed layout to start from");
        WriteStoredValue(zero, defaults);
    }
    StoredValue value;
    size_t position = 0;
    // Checks that layout and bytes agree before any JSON is applied, so a mismatch here comes from
    // the layout and not from the values set.
    if (!ParseStoredValue(layout.Root(), defaults.data(), defaults.size(), position, value) ||
        position != defaults.size())
        FailAt("storedFields", "the stored layout does not describe its own data");
    if (source.fields != nullptr)
        Apply(value, *source.fields, "");
    std::vector<uint8_t> bytes;
    WriteStoredValue(value, bytes);

    // Data of an earlier layout is read by name, so what its class no longer stores is passed over:
    // only a read beyond the bytes, or a damaged one, is refused.
    bool corrupted = false;
    const uint64_t consumed = ReadObjectThrough(object, bytes, layout, corrupted);
    if (corrupted || consumed > bytes.size())
        FailAt("storedFields", std::string("the class '") + className + "' does not read the bytes set through " +
                                   "their stored layout");
    // The source keeps its own copy, since the caller's tree does not outlive the build.
    // ReadBuiltState uses it to choose the converting read.
    source.storedLayout = std::make_shared<const TypeTree>(layout);
    return bytes;
}

// The first object of a class and script records its tree, and each later one of the same key must
// match it. An object whose key is new always passes.
void ObjectBuilder::CheckOneLayoutPerType(ClassID classID, int16_t scriptType, const TypeTree& tree,
                                          const SerializedFileWriter& writer)
{
    if (m_LayoutsWriter != &writer)
    {
        m_LayoutsWriter = &writer;
        m_Layouts.clear();
    }
    // Below format version 17 the script is left out of the key, so all script components of a
    // file share one entry. Two scripts with different fields then fail in a version 16 file and
    // pass in a version 17 one.
    const std::pair<ClassID, int16_t> key{classID, m_File->settings.formatVersion >= 17 ? scriptType : int16_t(-1)};
    for (const auto& [known, layout] : m_Layouts)
    {
        if (known != key)
            continue;
        if (!TypeTree::Equals(layout->Root(), tree.Root()))
            FailAt("", "an earlier object of the file has the same class and script in another layout (a file "
                       "describes each class and script by one type tree)");
        return;
    }
    m_Layouts.push_back({key, std::make_shared<const TypeTree>(tree)});
}

// Builds one object in a fixed order: fields, then payloads on the live object, then a shader's
// programs in the bytes, then the writer, then the defaults. Each payload step replaces bytes with
// a fresh write of the whole object, so what earlier steps set is kept only because the object
// holds it.
void ObjectBuilder::BuildObject(const FileSource& file, ObjectSource& source, SerializedFileWriter& writer)
{
    Object& object = *source.object;
    TypeTree tree(kMemTypeTree);
    std::vector<uint8_t> bytes = SetFields(source, tree);
    bool corrupted = false;

    // A mesh's geometry goes onto the object once its fields came back out of its read: set the
    // other way round, a compression level among the fields would send it to the compressed
    // record on the read-back and leave the plain arrays it was set in behind.
    if (source.geometry != nullptr)
    {
        // The cast is not checked at run time, here and in the steps below: a payload may be set
        // only on a source whose object is of the class that its step casts to.
        ApplyMeshGeometry(static_cast<Mesh&>(object), *source.geometry, file.source->path,
                          file.source->path + ": object '" + source.name + "': field 'geometry'");
        bytes = WriteObject(object);
        // The read must use exactly the bytes written. The check covers their number and the
        // corrupted flag; values are not compared as they are in SetFields.
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("geometry", "the mesh does not read its geometry back");
    }

    // A light-probe asset's probes and their tetrahedralization, like a mesh's geometry.
    if (source.probeGroups != nullptr)
    {
        ApplyLightProbeGroups(static_cast<LightProbes&>(object), *source.probeGroups,
                              file.source->path + ": object '" + source.name + "': field 'probeGroups'");
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("probeGroups", "the light probes do not read their probes back");
    }

    // A clip's curves or a controller's blend tree, like a mesh's geometry, go on once the fields
    // came back: the controller's clip list and constant replace whatever the fields gave them.
    if (source.animation != nullptr)
    {
        const std::string where = file.source->path + ": object '" + source.name + "': field 'animation'";
        // Any object with an animation that is not a clip is handled as an animator controller.
        if (source.classID == AnimationClip::kClassID)
            ApplyAnimationClipSource(object, *source.animation, where);
        else
            ApplyAnimatorControllerSource(object, *source.animation, file, where);
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("animation", "the animation does not read itself back");
    }

    // A texture's pixels, like a mesh's geometry, go on once its fields came back.
    if (source.image != nullptr)
    {
        const std::string& dataName = file.source->dataName;
        // All textures with the same data name share one stream file, and the list lasts longer
        // than a single object, so it is searched before an entry is added.
        auto stream = std::find_if(m_StreamFiles.begin(), m_StreamFiles.end(),
                                   [&](const TextureStreamFile& s) { return s.dataName == dataName; });
        if (stream == m_StreamFiles.end())
        {
            m_StreamFiles.push_back({dataName, {}});
            // Taken anew because push_back may move the elements and make older iterators invalid.
            stream = m_StreamFiles.end() - 1;
        }
        ApplyTextureImage(object, *source.image, file.source->path,
                          file.source->path + ": object '" + source.name + "': field 'image'", *stream);
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("image", "the texture does not read its pixels back");
    }

    // A terrain's heights, like a mesh's geometry, go on once its fields came back: the patch
    // tables are made from the samples.
    if (source.heights != nullptr)
    {
        ApplyTerrainHeights(static_cast<TerrainData&>(object), *source.heights,
                            file.source->path + ": object '" + source.name + "': field 'heights'");
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("heights", "the terrain data does not read its heights back");
    }

    // A clip's encoded audio, like a texture's pixels, goes on once its fields came back: its
    // load settings are among the fields, its format comes from its source.
    if (source.audio != nullptr)
    {
        const std::string& dataName = file.source->dataName;
        // One resource file per data name, found or added as for the texture streams. It is shared
        // by the audio clips of the file.
        auto resource = std::find_if(m_AudioResourceFiles.begin(), m_AudioResourceFiles.end(),
                                     [&](const AudioResourceFile& r) { return r.dataName == dataName; });
        if (resource == m_AudioResourceFiles.end())
        {
            m_AudioResourceFiles.push_back(AudioResourceFile());
            m_AudioResourceFiles.back().dataName = dataName;
            resource = m_AudioResourceFiles.end() - 1;
        }
        ApplyAudioClipSource(static_cast<AudioClip&>(object), file, source, *resource);
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("audio", "the audio clip does not read its format back");
    }

    // A text asset's file replaces whatever text its fields gave it.
    if (source.text != nullptr)
    {
        std::string text = ReadFileBeside(*source.text, file.source->path, "text",
                                          file.source->path + ": object '" + source.name + "'");
        // A shader's text names the Metal records derived from its OpenGL ES programs.
        if (source.programs != nullptr)
            text = AddMetalSubPrograms(text, ReadShaderPrograms(source).metalIndices);
        // Stored as it is: a shader would parse a text handed to it through its setter.
        static_cast<TextAsset&>(object).SetScriptDontDirty(core::string(text.data(), text.size()));
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("text", "the text asset does not read its text back");
    }
    // Runs after the text step, so if a source has both, the bytes replace the text.
    if (source.bytes != nullptr)
    {
        const ContentJson& values = *source.bytes;
        if (!values.is_array())
            FailAt("bytes", "'bytes' must be an array of byte values");
        // Used as a plain byte buffer. It is passed on together with its size, so a zero byte
        // among the values does not end it.
        std::string text;
        text.reserve(values.size());
        for (size_t i = 0; i < values.size(); ++i)
        {
            // The integer test comes first because get would turn 1.5 into 1. An integer above the
            // int64_t range comes out negative, so it is refused as well.
            if (!values[i].is_number_integer() || values[i].get<int64_t>() < 0 || values[i].get<int64_t>() > 255)
                FailAt("bytes[" + std::to_string(i) + "]", "a byte value from 0 to 255 is expected");
            text.push_back(static_cast<char>(values[i].get<int64_t>()));
        }
        static_cast<TextAsset&>(object).SetScriptDontDirty(core::string(text.data(), text.size()));
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("bytes", "the text asset does not read its bytes back");
    }

    // A font's embedded file: an installed font, read whole.
    if (source.fontData != nullptr)
    {
        if (!source.fontData->is_string())
            FailAt("fontData", "'fontData' must be the path of an installed font file");
        const std::string path = source.fontData->get<std::string>();
        // rfind from position 0 finds the prefix only at the very start. The prefix ends in a
        // slash, so a neighbouring folder such as "/usr/share/fonts2/" does not match, and a path
        // with "/../" anywhere in it is refused.
        if (path.rfind("/usr/share/fonts/", 0) != 0 || path.find("/../") != std::string::npos)
            FailAt("fontData", "'fontData' must name a file under /usr/share/fonts/, not '" + path + "'");
        std::ifstream in(path, std::ios::binary);
        if (!in)
            FailAt("fontData", path + " cannot be read");
        // Stream buffer iterators copy raw bytes and skip no white space. The extra parentheses
        // around the first argument keep the line from being read as a function declaration.
        std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        static_cast<TextRenderingPrivate::Font&>(object).SetFontData(std::move(data));
        bytes = WriteObject(object);
        const uint64_t read = ReadObject(object, bytes, corrupted);
        if (corrupted || read != bytes.size())
            FailAt("fontData", "the font does not read its data back");
    }

    // Has to come after every step that rewrites bytes from the object. The programs exist only in
    // the bytes, so a later WriteObject would lose them.
    if (source.programs != nullptr)
        bytes = SetBakedSubPrograms(source, tree, bytes);

    // Kept so that ReadBuiltState can bring the object back to this state after the defaults are
    // restored below.
    source.built = bytes;
    dynamic_array<uint8_t> data(kMemSerialization);
    data.assign(bytes.data(), bytes.data() + bytes.size());
    // A script component's type entry is its script's own.
    const int16_t scriptType =
        IsDerivedFrom(object, MonoBehaviour::kClassID) ? ScriptTypeIndexOf(bytes, tree, writer) : int16_t(-1);
    // The limit of one layout per class and script comes from the type trees in the file, so it is
    // checked only when they are written.
    if (file.settings.typeTrees)
        CheckOneLayoutPerType(source.classID, scriptType, tree, writer);
    if (!writer.AddObjectData(source.pathID, source.classID, tree, data, scriptType))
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
            // The name becomes a file name inside one folder, so "Game.dll" passes while
            // "sub/Game.dll", "." and ".." do not. The marker text made from it must also stay
            // within the size limit.
            if (MakeAssemblyMarkerText(name.c_str()).size() > kMaxAssemblyMarkerSize ||
                std::strpbrk(name.c_str(), "/\\") != nullptr || name == ".." || name == ".")
                FailAt("m_AssemblyNames", std::string("'") + name.c_str() + "' is not a plain assembly file name");
            m_ManagedAssemblies.insert(name.c_str());
        }
    }

    // Puts the object back to what it held before its fields were set. The flag is not looked at,
    // since these are bytes that the object wrote itself and that SetFields has parsed in full.
    bool ignored = false;
    ReadObject(object, source.defaults, ignored);
}

// The records come either from the source itself or, if it holds a string, from a JSON file beside
// the content file. The result is cached for one source: the text step asks for the Metal indexes
// and the bake step for the records, and both get one and the same reading. The reference stays
// good until another source is read.
const ObjectBuilder::ShaderPrograms& ObjectBuilder::ReadShaderPrograms(ObjectSource& source)
{
    if (m_ProgramsOf == &source)
        return m_Programs;
    const std::string where = m_File->source->path + ": object '" + source.name + "'";
    // Declared outside the block below, because records may point to it until the Metal records
    // have been appended.
    ContentJson described;
    const ContentJson* records = source.programs;
    if (records->is_string())
    {
        const std::string text = ReadFileBeside(*records, m_File->source->path, "programs", where);
        // Caught here so that the message names the object and its field. Build's own handler
        // would only report unexpected JSON content.
        try
        {
            described = ContentJson::parse(text);
        }
        catch (const ContentJson::parse_error& e)
        {
            FailAt("programs", std::string("not valid JSON: ") + e.what());
        }
        records = &described;
    }
    // Cleared because the vector may still hold the indexes of the shader read before.
    m_Programs.metalIndices.clear();
    m_Programs.records = AppendMetalRecords(*records, where + ": programs", &m_Programs.metalIndices);
    // Set last, so that a failure further up does not mark half-made records as belonging to this
    // source.
    m_ProgramsOf = &source;
    return m_Programs;
}

// Bakes the shader's programs and puts the compressed blob and its decompressed size into bytes
// that were already written. It returns the new bytes, and only the shader's read checks them:
// they are not compared with a second write.
std::vector<uint8_t> ObjectBuilder::SetBakedSubPrograms(ObjectSource& source, const TypeTree& tree,
                                                        const std::vector<uint8_t>& bytes)
{
    const std::string where = m_File->source->path + ": object '" + source.name + "'";
    const ContentJson* records = &ReadShaderPrograms(source).records;
    const BakedSubPrograms baked = BakeSubPrograms(*records, where + ": programs");
    // The cache goes by address alone, and this is the last use of the records. Dropping it keeps
    // a later source at the same address from being given them.
    m_ProgramsOf = nullptr;

    // A shader's own write keeps no sub-programs (what it writes counts as baked), so the blob and
    // its size go into the stored bytes along the tree, and the shader's read, which decompresses
    // them, is the check.
    StoredValue value;
    size_t position = 0;
    if (!ParseStoredValue(tree.Root(), bytes.data(), bytes.size(), position, value))
        FailAt("programs", "the shader's stored data does not follow its type tree");
    StoredValue* size = FindChildValue(value, "decompressedSize");
    StoredValue* blob = FindChildValue(value, "m_SubProgramBlob");
    StoredValue* elements = blob != nullptr ? FindChildValue(*blob, "Array") : nullptr;
    // Both fields must exist in this shape, as the size is copied as 4 raw bytes and the blob is
    // filled item by item.
    if (size == nullptr || size->bytes.size() != 4 || elements == nullptr || !elements->IsArray())
        FailAt("programs", "the class stores no 'decompressedSize' and 'm_SubProgramBlob'");
    std::memcpy(size->bytes.data(), &baked.decompressedSize, 4);
    StoredValue element;
    // One element is made as a pattern and then copied for each byte of the blob. It must be
    // exactly one byte wide, since the loop below writes only bytes[0].
    if (!MakeDefaultValue(ArrayElementNode(elements->node), element) || element.bytes.size() != 1)
        FailAt("programs", "'m_SubProgramBlob' is not an array of bytes");
    elements->items.assign(baked.compressed.size(), element);
    for (size_t i = 0; i < baked.compressed.size(); ++i)
        elements->items[i].bytes[0] = baked.compressed[i];

    std::vector<uint8_t> set;
    WriteStoredValue(value, set);
    bool corrupted = false;
    const uint64_t read = ReadObject(*source.object, set, corrupted);
    if (corrupted || read != set.size())
        FailAt("programs", "the shader does not read its sub-programs back");
    return set;
}

// Picks the handler by the shape of the node, and the order of the tests matters. A reference is a
// structure of two ids and would pass for a plain object; a string is a node with one array inside
// and would pass for a vector. For a plain structure each key is applied to the child of that
// name, so {"x": 2} changes x and leaves y alone.
void ObjectBuilder::Apply(StoredValue& value, const ContentJson& json, const std::string& path)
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
        // An unknown key stops the build and is not skipped. The message lists the names that are
        // valid at this level.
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

namespace
{
// The text a map's key is stored as: a string, or a structure of one string (a property name).
StoredValue* MapKeyText(StoredValue& first)
{
    if (std::strcmp(first.node.GetType(), "string") == 0)
        return &first;
    if (first.items.size() == 1 && std::strcmp(first.items[0].node.GetType(), "string") == 0)
        return &first.items[0];
    return nullptr;
}
} // namespace

// Replaces the whole content and does not merge: [1, 2] on an array of five leaves two elements.
// Each new element starts from a default value, so {"x": 1} in an array of vectors does not take y
// from the element that stood there before.
void ObjectBuilder::ApplyArray(StoredValue& array, const ContentJson& json, const std::string& path)
{
    const TypeTreeIterator element = ArrayElementNode(array.node);
    if (!element)
        FailAt(path, "the array's layout names no element");
    // A map keyed by text may be written as an object, {"_Color": {"r": 1, ...}}: its entries are
    // stored in the byte-wise order of their names, as the classes write such maps.
    if (json.is_object() && std::strcmp(element.GetType(), "pair") == 0)
    {
        // Holds pointers to the entry values, which stay in the JSON while the list is sorted.
        std::vector<std::pair<std::string, const ContentJson*>> entries;
        for (const auto& entry : json.items())
            entries.emplace_back(entry.key(), &entry.value());
        // Strings compare byte by byte, so capitals come before the underscore and the underscore
        // before small letters: "Zoom", "_Color", "alpha".
        std::sort(entries.begin(), entries.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        array.items.clear();
        array.items.resize(entries.size());
        size_t i = 0;
        for (const auto& [name, entryValue] : entries)
        {
            const std::string entryPath = JoinPath(path, name);
            StoredValue& pair = array.items[i++];
            StoredValue* first = nullptr;
            StoredValue* second = nullptr;
            // If no default pair can be made, first and second stay null and the check below
            // reports it together with keys that are not text.
            if (MakeDefaultValue(element, pair))
            {
                first = FindChildValue(pair, "first");
                second = FindChildValue(pair, "second");
            }
            StoredValue* key = first != nullptr ? MapKeyText(*first) : nullptr;
            if (key == nullptr || second == nullptr)
                FailAt(path, "the map is not keyed by text: write its entries as an array of {\"first\", \"second\"}");
            ApplyString(*key, ContentJson(name), entryPath);
            Apply(*second, *entryValue, entryPath);
        }
        // Leaves without SortMapByReferenceKeys, as the keys here are text and already in order.
        return;
    }
    if (!json.is_array())
        FailAt(path, "expected an array, not " + JsonTypeName(json));
    array.items.clear();
    array.items.resize(json.size());
    for (size_t i = 0; i < json.size(); ++i)
    {
        const std::string elementPath = path + "[" + std::to_string(i) + "]";
        if (!MakeDefaultValue(element, array.items[i]))
            FailAt(elementPath, "the element has no fixed layout to start from");
        Apply(array.items[i], json[i], elementPath);
    }
    // Must follow the loop, because the order depends on the ids that Apply has just stored in the
    // keys. Arrays that are not maps keyed by references come back unchanged.
    SortMapByReferenceKeys(array);
}

// A map keyed by object references holds its entries in the order of the objects' instance ids,
// which the build gives out: its entries are put in that order, so that the content lists them
// in any order it likes. Entries of one key keep their order.
void ObjectBuilder::SortMapByReferenceKeys(StoredValue& array) const
{
    const TypeTreeIterator element = ArrayElementNode(array.node);
    if (!element || std::strcmp(element.GetType(), "pair") != 0 || array.items.empty())
        return;
    // The first entry stands for all, since every entry was made from the same element node.
    StoredValue* first = FindChildValue(array.items[0], "first");
    if (first == nullptr || !IsReferenceType(first->node.GetType()))
        return;
    IFileKeyRemapper* keys = GetFileKeyRemapper();
    if (keys == nullptr)
        return;
    std::vector<std::pair<InstanceID, size_t>> order;
    for (size_t i = 0; i < array.items.size(); ++i)
    {
        StoredValue* key = FindChildValue(array.items[i], "first");
        const StoredValue* fileID = key != nullptr ? FindChildValue(*key, "m_FileID") : nullptr;
        const StoredValue* pathID = key != nullptr ? FindChildValue(*key, "m_PathID") : nullptr;
        // One key of another shape leaves the whole array in its given order. Nothing has been
        // moved at this point, so the array is still complete.
        if (fileID == nullptr || pathID == nullptr || fileID->bytes.size() != 4 || pathID->bytes.size() != 8)
            return;
        int32_t storedFileID = 0;
        int64_t storedPathID = 0;
        std::memcpy(&storedFileID, fileID->bytes.data(), 4);
        std::memcpy(&storedPathID, pathID->bytes.data(), 8);
        // Null keys count as id 0. The position goes along with the id: keys 12, 4, 12 give
        // (12,0), (4,1), (12,2), and the entries end up in the order 1, 0, 2.
        order.push_back({storedPathID != 0 ? keys->FileKeyToInstanceID(storedFileID, storedPathID) : 0, i});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<StoredValue> sorted;
    sorted.reserve(order.size());
    for (const auto& entry : order)
        sorted.push_back(std::move(array.items[entry.second]));
    array.items = std::move(sorted);
}

// Stores one item per byte of the text and not per character, so an "é" in UTF-8 takes two. The
// value must be a string node, whose first child is the array of characters; that child is used
// without a check.
void ObjectBuilder::ApplyString(StoredValue& value, const ContentJson& json, const std::string& path)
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
        // Tested inside the loop, so an empty text is stored without looking at the element's
        // layout.
        if (!element || !MakeDefaultValue(element, characters.items[i]) || characters.items[i].bytes.size() != 1)
            FailAt(path, "the string's layout is not one of characters");
        characters.items[i].bytes[0] = uint8_t(text[i]);
    }
}

// Writes one number or bool into the node's bytes, keeping the size that the type has in the tree.
// A value that does not fit is refused and never cut down or wrapped.
void ObjectBuilder::ApplyLeaf(StoredValue& value, const ContentJson& json, const std::string& path)
{
    const char* typeName = value.node.GetType();
    const LeafType* type = FindLeafType(typeName);
    if (type == nullptr || value.bytes.size() != type->size)
        FailAt(path, std::string("fields of type '") + typeName + "' cannot be set");
    // A script's bool is stored as its byte, flagged as a bool.
    static const LeafType kScriptBool{"UInt8", LeafKind::kBool, 1};
    // The flag changes what the JSON may hold: a script's bool takes true or false and refuses 1,
    // while an unflagged UInt8 takes numbers from 0 to 255.
    if (type->size == 1 && (value.node.GetNode().m_MetaFlag & kScriptFieldBoolMetaFlag) != 0)
        type = &kScriptBool;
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
        // The test goes by how the number is held, so 2.0 counts as a floating-point number and is
        // refused, although its value is whole.
        if (!json.is_number_integer())
            FailAt(path, std::string("expected an integer (the field is a '") + typeName + "'), not " +
                             (json.is_number() ? json.dump() : JsonTypeName(json)));
        const unsigned bits = 8 * type->size;
        bool fits;
        uint64_t stored;
        // The JSON parser holds numbers without a minus sign as unsigned, which lets a 64-bit
        // field take values above the int64_t range.
        if (json.is_number_unsigned())
        {
            const uint64_t u = json.get<uint64_t>();
            // For 8 bits the limit is 127 if signed and 255 if unsigned. The full 64 bits need
            // their own case, because shifting a 64-bit value by 64 is undefined.
            const uint64_t max = type->kind == LeafKind::kSigned ? (uint64_t(1) << (bits - 1)) - 1
                                 : bits == 64                    ? std::numeric_limits<uint64_t>::max()
                                                                 : (uint64_t(1) << bits) - 1;
            fits = u <= max;
            stored = u;
        }
        else
        {
            const int64_t i = json.get<int64_t>();
            // A parsed negative number ends up here, so the lower limit decides: at 8 bits -128
            // fits and -129 does not, and an unsigned field takes no negative at all. The 64-bit
            // minimum is named directly, as negating the shifted value would overflow.
            const int64_t min = bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
            fits = type->kind == LeafKind::kSigned ? i >= min : i >= 0;
            stored = uint64_t(i);
        }
        if (!fits)
            FailAt(path, json.dump() + " is out of range for a '" + typeName + "'");
        // Copies all 8 bytes, of which the last line of the method takes the first size ones. On a
        // little-endian machine these are the low bytes: -2 in a two-byte field becomes FE FF.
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
            // Written as a negated comparison so that NaN, for which every comparison is false, is
            // refused along with infinity. A value such as 1e39 must stop here, since converting
            // it to float would be undefined.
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

// Accepts null, the name of an object in the same file, or an object with "file" and either "name"
// or "pathID". Names are resolved to path ids, so the objects they refer to must have theirs
// before any reference is applied.
void ObjectBuilder::ApplyReference(StoredValue& value, const ContentJson& json, const std::string& path)
{
    StoredValue* fileID = FindChildValue(value, "m_FileID");
    StoredValue* pathID = FindChildValue(value, "m_PathID");
    if (fileID == nullptr || pathID == nullptr || fileID->bytes.size() != 4 || pathID->bytes.size() != 8)
        FailAt(path, "the reference's layout is not a file id and a path id");

    int32_t storedFileID = 0;
    int64_t storedPathID = 0;
    const FileSource* target = nullptr;
    std::string targetName;
    // Nothing to do: both ids stay 0, which is the null reference.
    if (json.is_null())
    {
    }
    else if (json.is_string())
    {
        // A bare name is looked up in the current file only. The file id stays 0, which stands for
        // the file itself.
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
        // The two are equal when both keys are there or both are missing, and either case is
        // refused.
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
            // Ids of externals start at 1, because 0 means the file itself: with externals A and
            // B, a reference to B stores 2.
            storedFileID = int32_t(index + 1);
        }
        if (json.contains("pathID"))
        {
            const ContentJson& id = json["pathID"];
            if (!id.is_number_integer() || id.get<int64_t>() == 0)
                FailAt(path, "'pathID' must be a non-zero integer");
            // A path id is stored as given. target stays null, so neither the object's existence
            // nor its class is checked, and the file only has to be among the externals, not part
            // of this build.
            storedPathID = id.get<int64_t>();
        }
        else
        {
            if (!json["name"].is_string())
                FailAt(path, "'name' must be a string");
            targetName = json["name"].get<std::string>();
            target = FindFileSource(m_Files, dataName);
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
        // Script fields name the script-facing class after a "$".
        const std::string type = value.node.GetType();
        // Cuts off "PPtr<" and ">": "PPtr<Transform>" has 15 characters, so 9 are taken from
        // position 5, giving "Transform".
        std::string wanted = type.substr(5, type.size() - 6);
        if (!wanted.empty() && wanted[0] == '$')
            wanted.erase(0, 1);
        const ClassID wantedID = ClassNameToId(wanted.c_str());
        // The class is checked only if both sides are known engine classes. A field that names
        // some other class, such as one of a script, takes any object.
        if (wantedID >= 0 && wantedID < kClassIdCount && referenced.classID < kClassIdCount &&
            !IsDerivedFrom(referenced.classID, wantedID))
            FailAt(path, "'" + targetName + "' is a " + ClassIdToName(referenced.classID) + ", not a " + wanted);
    }
    // Written only after all checks have passed, so the node never holds a reference that was
    // refused.
    std::memcpy(fileID->bytes.data(), &storedFileID, 4);
    std::memcpy(pathID->bytes.data(), &storedPathID, 8);
}

// Undoes ReadBuiltState or LinkScript by reading the bytes that SetFields kept. Before SetFields
// has run there are none, and the object is left as it is.
void RestoreStoredDefaults(ObjectSource& source)
{
    if (source.object != nullptr && !source.defaults.empty())
    {
        bool corrupted = false;
        ReadObject(*source.object, source.defaults, corrupted);
    }
}

// Puts the built values back on the object after BuildObject has returned it to its defaults.
// Bytes in a described layout must go through that layout, because the plain read would take them
// in the order of the class's own fields. Nothing happens until BuildObject has stored the built
// bytes.
void ReadBuiltState(ObjectSource& source)
{
    if (source.object != nullptr && !source.built.empty())
    {
        bool corrupted = false;
        if (source.storedLayout != nullptr)
            ReadObjectThrough(*source.object, source.built, *source.storedLayout, corrupted);
        else
            ReadObject(*source.object, source.built, corrupted);
    }
}
