// The option controls' bases on the framework's headless engine: the slider base's step within
// the slider's own limits and interactable flag, and the toggle base's injected options holder
// and own toggle, as a subclass that copies one stored switch uses them.

#include "Game/Persistence/GameOptions.h"
#include "Game/Persistence/PrefsValue.h"
#include "Game/Utilities/SliderSettingBehaviour.h"
#include "Game/Persistence/ToggleSettingBehaviour.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/PlayerPrefs.h"
#include "ScriptAPI/UI/Controls/Slider.h"
#include "ScriptAPI/UI/Controls/Toggle.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

namespace setting_base_test
{
using Mirel::ScriptRuntime::Ref;

// The shape the game's boolean option toggles take: the base's declaration first, then the
// stored switch into the toggle, and the toggle's changes back into the switch.
class StoredSwitchToggle final : public Game::ToggleSettingBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StoredSwitchToggle, Game::ToggleSettingBehaviour, "SettingBaseTests",
                                    "StoredSwitchToggle")
    StoredSwitchToggle() : ToggleSettingBehaviour() {}

    // The listener goes on before the stored value is shown, so a set_isOn that changes the toggle
    // also runs OnChanged. That does no harm to the store: it writes back the same value that Get
    // has just returned.
    void Show()
    {
        toggle->onValueChanged->AddRuntimeListener(
            MirelEngine::EventActionT<bool>::Bind<&StoredSwitchToggle::OnChanged>(Ref<StoredSwitchToggle>(this)));
        toggle->set_isOn(settings->option->Get());
    }
    void OnChanged(bool isOn) { settings->option->Set(isOn); }
    MIREL_METHOD(Show)
    MIREL_METHOD(OnChanged)

    static Ref<System::Collections::IEnumerator> SetUp(Ref<StoredSwitchToggle> self)
    {
        // The qualified name calls the base's version directly. A plain call would dispatch to the
        // override below, which makes another SetUp, and so on without end. The base's step has to
        // finish before Show runs, because Show dereferences both toggle and settings.
        co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(self->ToggleSettingBehaviour::DeclareDependencies());
        self->Show();
    }
    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        // Hands the SetUp coroutine out as this control's dependency set, so whoever steps through
        // the set also runs Show at its end.
        return Ref<Tarnwell::DependencySet>(
            Mirel::ScriptRuntime::MakeEnumerable<&StoredSwitchToggle::SetUp>(Ref<StoredSwitchToggle>(this)).GetObject());
    }
    MIREL_METHOD(DeclareDependencies)
};

void RegisterClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    Mirel::ScriptRuntime::RegisterClass<StoredSwitchToggle>(image);
}
} // namespace setting_base_test

namespace
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using SR::Ref;

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

class SettingBaseTest : public framework_test::FrameworkTest
{
protected:
    // The registration callback makes StoredSwitchToggle known to the runtime along with the
    // opened assemblies, which the toggle test needs before it adds that script to an object.
    static void SetUpTestSuite() { OpenAssemblies("SettingBaseTests.dll", &setting_base_test::RegisterClasses); }
};

TEST_F(SettingBaseTest, SliderSettingBehaviourAdjustStepsWithinTheSlidersLimitsOnlyWhileInteractable)
{
    Ref<ME::GameObject> holder = MakeGameObject("Volume");
    // Kept inactive while the components are added, so that injection has not yet run when Adjust
    // is first called.
    holder->SetActive(false);
    Ref<ME::UI::Slider> slider = AddScript<ME::UI::Slider>(holder);
    Ref<Game::SliderSettingBehaviour> setting = AddScript<Game::SliderSettingBehaviour>(holder);
    // Before injection there is no slider to move.
    EXPECT_THROW(setting->Adjust(0.1f), SR::ManagedException);
    holder->SetActive(true);
    // Gives the injection started by the activation frames to run in; get_Slider is read only
    // afterwards.
    Frames(2);
    ASSERT_EQ(setting->get_Slider().Get(), slider.Get());

    struct Case
    {
        float start, delta;
        bool interactable, whole;
        float expected;
    };
    // In order: 0.9 + 0.25 = 1.15 is held at 1; 0.9 - 0.25 = 0.65 stays as it is; 0.1 - 0.25 =
    // -0.15 is held at 0; a slider that is not interactable keeps its 0.9; and with whole numbers
    // 0 + 0.6 is rounded to 1.
    const Case cases[] = {
        {0.9f, 0.25f, true, false, 1.0f},    {0.9f, -0.25f, true, false, 0.65f}, {0.1f, -0.25f, true, false, 0.0f},
        {0.9f, 0.25f, false, false, 0.9f},   {0.0f, 0.6f, true, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.delta << " " << c.interactable << c.whole);
        // Whole numbers are off while the start is set, or a start of 0.9 would be rounded before
        // the step. The case's own flags follow once the start is in place.
        slider->set_wholeNumbers(false);
        slider->set_interactable(true);
        slider->set_value(c.start);
        slider->set_wholeNumbers(c.whole);
        slider->set_interactable(c.interactable);
        setting->Adjust(c.delta);
        EXPECT_FLOAT_EQ(slider->get_value(), c.expected);
    }

    // On an object without a slider the step refuses and changes nothing.
    Ref<Game::SliderSettingBehaviour> lonely = AddScript<Game::SliderSettingBehaviour>(MakeGameObject("Bare"));
    Frames(2);
    EXPECT_TRUE(lonely->get_Slider().IsNull());
    EXPECT_THROW(lonely->Adjust(0.1f), SR::ManagedException);
}

TEST_F(SettingBaseTest, ToggleSettingBehaviourShowsTheStoredSwitchAndStoresEveryChange)
{
    constexpr const char* kKey = "SettingBaseTests.Switch";
    for (bool stored : {true, false})
    {
        SCOPED_TRACE(stored);
        ME::PlayerPrefs::SetInt(Text(kKey), stored ? 1 : 0);
        Ref<ME::GameObject> screen = MakeGameObject("Options");
        screen->SetActive(false);
        Ref<Game::Persistence::GameOptions> options = AddScript<Game::Persistence::GameOptions>(screen);
        // PrefsBool's second argument and the toggle's first state are both the opposite of the
        // stored value, so the later checks pass only if the value really came from PlayerPrefs.
        options->option = SR::New<Game::Persistence::PrefsBool>(Text(kKey), !stored);
        Ref<ME::GameObject> row = MakeGameObject("Row", screen);
        Ref<ME::UI::Toggle> toggle = AddScript<ME::UI::Toggle>(row);
        toggle->set_isOn(!stored);
        Ref<setting_base_test::StoredSwitchToggle> control = AddScript<setting_base_test::StoredSwitchToggle>(row);
        EXPECT_TRUE(control->toggle.IsNull());
        screen->SetActive(true);
        // Lets the control's SetUp run to its end: first the base's injection, then Show.
        Frames(2);

        EXPECT_EQ(control->toggle.Get(), toggle.Get());
        EXPECT_EQ(control->settings.Get(), options.Get());
        EXPECT_EQ(toggle->get_isOn(), stored);
        // The -1 tells a missing key apart from a stored 0.
        EXPECT_EQ(ME::PlayerPrefs::GetInt(Text(kKey), -1), stored ? 1 : 0) << "showing the switch changed it";
        // Changes the toggle as a user would; the listener added in Show must carry the new value
        // into PlayerPrefs.
        toggle->set_isOn(!stored);
        EXPECT_EQ(ME::PlayerPrefs::GetInt(Text(kKey), -1), stored ? 0 : 1);
    }
}

} // namespace
