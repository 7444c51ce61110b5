#pragma once

#include "Game/Utilities/GameBases.h"
#include "ScriptAPI/UI/Controls/Toggle.h"

// An options screen's switch of one saved preference: once the view has started and the options
// holder is found, the toggle shows the saved value, and every change of the toggle saves its
// state. The toggle is the one set in the scene, else the sibling toggle. Main thread.

namespace Game::Persistence
{
class GameOptions;
} // namespace Game::Persistence

namespace Game::Persistence
{
using Mirel::ScriptRuntime::Ref;

class PrefsToggle : public GameView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PrefsToggle, GameView, "Game.Persistence", "PrefsToggle")
    PrefsToggle() : GameView() {}

    MIREL_FIELD(Ref<MirelEngine::UI::Toggle>, toggle);
    MIREL_FIELD_F(Ref<GameOptions>, settings, Mirel::ScriptRuntime::kFieldPrivate);

    // The view's own start, then the options holder; then the toggle shows the preference.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
    // The listener goes on first: setting the toggle raises its change callback, which saves the
    // value shown.
    void ShowPreference();
    MIREL_METHOD(ShowPreference)
    void OnToggleChanged(bool isOn);
    MIREL_METHOD(OnToggleChanged)
    void OnDestroyEx() override;
    MIREL_METHOD(OnDestroyEx)

private:
    Ref<MirelEngine::EventActionT<bool>> ChangeListener();
};

} // namespace Game::Persistence
