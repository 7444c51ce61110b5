#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// The building editor's service: the change history of the bridge being built and its undo. Each
// recorded change carries the group of the edit that made it and the step that reverts it; Undo
// reverts the newest group whole. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

using BuildingRevert = Mirel::ScriptRuntime::Delegate<void()>;
using BuildingChangedEvent = Mirel::ScriptRuntime::Event<void()>;

// One recorded change: its edit's group number and the step that reverts it.
class BuildingChange final : public System::Object
{
    MIREL_CLASS(BuildingChange, System::Object, "Game", "BuildingChange")

    MIREL_FIELD(int32_t, group) = 0;
    MIREL_FIELD(Ref<BuildingRevert>, revert);
};

class BuildingController : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BuildingController, Tarnwell::InjectableBehaviour, "Game", "BuildingController")
    BuildingController() : InjectableBehaviour() {}

    using ChangeList = System::Collections::Generic::List<Ref<BuildingChange>>;

    MIREL_FIELD_F(Ref<ChangeList>, history, Mirel::ScriptRuntime::kFieldPrivate);
    // Raised after every Undo, whether it undid anything.
    MIREL_FIELD_F(BuildingChangedEvent, Changed, Mirel::ScriptRuntime::kFieldPrivate);

    void add_Changed(Ref<BuildingRevert> handler) { Changed += handler.Get(); }
    void remove_Changed(Ref<BuildingRevert> handler) { Changed -= handler.Get(); }
    MIREL_METHOD(add_Changed)
    MIREL_METHOD(remove_Changed)

    // Appends a change to the history.
    void RecordChange(int32_t group, Ref<BuildingRevert> revert);
    // False for an empty history; otherwise reverts the newest change and every older one of the
    // same group, newest first, removing each, and answers true.
    bool Undo();
    int32_t get_HistoryCount() const { return history.IsNull() ? 0 : history->Count(); }
    MIREL_METHOD(RecordChange)
    MIREL_METHOD(Undo)
    MIREL_METHOD(get_HistoryCount)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)
};

} // namespace Game
