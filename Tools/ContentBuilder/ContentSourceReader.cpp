/*
 * Turns the JSON text of one content source into a FileSource record, checking structure as it
 * goes but leaving the contents of fields, images, audio and the like to later steps.
 * ReadContentSource parses the text and hands the document to the archive reader or to the
 * serialized file reader, which also handles a bundle block. The records point into the parsed
 * document instead of copying from it, so a FileSource has to keep its JSON for as long as those
 * pointers are used. Any refusal leaves as a ContentError thrown by Fail, so no half-read file is
 * returned. The last two functions look up a source by data name and load a file lying next to a
 * content file.
 */
#include "Tools/ContentBuilder/ContentSourceReader.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Files/Compression/Compressor.h"
#include "Tools/ContentBuilder/ContentError.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <sstream>
#include <initializer_list>
#include <limits>
#include <set>
#include <utility>

// Out of line: the JSON type is complete only here.
FileSource::FileSource() = default;
FileSource::~FileSource() = default;

namespace
{
constexpr ClassID kMonoBehaviourClassID = 114;
constexpr ClassID kTextAssetClassID = 49;
constexpr ClassID kShaderClassID = 48;

// Refuses misspelt or misplaced keys, which would otherwise be ignored silently. The callers make
// sure the value is an object first, because items() on an array would give its indices as keys.
void RequireKeys(const ContentJson& json, std::initializer_list<const char*> allowed, const std::string& where)
{
    for (const auto& entry : json.items())
    {
        bool known = false;
        for (const char* key : allowed)
            known = known || entry.key() == key;
        if (!known)
        {
            // The list is put together only for the message: for the allowed keys name and assets
            // it reads "name, assets", the separator being left out while the list is still empty.
            std::string list;
            for (const char* key : allowed)
                list += (list.empty() ? "" : ", ") + std::string(key);
            Fail(where + ": unknown key '" + entry.key() + "' (known keys: " + list + ")");
        }
    }
}

// "bundle": {"name": ..., "assets": {"key": "object name", ...}, "dependencies": [...], "scenes": bool}
// A scene bundle's assets map scene paths to the data names of the scene files instead; those are
// checked once every source is read.
void ReadBundle(FileSource& file, const ContentJson& json, std::set<int64_t>& takenPathIDs)
{
    // Runs after the listed objects are in file.objects and before default path ids are given out:
    // asset names are looked up among those objects, and path id 1 has to be reserved before the
    // numbering could hand it to one of them.
    const std::string where = file.source->path + ": bundle";
    if (!json.is_object())
        Fail(where + ": must be an object");
    RequireKeys(json, {"name", "assets", "dependencies", "scenes"}, where);
    auto bundle = std::make_unique<BundleSource>();
    if (json.contains("name"))
    {
        if (!json["name"].is_string())
            Fail(where + ": 'name' must be a string");
        bundle->name = json["name"].get<std::string>();
    }
    if (json.contains("scenes"))
    {
        if (!json["scenes"].is_boolean())
            Fail(where + ": 'scenes' must be true or false");
        bundle->scenes = json["scenes"].get<bool>();
    }
    if (json.contains("assets"))
    {
        if (!json["assets"].is_object())
            Fail(where + ": 'assets' must map container keys to object names");
        for (const auto& [key, name] : json["assets"].items())
        {
            if (!name.is_string())
                Fail(where + ": the asset '" + key + "' must name an object of the file");
            // Only listed objects are in the map at this point, since the bundle object is added
            // further down; an asset therefore cannot name the bundle object itself. For a scene
            // bundle the test is skipped because the values are data names of files, not objects.
            if (!bundle->scenes && file.objectsByName.count(name.get<std::string>()) == 0)
                Fail(where + ": the asset '" + key + "' names no object of the file");
            bundle->assets.emplace_back(key, name.get<std::string>());
        }
    }
    if (json.contains("dependencies"))
    {
        if (!json["dependencies"].is_array())
            Fail(where + ": 'dependencies' must be an array of bundle names");
        for (const ContentJson& name : json["dependencies"])
        {
            if (!name.is_string())
                Fail(where + ": 'dependencies' must be an array of bundle names");
            bundle->dependencies.push_back(name.get<std::string>());
        }
    }
    // insert reports false when the id was already there, so this one call both tests and reserves
    // id 1. Only an explicit "pathID": 1 can collide here, as objects without an id have not been
    // numbered yet.
    if (!takenPathIDs.insert(1).second)
        Fail(where + ": the bundle object takes path id 1, which an object of the file has");
    ObjectSource object;
    object.name = "AssetBundle";
    object.classID = 142;
    object.pathID = 1;
    if (file.objectsByName.count(object.name) != 0)
        Fail(where + ": an object of the file is already named 'AssetBundle'");
    // Taken before the push_back, when the size is still the index the new object is about to get.
    // The bundle object thus stands last in the list although its path id is 1.
    bundle->objectIndex = file.objects.size();
    file.objectsByName[object.name] = file.objects.size();
    file.objects.push_back(std::move(object));
    file.bundle = std::move(bundle);
}

// The order of the steps matters: settings come before objects because 'storedFields' depends on
// the type tree setting, the bundle comes after the objects it names, and default path ids come
// last, when every explicit id is known.
void ReadSerializedFile(FileSource& file)
{
    const std::string& where = file.source->path;
    const ContentJson& json = *file.json;
    RequireKeys(json, {"formatVersion", "bigEndian", "typeTrees", "externals", "objects", "bundle", "referencedAs", "realtimeGI"},
                where);
    if (json.contains("realtimeGI"))
    {
        if (!json["realtimeGI"].is_object())
            Fail(where + ": 'realtimeGI' must be an object");
        file.realtimeGI = &json["realtimeGI"];
    }
    if (json.contains("referencedAs"))
    {
        const ContentJson& path = json["referencedAs"];
        if (!path.is_string() || path.get<std::string>().empty())
            Fail(where + ": 'referencedAs' must be the path other files store for this one");
        file.referencedAs = path.get<std::string>();
    }
    if (json.contains("formatVersion"))
    {
        const ContentJson& version = json["formatVersion"];
        // Whole numbers only: 17 passes this part, 17.0 is a floating-point value in JSON and is
        // refused. The type test stands first so that get is not called on a string or an object,
        // which would throw. After the range test the value fits the 32-bit setting.
        if (!version.is_number_integer() || version.get<int64_t>() < 9 ||
            version.get<int64_t>() > int64_t(kMaxSerializedFileVersion))
            Fail(where + ": 'formatVersion' must be an integer from 9 to " + std::to_string(kMaxSerializedFileVersion));
        file.settings.formatVersion = version.get<uint32_t>();
    }
    // A key that is absent leaves the default of the settings untouched. The conditional below
    // yields a reference to one of the two settings, so the assignment writes straight into it.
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
        const ContentJson& externals = json["externals"];
        if (!externals.is_array())
            Fail(where + ": 'externals' must be an array of data names");
        // Names are kept in listing order, repeats included; whether a file of that name exists in
        // the build is not looked at here.
        for (const ContentJson& external : externals)
        {
            if (!external.is_string() || external.get<std::string>().empty())
                Fail(where + ": 'externals' must be an array of data names");
            file.externals.push_back(external.get<std::string>());
        }
    }

    // A named constant rather than a temporary, so that both branches of the conditional are const
    // lvalues and 'objects' refers to the document itself. With a temporary the conditional would
    // copy the array, and the pointers stored in each object below would dangle once this function
    // returned.
    const ContentJson empty = ContentJson::array();
    const ContentJson& objects = json.contains("objects") ? json["objects"] : empty;
    if (!objects.is_array())
        Fail(where + ": 'objects' must be an array");
    std::set<int64_t> takenPathIDs;
    for (const ContentJson& entry : objects)
    {
        if (!entry.is_object())
            Fail(where + ": every entry of 'objects' must be an object");
        // Until the name is known an object is identified by its zero-based position: each earlier
        // entry was either appended or ended the read, so the third entry is reported as "object
        // 2".
        const std::string objectWhere = where + ": object " + std::to_string(file.objects.size());
        RequireKeys(entry, {"name", "class", "pathID", "fields", "geometry", "storedFields", "text", "bytes", "programs",
                              "image", "fontData", "probeGroups", "audio", "animation", "heights"},
                    objectWhere);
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
        // A negative id counts as an unknown name and is not passed on to the registry lookup;
        // both misses end in the same message.
        const ClassRecord* record = object.classID >= 0 ? FindClassRecord(object.classID) : nullptr;
        if (record == nullptr)
            Fail(named + ": unknown class '" + className + "'");
        if (record->factory == nullptr || record->isAbstract)
            Fail(named + ": the class '" + className + "' cannot be made (abstract or without a C++ type)");
        if (entry.contains("pathID"))
        {
            const ContentJson& pathID = entry["pathID"];
            // Zero is refused because a path id of 0 marks an object that still needs a number in
            // the pass at the end. Negative ids are accepted. The unsigned test catches values
            // above the signed maximum, which the conversion would wrap: 18446744073709551615
            // would turn into -1.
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
            // Only the address is kept, here and for the other optional blocks below. It stays
            // valid because the document is held by the FileSource and is not changed after
            // parsing.
            object.fields = &entry["fields"];
        }
        if (entry.contains("storedFields"))
        {
            // Goes by the class hierarchy, so classes derived from the script component pass as
            // well; checks such as the one for 'geometry' compare the exact class name instead.
            if (!IsDerivedFrom(object.classID, kMonoBehaviourClassID))
                Fail(named + ": only a script component takes 'storedFields'");
            if (!entry["storedFields"].is_array())
                Fail(named + ": 'storedFields' must be an array");
            if (!file.settings.typeTrees)
                Fail(named + ": 'storedFields' needs a file with type trees, which the converting read goes by");
            object.storedFields = &entry["storedFields"];
        }
        if (entry.contains("geometry"))
        {
            if (className != "Mesh")
                Fail(named + ": only a 'Mesh' takes 'geometry'");
            object.geometry = &entry["geometry"];
        }
        if (entry.contains("probeGroups"))
        {
            if (className != "LightProbes")
                Fail(named + ": only a 'LightProbes' takes 'probeGroups'");
            object.probeGroups = &entry["probeGroups"];
        }
        if (entry.contains("text"))
        {
            if (!IsDerivedFrom(object.classID, kTextAssetClassID))
                Fail(named + ": only a 'TextAsset' takes 'text'");
            object.text = &entry["text"];
        }
        if (entry.contains("bytes"))
        {
            if (!IsDerivedFrom(object.classID, kTextAssetClassID))
                Fail(named + ": only a 'TextAsset' takes 'bytes'");
            // 'text' has been handled just above whatever the order of the keys in the JSON, so
            // testing it here is enough to catch both being given.
            if (object.text != nullptr)
                Fail(named + ": a text asset takes 'text' or 'bytes', not both");
            object.bytes = &entry["bytes"];
        }
        if (entry.contains("programs"))
        {
            if (!IsDerivedFrom(object.classID, kShaderClassID))
                Fail(named + ": only a 'Shader' takes 'programs'");
            object.programs = &entry["programs"];
        }
        if (entry.contains("image"))
        {
            if (className != "Texture2D" && className != "Cubemap" && className != "Texture3D")
                Fail(named + ": only a 'Texture2D', 'Cubemap' or 'Texture3D' takes 'image'");
            object.image = &entry["image"];
        }
        if (entry.contains("heights"))
        {
            if (className != "TerrainData")
                Fail(named + ": only a 'TerrainData' takes 'heights'");
            object.heights = &entry["heights"];
        }
        if (entry.contains("audio"))
        {
            if (className != "AudioClip")
                Fail(named + ": only an 'AudioClip' takes 'audio'");
            object.audio = &entry["audio"];
        }
        if (entry.contains("animation"))
        {
            if (className != "AnimationClip" && className != "AnimatorController")
                Fail(named + ": only an 'AnimationClip' or an 'AnimatorController' takes 'animation'");
            object.animation = &entry["animation"];
        }
        if (entry.contains("fontData"))
        {
            if (className != "Font")
                Fail(named + ": only a 'Font' takes 'fontData'");
            object.fontData = &entry["fontData"];
        }
        // The index is recorded before the append, while the size still equals it, and before the
        // move, which may leave object.name empty.
        file.objectsByName[object.name] = file.objects.size();
        file.objects.push_back(std::move(object));
    }
    if (json.contains("bundle"))
        ReadBundle(file, json["bundle"], takenPathIDs);
    // Objects without a path id take the lowest free ones, in listing order.
    int64_t next = 1;
    // With explicit ids 1 and 3 and two objects without one, those two get 2 and 4. In a bundle's
    // first file id 1 is already reserved, so numbering starts at 2 or later. The counter never
    // goes back, since everything below it is taken.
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

// Reached only when the top level has an 'archive' key, and that key must then stand alone: a
// source describes either an archive or a serialized file, and mixing in 'objects' is refused.
void ReadArchive(FileSource& file)
{
    const std::string& where = file.source->path;
    file.isArchive = true;
    RequireKeys(*file.json, {"archive"}, where);
    const ContentJson& archive = (*file.json)["archive"];
    if (!archive.is_object())
        Fail(where + ": 'archive' must be an object");
    RequireKeys(archive, {"files", "compression"}, where + ": archive");
    file.archive.dataName = file.source->dataName;
    if (!archive.contains("files") || !archive["files"].is_array())
        Fail(where + ": the archive needs 'files', an array of data names");
    // The order is kept, as it is the order of packing. An empty array passes, and names are not
    // matched against the other sources here.
    for (const ContentJson& name : archive["files"])
    {
        if (!name.is_string())
            Fail(where + ": the archive needs 'files', an array of data names");
        file.archive.files.push_back(name.get<std::string>());
    }
    if (archive.contains("compression"))
    {
        const ContentJson& compression = archive["compression"];
        // Comparing a JSON value of another type with a string gives false instead of throwing, so
        // a number or null falls through to the refusal without a separate type test. Leaving the
        // key out keeps the record's default.
        if (compression == "none")
            file.archive.compressionType = kCompressionNone;
        else if (compression == "lz4")
            file.archive.compressionType = kCompressionLz4;
        else
            Fail(where + ": 'compression' must be \"none\" or \"lz4\"");
    }
}
} // namespace

// Returns a filled record or throws ContentError; the result is never null. The record keeps the
// address of the source, so the caller's ContentSource must stay in place and alive as long as the
// record is used.
std::unique_ptr<FileSource> ReadContentSource(const ContentSource& source)
{
    auto file = std::make_unique<FileSource>();
    file->source = &source;
    // The inner try covers the parse alone and gives its failures their own wording. A
    // ContentError from Fail is not a JSON exception, so it passes the outer handler with its
    // message unchanged.
    try
    {
        try
        {
            file->json = std::make_unique<ContentJson>(ContentJson::parse(source.text));
        }
        catch (const ContentJson::parse_error& e)
        {
            Fail(source.path + ": not valid JSON: " + e.what());
        }
        catch (const ContentJson::out_of_range& e)
        {
            // A number past what a double holds (1e505) is refused by the parse as out of range.
            Fail(source.path + ": a number is out of range: " + e.what());
        }
        if (!file->json->is_object())
            Fail(source.path + ": expected a JSON object at the top");
        if (file->json->contains("archive"))
            ReadArchive(*file);
        else
            ReadSerializedFile(*file);
    }
    catch (const ContentJson::exception& e)
    {
        // Every JSON access is checked first; this only keeps a missed one from ending the build.
        Fail(source.path + ": unexpected JSON content: " + e.what());
    }
    return file;
}

// Compares data names exactly, not archive paths or 'referencedAs' paths. Gives null when nothing
// matches and the first in order when several do. The vector's element keeps ownership of the
// result.
const FileSource* FindFileSource(const std::vector<std::unique_ptr<FileSource>>& files, const std::string& dataName)
{
    for (const std::unique_ptr<FileSource>& file : files)
    {
        if (file->source->dataName == dataName)
            return file.get();
    }
    return nullptr;
}

// Returns the file's whole content, an empty string for an empty file; 'key' and 'where' serve
// only the messages.
std::string ReadFileBeside(const ContentJson& name, const std::string& contentPath, const char* key,
                           const std::string& where)
{
    if (!name.is_string())
        Fail(where + ": '" + key + "' must be a file name");
    const std::string file = name.get<std::string>();
    // Separators of either kind are refused along with the two folder names, so the name cannot
    // lead out of the content file's folder.
    if (file.empty() || file.find_first_of("/\\") != std::string::npos || file == "." || file == "..")
        Fail(where + ": '" + key + "' must be a plain file name beside the content file, not '" + file + "'");
    const size_t slash = contentPath.find_last_of('/');
    // The slash stays with the folder part: "Content/level0.json" and "intro.txt" give
    // "Content/intro.txt". A content path without a slash gives just "intro.txt", relative to the
    // working directory.
    const std::string path = (slash == std::string::npos ? std::string() : contentPath.substr(0, slash + 1)) + file;
    // Binary mode keeps the bytes as they are stored, with no line-ending translation on platforms
    // that do one.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        Fail(where + ": " + path + " cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
