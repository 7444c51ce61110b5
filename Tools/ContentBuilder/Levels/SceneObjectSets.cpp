/*
 * Splices reusable lists of scene objects into the content files that ask for them, working on
 * JSON text in memory. InsertSceneObjectSets first parts the sources into sets and other files,
 * checking each set through ReadSet, then rewrites the other files through Insert. The sets
 * themselves are left out of the result. Failures travel up as a SetError or a JSON exception and
 * end as a message and a false return, with the sources unchanged.
 */
#include "Tools/ContentBuilder/Levels/SceneObjectSets.h"

#include <nlohmann/json.hpp>

#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace
{
using nlohmann::json;

constexpr const char* kSuffix = ".objects.json";
constexpr const char* kInsertKey = "insertObjects";

struct SetError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Only for paths that IsSceneObjectSetPath accepts, since the suffix's length is taken off without
// a check. "Sets/lamps.objects.json" gives "lamps"; the folder is dropped, so sets in different
// folders still need different file names.
std::string SetNameOfPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    name.resize(name.size() - std::char_traits<char>::length(kSuffix));
    return name;
}

json ParseObject(const ContentSource& source)
{
    json parsed;
    try
    {
        parsed = json::parse(source.text);
    }
    // Every failure of the parse, a number too large for its type included, names the file.
    catch (const json::exception& failure)
    {
        throw SetError(source.path + ": not valid JSON: " + failure.what());
    }
    if (!parsed.is_object())
        throw SetError(source.path + ": expected a JSON object at the top");
    return parsed;
}

struct ObjectSet
{
    std::string path;
    json externals = json::array();
    json objects = json::array();
};

ObjectSet ReadSet(const ContentSource& source)
{
    const json parsed = ParseObject(source);
    ObjectSet set;
    set.path = source.path;
    for (const auto& entry : parsed.items())
    {
        // A set cannot insert other sets: "insertObjects" is refused here just like a misspelt
        // key.
        if (entry.key() != "externals" && entry.key() != "objects")
            throw SetError(source.path + ": unknown key '" + entry.key() + "' (known keys: externals, objects)");
    }
    if (parsed.contains("externals"))
    {
        set.externals = parsed["externals"];
        // Iterating over a lone string or number visits that value once, but the flag is already
        // false by then and cannot become true again.
        bool names = set.externals.is_array();
        for (const json& name : set.externals)
            names = names && name.is_string() && !name.get<std::string>().empty();
        if (!names)
            throw SetError(source.path + ": 'externals' must be an array of data names");
    }
    if (!parsed.contains("objects") || !parsed["objects"].is_array())
        throw SetError(source.path + ": needs 'objects', an array");
    set.objects = parsed["objects"];
    // Insert reads each object's name without checking it again and relies on this loop.
    for (const json& object : set.objects)
    {
        if (!object.is_object() || !object.contains("name") || !object["name"].is_string())
            throw SetError(source.path + ": every object needs a 'name'");
    }
    return set;
}

// The file's text with the named sets inserted, or the text as it is when it names none.
std::string Insert(const ContentSource& source, const std::map<std::string, ObjectSet>& sets)
{
    // Only a file that may name a set is parsed here; the builder reads every file again anyway.
    if (source.text.find(kInsertKey) == std::string::npos)
        return source.text;
    json file = ParseObject(source);
    // The key's text may also turn up deeper in the file or inside a value. Only a key at the top
    // counts; otherwise the text goes back exactly as it came.
    if (!file.contains(kInsertKey))
        return source.text;
    const std::string where = source.path + ": '" + kInsertKey + "'";
    // A copy, because the key is erased next so that it does not reach the output.
    const json names = file[kInsertKey];
    file.erase(kInsertKey);
    if (!names.is_array())
        throw SetError(where + " must be an array of object set names");
    if (!file.contains("objects"))
        file["objects"] = json::array();
    if (!file["objects"].is_array())
        throw SetError(source.path + ": 'objects' must be an array");
    if (!file.contains("externals"))
        file["externals"] = json::array();
    if (!file["externals"].is_array())
        throw SetError(source.path + ": 'externals' must be an array of data names");
    json& objects = file["objects"];
    json& externals = file["externals"];
    // Names in use so far: the file's own and, as sets are added, theirs, so two sets that share
    // an object name clash as well. Objects of the file without a name are passed over here, not
    // refused.
    std::set<std::string> taken;
    for (const json& object : objects)
    {
        if (object.is_object() && object.contains("name") && object["name"].is_string())
            taken.insert(object["name"].get<std::string>());
    }
    std::set<std::string> inserted;
    for (const json& name : names)
    {
        if (!name.is_string())
            throw SetError(where + " must be an array of object set names");
        const auto found = sets.find(name.get<std::string>());
        if (found == sets.end())
            throw SetError(where + ": no object set '" + name.get<std::string>() + "' (a file '" +
                           name.get<std::string>() + kSuffix + "' among the content files)");
        // Checked apart from the object names below, since a set without objects would pass there
        // even when named twice.
        if (!inserted.insert(found->first).second)
            throw SetError(where + ": the object set '" + found->first + "' is named twice");
        for (const json& object : found->second.objects)
        {
            const std::string objectName = object["name"].get<std::string>();
            if (!taken.insert(objectName).second)
                throw SetError(where + ": the object '" + objectName + "' of " + found->second.path +
                               " has a name the file already uses");
            objects.push_back(object);
        }
        for (const json& external : found->second.externals)
        {
            // Data names are merged without duplicates: the file's [a, b] and a set's [b, c] give
            // [a, b, c], the file's own entries keeping their places.
            bool listed = false;
            for (const json& own : externals)
                listed = listed || own == external;
            if (!listed)
                externals.push_back(external);
        }
    }
    return file.dump();
}
} // namespace

bool IsSceneObjectSetPath(const std::string& path)
{
    const size_t length = std::char_traits<char>::length(kSuffix);
    const size_t slash = path.find_last_of('/');
    // The name must be longer than the suffix, so a file called just ".objects.json" counts as an
    // ordinary file. This also keeps the subtraction in the comparison from wrapping round on a
    // short path.
    const size_t nameLength = slash == std::string::npos ? path.size() : path.size() - slash - 1;
    return nameLength > length && path.compare(path.size() - length, std::string::npos, kSuffix) == 0;
}

bool InsertSceneObjectSets(std::vector<ContentSource>& sources, std::string& error)
{
    error.clear();
    try
    {
        std::map<std::string, ObjectSet> sets;
        std::vector<ContentSource> files;
        for (const ContentSource& source : sources)
        {
            if (!IsSceneObjectSetPath(source.path))
            {
                files.push_back(source);
                continue;
            }
            const std::string name = SetNameOfPath(source.path);
            if (sets.count(name) != 0)
                throw SetError(source.path + ": the object set '" + name + "' is given twice");
            sets.emplace(name, ReadSet(source));
        }
        // Runs only once every set has been read, so a file may come before the sets it names.
        for (ContentSource& file : files)
            file.text = Insert(file, sets);
        sources = std::move(files);
        return true;
    }
    catch (const SetError& failure)
    {
        error = failure.what();
    }
    catch (const json::exception& failure)
    {
        error = std::string("unexpected JSON content: ") + failure.what();
    }
    return false;
}
