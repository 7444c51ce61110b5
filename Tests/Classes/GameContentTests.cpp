// The game's content as the player starts it: the shell over the real engine on the build's data,
// with the engine's and the game's script assemblies registered as the player's compiled scripts
// are. The first scene's data tables load at start-up from their text assets.
#include "EngineShellFixture.h"
#include "Game/Audio/AudioOptions.h"
#include "Game/Audio/MenuSounds.h"
#include "Game/Bridge/Parts/BridgeJoint.h"
#include "Game/Bridge/Parts/BridgeLink.h"
#include "Game/Bridge/Input/BuildingInput.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioItem.h"
#include "Game/Framework/Components/GridPlane.h"
#include "Game/Framework/Injection/ServiceRegistry.h"
#include "Game/Framework/Localization/LocalizedText.h"
#include "Game/Framework/Utilities/Data/CsvTableLoader.h"
#include "Game/Framework/Utilities/Data/LanguageTableLoader.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/GameAssembly.h"
#include "Game/GameLayers.h"
#include "Game/GameNames.h"
#include "Game/Levels/Environment/BuildModeRenderers.h"
#include "Game/Levels/Replay/VideoRecordingFlow.h"
#include "Game/Levels/Replay/VideoShareButton.h"
#include "Game/Levels/Views/StateViews.h"
#include "Game/Replay/Video/PopupRecorder.h"
#include "Game/Replay/Video/VideoRecordingWrapper.h"
#include "Game/Levels/Flow/TutorialFlow.h"
#include "Game/Levels/Scene/SpeedGauge.h"
#include "Game/Levels/Startup/GameStartup.h"
#include "Game/Online/GameServices/AchievementReporter.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/Store/ShopConnectionPrompt.h"
#include "Game/UI/MusicPlaylist.h"
#include "Game/Vehicles/SpeedAnimatorParameter.h"
#include "Game/Vehicles/VehicleAxle.h"
#include "Game/Vehicles/VehicleBody.h"
#include "Game/Vehicles/VehicleBridgeMass.h"
#include "Game/Vehicles/Controls/VehicleInputRelay.h"
#include "Game/Vehicles/VehicleSound.h"
#include "Game/Vehicles/VehicleWheel.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Runtime/BaseClasses/Managers/TagManager.h"
#include "Runtime/Dynamics/Joints/HingeJoint.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"
#include "ScriptAPI/Assets/Resources.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Animation/Animator.h"
#include "ScriptAPI/Physics/BoxCollider.h"
#include "ScriptAPI/Physics/CapsuleCollider.h"
#include "ScriptAPI/Physics/Collider.h"
#include "ScriptAPI/Physics/HingeJoint.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Scene/SceneManager.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Text.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string("<null>") : SR::ToUTF8(text.Get());
}

std::string Value(const Ref<Game::LanguageTable>& table, const char* key)
{
    Ref<System::String> value;
    if (table.IsNull() || !table->entries->TryGetValue(Ref<System::String>(System::String::New(key)), value))
        return "<missing>";
    return Utf8(value);
}

class GameContent : public EngineShell
{
protected:
    static void SetUpTestSuite()
    {
        // The start scene's profile and preferences go to a folder of the suite's own, named
        // before the engine first asks for its data folder.
        static std::string dataHome = (std::filesystem::temp_directory_path() / "GameContentXXXXXX").string();
        if (mkdtemp(dataHome.data()) != nullptr)
            setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        MirelEngine::RegisterScriptAPIAssembly();
        Game::RegisterGameAssembly();
    }
    static void TearDownTestSuite()
    {
        if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr)
        {
            std::error_code ignored;
            std::filesystem::remove_all(dataHome, ignored);
        }
    }

    // Display-link frames until the start scene has handed over to the menu, at most 30.
    void FireUntilTheMenu()
    {
        for (int i = 0; i < 30 && GetRuntimeSceneManager()->GetActiveScene()->GetName() != "Menu"; ++i)
            controller.mirelDisplayLink()->Fire();
    }

    // From the menu, display-link frames until the named level is the active scene, at most 60.
    void FireIntoTheLevel(const char* scene)
    {
        FireUntilTheMenu();
        MirelEngine::SceneManagement::SceneManager::SceneManagerLoadSceneByName(
            Ref<System::String>(System::String::New(scene)));
        for (int i = 0; i < 60 && GetRuntimeSceneManager()->GetActiveScene()->GetName() != scene; ++i)
            controller.mirelDisplayLink()->Fire();
    }
};

TEST_F(GameContent, TheFirstSceneLoadsItsLanguageAndDataTablesAtStartUp)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    for (int i = 0; i < 3; ++i)
        controller.mirelDisplayLink()->Fire();

    Ref<Tarnwell::LanguageTableLoader> languages = MirelEngine::Object::FindObjectOfType<Tarnwell::LanguageTableLoader>();
    ASSERT_FALSE(languages.IsNull()) << log.Text();
    EXPECT_TRUE(languages->get_Loaded());
    Ref<Game::LanguageTable> english = languages->FindLanguage(Ref<System::String>(System::String::New("EN")));
    EXPECT_EQ(Value(english, "hello"), "Say hi");
    EXPECT_EQ(Value(english, "quote"), "He said \"go\"");
    EXPECT_EQ(Value(english, "twolines"), "First line\\nsecond line");
    EXPECT_EQ(Value(english, "settings"), "Settings");
    EXPECT_EQ(Value(languages->FindLanguage(Ref<System::String>(System::String::New("de"))), "play"), "Spielen");
    // Buttons that do different things read differently in every language: the pause screen's
    // Resume goes on with the level, the result's Continue leaves it for the next one.
    for (const char* language : {"en", "de"})
    {
        Ref<Game::LanguageTable> table = languages->FindLanguage(Ref<System::String>(System::String::New(language)));
        EXPECT_NE(Value(table, "resume"), Value(table, "continue")) << language;
    }

    Ref<Tarnwell::CsvTableLoader> tables = MirelEngine::Object::FindObjectOfType<Tarnwell::CsvTableLoader>();
    ASSERT_FALSE(tables.IsNull());
    ASSERT_FALSE(tables->levelRowsA.IsNull());
    // The game's two worlds of six levels each and nothing of the test levels, whose world and six
    // levels (TestGapTruss and TestGapDecks bring their bridges) follow only when they are asked for.
    EXPECT_EQ(tables->levelRowsA->Count(), 2);
    ASSERT_EQ(tables->levelRowsB->Count(), 12);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[11]->sceneName), "W2L6");
    Tarnwell::CsvTableLoader::SetTestLevelsIncluded(true);
    tables->LoadTables();
    Tarnwell::CsvTableLoader::SetTestLevelsIncluded(false);
    ASSERT_EQ(tables->levelRowsA->Count(), 3);
    EXPECT_EQ(Utf8((*tables->levelRowsA)[2]->id), "Test");
    ASSERT_EQ(tables->levelRowsB->Count(), 18);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[12]->sceneName), "TestFlat");
    EXPECT_EQ(Utf8((*tables->levelRowsB)[14]->sceneName), "TestGapTight");
    EXPECT_EQ((*tables->levelRowsB)[14]->budget, 1949);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[15]->sceneName), "TestGround");
    EXPECT_EQ((*tables->levelRowsB)[15]->budget, 2500);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[16]->sceneName), "TestGapTruss");
    EXPECT_TRUE((*tables->levelRowsB)[16]->presetBridge);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[17]->sceneName), "TestGapDecks");
    EXPECT_TRUE((*tables->levelRowsB)[17]->presetBridge);
    EXPECT_EQ(Utf8((*tables->levelRowsB)[0]->sceneName), "W1L1");
    EXPECT_TRUE((*tables->levelRowsB)[0]->presetBridge);
    EXPECT_TRUE((*tables->levelRowsB)[1]->reinforcedEnabled);
    EXPECT_EQ((*tables->levelRowsA)[1]->budget, 5000) << "the second world's unlock price";
    EXPECT_EQ(tables->vehicleDamageRows->Count(), 2);
    ASSERT_EQ(tables->uiTextRows->Count(), 1);
    EXPECT_EQ(Utf8((*tables->uiTextRows)[0]->hint), "Tap to play, then build");
    ASSERT_EQ(tables->priceRows->Count(), 2);
    EXPECT_EQ((*tables->priceRows)[1]->price, 499);
    EXPECT_EQ(tables->gameFlowPriceRows->Count(), 2);

    // The one warning the content holds on purpose: the English table's key with spaces around.
    const std::string text = log.Text();
    EXPECT_EQ(CountOf(text, "Language table \"en\": white space around key \" Settings \""), 1u) << text;
    EXPECT_FALSE(Contains(text, "Failed to read the CSV table")) << text;
    EXPECT_FALSE(Contains(text, "Language table \"de\"")) << text;
}

TEST_F(GameContent, TheGamesLayersAndTagsAreListedAndCollideAsTheGameNeeds)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    namespace L = Game::GameLayers;
    const std::pair<const char*, int32_t> layers[] = {
        {L::kLevel, L::kLevelLayer},       {L::kJoint, L::kJointLayer},     {L::kDeck, L::kDeckLayer},
        {L::kSupport, L::kSupportLayer},   {L::kDebris, L::kDebrisLayer},   {L::kDebris2, L::kDebris2Layer},
        {L::kVehicle, L::kVehicleLayer},   {L::kWheel, L::kWheelLayer},     {L::kVehicleParts, L::kVehiclePartsLayer},
        {L::kImpact, L::kImpactLayer},     {L::kZone, L::kZoneLayer},       {L::kPick, L::kPickLayer},
    };
    TagManager* tags = GetTagManager();
    ASSERT_NE(tags, nullptr);
    for (const auto& [name, layer] : layers)
        EXPECT_EQ(tags->LayerFromName(name), layer) << name;
    for (const char* tag :
         {L::kLevelTag, L::kWheelTag, L::kVehicleTag, L::kDeckTag, L::kGoalTag, Game::BuildModeRenderers::kBuildOnlyTag})
        EXPECT_NE(tags->TagFromName(tag), -1) << tag;

    const PhysicsManager& physics = GetPhysicsManager();
    auto collide = [&physics](int32_t a, int32_t b) { return !physics.GetIgnoreLayerCollision(a, b); };
    struct Pair
    {
        int32_t a, b;
        bool collides;
    };
    const Pair pairs[] = {
        {L::kWheelLayer, L::kDeckLayer, false},       {L::kWheelLayer, L::kSupportLayer, true},
        {L::kVehicleLayer, L::kDeckLayer, false},     {L::kVehicleLayer, L::kSupportLayer, false},
        {L::kJointLayer, L::kDeckLayer, false},       {L::kJointLayer, L::kSupportLayer, false},
        {L::kVehicleLayer, L::kLevelLayer, true},     {L::kWheelLayer, L::kLevelLayer, true},
        {L::kDebris2Layer, L::kLevelLayer, true},     {L::kDebris2Layer, L::kDebris2Layer, false},
        {L::kDebris2Layer, L::kDeckLayer, false},     {L::kDebris2Layer, 0, false},
        {L::kZoneLayer, L::kVehicleLayer, true},      {L::kZoneLayer, L::kWheelLayer, true},
        {L::kZoneLayer, L::kLevelLayer, false},       {L::kZoneLayer, L::kZoneLayer, false},
        {L::kDebrisLayer, L::kDeckLayer, true},       {L::kImpactLayer, L::kDeckLayer, true},
        {L::kVehiclePartsLayer, L::kSupportLayer, true}, {0, 0, true},
    };
    for (const Pair& pair : pairs)
    {
        EXPECT_EQ(collide(pair.a, pair.b), pair.collides) << pair.a << " " << pair.b;
        EXPECT_EQ(collide(pair.b, pair.a), pair.collides) << pair.b << " " << pair.a;
    }
    // The links' pick shapes meet nothing, so they serve the queries alone.
    EXPECT_TRUE(physics.LayerMeetsNoLayer(L::kPickLayer));
}

// The test car is kept in the first scene inactive, so that its scripts never wake until a copy
// of it is made.
TEST_F(GameContent, TheTestCarHasItsBodyAndTwoHingedWheels)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    namespace ME = MirelEngine;
    namespace L = Game::GameLayers;
    auto markers = ME::Resources::FindObjectsOfTypeAll<Game::VehicleBridgeMass>();
    ASSERT_EQ(markers->GetLength(), 1) << log.Text();
    Ref<Game::VehicleBridgeMass> marker = (*markers)[0];
    EXPECT_EQ(marker->mass, 300.0f);
    Ref<ME::GameObject> root = marker->get_gameObject();
    EXPECT_FALSE(root->get_activeSelf());
    EXPECT_TRUE(root->GetComponent<ME::Rigidbody>().IsNull());

    Ref<ME::Transform> body = root->get_transform()->Find(Ref<System::String>(System::String::New("Body")));
    ASSERT_FALSE(body.IsNull());
    Ref<ME::Rigidbody> bodyRigidbody = body->GetComponent<ME::Rigidbody>();
    EXPECT_EQ(bodyRigidbody->get_mass(), 2.0f);
    const ME::Vector3 size = body->GetComponent<ME::BoxCollider>()->get_size();
    EXPECT_FLOAT_EQ(size.x, 2.4f);
    EXPECT_FLOAT_EQ(size.y, 0.6f);
    EXPECT_FLOAT_EQ(size.z, 1.0f);
    Ref<Game::VehicleBody> vehicle = body->GetComponent<Game::VehicleBody>();
    ASSERT_FALSE(vehicle.IsNull());
    EXPECT_EQ(vehicle->acceleration, 4.0f);
    EXPECT_FLOAT_EQ(vehicle->rollingResistance, 0.2f);
    EXPECT_FALSE(body->GetComponent<Game::VehicleInputRelay>().IsNull());
    EXPECT_EQ(body->get_gameObject()->get_layer(), L::kVehicleLayer);

    for (const auto& [name, x, front] : {std::tuple{"FrontWheel", 0.9f, true}, std::tuple{"RearWheel", -0.9f, false}})
    {
        SCOPED_TRACE(name);
        Ref<ME::Transform> wheel = root->get_transform()->Find(Ref<System::String>(System::String::New(name)));
        ASSERT_FALSE(wheel.IsNull());
        EXPECT_FLOAT_EQ(wheel->get_localPosition().x, x);
        EXPECT_FLOAT_EQ(wheel->get_localPosition().y, -0.4f);
        EXPECT_EQ(Utf8(wheel->get_gameObject()->get_tag()), L::kWheelTag);
        EXPECT_EQ(wheel->get_gameObject()->get_layer(), L::kWheelLayer);
        EXPECT_EQ(wheel->GetComponent<ME::Rigidbody>()->get_mass(), 0.5f);
        Ref<ME::CapsuleCollider> capsule = wheel->GetComponent<ME::CapsuleCollider>();
        EXPECT_EQ(capsule->get_radius(), 0.5f);
        EXPECT_EQ(capsule->get_direction(), 2);
        Ref<Game::VehicleWheel> vehicleWheel = wheel->GetComponent<Game::VehicleWheel>();
        ASSERT_FALSE(vehicleWheel.IsNull());
        EXPECT_EQ(vehicleWheel->isFront, front);
        EXPECT_EQ(vehicleWheel->vehicle, vehicle);
        EXPECT_FALSE(wheel->GetComponent<Game::VehicleAxle>().IsNull());
        EXPECT_FALSE(wheel->GetComponent<ME::Animator>().IsNull());
        EXPECT_FALSE(wheel->GetComponent<Game::SpeedAnimatorParameter>().IsNull());

        Ref<ME::HingeJoint> hinge = wheel->GetComponent<ME::HingeJoint>();
        ASSERT_FALSE(hinge.IsNull());
        const auto* native = static_cast<const Mirel::HingeJoint*>(static_cast<::Object*>(hinge->EngineObjectGetNativePointer()));
        EXPECT_EQ(native->GetConnectedBody().GetInstanceID(), bodyRigidbody->EngineObjectGetInstanceID());
        EXPECT_EQ(native->GetAxis().z, 1.0f);
        EXPECT_LT(native->GetBreakForce(), 1e30f);
    }
    EXPECT_FALSE(Contains(log.Text(), "VehicleBridgeMass belongs")) << log.Text();
}

// Game start-up: the start scene's services wait for the profile, start the advertisements and
// replace the start scene by the menu; the object that holds them is kept across the load.
TEST_F(GameContent, TheStartSceneBootsIntoTheMenuWithItsServicesKept)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    const std::string text = log.Text();
    EXPECT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "Menu") << text;
    EXPECT_EQ(CountOf(text, "GameStartup: loading the scene Menu"), 1u) << text;
    EXPECT_FALSE(MirelEngine::Object::FindObjectOfType<Game::Levels::GameStartup>().IsNull());
    auto registries = MirelEngine::Resources::FindObjectsOfTypeAll<Game::LevelRegistry>();
    ASSERT_EQ(registries->GetLength(), 1) << text;
    Ref<Game::LevelRegistry> registry = (*registries)[0];
    EXPECT_TRUE(registry->get_enabled()) << text;
    EXPECT_TRUE(registry->get_gameObject()->get_activeInHierarchy()) << text;
    EXPECT_TRUE(MirelEngine::GameObject::Find(Ref<System::String>(System::String::New("Ground"))).IsNull());
}

// The content's worlds in the registry: each world's levels numbered from 1 in table order and
// linked to their neighbours of the same world only; the first world open with its first level
// playable, the second locked, and its first level playable once it is unlocked.
TEST_F(GameContent, TheRegistryBuildsBothWorldsNumberedAndLinkedAndTheSecondLockedUntilUnlocked)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    Ref<Game::LevelRegistry> registry = MirelEngine::Object::FindObjectOfType<Game::LevelRegistry>();
    ASSERT_FALSE(registry.IsNull()) << log.Text();
    ASSERT_TRUE(registry->get_IsReady()) << log.Text();
    Ref<Game::LevelRegistry::WorldList> worlds = registry->get_Worlds();
    ASSERT_EQ(worlds->Count(), 2) << "the player's worlds are the game's two";
    const char* worldIds[] = {"W1", "W2"};
    for (int32_t w = 0; w < 2; ++w)
    {
        Ref<Game::WorldRecord> world = (*worlds)[w];
        SCOPED_TRACE(worldIds[w]);
        EXPECT_EQ(Utf8(world->get_Id()), worldIds[w]);
        EXPECT_EQ(world->get_Number(), w + 1);
        EXPECT_EQ(world->get_PreviousWorld().Get(), w == 0 ? nullptr : (*worlds)[w - 1].Get());
        EXPECT_EQ(world->get_NextWorld().Get(), w == 1 ? nullptr : (*worlds)[w + 1].Get());
        Ref<Game::WorldRecord::LevelList> levels = world->get_Levels();
        ASSERT_EQ(levels->Count(), 6);
        for (int32_t l = 0; l < 6; ++l)
        {
            Ref<Game::LevelRecord> level = (*levels)[l];
            const std::string id = "W" + std::to_string(w + 1) + "L" + std::to_string(l + 1);
            EXPECT_EQ(Utf8(level->get_Id()), id);
            EXPECT_EQ(Utf8(level->get_Definition()->sceneName), id);
            EXPECT_EQ(level->get_Number(), l + 1) << id;
            EXPECT_EQ(level->get_World().Get(), world.Get()) << id;
            EXPECT_EQ(level->get_PreviousLevel().Get(), l == 0 ? nullptr : (*levels)[l - 1].Get()) << id;
            EXPECT_EQ(level->get_NextLevel().Get(), l == 5 ? nullptr : (*levels)[l + 1].Get()) << id;
            EXPECT_TRUE(level->get_HasStars()) << id;
        }
    }
    Ref<Game::WorldRecord> first = (*worlds)[0];
    Ref<Game::WorldRecord> second = (*worlds)[1];
    EXPECT_TRUE(first->get_IsUnlocked());
    EXPECT_TRUE((*first->get_Levels())[0]->get_IsUnlocked());
    EXPECT_FALSE((*first->get_Levels())[1]->get_IsUnlocked()) << "the second level waits for the first";
    EXPECT_FALSE(second->get_IsUnlocked());
    EXPECT_FALSE((*second->get_Levels())[0]->get_IsUnlocked());
    EXPECT_EQ(second->get_Definition()->budget, 5000);
    EXPECT_EQ(Utf8(registry->get_SelectedLevel()->get_Id()), "W1L1");

    EXPECT_EQ(registry->UnlockFirstLockedWorld().Get(), second.Get());
    EXPECT_TRUE(second->get_IsUnlocked());
    EXPECT_TRUE((*second->get_Levels())[0]->get_IsUnlocked());
    EXPECT_FALSE((*second->get_Levels())[1]->get_IsUnlocked());

    // The levels the achievements' two categories and the statistics' counted level name are
    // levels of the game.
    for (const char* id : {Game::Online::AchievementIds::kFirstCategory, Game::Online::AchievementIds::kSecondCategory,
                           Game::GameNames::kStatisticsCountedLevelId})
    {
        bool found = false;
        for (const Ref<Game::LevelRecord>& level : *registry->get_Levels())
            found = found || Utf8(level->get_Id()) == id;
        EXPECT_TRUE(found) << id << " is no level of the game";
    }
}

// The sound table every scene takes: one controller with the four categories, an item for every
// sound id the game's code names and for the ids the scene's vehicles and playlist hold, each with
// clips that loaded with a length and every volume on its way above zero. A missing item only shows as a warning when its sound is asked
// for, so the ids are checked here against the table the player builds.
void ExpectTheSoundTable(const std::vector<std::string>& sceneIds, const std::string& log)
{
    namespace ME = MirelEngine;
    auto controllers = ME::Object::FindObjectsOfType<Game::AudioController>();
    ASSERT_EQ(controllers->GetLength(), 1) << log;
    Ref<Game::AudioController> table = (*controllers)[0];
    ASSERT_FALSE(table->categories.IsNull());
    std::vector<std::string> categories;
    for (const Ref<Game::AudioCategory>& category : *table->categories)
        categories.push_back(Utf8(category->name));
    EXPECT_EQ(categories, (std::vector<std::string>{"Music", "Ambience", "SFX", "UI"}));

    namespace N = Game::GameNames;
    std::vector<std::string> ids = {
        N::kLevelWonSound, N::kLevelFailedSound, N::kResultCountingSound, N::kResultFigureDoneSound,
        N::kResultNewBestSound, Game::LevelEffectSpawner::kSoundId, Game::BridgeLink::kBreakSound,
        Game::BridgeLink::kImpactSound, Game::BridgeJoint::kImpactSound, Game::BuildingInput::kBuildSound,
        Game::BuildingInput::kErrorSound, Game::BuildingInput::kDeleteSound, Game::VehicleSound::kLandingSound,
        Game::VehicleSound::kCrashSound};
    ids.insert(ids.end(), sceneIds.begin(), sceneIds.end());
    for (const std::string& id : ids)
    {
        SCOPED_TRACE(id);
        Ref<Game::AudioItem> item = Game::AudioController::GetAudioItem(Ref<System::String>(System::String::New(id.c_str())));
        ASSERT_FALSE(item.IsNull());
        ASSERT_FALSE(item->subItems.IsNull());
        ASSERT_GT(item->subItems->GetLength(), 0);
        // The stored records hold every value (a value left out reads as zero): audible, pooled
        // with the scene's objects, not refused for ever.
        EXPECT_GT(item->volume * item->category->get_EffectiveVolume(), 0.0f);
        EXPECT_TRUE(item->destroyWithScene);
        EXPECT_GT(item->minReplayInterval, 0.0f);
        for (const Ref<Game::AudioSubItem>& subItem : *item->subItems)
        {
            ASSERT_FALSE(subItem->clip.IsNull());
            EXPECT_GT(subItem->clip->get_length(), 0.0f);
            EXPECT_GT(subItem->volume, 0.0f);
        }
    }
    EXPECT_FALSE(Contains(log, "AudioController:")) << log;
    EXPECT_FALSE(Contains(log, "AudioObject:")) << log;
    EXPECT_FALSE(Contains(log, "AudioCategory:")) << log;
    EXPECT_FALSE(Contains(log, "script on this Behaviour")) << log;
}

// The ids a level's own components hold: every vehicle's engine and explosion sounds and the
// playlist's tracks.
std::vector<std::string> LevelSoundIds()
{
    namespace ME = MirelEngine;
    std::vector<std::string> ids;
    auto vehicles = ME::Resources::FindObjectsOfTypeAll<Game::VehicleBody>();
    for (int32_t i = 0; i < vehicles->GetLength(); ++i)
    {
        Ref<Game::VehicleSound> sound = (*vehicles)[i]->GetComponent<Game::VehicleSound>();
        EXPECT_FALSE(sound.IsNull()) << Utf8((*vehicles)[i]->get_transform()->get_parent()->get_name());
        if (sound.IsNull())
            continue;
        for (const Ref<System::String>& id : {sound->engineStartSound, sound->engineLoopSound, sound->explosionSound})
            ids.push_back(Utf8(id));
    }
    EXPECT_GT(ids.size(), 0u) << "the level holds its vehicles";
    Ref<Game::MusicPlaylist> playlist = ME::Object::FindObjectOfType<Game::MusicPlaylist>();
    EXPECT_FALSE(playlist.IsNull());
    if (!playlist.IsNull())
    {
        for (const auto& tracks : {playlist->buildingTracks, playlist->drivingTracks})
        {
            EXPECT_FALSE(tracks.IsNull());
            if (!tracks.IsNull())
                for (const Ref<System::String>& track : *tracks)
                    ids.push_back(Utf8(track));
        }
    }
    return ids;
}

TEST_F(GameContent, TheMenuHoldsTheSoundTableWithAnItemForEverySoundTheGameNames)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "Menu") << log.Text();
    // The Menu's own: its buttons' click and the tracks of the playlist its music plays.
    std::vector<std::string> ids = {"VehicleEngineStart", "VehicleEngineLoop", "VehicleExplosion"};
    auto clicks = MirelEngine::Resources::FindObjectsOfTypeAll<Game::ControlClickSound>();
    ASSERT_GT(clicks->GetLength(), 0) << "the Menu's buttons make no click";
    for (int32_t i = 0; i < clicks->GetLength(); ++i)
        ids.push_back(Utf8(clicks->Data()[i]->soundId));
    auto starters = MirelEngine::Object::FindObjectsOfType<Game::PlaylistStarter>();
    ASSERT_EQ(starters->GetLength(), 1) << "the Menu plays no playlist";
    Ref<Game::AudioController> controller = Game::AudioController::get_InstanceIfExists();
    ASSERT_FALSE(controller.IsNull());
    Ref<Game::Playlist> playlist = controller->FindPlaylist((*starters)[0]->playlistName);
    ASSERT_FALSE(playlist.IsNull());
    ASSERT_FALSE(playlist->trackIds.IsNull());
    ASSERT_GT(playlist->trackIds->GetLength(), 0);
    for (const Ref<System::String>& track : *playlist->trackIds)
        ids.push_back(Utf8(track));
    ExpectTheSoundTable(ids, log.Text());
}

// The shop's dialogs make their styles from the skin at their first draw: a loaded dialog holds
// none (a stored one would draw as a blank style: black text, no box, top-left), and the prompt
// holds both dialogs of its own object.
TEST_F(GameContent, TheShopsDialogsLoadWithoutStylesAndTheirPromptHoldsBoth)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "Menu") << log.Text();
    auto prompts = MirelEngine::Resources::FindObjectsOfTypeAll<Game::Store::ShopConnectionPrompt>();
    ASSERT_EQ(prompts->GetLength(), 1);
    const Ref<Game::Store::ShopConnectionPrompt> prompt = prompts->Data()[0];
    ASSERT_FALSE(prompt->waitDialog.IsNull());
    ASSERT_FALSE(prompt->messageDialog.IsNull());
    EXPECT_EQ(prompt->waitDialog->get_gameObject().Get(), prompt->get_gameObject().Get());
    EXPECT_TRUE(prompt->waitDialog->messageStyle.IsNull());
    EXPECT_TRUE(prompt->waitDialog->buttonStyle.IsNull());
    EXPECT_TRUE(prompt->messageDialog->messageStyle.IsNull());
    EXPECT_TRUE(prompt->messageDialog->buttonStyle.IsNull());
}

// A level written by hand, with its test cars, and a level the builder expands from its
// description, whose car and truck carry their sounds too.
class GameContentLevel : public GameContent, public testing::WithParamInterface<const char*>
{
};

TEST_P(GameContentLevel, HoldsTheSoundTable)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireIntoTheLevel(GetParam());
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), GetParam()) << log.Text();
    ExpectTheSoundTable(LevelSoundIds(), log.Text());
}
// A service provider on a root object offers its whole subtree to every lookup of the scene that
// found nothing on its way up: only the sound table's controller sits there, so that every
// lookup finds it; the level's services are reached by their own hierarchy (the screens and the
// camera sit under the level's object).
TEST_P(GameContentLevel, OnlyTheSoundTableOffersItsServicesFromARootObject)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireIntoTheLevel(GetParam());
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), GetParam()) << log.Text();
    auto providers = MirelEngine::Resources::FindObjectsOfTypeAll<Tarnwell::ServiceProvider>();
    std::vector<std::string> roots;
    for (const Ref<Tarnwell::ServiceProvider>& provider : *providers)
        if (provider->get_transform()->get_parent().IsNull())
            roots.push_back(Utf8(provider->get_gameObject()->get_name()));
    EXPECT_EQ(roots, std::vector<std::string>{"AudioController"});
    EXPECT_GT(providers->GetLength(), 1);
}
INSTANTIATE_TEST_SUITE_P(Levels, GameContentLevel, testing::Values("TestGapTruss", "W1L1"));

// The described levels' car: each wheel's animator plays the baked wheel controller, whose
// "speed" blends the spoke's scale in the next frame. At 2 the 1D tree (thresholds -1, 0, 1, 3 on
// spin, rest, spin, blur) weighs spin and blur a half each: width 0.5 × 0.35 + 0.5 × 0.9; at 0 the
// resting spoke alone.
TEST_F(GameContent, TheCarsWheelSpinBlendsBySpeedInTheNextFrame)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    namespace ME = MirelEngine;
    FireIntoTheLevel("W1L1");
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "W1L1") << log.Text();
    Ref<ME::GameObject> prefab;
    auto markers = ME::Resources::FindObjectsOfTypeAll<Game::VehicleBridgeMass>();
    for (int32_t i = 0; i < markers->GetLength(); ++i)
        if (Utf8((*markers)[i]->get_gameObject()->get_name()) == "Car")
            prefab = (*markers)[i]->get_gameObject();
    ASSERT_FALSE(prefab.IsNull()) << log.Text();
    Ref<ME::GameObject> car = ME::Object::Instantiate(prefab);
    ASSERT_FALSE(car.IsNull());

    Ref<ME::Transform> wheel = car->get_transform()->Find(Ref<System::String>(System::String::New("FrontWheel")));
    ASSERT_FALSE(wheel.IsNull());
    Ref<ME::Transform> spin = wheel->Find(Ref<System::String>(System::String::New("Spin")));
    ASSERT_FALSE(spin.IsNull());
    EXPECT_TRUE(spin->GetComponent<ME::Collider>().IsNull());
    Ref<ME::Animator> animator = wheel->GetComponent<ME::Animator>();
    ASSERT_FALSE(animator.IsNull());
    ASSERT_FALSE(animator->get_runtimeAnimatorController().IsNull());
    EXPECT_EQ(Utf8(animator->get_runtimeAnimatorController()->get_name()), "WheelSpinController");
    // The wheel's own parameter script would set the speed of a car standing still.
    wheel->GetComponent<Game::SpeedAnimatorParameter>()->set_enabled(false);

    struct Case
    {
        float speed;
        float width;
    };
    for (const Case& c : {Case{2.0f, 0.5f * 0.35f + 0.5f * 0.9f}, Case{0.0f, 0.12f}, Case{-1.0f, 0.35f}})
    {
        SCOPED_TRACE(c.speed);
        animator->SetFloat(Ref<System::String>(System::String::New("speed")), c.speed);
        controller.mirelDisplayLink()->Fire();
        const ME::Vector3 scale = spin->get_localScale();
        EXPECT_NEAR(scale.x, 0.9f, 1e-5f);
        EXPECT_NEAR(scale.y, c.width, 1e-5f);
        EXPECT_NEAR(scale.z, 0.05f, 1e-5f);
    }
    EXPECT_FALSE(Contains(log.Text(), "Parameter 'speed'")) << log.Text();
    ME::Object::Destroy(Ref<ME::Object>(car), 0.0f);
}

// A level records its runs through the video recording flow over the recorder this platform has:
// the popup recorder, which cannot record, and the recording service's answer that recording is not
// available, so the result's share button (the flow's share) stays hidden.
TEST_F(GameContent, ALevelsVideoFlowRunsOverARecorderThatCannotRecordAndItsShareButtonWaitsForOne)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    namespace ME = MirelEngine;
    FireIntoTheLevel("W1L1");
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "W1L1") << log.Text();
    Ref<Game::VideoRecordingFlow> flow = ME::Object::FindObjectOfType<Game::VideoRecordingFlow>();
    ASSERT_FALSE(flow.IsNull());
    Ref<Game::PopupRecorder> recorder = Mirel::ScriptRuntime::RefCast<Game::PopupRecorder>(
        Ref<System::Object>(flow->recorder.GetObject()));
    ASSERT_FALSE(recorder.IsNull());
    EXPECT_FALSE(recorder->IsAvailable());
    EXPECT_FALSE(flow->levelFlow.IsNull());
    EXPECT_FALSE(flow->replay.IsNull());
    Ref<Game::VideoRecordingWrapper> recording = ME::Object::FindObjectOfType<Game::VideoRecordingWrapper>();
    ASSERT_FALSE(recording.IsNull());
    EXPECT_FALSE(recording->IsRecordingAvailable());

    auto buttons = ME::Resources::FindObjectsOfTypeAll<Game::VideoShareButton>();
    ASSERT_EQ(buttons->GetLength(), 1);
    Ref<ME::Transform> parent = buttons->Data()[0]->get_transform()->get_parent();
    ASSERT_FALSE(parent.IsNull());
    EXPECT_FALSE(parent->GetComponent<Game::IsRecordingAvailableView>().IsNull());
}

// The building plane of a level draws its grid: mode 0's half-step grid from the start, and each
// mode its own material with its own grid texture; the joints' marker is the joint's renderer.
TEST_F(GameContent, TheBuildingPlaneDrawsTheGridOfItsModeAndJointsCarryTheirMarker)
{
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    namespace ME = MirelEngine;
    FireIntoTheLevel("W1L1");
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "W1L1") << log.Text();
    Ref<Tarnwell::GridPlane> plane = ME::Object::FindObjectOfType<Tarnwell::GridPlane>();
    ASSERT_FALSE(plane.IsNull());
    Ref<ME::Renderer> renderer = plane->planeRenderer;
    ASSERT_FALSE(renderer.IsNull());
    EXPECT_TRUE(renderer->get_enabled());
    ASSERT_FALSE(plane->halfStepMaterial.IsNull());
    ASSERT_FALSE(plane->fullStepMaterial.IsNull());
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), plane->halfStepMaterial.Get());
    const Ref<ME::Texture> half = plane->halfStepMaterial->get_primaryTexture();
    const Ref<ME::Texture> full = plane->fullStepMaterial->get_primaryTexture();
    ASSERT_FALSE(half.IsNull());
    ASSERT_FALSE(full.IsNull());
    EXPECT_NE(half.Get(), full.Get());
    plane->SetGridMode(1);
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), plane->fullStepMaterial.Get());
    plane->SetGridMode(0);
    EXPECT_EQ(renderer->get_sharedMaterial().Get(), plane->halfStepMaterial.Get());

    auto joints = ME::Resources::FindObjectsOfTypeAll<Game::BridgeJoint>();
    int markedAnchors = 0;
    for (int32_t i = 0; i < joints->GetLength(); ++i)
    {
        Ref<Game::BridgeJoint> joint = (*joints)[i];
        SCOPED_TRACE(Utf8(joint->get_gameObject()->get_name()));
        Ref<ME::Renderer> marker = joint->GetComponentInChildren<ME::Renderer>(true);
        ASSERT_FALSE(marker.IsNull());
        EXPECT_EQ(Utf8(marker->get_gameObject()->get_tag()), Game::BuildModeRenderers::kBuildOnlyTag);
        markedAnchors += joint->isFixed ? 1 : 0;
    }
    EXPECT_EQ(markedAnchors, 4);
}

// A level's building screen in German once German is chosen: its labels change in the frame of the
// switch, without leaving the level.
TEST_F(GameContent, TheBuildingScreenShowsGermanLabelsOnceGermanIsChosen)
{
    namespace ME = MirelEngine;
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireIntoTheLevel("W1L1");
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "W1L1") << log.Text();
    Ref<Game::LocalizationService> localization = ME::Object::FindObjectOfType<Game::LocalizationService>();
    ASSERT_FALSE(localization.IsNull()) << log.Text();
    ASSERT_TRUE(localization->Load(Ref<System::String>(System::String::New("de")))) << log.Text();
    controller.mirelDisplayLink()->Fire();

    const std::pair<const char*, const char*> labels[] = {
        {"Drive Button/Label", "Losfahren"}, {"Undo Button/Label", "Rückgängig"}, {"Clear Button/Label", "Abreißen"},
        {"Pause Button/Label", "Pause"},     {"Basic Button/Label", "Standard"},
    };
    for (const auto& [path, expected] : labels)
    {
        Ref<ME::GameObject> label = ME::GameObject::Find(Ref<System::String>(System::String::New(path)));
        ASSERT_FALSE(label.IsNull()) << path;
        Ref<ME::UI::Text> text = label->GetComponent<ME::UI::Text>();
        ASSERT_FALSE(text.IsNull()) << path;
        EXPECT_EQ(Utf8(text->get_text()), expected) << path;
    }
}

// Every localized label of the Menu and of a level's screens, shown or not, has its key in the
// English and the German table, so no label falls back to its key in either language; so has the
// text of every step of the first level's tutorial, which its step texts show.
TEST_F(GameContent, EveryLocalizedLabelOfTheMenuAndTheLevelScreensHasItsKeyInBothTables)
{
    namespace ME = MirelEngine;
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    Ref<Tarnwell::LanguageTableLoader> languages;
    const auto expectKeys = [&](const char* scene) {
        auto texts = ME::Resources::FindObjectsOfTypeAll<Game::LocalizedText>();
        int checked = 0;
        for (int i = 0; i < texts->GetLength(); ++i)
        {
            Ref<Game::LocalizedText> text = (*texts)[i];
            // The token and variant texts choose their keys themselves.
            if (std::string(text.GetObject()->GetRuntimeClass()->name) != "LocalizedText")
                continue;
            const std::string key = Utf8(text->key);
            Ref<ME::Transform> parent = text->get_transform()->get_parent();
            const std::string where = std::string(scene) + ": \"" +
                                      (parent.IsNull() ? std::string() : Utf8(parent->get_name()) + "/") +
                                      Utf8(text->get_gameObject()->get_name()) + "\"";
            ASSERT_FALSE(key.empty()) << where;
            std::string lower = key;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            for (const char* language : {"en", "de"})
                EXPECT_NE(Value(languages->FindLanguage(Ref<System::String>(System::String::New(language))),
                                lower.c_str()),
                          "<missing>")
                    << where << " key \"" << key << "\" in " << language;
            ++checked;
        }
        EXPECT_GT(checked, 0) << scene;
    };
    FireUntilTheMenu();
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "Menu") << log.Text();
    languages = ME::Object::FindObjectOfType<Tarnwell::LanguageTableLoader>();
    ASSERT_FALSE(languages.IsNull()) << log.Text();
    expectKeys("Menu");
    FireIntoTheLevel("W1L1");
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "W1L1") << log.Text();
    expectKeys("W1L1");

    // The tutorial builds its groups once its collaborators are in, a few frames into the level.
    Ref<Game::TutorialFlow> tutorial = ME::Object::FindObjectOfType<Game::TutorialFlow>();
    ASSERT_FALSE(tutorial.IsNull());
    const Ref<System::String> scene(System::String::New("W1L1"));
    for (int i = 0; i < 60 && !tutorial->get_Groups()->ContainsKey(scene); ++i)
        controller.mirelDisplayLink()->Fire();
    Ref<Game::TutorialStepGroup> group;
    ASSERT_TRUE(tutorial->get_Groups()->TryGetValue(scene, group)) << log.Text();
    int keyed = 0;
    for (const Ref<Game::TutorialStep>& step : *group->steps)
    {
        if (System::String::IsNullOrEmpty(step->textKey))
            continue;
        std::string lower = Utf8(step->textKey);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const char* language : {"en", "de"})
            EXPECT_NE(Value(languages->FindLanguage(Ref<System::String>(System::String::New(language))), lower.c_str()),
                      "<missing>")
                << "the tutorial's text key \"" << Utf8(step->textKey) << "\" in " << language;
        ++keyed;
    }
    EXPECT_GT(keyed, 0);
}

// The Menu's audio options and their two sliders, found by injection across the Menu's objects and
// the sound table's. On a fresh install the music categories take 0.2 and the sound categories 1.0,
// both stored; a move of a slider, through the UI slider's own value, reaches its volume component
// by the listener stored with the scene, which stores the value and sets its categories alone.
TEST_F(GameContent, TheMenuSlidersStartAtTheStoredDefaultsAndAMoveStoresAndSetsTheirCategories)
{
    namespace ME = MirelEngine;
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "Menu") << log.Text();
    // The canvases draw with the UI shader the name map finds, not the error shader: the map sits
    // in its manager slot.
    ASSERT_NE(GetScriptMapperManager(), nullptr);
    EXPECT_NE(ScriptMapper::FindShaderInGlobalMap("UI/Default"), nullptr);
    // The sliders live on the options screen, whose content is active only while it is shown.
    Ref<Tarnwell::KeyedValues> screens = ME::Object::FindObjectOfType<Tarnwell::KeyedValues>();
    ASSERT_FALSE(screens.IsNull()) << log.Text();
    for (int i = 0; i < 20 && !Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(screens.Get())); ++i)
        controller.mirelDisplayLink()->Fire();
    screens->SetValue(Ref<System::String>(System::String::New("Screen")), Ref<System::String>(System::String::New("Options")));
    controller.mirelDisplayLink()->Fire();
    Ref<Game::AudioOptions> options = ME::Object::FindObjectOfType<Game::AudioOptions>();
    Ref<Game::MusicVolumeSlider> music = ME::Object::FindObjectOfType<Game::MusicVolumeSlider>();
    Ref<Game::SoundVolumeSlider> sound = ME::Object::FindObjectOfType<Game::SoundVolumeSlider>();
    ASSERT_FALSE(options.IsNull() || music.IsNull() || sound.IsNull()) << log.Text();
    // Injection runs over a few frames once the scene is in.
    for (int i = 0; i < 20 && !(Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(music.Get())) &&
                                Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(sound.Get())));
         ++i)
        controller.mirelDisplayLink()->Fire();
    ASSERT_TRUE(Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(options.Get()))) << log.Text();
    ASSERT_TRUE(Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(music.Get()))) << log.Text();
    ASSERT_TRUE(Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(sound.Get()))) << log.Text();
    ASSERT_FALSE(music->get_Slider().IsNull());
    ASSERT_FALSE(sound->get_Slider().IsNull());

    auto controllers = ME::Object::FindObjectsOfType<Game::AudioController>();
    ASSERT_EQ(controllers->GetLength(), 1);
    Ref<Game::AudioController> table = (*controllers)[0];
    const auto volumes = [&] {
        std::vector<float> found;
        for (const Ref<Game::AudioCategory>& category : *table->categories)
            found.push_back(category->get_Volume());
        return found;
    };
    const auto stored = [](const char* key) {
        return ME::PlayerPrefs::GetFloat(Ref<System::String>(System::String::New(key)), -1.0f);
    };
    // The categories in the table's order: Music, Ambience, SFX, UI.
    EXPECT_EQ(volumes(), (std::vector<float>{0.2f, 0.2f, 1.0f, 1.0f})) << log.Text();
    EXPECT_FLOAT_EQ(stored("MusicVolume"), 0.2f);
    EXPECT_FLOAT_EQ(stored("SoundVolume"), 1.0f);
    EXPECT_FLOAT_EQ(music->get_Slider()->get_value(), 0.2f);
    EXPECT_FLOAT_EQ(sound->get_Slider()->get_value(), 1.0f);

    music->get_Slider()->set_value(0.6f);
    EXPECT_EQ(volumes(), (std::vector<float>{0.6f, 0.6f, 1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(stored("MusicVolume"), 0.6f);
    EXPECT_FLOAT_EQ(stored("SoundVolume"), 1.0f);

    sound->get_Slider()->set_value(0.25f);
    EXPECT_EQ(volumes(), (std::vector<float>{0.6f, 0.6f, 0.25f, 0.25f}));
    EXPECT_FLOAT_EQ(stored("MusicVolume"), 0.6f);
    EXPECT_FLOAT_EQ(stored("SoundVolume"), 0.25f);
    EXPECT_FALSE(Contains(log.Text(), "Exception")) << log.Text();
}

// The volumes the player stored on the options screen reach a level's own controller, which the
// level's copy of the sound table brings with the content's volumes: the level's music and
// ambience play at the stored music volume, its effects and interface sounds at the sound volume.
TEST_F(GameContent, ALevelsSoundCategoriesTakeTheStoredVolumes)
{
    namespace ME = MirelEngine;
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    const auto key = [](const char* name) { return Ref<System::String>(System::String::New(name)); };
    ME::PlayerPrefs::SetFloat(key("MusicVolume"), 0.0f);
    ME::PlayerPrefs::SetFloat(key("SoundVolume"), 0.5f);
    ME::PlayerPrefs::Save();
    FireIntoTheLevel("W1L1");
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "W1L1") << log.Text();
    // Injection runs over a few frames once the scene is in.
    for (int i = 0; i < 20; ++i)
        controller.mirelDisplayLink()->Fire();
    auto controllers = ME::Object::FindObjectsOfType<Game::AudioController>();
    ASSERT_EQ(controllers->GetLength(), 1) << log.Text();
    std::vector<std::pair<std::string, float>> volumes;
    for (const Ref<Game::AudioCategory>& category : *(*controllers)[0]->categories)
        volumes.emplace_back(Utf8(category->name), category->get_Volume());
    const std::vector<std::pair<std::string, float>> expected = {
        {"Music", 0.0f}, {"Ambience", 0.0f}, {"SFX", 0.5f}, {"UI", 0.5f}};
    EXPECT_EQ(volumes, expected) << log.Text();
    ME::PlayerPrefs::DeleteKey(key("MusicVolume"));
    ME::PlayerPrefs::DeleteKey(key("SoundVolume"));
    ME::PlayerPrefs::Save();
    EXPECT_FALSE(Contains(log.Text(), "Exception")) << log.Text();
}

// The title's button and the screen it opens carry one name, in each language: the screen's
// heading says what the button said.
TEST_F(GameContent, TheOptionsScreensHeadingNamesItAsTheTitlesButtonDoes)
{
    namespace ME = MirelEngine;
    LogCapture log;
    Launch();
    if (!m_HostStarted)
        return;
    ASSERT_TRUE(IsEngineStarted());
    FireUntilTheMenu();
    ASSERT_EQ(GetRuntimeSceneManager()->GetActiveScene()->GetName(), "Menu") << log.Text();
    Ref<Tarnwell::KeyedValues> screens = ME::Object::FindObjectOfType<Tarnwell::KeyedValues>();
    Ref<Game::LocalizationService> localization = ME::Object::FindObjectOfType<Game::LocalizationService>();
    ASSERT_FALSE(screens.IsNull() || localization.IsNull()) << log.Text();
    for (int i = 0; i < 20 && !Tarnwell::InjectableBehaviour::IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(screens.Get())); ++i)
        controller.mirelDisplayLink()->Fire();
    // The label shown by the active object at `path` on the screen `screen`.
    const auto shown = [&](const char* screen, const char* path) {
        screens->SetValue(Ref<System::String>(System::String::New("Screen")), Ref<System::String>(System::String::New(screen)));
        controller.mirelDisplayLink()->Fire();
        Ref<ME::GameObject> label = ME::GameObject::Find(Ref<System::String>(System::String::New(path)));
        if (label.IsNull() || label->GetComponent<ME::UI::Text>().IsNull())
            return std::string("<no label at ") + path + ">";
        return Utf8(label->GetComponent<ME::UI::Text>()->get_text());
    };
    for (const char* language : {"en", "de"})
    {
        SCOPED_TRACE(language);
        ASSERT_TRUE(localization->Load(Ref<System::String>(System::String::New(language)))) << log.Text();
        const std::string button = shown("Title", "Options/Label");
        EXPECT_EQ(shown("Options", "Settings Title"), button);
        EXPECT_NE(button.find("Option"), std::string::npos) << button;
    }
}
} // namespace
