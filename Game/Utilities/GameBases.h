#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/UI/UIView.h"
#include "Game/Framework/Utilities/Scene/InputStateProviderBase.h"
#include "Game/Framework/Values/SettableValues.h"
#include "ScriptAPI/Core/Component.h"

// The game's own bases over the framework's and the engine's: each adds nothing but a place in
// the class tree, so the game's components can be told apart by kind (injectable components of the
// menu and of the level scenes, views, buttons, plain components). The injectable bases still leave
// DeclareDependencies, and the button base OnClick, to the concrete class. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The base of the game's injectable components.
class GameBehaviour : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameBehaviour, Tarnwell::InjectableBehaviour, "Game", "GameBehaviour")
    GameBehaviour() : Tarnwell::InjectableBehaviour() {}
};

// The base of the menu scene's injectable components.
class MenuBehaviour : public GameBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MenuBehaviour, GameBehaviour, "Game", "MenuBehaviour")
    MenuBehaviour() : GameBehaviour() {}
};

// The base of the level scenes' injectable components.
class LevelBehaviour : public GameBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelBehaviour, GameBehaviour, "Game", "LevelBehaviour")
    LevelBehaviour() : GameBehaviour() {}
};

// The base of the game's views.
class GameView : public Tarnwell::UIView
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameView, Tarnwell::UIView, "Game", "GameView")
    GameView() : Tarnwell::UIView() {}
};

// The base of the game's button components.
class GameButton : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameButton, Tarnwell::CachedComponentBehaviour, "Game", "GameButton")
    GameButton() : Tarnwell::CachedComponentBehaviour() {}
};

// What the input configuration provides as its state; it carries nothing yet.
struct InputConfigurationState
{
    MIREL_VALUE_TYPE(InputConfigurationState, "Game", "InputConfigurationState")
};

// The input configuration component: an input-state provider over a state type of its own.
class InputConfiguration final : public Tarnwell::InputStateProvider<InputConfigurationState>
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(InputConfiguration, Tarnwell::InputStateProvider<InputConfigurationState>, "Game",
                                    "InputConfiguration")
    InputConfiguration() : Tarnwell::InputStateProvider<InputConfigurationState>() {}
};

// The base of the game's plain script components.
class GameComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(GameComponent, MirelEngine::MonoBehaviour, "Game", "GameComponent")
    GameComponent() : MirelEngine::MonoBehaviour() {}
};

// The base of the plain script components of the level scenes.
class LevelComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelComponent, MirelEngine::MonoBehaviour, "Game", "LevelComponent")
    LevelComponent() : MirelEngine::MonoBehaviour() {}
};

// The base of the plain script components of the menu scene.
class MenuComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MenuComponent, MirelEngine::MonoBehaviour, "Game", "MenuComponent")
    MenuComponent() : MirelEngine::MonoBehaviour() {}
};

// The base of the plain script components on effect prefabs.
class EffectComponent : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EffectComponent, MirelEngine::MonoBehaviour, "Game", "EffectComponent")
    EffectComponent() : MirelEngine::MonoBehaviour() {}
};

} // namespace Game
