#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Persistence/PrefsValue.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "ScriptAPI/UI/Controls/Toggle.h"

// The profile's saved switches on the screen. The toggle shows the inverse of its switch: a switch
// stored as true shows an unticked toggle, and ticking the toggle stores false. The debug twin flips its switch from a button instead and says
// what it set. Both need their setting; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class SavedSwitchToggle : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedSwitchToggle, Tarnwell::InjectableBehaviour, "Game", "SavedSwitchToggle")
    SavedSwitchToggle() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::UI::Toggle>, toggle);
    MIREL_FIELD(Ref<Persistence::PrefsBool>, setting);

    // Two steps: nothing to wait for, then the toggle shows the inverse of the stored switch and
    // starts writing its changes back.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    void ShowSetting();
    MIREL_METHOD(ShowSetting)

    void OnToggleChanged(bool isOn);
    MIREL_METHOD(OnToggleChanged)

    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)

private:
    Ref<MirelEngine::EventActionT<bool>> ChangeListener();
};

class SavedSwitchDebugToggle : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SavedSwitchDebugToggle, Tarnwell::InjectableBehaviour, "Game",
                                    "SavedSwitchDebugToggle")
    SavedSwitchDebugToggle() : InjectableBehaviour() {}

    static constexpr const char* kSwitchedOn = "Saved switch on";
    static constexpr const char* kSwitchedOff = "Saved switch off";

    MIREL_FIELD(Ref<Persistence::PrefsBool>, setting);
    MIREL_FIELD(bool, current) = false;

    bool get_Current() const { return current; }
    void set_Current(bool value) { current = value; }
    MIREL_METHOD(get_Current)
    MIREL_METHOD(set_Current)

    // Stores the inverse of the stored switch, reads it back into current and logs the new value.
    void Toggle();
    MIREL_METHOD(Toggle)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

// The debug screen's fixed texts beside the switches: the heading and the rows it lists.
class SavedSwitchDebugTexts : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SavedSwitchDebugTexts, MirelEngine::MonoBehaviour, "Game", "SavedSwitchDebugTexts")
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    MIREL_STATIC_FIELD(Ref<TextArray>, headings);
    MIREL_STATIC_FIELD(Ref<TextArray>, rows);

    // Made on first use.
    static Ref<TextArray> GetHeadings();
    static Ref<TextArray> GetRows();
    MIREL_METHOD(GetHeadings)
    MIREL_METHOD(GetRows)
};

} // namespace Game
