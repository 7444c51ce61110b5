#pragma once

#include "Game/Framework/Values/ComputedValue.h"
#include "Game/Progress/LevelRegistry.h"
#include "Game/UI/Lists/PagedContainer.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

// The menu's world list and the level queries of the menus. The list makes one copy of its item
// template per world of the registry, under its container, named after the world's id, with the
// world written into the copy's WorldItemContext; it does so whenever the registry is built while
// it is enabled, and at its enable when the registry is ready, replacing every earlier child of the
// container. It then shows the selected world's page. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class WorldListView : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WorldListView, Tarnwell::InjectableBehaviour, "Game", "WorldListView")
    WorldListView();

    using BuiltHandler = LevelRegistry::BuiltHandler;

    // The warning of a template without a world context, before the template's name.
    static constexpr const char* kNoContextWarning = "The world item has no WorldItemContext: ";

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<PagedContainer>, pageView, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<MirelEngine::Transform>, container);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, itemPrefab);
    MIREL_FIELD_F(Ref<BuiltHandler>, onBuilt, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

    // Destroys the container's children at once, then makes one item per world, in order, in one
    // injection batch.
    void Rebuild();
    // The selected world's page; the first without a selection.
    void ShowSelectedPage();
    MIREL_METHOD(Rebuild)
    MIREL_METHOD(ShowSelectedPage)
};

// The registry's level list as a value for the list views of the menus; none until the registry
// is ready.
class LevelListSource : public Tarnwell::ComputedValue<Ref<LevelRegistry::LevelList>>
{
    using ValueBase = Tarnwell::ComputedValue<Ref<LevelRegistry::LevelList>>;
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LevelListSource, ValueBase, "Game", "LevelListSource")
    LevelListSource() : ValueBase() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    Ref<LevelRegistry::LevelList> Compute() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Compute)
};

class LevelQueries final : public System::Object
{
    MIREL_CLASS(LevelQueries, System::Object, "Game", "LevelQueries")

    // The registry's levels with at least one replay entry, filtered as the walk advances; empty
    // while the registry has no level list. A null registry raises NullReferenceException.
    static Ref<System::Collections::IEnumerable> LevelsWithReplays(Ref<LevelRegistry> registry);
    MIREL_METHOD(LevelsWithReplays)
};

} // namespace Game
