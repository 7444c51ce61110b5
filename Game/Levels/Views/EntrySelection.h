#pragma once

#include "Game/Progress/LevelRegistry.h"

// The selected saved replay and saved bridge as the screens of a level read them: the level
// registry's selected entries, none while nothing is selected. Every change of the registry is passed on to the
// dependants, so an element bound to the selection follows it. Main thread.
namespace Game
{

class EntrySelection : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(EntrySelection, Tarnwell::InjectableBehaviour, "Game", "EntrySelection")
    EntrySelection() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<LevelRegistry>, levelRegistry, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<ReplayEntry> get_SelectedEntry()
    {
        return levelRegistry.IsNull() ? Ref<ReplayEntry>() : levelRegistry->get_SelectedReplayEntry();
    }
    Ref<BridgeEntry> get_SelectedBridgeEntry()
    {
        return levelRegistry.IsNull() ? Ref<BridgeEntry>() : levelRegistry->get_SelectedBridgeEntry();
    }
    MIREL_METHOD(get_SelectedEntry)
    MIREL_METHOD(get_SelectedBridgeEntry)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override
    {
        return Combine2(Empty(), Inject<LevelRegistry>(Ref<InjectableBehaviour>(this), levelRegistry));
    }
    void OnDependenciesChanged() override
    {
        InjectableBehaviour::OnDependenciesChanged();
        NotifyChanged();
    }
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnDependenciesChanged)
};

} // namespace Game
