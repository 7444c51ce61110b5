#include "Tools/ContentBuilder/Levels/LevelReplayParts.h"

#include <algorithm>
#include <string>

namespace Mirel::ContentBuilder::Levels
{
namespace
{
// The bridge part prefabs the building controller instantiates, under the prefabs' own names.
constexpr const char* kBridgeParts[] = {"Joint",          "BasicLink",      "BasicDeck",
                                        "ReinforcedLink", "ReinforcedDeck", "CableLink"};
constexpr const char* kVehicleBodies[] = {"Car/Body", "Truck/Body"};
// The sound table's engine loop (Content/SoundTable.objects.json), the clip the engine's replay
// source takes from it.
constexpr const char* kEngineClip = "VehicleEngineLoop";
constexpr const char* kSoundAssets = "sharedassets5.assets";
constexpr const char* kAudioLibrary = "ReplayAudio";

json& Fields(json& objects, const std::string& name)
{
    json* object = FindObject(objects, name);
    if (object == nullptr)
        throw DescriptionError("", "the level template has no object " + name);
    return object->at("fields");
}
} // namespace

void AddReplayParts(json& scene)
{
    json& objects = scene["objects"];
    json& prefabEntries = Fields(objects, "ReplayPrefabs").at("entries");
    for (const char* part : kBridgeParts)
    {
        const std::string prefab = std::string("Prefabs/") + part;
        Fields(objects, prefab).at("m_Component").push_back(Component(114, prefab + "/RecordedObject"));
        // World space: the copies stand under the replay's root, the parts at the top of the scene.
        objects.push_back(
            {{"name", prefab + "/RecordedObject"},
             {"class", "MonoBehaviour"},
             {"fields", {{"m_GameObject", prefab}, {"m_Script", "RecordedObjectScript"}, {"recordedFlag", true}}}});
        prefabEntries.push_back({{"name", part}, {"prefab", prefab}});
    }
    // Silent in the run (it never plays): the vehicle's sound mirrors its engine loop into it, so
    // that the recording has the engine and the replay's copy plays it.
    for (const char* body : kVehicleBodies)
    {
        const std::string source = std::string(body) + "/EngineSource";
        Fields(objects, body).at("m_Component").push_back(Component(82, source));
        objects.push_back({{"name", source},
                           {"class", "AudioSource"},
                           {"fields", {{"m_GameObject", body}, {"m_PlayOnAwake", false}, {"Loop", true}}}});
    }
    // Beside the prefab library, before the player that refers to it: a reference is resolved
    // against the objects built before it.
    json library = json::array();
    library.push_back(
        {{"name", "ReplayAudioLibraryScript"},
         {"class", "MonoScript"},
         {"fields",
          {{"m_ClassName", "ReplayAudioLibrary"}, {"m_Namespace", "Game"}, {"m_AssemblyName", "MirelGame.dll"}}}});
    library.push_back(
        {{"name", kAudioLibrary},
         {"class", "MonoBehaviour"},
         {"fields",
          {{"m_Name", kAudioLibrary},
           {"m_Script", "ReplayAudioLibraryScript"},
           // An array of one entry: a braced list of one element would be read as that element.
           {"entries", json::array({json{{"name", kEngineClip},
                                         {"clip", {{"file", kSoundAssets}, {"name", kEngineClip}}}}})}}}});
    const auto at = std::find_if(objects.begin(), objects.end(),
                                 [](const json& object) { return object.at("name") == "ReplayPrefabs"; });
    objects.insert(at, library.begin(), library.end());
    Fields(objects, "Level/ReplayPlayer")["audioLibrary"] = kAudioLibrary;
    // The library's clip is the sound table's, which the scene takes in beside it.
    json& externals = scene["externals"];
    if (std::find(externals.begin(), externals.end(), kSoundAssets) == externals.end())
        externals.push_back(kSoundAssets);
}
} // namespace Mirel::ContentBuilder::Levels
