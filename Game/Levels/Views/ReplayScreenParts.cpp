/*
 * Connects the replay list, its rows, the play button and two dialog helpers to the services
 * behind them. The list turns the binder's entries into rows and hands each row its entry; a row
 * draws itself through ReplayListItem, and a click sends the entry there as the selection, which
 * the play action later reads from EntrySelection. Buttons change screens by writing a value into
 * the shared KeyedValues. Injection, enabling and SetEntry can come in different orders, so the
 * drawing methods check what is ready first.
 */
#include "Game/Levels/Views/ReplayScreenParts.h"

#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "ScriptAPI/Core/Debug.h"
#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Framework/Values/OptionalValue.h"
#include "Game/Levels/SavedReplays/ReplayBinders.h"
#include "Game/Levels/SavedReplays/ReplayListItem.h"
#include "Game/Levels/SavedReplays/SavedReplayPlayer.h"
#include "Game/UI/Dialogs/ConfirmationDialog.h"
#include "Game/UI/Dialogs/TextInputDialog.h"

namespace Game
{
namespace ME = MirelEngine;
using Tarnwell::InjectableBehaviour;

// --- ReplayListView ---

Ref<Tarnwell::DependencySet> ReplayListView::DeclareDependencies()
{
    return Combine2(Empty(), Inject<LevelReplaysBinder>(Ref<InjectableBehaviour>(this), replays));
}

void ReplayListView::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // The first enable can come before the injection; OnDependenciesChanged then makes the list.
    if (IsDependencyReady(replays))
        RebuildIfChanged();
}

void ReplayListView::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    // A hidden list is made at its next enable.
    if (get_isActiveAndEnabled() && IsDependencyReady(replays) && DidChange(replays))
        RebuildIfChanged();
}

void ReplayListView::RebuildIfChanged()
{
    Ref<LevelRecord::ReplayEntryList> entries = replays->get_Value();
    // A null list counts as equal to an empty one. Before the first build shownEntries is null,
    // which forces a rebuild.
    bool same = !shownEntries.IsNull() &&
                (entries.IsNull() ? shownEntries->Count() == 0 : entries->Count() == shownEntries->Count());
    // Entries are compared by identity, in order: shown A, B against A, C differs at index 1, and
    // the same entries in another order also rebuild. The equal counts established above keep both
    // indexes in range.
    for (int32_t i = 0; same && !entries.IsNull() && i < entries->Count(); ++i)
        same = (*entries)[i].Get() == (*shownEntries)[i].Get();
    if (!same)
        Rebuild();
}

void ReplayListView::Rebuild()
{
    // Collected first: destroying a child while walking the container would shift the walk.
    const int32_t childCount = container->get_childCount();
    auto children = System::Collections::Generic::List<Ref<ME::Transform>>::New();
    for (int32_t i = 0; i < childCount; ++i)
        children->Add(container->GetChild(i));
    // Destroyed at once and not at the end of the frame, so the old rows are gone from the
    // container before new ones are added.
    for (const Ref<ME::Transform>& child : *children)
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(child.Get())))
            ME::Object::DestroyImmediate(Ref<ME::Object>(child->get_gameObject().Get()), false);

    Ref<LevelRecord::ReplayEntryList> entries = replays->get_Value();
    // A copy of its own, not the binder's list: entries added to or removed from that list in
    // place would otherwise compare equal to themselves and never show.
    shownEntries = LevelRecord::ReplayEntryList::New();
    if (entries.IsNull())
        return;
    for (const Ref<ReplayEntry>& entry : *entries)
        shownEntries->Add(entry);
    // One batch: the rows wake together once every entry has its row.
    Tarnwell::NestingCounterToken scope = Tarnwell::NestingCounter::Enter();
    // The counter entered above has to be left on every path, or the batch would stay open after a
    // row that throws.
    try
    {
        for (int32_t i = 0; i < entries->Count(); ++i)
        {
            Ref<ReplayEntry> entry = (*entries)[i];
            Ref<ME::GameObject> row =
                Tarnwell::GameObjectHelpers::Instantiate(rowPrefab, container,
                                                         Tarnwell::GameObjectHelpers::OptionalVector3(),
                                                         Tarnwell::GameObjectHelpers::OptionalQuaternion(),
                                                         Tarnwell::GameObjectHelpers::OptionalVector3(),
                                                         entry->get_Id(), Tarnwell::SpawnActivation::LikeTemplate);
            Ref<ReplayListRow> shown = row->GetComponent<ReplayListRow>();
            // The spawned object stays in the container without an entry, and the remaining
            // entries still get their rows.
            if (shown.IsNull())
            {
                ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(
                                                          System::String::Concat(System::String::New(kNoRowWarning),
                                                                                 rowPrefab->get_name())),
                                                      Ref<ME::Object>(this));
                continue;
            }
            // The row may not have its dependencies yet; it keeps the entry and draws itself once
            // they arrive.
            shown->SetEntry(entry);
        }
    }
    catch (...)
    {
        scope.Dispose();
        throw;
    }
    scope.Dispose();
}

// --- ReplayListRow ---

Ref<Tarnwell::DependencySet> ReplayListRow::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(CachedComponentBehaviour::DeclareDependencies(), Inject<ReplayListItem>(self, listItem),
                    Inject<EntrySelection>(self, selection));
}

void ReplayListRow::SetEntry(Ref<ReplayEntry> value)
{
    entry = value;
    // Only the list item is needed to draw the labels. The selection may still be missing, in
    // which case Show leaves the mark as it is.
    if (IsDependencyReady(listItem))
        Show();
}

void ReplayListRow::OnEnableEx()
{
    CachedComponentBehaviour::OnEnableEx();
    if (IsDependencyReady(listItem) && IsDependencyReady(selection))
        Show();
}

void ReplayListRow::OnDependenciesChanged()
{
    CachedComponentBehaviour::OnDependenciesChanged();
    if (IsDependencyReady(listItem) && IsDependencyReady(selection))
        Show();
}

void ReplayListRow::Show()
{
    // Injection or enabling can reach this point before the list has handed over an entry.
    if (entry.IsNull())
        return;
    // The damage check runs once per entry object and its answer is kept, so redrawing for a
    // changed selection does not repeat it. A new entry object is checked afresh.
    if (checkedEntry.Get() != entry.Get())
    {
        damaged = listItem->IsDamaged(Ref<System::Object>(entry.GetObject()));
        checkedEntry = entry;
    }
    // The labels and the mark are each optional: one that is unset or destroyed is skipped and the
    // others are still drawn.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(nameLabel.Get())))
        nameLabel->set_text(entry->get_Name());
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(timeLabel.Get())))
        timeLabel->set_text(damaged ? listItem->get_DamagedLabel()
                                    : listItem->FormatTime(entry->get_Time().get_Ticks()));
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(selectedMark.Get())) && IsDependencyReady(selection))
        selectedMark->SetActive(listItem->IsSelected(Ref<System::Object>(entry.GetObject())));
}

void ReplayListRow::OnClick()
{
    // Only passes the choice on; the mark is redrawn by the next Show.
    if (!entry.IsNull())
        listItem->Select(Ref<System::Object>(entry.GetObject()));
}

// --- PlaySelectedReplayAction ---

Ref<Tarnwell::DependencySet> PlaySelectedReplayAction::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine5(CachedComponentBehaviour::DeclareDependencies(), Inject<SavedReplayPlayer>(self, savedPlayer),
                    Inject<EntrySelection>(self, selection), Inject<ReplayListItem>(self, listItem),
                    Inject<Tarnwell::KeyedValues>(self, keyedValues));
}

void PlaySelectedReplayAction::OnClick()
{
    Ref<ReplayEntry> entry = selection->get_SelectedEntry();
    if (entry.IsNull())
        return;
    // Stops before the player and the screen value are touched, so the list stays open on a
    // damaged replay.
    if (listItem->IsDamaged(Ref<System::Object>(entry.GetObject())))
    {
        ME::Debug::DebugLogWarningWithContext(
            Ref<System::Object>(System::String::Concat(System::String::New(kDamagedWarning), entry->get_Name())),
            Ref<ME::Object>(this));
        return;
    }
    // The entry is handed to the player before the screen value changes, so whatever reacts to
    // that value finds the playback already requested.
    savedPlayer->PlayEntry(Ref<System::Object>(entry.GetObject()));
    // A null screenKey means the button starts the replay without changing the screen.
    if (!screenKey.IsNull())
        keyedValues->SetValue(screenKey, playingValue);
}

// --- ConfirmDialogButton ---

Ref<Tarnwell::DependencySet> ConfirmDialogButton::DeclareDependencies()
{
    Ref<InjectableBehaviour> self(this);
    return Combine3(CachedComponentBehaviour::DeclareDependencies(), Inject<ConfirmationDialog>(self, dialog),
                    Inject<Tarnwell::KeyedValues>(self, keyedValues));
}

void ConfirmDialogButton::OnClick()
{
    // Confirmed first, so the dialog's action has been called by the time the screen value
    // changes.
    dialog->Confirm();
    if (!screenKey.IsNull())
        keyedValues->SetValue(screenKey, confirmedValue);
}

// --- DialogInputField ---

Ref<Tarnwell::DependencySet> DialogInputField::DeclareDependencies()
{
    Ref<Tarnwell::DependencySet> set =
        Combine2(Empty(), Inject<TextInputDialog>(Ref<InjectableBehaviour>(this), dialog));
    field = GetComponent<ME::UI::InputField>();
    // The listeners are added before the dialog is injected, which is why both handlers test that
    // it is ready.
    if (!field.IsNull())
    {
        // A second declaration (the component enabled again) must not listen twice.
        field->get_onValueChanged()->RemoveRuntimeListener(ChangeListener());
        field->get_onValueChanged()->AddRuntimeListener(ChangeListener());
        field->get_onEndEdit()->RemoveRuntimeListener(EndEditListener());
        field->get_onEndEdit()->AddRuntimeListener(EndEditListener());
    }
    return set;
}

void DialogInputField::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    // The dialog's text may have changed while the field was disabled, so it is copied again at
    // each enable.
    ShowDialogText();
}

void DialogInputField::OnDestroyEx()
{
    // The field can be destroyed before this component; its events are touched only while it is
    // alive.
    if (ME::EngineObjectIsAlive(Ref<ME::Object>(field.Get())))
    {
        field->get_onValueChanged()->RemoveRuntimeListener(ChangeListener());
        field->get_onEndEdit()->RemoveRuntimeListener(EndEditListener());
    }
    InjectableBehaviour::OnDestroyEx();
}

void DialogInputField::OnDependenciesChanged()
{
    InjectableBehaviour::OnDependenciesChanged();
    ShowDialogText();
}

void DialogInputField::ShowDialogText()
{
    if (!IsDependencyReady(dialog) || !ME::EngineObjectIsAlive(Ref<ME::Object>(field.Get())))
        return;
    Ref<System::String> text = dialog->get_InputText();
    if (text.IsNull())
        return;
    Ref<System::String> shown = field->get_text();
    // Writing only a differing text ends the echo between field and dialog: set_text raises the
    // change event, OnFieldChanged finds the dialog already holding that text and writes nothing
    // back.
    if (shown.IsNull() || !System::String::Equals(shown, text))
        field->set_text(text);
}

void DialogInputField::OnFieldChanged(Ref<System::String> text)
{
    if (!IsDependencyReady(dialog) || text.IsNull())
        return;
    Ref<System::String> held = dialog->get_InputText();
    // The other half of the same guard: text that came from the dialog is not stored a second
    // time.
    if (held.IsNull() || !System::String::Equals(held, text))
        dialog->set_InputText(text);
}

void DialogInputField::OnFieldEndEdit(Ref<System::String> text)
{
    // The final text is stored first, so that HasText and Submit below work on what the player
    // last typed.
    OnFieldChanged(text);
    // Editing also ends when the field merely loses focus. Only a real submit with text in the
    // dialog goes on; otherwise the text is kept and the dialog is not submitted.
    if (IsDependencyReady(dialog) && ME::EngineObjectIsAlive(Ref<ME::Object>(field.Get())) &&
        field->get_wasSubmitted() && dialog->HasText())
        dialog->Submit();
}

// The event matches listeners by target and method, so a new delegate removes the one added.
Ref<ME::EventActionT<Ref<System::String>>> DialogInputField::ChangeListener()
{
    return ME::EventActionT<Ref<System::String>>::Bind<&DialogInputField::OnFieldChanged>(Ref<DialogInputField>(this));
}

Ref<ME::EventActionT<Ref<System::String>>> DialogInputField::EndEditListener()
{
    return ME::EventActionT<Ref<System::String>>::Bind<&DialogInputField::OnFieldEndEdit>(Ref<DialogInputField>(this));
}

} // namespace Game
