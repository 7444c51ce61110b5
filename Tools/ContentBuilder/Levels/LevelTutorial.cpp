/*
 * Turns the tutorial entries of a level description into scene objects and assets, and bridge part
 * lists into saved bridge bytes. Both Add functions do nothing when their key is absent, and throw
 * a DescriptionError that names the offending field when an entry is malformed. They append to the
 * caller's JSON lists, and what they add refers to other objects by name, so the caller must
 * supply the "Level/Transform" they hang under. The event path runs through PresetBridgeBytes,
 * which needs the script runtime started because it builds a real bridge record first.
 */
#include "Tools/ContentBuilder/Levels/LevelTutorial.h"

#include "Game/Bridge/SavedBridges/ModelBytesHelper.h"
#include "Game/Persistence/SaveModel.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

namespace Mirel::ContentBuilder::Levels
{
namespace SR = Mirel::ScriptRuntime;

// The preset bridge as the bytes of a bridge file, written by the game's own bridge writer.
json PresetBridgeBytes(const json& parts, const std::string& field)
{
    // An empty list is refused too, so a bridge always has at least one part.
    if (!parts.is_array() || parts.empty())
        throw DescriptionError(field, "a list of parts is expected");
    SR::Ref<Game::Persistence::BridgeRecord> model = SR::New<Game::Persistence::BridgeRecord>();
    for (size_t i = 0; i < parts.size(); ++i)
    {
        // The path grows with the nesting, so an error can read
        // "tutorialBridgeEvents[0].bridge[2].role".
        const std::string at = field + "[" + std::to_string(i) + "]";
        const GridPoint from = Point(Required(parts[i], "from", at), at + ".from");
        const GridPoint to = Point(Required(parts[i], "to", at), at + ".to");
        const json& role = Required(parts[i], "role", at);
        const json& material = Required(parts[i], "material", at);
        if (!role.is_string() || (role != "deck" && role != "support"))
            throw DescriptionError(at + ".role", "\"deck\" or \"support\" is expected");
        // The 0 never reaches the record: each accepted material sets 1 to 3 and anything else
        // throws. A material that is not a string equals none of the names and ends in the same
        // error.
        int kind = 0;
        if (material == "basic")
            kind = 1;
        else if (material == "reinforced")
            kind = 2;
        else if (material == "cable")
            kind = 3;
        else
            throw DescriptionError(at + ".material", "\"basic\", \"reinforced\" or \"cable\" is expected");
        // Role and material are independent: a "deck" part of "reinforced" is kind 2 with the flag
        // set, a "support" of the same material is kind 2 with it cleared. The parts keep the
        // description's order, and their grid points narrow from double to float here.
        model->parts->Add(
            SR::New<Game::Persistence::BridgePartRecord>(static_cast<Game::Persistence::BridgePartKind>(kind),
                                                         role == "deck" ? Game::Persistence::BridgePartFlag::Set
                                                                        : Game::Persistence::BridgePartFlag::Cleared,
                                                         float(from.x), float(from.y), float(to.x), float(to.y)));
    }
    SR::Ref<Game::ModelBytesHelper::ByteArray> bytes;
    if (!Game::ModelBytesHelper::ToBytes(model, bytes))
        throw DescriptionError(field, "the bridge cannot be written");
    // JSON has no byte type, so the bytes become an array of plain numbers in file order.
    json list = json::array();
    for (int32_t i = 0; i < bytes->GetLength(); ++i)
        list.push_back(int(bytes->Data()[i]));
    return list;
}

// The tutorial's targets in the scene: grid points its hint points at, each registered under
// its name, the arrow's side given as the hint's arrow kind (0: on the side of the screen's
// middle, 1 left, 2 right, 3 above, 4 below) and its frame's size in pixels.
void AddTutorialTargets(const json& d, json& objects, json& levelChildren)
{
    if (d.contains("tutorialTargets"))
    {
        const json& targets = d.at("tutorialTargets");
        // An empty list passes and adds nothing, unlike tutorialBridgeEvents, where it is an
        // error.
        if (!targets.is_array())
            throw DescriptionError("tutorialTargets", "a list of targets is expected");
        for (size_t i = 0; i < targets.size(); ++i)
        {
            const std::string at = "tutorialTargets[" + std::to_string(i) + "]";
            const json& name = Required(targets[i], "name", at);
            // The type is tested first because get<std::string> throws the JSON library's own
            // error on another type, without the field's path.
            if (!name.is_string() || name.get<std::string>().empty())
                throw DescriptionError(at + ".name", "a target name is expected");
            const GridPoint p = Point(Required(targets[i], "at", at), at + ".at");
            const double arrow = NumberOr(targets[i], "arrow", 0, at);
            const double size = NumberOr(targets[i], "size", 56, at);
            // The range test must come before the cast, as converting a double too large for an
            // int is undefined. The last test refuses fractions: 2.5 casts to 2 and differs.
            if (arrow < 0 || arrow > 4 || arrow != static_cast<int>(arrow))
                throw DescriptionError(at + ".arrow", "an arrow kind from 0 to 4 is expected");
            // Written as a negation so that a NaN is refused as well.
            if (!(size > 0))
                throw DescriptionError(at + ".size", "a size above 0 is expected");
            // The names of the target's three objects derive from this one, so each target needs a
            // name of its own.
            const std::string object = "TutorialTarget" + name.get<std::string>();
            objects.push_back(
                {{"name", object},
                 {"class", "GameObject"},
                 {"fields",
                  {{"m_Component", {Component(4, object + "/Transform"), Component(114, object + "/Target")}},
                   {"m_IsActive", true}}}});
            // Below the level root, whose services (the tutorial's registry among them) its
            // look-ups reach as a child's do.
            objects.push_back(
                {{"name", object + "/Transform"},
                 {"class", "Transform"},
                 {"fields",
                  {{"m_GameObject", object}, {"m_LocalPosition", World(p)}, {"m_Father", "Level/Transform"}}}});
            // The parent link has two sides: m_Father above names the root, and this list hands
            // the child back to the caller.
            levelChildren.push_back(object + "/Transform");
            // One size serves both axes, so the frame is square. The arrow kind is stored in the
            // field called shape.
            objects.push_back({{"name", object + "/Target"},
                               {"class", "MonoBehaviour"},
                               {"fields",
                                {{"m_GameObject", object},
                                 {"m_Script", "WorldHighlightTargetScript"},
                                 {"targetName", name},
                                 {"size", {{"x", size}, {"y", size}}},
                                 {"shape", static_cast<int>(arrow)},
                                 {"sizeInPixels", true}}}});
        }
    }
}

// The tutorial's bridge events: each names a tutorial event that fires while the player's
// bridge holds every part of its bridge, whose saved-bridge bytes a text asset of the level's
// shared assets carries.
void AddTutorialBridgeEvents(const json& d, const std::string& assets, json& objects, json& levelChildren, json& shared)
{
    if (d.contains("tutorialBridgeEvents"))
    {
        const json& events = d.at("tutorialBridgeEvents");
        if (!events.is_array() || events.empty())
            throw DescriptionError("tutorialBridgeEvents", "a list of events is expected");
        json rows = json::array();
        for (size_t i = 0; i < events.size(); ++i)
        {
            const std::string at = "tutorialBridgeEvents[" + std::to_string(i) + "]";
            const json& name = Required(events[i], "event", at);
            if (!name.is_string() || name.get<std::string>().empty())
                throw DescriptionError(at + ".event", "an event name is expected");
            // Numbered by position rather than named after the event, so two entries may fire the
            // same event with different bridges.
            const std::string asset = "TutorialBridge" + std::to_string(i);
            // The bridge is converted while the asset is being put together, so a bad part throws
            // before this asset is added, though those of earlier entries are already in the list.
            shared["objects"].push_back(
                {{"name", asset},
                 {"class", "TextAsset"},
                 {"bytes", PresetBridgeBytes(Required(events[i], "bridge", at), at + ".bridge")},
                 {"fields", {{"m_Name", asset}}}});
            // The row finds its bridge by the asset name given just above. Every row repeats the
            // level's id, which the description must have.
            rows.push_back(
                {{"levelId", d.at("id")}, {"eventName", name}, {"bridgeAsset", AssetRef(assets, asset.c_str())}});
        }
        // One script and one component serve all the events, so they are added once, after the
        // loop has filled the rows. Their names are fixed, which allows one call per scene.
        objects.push_back({{"name", "TutorialBridgeEventsScript"},
                           {"class", "MonoScript"},
                           {"fields",
                            {{"m_ClassName", "TutorialBridgeEvents"},
                             {"m_Namespace", "Game"},
                             {"m_AssemblyName", "MirelGame.dll"}}}});
        objects.push_back(
            {{"name", "TutorialBridgeEvents"},
             {"class", "GameObject"},
             {"fields",
              {{"m_Component",
                {Component(4, "TutorialBridgeEvents/Transform"), Component(114, "TutorialBridgeEvents/Events")}},
               {"m_IsActive", true}}}});
        // Below the level root, whose services (the building controller, the tutorial, the level
        // registry) its look-ups reach as a child's do.
        objects.push_back({{"name", "TutorialBridgeEvents/Transform"},
                           {"class", "Transform"},
                           {"fields", {{"m_GameObject", "TutorialBridgeEvents"}, {"m_Father", "Level/Transform"}}}});
        levelChildren.push_back("TutorialBridgeEvents/Transform");
        // The m_Script value is the name of the MonoScript object above, so the two must change
        // together.
        objects.push_back({{"name", "TutorialBridgeEvents/Events"},
                           {"class", "MonoBehaviour"},
                           {"fields",
                            {{"m_GameObject", "TutorialBridgeEvents"},
                             {"m_Script", "TutorialBridgeEventsScript"},
                             {"bridgeEvents", rows}}}});
    }
}
} // namespace Mirel::ContentBuilder::Levels
