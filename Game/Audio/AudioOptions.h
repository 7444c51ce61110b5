#pragma once

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Utilities/SliderSettingBehaviour.h"
#include "Platform/ScriptRuntime/ManagedArray.h"

// The player's audio settings: the stored music and sound volumes and four on/off options, kept in
// the player preferences under fixed keys, and the two volume sliders of the options screen. Once
// its controller is injected, AudioOptions pushes the two volumes into the controller's music and
// sound categories; a slider does the same for its own categories whenever it is enabled, and a
// move of the slider stores the value and sets those categories' volumes at once. Main thread.

namespace Game::Persistence
{
class PrefsBool;
class PrefsFloat;
} // namespace Game::Persistence

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AudioOptions : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioOptions, Tarnwell::InjectableBehaviour, "Game", "AudioOptions")
    AudioOptions() : InjectableBehaviour() {}

    using NameArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    // The preference keys: stored with the player's data, so they never change.
    static constexpr const char* kOptionAKey = "AudioOptionA";
    static constexpr const char* kOptionBKey = "AudioOptionB";
    static constexpr const char* kOptionCKey = "AudioOptionC";
    static constexpr const char* kOptionDKey = "AudioOptionD";
    static constexpr const char* kMusicVolumeKey = "MusicVolume";
    static constexpr const char* kSoundVolumeKey = "SoundVolume";
    static constexpr float kDefaultMusicVolume = 0.2f;
    static constexpr float kDefaultSoundVolume = 1.0f;

    MIREL_FIELD(Ref<Persistence::PrefsBool>, optionA);
    MIREL_FIELD(Ref<Persistence::PrefsBool>, optionB);
    MIREL_FIELD(Ref<Persistence::PrefsBool>, optionC);
    MIREL_FIELD(Ref<Persistence::PrefsBool>, optionD);
    MIREL_FIELD(Ref<Persistence::PrefsFloat>, musicVolume);
    MIREL_FIELD(Ref<Persistence::PrefsFloat>, soundVolume);
    MIREL_FIELD_F(Ref<AudioController>, controller, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(bool, optionCValue) = false;

    // The categories each volume sets: music with ambience, and the effects with the interface's
    // sounds. A new array each call, so that no caller can change the lists.
    static Ref<NameArray> MusicCategoryNames();
    static Ref<NameArray> SoundCategoryNames();
    MIREL_METHOD(MusicCategoryNames)
    MIREL_METHOD(SoundCategoryNames)

    // Makes the preferences and pushes the volumes into the controller's categories. A listed
    // name that the controller lacks raises InvalidOperationException: the categories already
    // set keep their new volumes, the rest their old ones.
    void SetUp();
    MIREL_METHOD(SetUp)

    // The controller, then SetUp.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

// One UI slider bound to one stored volume and the controller's categories of a fixed name list.
// OnSliderChanged is connected to the slider's value-changed event by a listener stored with the
// scene.
class VolumeSlider : public SliderSettingBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(VolumeSlider, SliderSettingBehaviour, "Game", "VolumeSlider")
    VolumeSlider() : SliderSettingBehaviour() {}

    using CategoryArray = AudioController::CategoryArray;

    MIREL_FIELD_F(Ref<AudioController>, controller, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<AudioOptions>, options, Mirel::ScriptRuntime::kFieldPrivate);
    // The controller's categories whose names are in the list, in the controller's order.
    MIREL_FIELD_F(Ref<CategoryArray>, categories, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Persistence::PrefsFloat>, setting, Mirel::ScriptRuntime::kFieldPrivate);

    // What the slider stands for.
    virtual Ref<AudioOptions::NameArray> GetCategoryNames() = 0;
    virtual Ref<Persistence::PrefsFloat> GetVolumeSetting() = 0;
    MIREL_METHOD(GetCategoryNames)
    MIREL_METHOD(GetVolumeSetting)

    // The stored volume to the categories and the slider.
    void Apply();
    MIREL_METHOD(Apply)
    // Ignored until the slider is filled; then the slider's value is stored and becomes the
    // categories' volume.
    void OnSliderChanged(float value);
    MIREL_METHOD(OnSliderChanged)
    // Finds the categories and the setting from the two hooks.
    void Fill();
    MIREL_METHOD(Fill)

    void OnEnableEx() override;
    MIREL_METHOD(OnEnableEx)
    // The base's slider, the controller and the options; then Fill.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

class MusicVolumeSlider final : public VolumeSlider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MusicVolumeSlider, VolumeSlider, "Game", "MusicVolumeSlider")
    MusicVolumeSlider() : VolumeSlider() {}

    Ref<AudioOptions::NameArray> GetCategoryNames() override { return AudioOptions::MusicCategoryNames(); }
    Ref<Persistence::PrefsFloat> GetVolumeSetting() override;
    MIREL_METHOD(GetCategoryNames)
    MIREL_METHOD(GetVolumeSetting)
};

class SoundVolumeSlider final : public VolumeSlider
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SoundVolumeSlider, VolumeSlider, "Game", "SoundVolumeSlider")
    SoundVolumeSlider() : VolumeSlider() {}

    Ref<AudioOptions::NameArray> GetCategoryNames() override { return AudioOptions::SoundCategoryNames(); }
    Ref<Persistence::PrefsFloat> GetVolumeSetting() override;
    MIREL_METHOD(GetCategoryNames)
    MIREL_METHOD(GetVolumeSetting)
};

} // namespace Game
