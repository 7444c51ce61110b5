#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "ScriptAPI/UI/Controls/Selectable.h"

// What the tutorial lets the player do: 23 numbered switches that game code reads before it lets
// the player act, and the tutorial's panel in the screen's popup layer. Every tutorial action that
// is not one of the tutorial's own commands is applied here as "Keyword" or "Keyword:value". A
// change is told to the listeners once, on the next frame. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TutorialRestrictions : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialRestrictions, Tarnwell::InjectableBehaviour, "Game", "TutorialRestrictions")
    TutorialRestrictions() : InjectableBehaviour() {}

    static constexpr int32_t kSwitchCount = 23;
    static constexpr const char* kPopupLayer = "PopupLayer";
    static constexpr const char* kMessagePanel = "MessagePanel";
    static constexpr const char* kInstructionPanel = "InstructionPanel";
    static constexpr const char* kPointerPanel = "PointerPanel";
    static constexpr const char* kUnknownKeyword = "TutorialRestrictions: unknown command ";
    static constexpr const char* kBadValue = "TutorialRestrictions: the value is neither true nor false in ";

    MIREL_FIELD_F(bool, dirty, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);

#define MIREL_TUTORIAL_SWITCH(n)                                                                                       \
    MIREL_FIELD(bool, allow##n) = false;                                                                               \
    bool get_Allow##n() const { return allow##n; }                                                                     \
    void set_Allow##n(bool value) { allow##n = value; }                                                                \
    MIREL_METHOD(get_Allow##n)                                                                                         \
    MIREL_METHOD(set_Allow##n)
    MIREL_TUTORIAL_SWITCH(0)
    MIREL_TUTORIAL_SWITCH(1)
    MIREL_TUTORIAL_SWITCH(2)
    MIREL_TUTORIAL_SWITCH(3)
    MIREL_TUTORIAL_SWITCH(4)
    MIREL_TUTORIAL_SWITCH(5)
    MIREL_TUTORIAL_SWITCH(6)
    MIREL_TUTORIAL_SWITCH(7)
    MIREL_TUTORIAL_SWITCH(8)
    MIREL_TUTORIAL_SWITCH(9)
    MIREL_TUTORIAL_SWITCH(10)
    MIREL_TUTORIAL_SWITCH(11)
    MIREL_TUTORIAL_SWITCH(12)
    MIREL_TUTORIAL_SWITCH(13)
    MIREL_TUTORIAL_SWITCH(14)
    MIREL_TUTORIAL_SWITCH(15)
    MIREL_TUTORIAL_SWITCH(16)
    MIREL_TUTORIAL_SWITCH(17)
    MIREL_TUTORIAL_SWITCH(18)
    MIREL_TUTORIAL_SWITCH(19)
    MIREL_TUTORIAL_SWITCH(20)
    MIREL_TUTORIAL_SWITCH(21)
    MIREL_TUTORIAL_SWITCH(22)
#undef MIREL_TUTORIAL_SWITCH

    // The switch by number; a number outside 0-22 reads as on and is never written.
    bool GetSwitch(int32_t id);
    void SetSwitch(int32_t id, bool value);
    void SetAll(bool value);
    // Keyword, then an optional ":" and true or false (trimmed, any letter case; without one the
    // value is true). An unknown keyword, or a value that reads neither way, is reported with an
    // error line and changes nothing. Listeners hear of every command on the next frame.
    void Apply(Ref<System::String> command);
    MIREL_METHOD(GetSwitch)
    MIREL_METHOD(SetSwitch)
    MIREL_METHOD(SetAll)
    MIREL_METHOD(Apply)

    void Update();
    MIREL_METHOD(Update)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

private:
    bool* SwitchField(int32_t id);
    void SetPopupLayer(const char* state);
};

// Makes the selectable control beside it interactable exactly while one of the first sixteen
// switches is on. The control ids are the menu's order, which is not the switches' order for ids
// 10-15; any other id reads as on.
class RestrictionBoundSwitch : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(RestrictionBoundSwitch, Tarnwell::InjectableBehaviour, "Game", "RestrictionBoundSwitch")
    RestrictionBoundSwitch() : InjectableBehaviour() {}

    MIREL_FIELD(int32_t, switchId) = 0;
    MIREL_FIELD_F(Ref<TutorialRestrictions>, restrictions, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::Selectable>, control, Mirel::ScriptRuntime::kFieldPrivate);

    // The switch number the id stands for, or -1.
    static int32_t MapSwitchId(int32_t id);
    bool IsAllowed();
    MIREL_METHOD(MapSwitchId)
    MIREL_METHOD(IsAllowed)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
