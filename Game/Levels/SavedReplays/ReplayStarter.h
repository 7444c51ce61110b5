#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"

// The button that plays a stored replay: it switches the menu's screen to the loading screen,
// selects the replay's level and world and has the loader load the level to play it. Main thread.

namespace Game
{
class LevelLoader;
class LevelRegistry;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game
{
using Mirel::ScriptRuntime::Ref;

class ReplayStarter : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayStarter, Tarnwell::InjectableBehaviour, "Game", "ReplayStarter")
    ReplayStarter() : InjectableBehaviour() {}

    // The option set before the load.
    static constexpr const char* kScreenKey = "Screen";
    static constexpr const char* kLoadingScreen = "Loading";

    MIREL_FIELD_F(Ref<LevelLoader>, levelLoader, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, options, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)

    // The entry must be a ReplayEntry: anything else raises InvalidCastException.
    void PlayReplay(Ref<System::Object> entry);
    MIREL_METHOD(PlayReplay)
};

} // namespace Game
