/*
 * Carries volumes between the stored preferences, the controller's categories and the sliders.
 * Each behaviour hands injection a coroutine that yields for its dependencies and then finishes
 * the set-up. AudioOptions creates the preference objects, and a slider's Fill keeps a reference
 * to one of them, so the options' SetUp has to come before Fill. After that Apply moves the stored
 * value out to the categories and the slider, while OnSliderChanged moves the slider's value to
 * the categories and into the store.
 */
#include "Game/Audio/AudioOptions.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Game/Framework/Audio/AudioController.h"
#include "Game/Persistence/PrefsValue.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Persistence::PrefsBool;
using Persistence::PrefsFloat;

namespace
{
// These must equal the controller's category names exactly. SetUp raises for a name without a
// category, while a slider's Fill merely finds fewer categories.
constexpr const char* kMusicCategories[] = {"Music", "Ambience"};
constexpr const char* kSoundCategories[] = {"SFX", "UI"};

template <size_t N>
Ref<AudioOptions::NameArray> NamesOf(const char* const (&names)[N])
{
    Ref<AudioOptions::NameArray> array = AudioOptions::NameArray::New(static_cast<int32_t>(N));
    for (size_t i = 0; i < N; ++i)
        (*array)[static_cast<int32_t>(i)] = System::String::New(names[i]);
    return array;
}

Ref<System::String> Key(const char* key)
{
    return Ref<System::String>(System::String::New(key));
}

// The first category of the name, as the options' set-up takes it; a name the controller lacks
// is an error in the game's data, raised as a sequence without a match.
Ref<AudioCategory> FirstCategoryNamed(const Ref<AudioController>& controller, const Ref<System::String>& name)
{
    // With two categories of one name only the first is set here, whereas a slider's Fill takes
    // both. A controller without a category array ends in the same exception as an unknown name.
    if (!controller->categories.IsNull())
        for (const Ref<AudioCategory>& category : *controller->categories)
            if (!category.IsNull() && System::String::Equals(category->name, name))
                return category;
    SR::Raise<System::InvalidOperationException>("Sequence contains no matching element");
}

void SetVolumes(const Ref<AudioController>& controller, const Ref<AudioOptions::NameArray>& names, float volume)
{
    for (const Ref<System::String>& name : *names)
        FirstCategoryNamed(controller, name)->set_Volume(volume);
}

// The reference is taken by value so that the coroutine's frame holds its own copy: the body goes
// on after DeclareDependencies has returned.
Ref<System::Collections::IEnumerator> AudioOptionsSetUp(Ref<AudioOptions> options)
{
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(
        Tarnwell::InjectableBehaviour::Inject<AudioController>(Ref<Tarnwell::InjectableBehaviour>(options.Get()),
                                                               options->controller));
    options->SetUp();
}

Ref<System::Collections::IEnumerator> VolumeSliderSetUp(Ref<VolumeSlider> slider)
{
    Ref<Tarnwell::InjectableBehaviour> self(slider.Get());
    // Both are awaited in one step because Fill needs both: the controller for its categories, the
    // options for the volume setting.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Combine2(
        Tarnwell::InjectableBehaviour::Inject<AudioController>(self, slider->controller),
        Tarnwell::InjectableBehaviour::Inject<AudioOptions>(self, slider->options)));
    slider->FindSlider();
    slider->Fill();
}
} // namespace

Ref<AudioOptions::NameArray> AudioOptions::MusicCategoryNames()
{
    return NamesOf(kMusicCategories);
}

Ref<AudioOptions::NameArray> AudioOptions::SoundCategoryNames()
{
    return NamesOf(kSoundCategories);
}

Ref<Tarnwell::DependencySet> AudioOptions::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&AudioOptionsSetUp>(Ref<AudioOptions>(this)).GetObject());
}

void AudioOptions::SetUp()
{
    optionA = SR::New<PrefsBool>(Key(kOptionAKey), true);
    optionB = SR::New<PrefsBool>(Key(kOptionBKey), false);
    optionC = SR::New<PrefsBool>(Key(kOptionCKey), false);
    optionD = SR::New<PrefsBool>(Key(kOptionDKey), false);
    musicVolume = SR::New<PrefsFloat>(Key(kMusicVolumeKey), kDefaultMusicVolume);
    soundVolume = SR::New<PrefsFloat>(Key(kSoundVolumeKey), kDefaultSoundVolume);
    // This option is on in every session, whatever was stored before.
    optionC->Set(true);
    // Read after the Set above, so the plain field carries the forced value.
    optionCValue = optionC->Get();
    // By now the preferences exist, so a missing controller raises with them made and no category
    // touched.
    if (controller.IsNull())
        SR::ThrowNullReference();
    // Music goes first: if the controller lacked only "UI", the exception would come after Music,
    // Ambience and SFX had their new volumes.
    SetVolumes(controller, MusicCategoryNames(), musicVolume->Get());
    SetVolumes(controller, SoundCategoryNames(), soundVolume->Get());
}

Ref<Tarnwell::DependencySet> VolumeSlider::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&VolumeSliderSetUp>(Ref<VolumeSlider>(this)).GetObject());
}

void VolumeSlider::Fill()
{
    if (controller.IsNull())
        SR::ThrowNullReference();
    Ref<AudioOptions::NameArray> names = GetCategoryNames();
    int32_t count = 0;
    Ref<CategoryArray> all = controller->categories;
    // Used for both passes below, the first to size the fixed-length array and the second to fill
    // it, so the index ends exactly at the count. With controller categories Music, SFX, Ambience
    // and UI, the music slider counts 2 and stores Music, then Ambience. A null name list matches
    // nothing and gives an empty array, not null.
    const auto named = [&](const Ref<AudioCategory>& category) {
        if (category.IsNull() || names.IsNull())
            return false;
        for (const Ref<System::String>& name : *names)
            if (System::String::Equals(category->name, name))
                return true;
        return false;
    };
    if (!all.IsNull())
        for (const Ref<AudioCategory>& category : *all)
            count += named(category) ? 1 : 0;
    Ref<CategoryArray> found = CategoryArray::New(count);
    int32_t at = 0;
    if (!all.IsNull())
        for (const Ref<AudioCategory>& category : *all)
            if (named(category))
                (*found)[at++] = category;
    categories = found;
    // This can raise when the options are missing. On a first Fill the setting then stays null,
    // and Apply and OnSliderChanged keep returning early.
    setting = GetVolumeSetting();
}

void VolumeSlider::OnEnableEx()
{
    SliderSettingBehaviour::OnEnableEx();
    if (IsDependencyReady(Ref<Tarnwell::InjectableBehaviour>(options.Get())))
        Apply();
}

void VolumeSlider::Apply()
{
    if (categories.IsNull() || setting.IsNull())
        return;
    const float volume = setting->Get();
    // The elements need no null check, as Fill stores only categories that are not null.
    for (const Ref<AudioCategory>& category : *categories)
        category->set_Volume(volume);
    set_Value(volume);
}

void VolumeSlider::OnSliderChanged(float /*value*/)
{
    // An event that comes before Fill has no setting to write to, so it cannot replace the stored
    // volume.
    if (categories.IsNull() || setting.IsNull())
        return;
    // The slider's own value, which is what the player sees, whatever the event carried.
    const float volume = get_Value();
    // The categories first: the setting's listeners (the music starter) play at the new volume,
    // and a play at the old volume of 0 would be refused as silent.
    for (const Ref<AudioCategory>& category : *categories)
        category->set_Volume(volume);
    setting->Set(volume);
}

// Hands out the options' own preference object, not a copy, so a value set through the slider is
// the one the options read. It is null until the options' SetUp has run.
Ref<Persistence::PrefsFloat> MusicVolumeSlider::GetVolumeSetting()
{
    if (options.IsNull())
        SR::ThrowNullReference();
    return options->musicVolume;
}

Ref<Persistence::PrefsFloat> SoundVolumeSlider::GetVolumeSetting()
{
    if (options.IsNull())
        SR::ThrowNullReference();
    return options->soundVolume;
}

} // namespace Game
