#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "ScriptAPI/Core/Component.h"

// The level's objects of one component type, named in the scene: the array the scene held of them
// once the registry was injected. Score evaluation, leaderboard reporting and the camera region
// read it; objects that appear later are not in it. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LevelObjectRegistry : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS(LevelObjectRegistry, Tarnwell::InjectableBehaviour, "Game", "LevelObjectRegistry")

    using ComponentArray = System::TypeArrayOf<MirelEngine::Component>;

    static constexpr const char* kUnknownType = "The level object registry's component type is not a known component type: ";

    // The component type as an assembly-qualified name ("Game.VehicleTriggerZone, MirelGame").
    MIREL_FIELD(Ref<System::String>, componentType);
    MIREL_FIELD_F(Ref<ComponentArray>, objects, Mirel::ScriptRuntime::kFieldPrivate);

    // The array itself, not a copy; null until injected.
    Ref<ComponentArray> get_Objects() const { return objects; }
    int32_t get_Count() const { return objects.IsNull() ? 0 : objects->GetLength(); }
    MIREL_METHOD(get_Objects)
    MIREL_METHOD(get_Count)

    // The scene's objects of the type; a name that is no component type is one error and an empty
    // array.
    void CollectObjects();
    MIREL_METHOD(CollectObjects)

    // Declares nothing; once injected, collects the objects.
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
