#include "Game/Audio/AudioOptions.h"
#include "Game/Audio/AudioTestButtons.h"
#include "Game/Audio/GameSoundTrigger.h"
#include "Game/Audio/MusicStarter.h"
#include "Game/LevelState/LevelStateMachine.h"
#include "Game/UI/MusicPlaylist.h"
#include "ScriptAPI/Audio/AudioListener.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "Tests/Game/Framework/AudioToolkitTestFixture.h"
#include "Tests/ScriptAPI/ScriptAPITestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"
#include "Game/Persistence/PrefsValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace audio_options_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::AudioCategory;
using Game::AudioController;
using Game::AudioItem;
using Game::AudioObject;
using Game::AudioOptions;
using Game::LevelState;
using SR::Ref;

// A volume slider whose list names no category of the controller; it stands for the sound volume.
class UnmatchedVolumeSlider final : public Game::VolumeSlider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UnmatchedVolumeSlider, Game::VolumeSlider, "AudioOptionsTests",
                                    "UnmatchedVolumeSlider")
    UnmatchedVolumeSlider() : VolumeSlider() {}

    Ref<AudioOptions::NameArray> GetCategoryNames() override
    {
        Ref<AudioOptions::NameArray> names = AudioOptions::NameArray::New(1);
        (*names)[0] = System::String::New("Voices");
        return names;
    }
    Ref<Game::Persistence::PrefsFloat> GetVolumeSetting() override { return options->soundVolume; }
    MIREL_METHOD(GetCategoryNames)
    MIREL_METHOD(GetVolumeSetting)
};

void RegisterAudioOptionsTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<UnmatchedVolumeSlider>(image);
}

float StoredFloat(const char* key)
{
    return ME::PlayerPrefs::GetFloat(System::String::New(key), -1.0f);
}

int32_t StoredInt(const char* key)
{
    return ME::PlayerPrefs::GetInt(System::String::New(key), -1);
}

// The audio toolkit's headless engine with a listener and a controller whose categories are
// given by name and volume, each holding the items listed for it. The options go on the
// controller's object and the sliders and starter below it, where their injection finds both.
class AudioOptionsTest : public audio_toolkit_test::AudioToolkitTest
{
protected:
    static void SetUpTestSuite() { OpenAssemblies("AudioOptionsTests.dll", &RegisterAudioOptionsTestClasses); }

    struct CategorySpec
    {
        const char* name;
        float volume;
        std::vector<const char*> items;
    };

    Ref<AudioController> MakeCategories(const std::vector<CategorySpec>& specs)
    {
        MakeGameObject("Ears")->AddComponent(SR::TypeOf<ME::AudioListener>());
        Ref<ME::AudioClip> clip = MakeConstantClip(kRate * 4, 0.5);
        Ref<ME::GameObject> holder = MakeGameObject("Audio");
        holder->SetActive(false);
        Ref<AudioController> controller = AddScript<AudioController>(holder);
        controller->audioObjectTemplate = MakeTemplate();
        controller->categories = AudioController::CategoryArray::New(int32_t(specs.size()));
        for (size_t c = 0; c < specs.size(); ++c)
        {
            Ref<AudioCategory> category = SR::New<AudioCategory>(controller);
            category->name = Text(specs[c].name);
            category->volume = specs[c].volume;
            category->items = AudioCategory::ItemArray::New(int32_t(specs[c].items.size()));
            for (size_t i = 0; i < specs[c].items.size(); ++i)
            {
                Ref<AudioItem> item = MakeItem(specs[c].items[i], {clip});
                item->minReplayInterval = 0.0f;
                (*category->items)[int32_t(i)] = item;
            }
            (*controller->categories)[int32_t(c)] = category;
        }
        holder->SetActive(true);
        Step(2);
        m_Audio = holder;
        return controller;
    }
    // The four categories of the game's sound table, none at the options' volumes.
    Ref<AudioController> MakeGameCategories()
    {
        return MakeCategories({{"Music", 0.7f, {"theme"}},
                               {"Ambience", 0.8f, {"wind"}},
                               {"SFX", 0.5f, {"ding"}},
                               {"UI", 0.4f, {"click"}}});
    }
    std::vector<float> Volumes(const Ref<AudioController>& controller)
    {
        std::vector<float> volumes;
        for (const Ref<AudioCategory>& category : *controller->categories)
            volumes.push_back(category->get_Volume());
        return volumes;
    }
    Ref<AudioOptions> MakeOptions()
    {
        Ref<AudioOptions> options = AddScript<AudioOptions>(m_Audio);
        Step(2);
        return options;
    }
    // A slider of the class on an object of its own with the scene's stored listener to its
    // handler standing in as a runtime one.
    template <class Slider>
    std::pair<Ref<ME::UI::Slider>, Ref<Slider>> MakeSlider()
    {
        Ref<ME::GameObject> holder = MakeGameObject("Slider", m_Audio);
        holder->SetActive(false);
        Ref<ME::UI::Slider> slider = AddScript<ME::UI::Slider>(holder);
        Ref<Slider> binding = AddScript<Slider>(holder);
        slider->get_onValueChanged()->AddRuntimeListener(
            ME::EventActionT<float>::Bind<&Game::VolumeSlider::OnSliderChanged>(
                Ref<Game::VolumeSlider>(binding.Get())));
        holder->SetActive(true);
        Step(2);
        return {slider, binding};
    }
    static float SourceVolume(const Ref<AudioObject>& object) { return object->get_primarySource()->get_volume(); }

    Ref<ME::GameObject> m_Audio;
};

// --- Audio options ---

// A fresh install: the music and ambience take 0.2, the effects and interface sounds 1.0, and the
// store then holds both volumes and the forced option, on. Stored values win over the defaults, but
// the forced option is on again.
TEST_F(AudioOptionsTest, AFreshInstallSetsTheDefaultVolumesAndStoresThem)
{
    Ref<AudioController> controller = MakeGameCategories();
    Ref<AudioOptions> options = MakeOptions();
    ASSERT_EQ(options->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
    EXPECT_EQ(Volumes(controller), (std::vector<float>{0.2f, 0.2f, 1.0f, 1.0f}));
    EXPECT_EQ(StoredFloat(AudioOptions::kMusicVolumeKey), 0.2f);
    EXPECT_EQ(StoredFloat(AudioOptions::kSoundVolumeKey), 1.0f);
    // The forced option is written; the other three are stored once something reads them.
    EXPECT_EQ(StoredInt(AudioOptions::kOptionCKey), 1);
    EXPECT_EQ(StoredInt(AudioOptions::kOptionAKey), -1);
    EXPECT_TRUE(options->optionA->Get());
    EXPECT_FALSE(options->optionB->Get());
    EXPECT_FALSE(options->optionD->Get());
    EXPECT_EQ(StoredInt(AudioOptions::kOptionAKey), 1);
    EXPECT_EQ(StoredInt(AudioOptions::kOptionBKey), 0);
    EXPECT_EQ(StoredInt(AudioOptions::kOptionDKey), 0);
    EXPECT_TRUE(options->optionCValue);

    ME::PlayerPrefs::SetFloat(Text(AudioOptions::kMusicVolumeKey), 0.6f);
    ME::PlayerPrefs::SetFloat(Text(AudioOptions::kSoundVolumeKey), 0.3f);
    ME::PlayerPrefs::SetInt(Text(AudioOptions::kOptionCKey), 0);
    options->optionCValue = false;
    options->SetUp();
    EXPECT_EQ(Volumes(controller), (std::vector<float>{0.6f, 0.6f, 0.3f, 0.3f}));
    EXPECT_EQ(StoredInt(AudioOptions::kOptionCKey), 1);
    EXPECT_TRUE(options->optionCValue);
}

// A listed category the controller lacks ends the set-up with an error: what was set before it
// keeps the new volume, the rest their own.
TEST_F(AudioOptionsTest, ASetUpWithAMissingCategoryFailsAndTheRestKeepTheirVolumes)
{
    Ref<AudioController> controller = MakeCategories({{"Music", 0.7f, {}}, {"SFX", 0.5f, {}}, {"UI", 0.4f, {}}});
    TakeLog();
    Ref<AudioOptions> options = MakeOptions();
    EXPECT_TRUE(Contains(TakeLog(), "Sequence contains no matching element"));
    EXPECT_EQ(Volumes(controller), (std::vector<float>{0.2f, 0.5f, 0.4f}));
    EXPECT_EQ(script_api_test::Raised([&] { options->SetUp(); }),
              std::make_pair(std::string("InvalidOperationException"),
                             std::string("Sequence contains no matching element")));
    EXPECT_EQ(Volumes(controller), (std::vector<float>{0.2f, 0.5f, 0.4f}));
}

// --- Volume sliders and the music starter ---

// The music slider at 0 silences the playing music and ambience at once and stores 0; the effects
// keep their volume. Raised again, the starter plays the stopped music anew, from its sub-item
// with random starts for the plays after it; lowering it starts nothing, and a starter enabled
// while the music plays does not restart it.
TEST_F(AudioOptionsTest, TheMusicSliderSilencesMusicAndTheStarterStartsItAgainAboveZero)
{
    MakeGameCategories();
    Ref<Game::MusicPlaylist> playlist = AddScript<Game::MusicPlaylist>(m_Audio);
    playlist->nowPlaying = Text("theme");
    MakeOptions();
    auto [slider, binding] = MakeSlider<Game::MusicVolumeSlider>();
    EXPECT_FLOAT_EQ(slider->get_value(), 0.2f);
    Ref<Game::MusicStarter> starter = AddScript<Game::MusicStarter>(MakeGameObject("Starter", m_Audio));
    Step(2);
    ASSERT_EQ(starter->get_State(), Tarnwell::OperationState::Completed) << TakeLog();
    ASSERT_TRUE(AudioController::IsPlaying(Text("theme"))) << TakeLog();
    Ref<AudioObject> theme = AudioController::CurrentMusic();
    EXPECT_TRUE(theme->get_subItem()->randomStart);
    Ref<AudioObject> wind = AudioController::Play(Text("wind"));
    Ref<AudioObject> ding = AudioController::Play(Text("ding"));
    ASSERT_FALSE(wind.IsNull());
    ASSERT_FALSE(ding.IsNull());
    EXPECT_FLOAT_EQ(SourceVolume(theme), std::pow(0.2f, 1.6f));
    const float dingVolume = SourceVolume(ding);

    slider->set_value(0.0f);
    EXPECT_EQ(SourceVolume(theme), 0.0f);
    EXPECT_EQ(SourceVolume(wind), 0.0f);
    EXPECT_EQ(SourceVolume(ding), dingVolume);
    EXPECT_EQ(StoredFloat(AudioOptions::kMusicVolumeKey), 0.0f);

    AudioController::StopMusic(0.0f);
    Step(2);
    ASSERT_FALSE(AudioController::IsPlaying(Text("theme")));
    slider->set_value(0.0f);
    Step(1);
    EXPECT_FALSE(AudioController::IsPlaying(Text("theme")));
    slider->set_value(0.5f);
    EXPECT_TRUE(AudioController::IsPlaying(Text("theme")));
    EXPECT_EQ(AudioController::GetPlayingAudioObjectsCount(Text("theme"), false), 1);
    EXPECT_FLOAT_EQ(SourceVolume(AudioController::CurrentMusic()), std::pow(0.5f, 1.6f));
    EXPECT_TRUE(AudioController::CurrentMusic()->get_subItem()->randomStart);

    starter->set_enabled(false);
    starter->set_enabled(true);
    slider->set_value(0.8f);
    EXPECT_EQ(AudioController::GetPlayingAudioObjectsCount(Text("theme"), false), 1);

    // Gone with its object, the starter hears the volume no more.
    AudioController::StopMusic(0.0f);
    Step(2);
    ME::Object::DestroyImmediate(Ref<ME::Object>(starter->get_gameObject().Get()), false);
    slider->set_value(0.6f);
    EXPECT_FALSE(AudioController::IsPlaying(Text("theme")));
}

// A slider whose list names no category stores its value and changes no volume.
TEST_F(AudioOptionsTest, ASliderMatchingNoCategoryStoresButChangesNoVolume)
{
    Ref<AudioController> controller = MakeGameCategories();
    MakeOptions();
    auto [slider, binding] = MakeSlider<UnmatchedVolumeSlider>();
    ASSERT_FALSE(binding->categories.IsNull());
    EXPECT_EQ(binding->categories->GetLength(), 0);
    slider->set_value(0.3f);
    EXPECT_EQ(StoredFloat(AudioOptions::kSoundVolumeKey), 0.3f);
    EXPECT_EQ(Volumes(controller), (std::vector<float>{0.2f, 0.2f, 1.0f, 1.0f}));

    // The sound slider moves only its own categories.
    auto [soundSlider, sound] = MakeSlider<Game::SoundVolumeSlider>();
    EXPECT_FLOAT_EQ(soundSlider->get_value(), 0.3f);
    soundSlider->set_value(0.9f);
    EXPECT_EQ(Volumes(controller), (std::vector<float>{0.2f, 0.2f, 0.9f, 0.9f}));
    EXPECT_EQ(StoredFloat(AudioOptions::kSoundVolumeKey), 0.9f);
}

// --- Game sound triggers ---

// Without a controller nothing plays and none is made. With one, a play starts only while the
// level drives (state 4), and a stop works in every state; a dead level plays nothing.
TEST_F(AudioOptionsTest, AGameSoundTriggerPlaysOnlyWhileDrivingAndStopsInEveryState)
{
    Ref<ME::GameObject> level = MakeGameObject("Level");
    Ref<Game::LevelStateMachine> machine = AddScript<Game::LevelStateMachine>(level);
    Ref<Game::GameSoundTrigger> trigger = AddScript<Game::GameSoundTrigger>(level);
    Step(2);
    ASSERT_EQ(trigger->level.Get(), machine.Get());
    machine->state = int32_t(LevelState::Driving);
    EXPECT_TRUE(trigger->Play(Text("ding")).IsNull());
    EXPECT_FALSE(Game::GameSoundTrigger::Stop(Text("ding")));
    EXPECT_FALSE(Game::GameSoundTrigger::IsPlaying(Text("ding")));
    EXPECT_TRUE(AudioController::get_InstanceIfExists().IsNull());

    MakeGameCategories();
    const LevelState states[] = {LevelState::StartBuilding,   LevelState::StartReplay,  LevelState::Building,
                                 LevelState::BuildingOverlay, LevelState::Driving,      LevelState::Paused,
                                 LevelState::Result,          LevelState::ResultPaused, LevelState::StartDriving};
    for (LevelState state : states)
    {
        machine->state = int32_t(state);
        const bool driving = state == LevelState::Driving;
        EXPECT_EQ(trigger->Play(Text("ding")).IsNull(), !driving) << int(state);
        EXPECT_EQ(trigger->PlayAtTransform(Text("ding"), level->get_transform()).IsNull(), !driving) << int(state);
        EXPECT_EQ(Game::GameSoundTrigger::IsPlaying(Text("ding")), driving) << int(state);
        Step(1);

        machine->state = int32_t(LevelState::Driving);
        ASSERT_FALSE(trigger->Play(Text("ding")).IsNull()) << int(state);
        machine->state = int32_t(state);
        EXPECT_TRUE(Game::GameSoundTrigger::Stop(Text("ding"))) << int(state);
        Step(2);
        EXPECT_FALSE(Game::GameSoundTrigger::IsPlaying(Text("ding"))) << int(state);
    }

    machine->state = int32_t(LevelState::Driving);
    ME::Object::DestroyImmediate(Ref<ME::Object>(machine.Get()), false);
    EXPECT_TRUE(trigger->Play(Text("ding")).IsNull());
}

// --- Test panel ---

// The panel's buttons reach the immediate-mode GUI, which refuses them outside its pass and plays
// nothing.
TEST_F(AudioOptionsTest, TheTestButtonsReachTheGuiAndPlayNothingOutsideItsPass)
{
    MakeGameCategories();
    Ref<Game::AudioTestButtons> panel = AddScript<Game::AudioTestButtons>(MakeGameObject("Panel"));
    EXPECT_EQ(script_api_test::Raised([&] { panel->OnGUI(); }),
              std::make_pair(std::string("ArgumentException"),
                             std::string("You can only call GUI functions from inside OnGUI.")));
    EXPECT_TRUE(AudioController::GetPlayingAudioObjects(false)->Count() == 0);
}

} // namespace audio_options_test
