#pragma once

#include "Game/Framework/Values/SourceValues.h"
#include "Game/Framework/Values/UITextBindings.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "Game/Progress/LevelRecord.h"
#include "Game/Framework/UI/UIView.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/Controls/Selectable.h"

// The small binders of the replay screens: the level's replays as the list shows them, the selected
// replay's score as text, a value passed on unchanged, and the screens' selection values narrowed
// to a saved bridge or a saved replay. Main thread.

namespace Game
{
class BridgeEntry;
class ReplayPlayer;
} // namespace Game

namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The saved replays of the level its source holds, in the order they were saved; every change of
// the record tells the list again; without a level there is no list.
class LevelReplaysBinder final : public Tarnwell::SourceValue<Ref<LevelRecord::ReplayEntryList>, Ref<LevelRecord>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<LevelRecord::ReplayEntryList>, Ref<LevelRecord>>;
    MIREL_CLASS(LevelReplaysBinder, SourceBase, "Game", "LevelReplaysBinder")

    Ref<LevelRecord::ReplayEntryList> Convert(Ref<LevelRecord> level) override { return level->get_ReplayEntries(); }
    MIREL_METHOD(Convert)
};

// The selected replay's score in plain decimal digits; empty while none is selected.
class SelectedReplayScoreText final : public Tarnwell::UITextBinding<EntrySelection>
{
    using LabelBase = Tarnwell::UITextBinding<EntrySelection>;
    MIREL_CLASS(SelectedReplayScoreText, LabelBase, "Game", "SelectedReplayScoreText")
    Ref<System::String> GetText(Ref<EntrySelection> selection) override;
    MIREL_METHOD(GetText)
};

// Its source's value, whatever it is, unchanged.
class PassThroughBinder final : public Tarnwell::SourceValue<Ref<System::Object>, Ref<System::Object>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::Object>, Ref<System::Object>>;
    MIREL_CLASS(PassThroughBinder, SourceBase, "Game", "PassThroughBinder")
    Ref<System::Object> Convert(Ref<System::Object> value) override { return value; }
    MIREL_METHOD(Convert)
};

// The selection value, which must be a saved bridge: another kind raises InvalidCastException;
// none stays none.
class SelectedBridgeEntryBinder final : public Tarnwell::SourceValue<Ref<BridgeEntry>, Ref<System::Object>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<BridgeEntry>, Ref<System::Object>>;
    MIREL_CLASS(SelectedBridgeEntryBinder, SourceBase, "Game", "SelectedBridgeEntryBinder")
    Ref<BridgeEntry> Convert(Ref<System::Object> value) override;
    MIREL_METHOD(Convert)
};

// The selection value, which must be a saved replay: another kind raises InvalidCastException;
// none stays none.
class SelectedReplayEntryBinder final : public Tarnwell::SourceValue<Ref<ReplayEntry>, Ref<System::Object>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<ReplayEntry>, Ref<System::Object>>;
    MIREL_CLASS(SelectedReplayEntryBinder, SourceBase, "Game", "SelectedReplayEntryBinder")
    Ref<ReplayEntry> Convert(Ref<System::Object> value) override;
    MIREL_METHOD(Convert)
};

// Keeps the control beside it interactable only while it has something to act on, so that a tap
// never does nothing: with `need` kSelectedReplay a selected saved replay (the saved list's Play,
// Rename and Delete; an empty list has none), with kReplayToSave a replay of this level's run (Save
// replay before any drive has none). Looked at every frame, since the player's replay changes
// without telling anyone.
class ReplayActionAvailability : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayActionAvailability, Tarnwell::InjectableBehaviour, "Game",
                                    "ReplayActionAvailability")
    ReplayActionAvailability() : InjectableBehaviour() {}

    static constexpr int32_t kSelectedReplay = 0;
    static constexpr int32_t kReplayToSave = 1;

    MIREL_FIELD(int32_t, need) = kSelectedReplay;
    MIREL_FIELD_F(Ref<MirelEngine::UI::Selectable>, control, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);

    bool IsAvailable();
    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void Update();
    MIREL_METHOD(IsAvailable)
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(Update)
};

// Keeps `target` (the replay bar) hidden while the player has no replay going (none, or the last
// run's stopped as building resumed), so that the pause screen over the building screen shows no
// bar at 0:00 that plays nothing. It sits beside the view that shows the
// bar with its other screens and acts after every Update (a view shows its content on a state
// change during one): with no replay the bar goes; with one again it comes back while the view is
// shown.
class ReplayBarGate : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayBarGate, Tarnwell::InjectableBehaviour, "Game", "ReplayBarGate")
    ReplayBarGate() : InjectableBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::GameObject>, target);
    MIREL_FIELD_F(Ref<Tarnwell::UIView>, view, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayPlayer>, player, Mirel::ScriptRuntime::kFieldPrivate);
    // Whether the bar is hidden by this gate (and not by its view).
    MIREL_FIELD_F(bool, hidden, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void LateUpdate();
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(LateUpdate)
};

} // namespace Game
