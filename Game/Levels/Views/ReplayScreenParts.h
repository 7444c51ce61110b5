#pragma once

// The bridge types first: the replay player's recorders declare fields of them.
#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Game/Levels/Views/EntrySelection.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/UI/Controls/InputField.h"
#include "ScriptAPI/UI/Text.h"

namespace Game
{
class ConfirmationDialog;
class LevelReplaysBinder;
class ReplayListItem;
class SavedReplayPlayer;
class TextInputDialog;
} // namespace Game

namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

// Parts of the level's replay screens that the replay classes do not bring: the saved-replay list
// made from the level's replays, its rows, the play button of the selected replay, the confirm
// button of a confirmation dialog and a dialog's text field. Each button acts through a component
// of its own, as a button's stored listener can call only methods that return nothing and take no
// argument. Main thread only.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// One copy of its row template per saved replay of the sibling LevelReplaysBinder's value, under
// its container, each row told its entry; remade when the list is enabled or told of a change and
// the entries are no longer the rows' (the refreshes of one show would otherwise make the rows
// again each time, and each row reads its entry's file). A row shows its entry anew at each of its
// enables, so a renamed entry is shown once the list is shown again. Without a value the container
// is empty.
class ReplayListView : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayListView, Tarnwell::InjectableBehaviour, "Game", "ReplayListView")
    ReplayListView() : InjectableBehaviour() {}

    // The warning of a row template without a ReplayListRow, before the template's name.
    static constexpr const char* kNoRowWarning = "The replay list's row has no ReplayListRow: ";

    MIREL_FIELD(Ref<MirelEngine::Transform>, container);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, rowPrefab);
    MIREL_FIELD_F(Ref<LevelReplaysBinder>, replays, Mirel::ScriptRuntime::kFieldPrivate);
    // The entries the rows stand for, in order; none before the first build.
    MIREL_FIELD_F(Ref<LevelRecord::ReplayEntryList>, shownEntries, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDependenciesChanged() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDependenciesChanged)

    // Destroys the container's children at once, then makes one row per entry, in order.
    void Rebuild();
    MIREL_METHOD(Rebuild)

private:
    // Rebuilds unless the rows already stand for the entries of the value, in order.
    void RebuildIfChanged();
};

// A row of the saved-replay list: the entry's name, its time (or, for an entry whose file cannot
// be played, the damaged label), a mark while it is the selected replay; a click selects it. The
// list item and the selection are the screen's.
class ReplayListRow : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ReplayListRow, Tarnwell::CachedComponentBehaviour, "Game", "ReplayListRow")
    ReplayListRow() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<MirelEngine::UI::Text>, nameLabel);
    MIREL_FIELD(Ref<MirelEngine::UI::Text>, timeLabel);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, selectedMark);
    MIREL_FIELD_F(Ref<ReplayListItem>, listItem, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayEntry>, entry, Mirel::ScriptRuntime::kFieldPrivate);
    // Asked once per entry (the entry it was asked for): the check reads the entry's file, and a
    // damaged file logs its error each time.
    MIREL_FIELD_F(Ref<ReplayEntry>, checkedEntry, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, damaged, Mirel::ScriptRuntime::kFieldPrivate) = false;

    Ref<ReplayEntry> get_Entry() { return entry; }
    bool get_IsDamaged() { return damaged; }
    MIREL_METHOD(get_Entry)
    MIREL_METHOD(get_IsDamaged)
    // The entry the row stands for; shown at once when the row's dependencies are there.
    void SetEntry(Ref<ReplayEntry> value);
    MIREL_METHOD(SetEntry)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDependenciesChanged() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnClick)

private:
    void Show();
};

// Plays the selected saved replay through the level's saved-replay player, then sets `screenKey`
// to `playingValue` so that the list gives way to the replay. Without a selection, or with a
// damaged one, nothing is played and the screen stays.
class PlaySelectedReplayAction : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(PlaySelectedReplayAction, Tarnwell::CachedComponentBehaviour, "Game",
                                    "PlaySelectedReplayAction")
    PlaySelectedReplayAction() : CachedComponentBehaviour() {}

    static constexpr const char* kDamagedWarning = "The selected replay is damaged and is not played: ";

    MIREL_FIELD(Ref<System::String>, screenKey);
    MIREL_FIELD(Ref<System::String>, playingValue);
    MIREL_FIELD_F(Ref<SavedReplayPlayer>, savedPlayer, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<EntrySelection>, selection, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<ReplayListItem>, listItem, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// The confirm button of the nearest confirmation dialog: confirms, then sets `screenKey` to
// `confirmedValue`. One component for both, so that the screen moves only after the dialog acted
// (a second listener on the same button would run on a hidden dialog).
class ConfirmDialogButton : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ConfirmDialogButton, Tarnwell::CachedComponentBehaviour, "Game",
                                    "ConfirmDialogButton")
    ConfirmDialogButton() : CachedComponentBehaviour() {}

    MIREL_FIELD(Ref<System::String>, screenKey);
    MIREL_FIELD(Ref<System::String>, confirmedValue);
    MIREL_FIELD_F(Ref<ConfirmationDialog>, dialog, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, keyedValues, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnClick() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnClick)
};

// The text field (an InputField on the same object) of the nearest text-input dialog, both ways:
// the field shows the dialog's text, and what the player types becomes the dialog's text. An edit
// ended by the return key (or the keyboard's Done) submits the dialog as its confirming button
// does, a blank name excepted.
class DialogInputField : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DialogInputField, Tarnwell::InjectableBehaviour, "Game", "DialogInputField")
    DialogInputField() : InjectableBehaviour() {}

    MIREL_FIELD_F(Ref<TextInputDialog>, dialog, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::UI::InputField>, field, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDestroyEx() override;
    void OnDependenciesChanged() override;
    // The dialog sets its text without telling (a rename's selected name), so the field follows it
    // every frame; an equal text is left alone.
    void Update() { ShowDialogText(); }
    void OnFieldChanged(Ref<System::String> text);
    void OnFieldEndEdit(Ref<System::String> text);
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDestroyEx)
    MIREL_METHOD(OnDependenciesChanged)
    MIREL_METHOD(OnFieldChanged)
    MIREL_METHOD(OnFieldEndEdit)

private:
    void ShowDialogText();
    Ref<MirelEngine::EventActionT<Ref<System::String>>> ChangeListener();
    Ref<MirelEngine::EventActionT<Ref<System::String>>> EndEditListener();
};

} // namespace Game
