/*
 * Turns the replay screens' selection and the player's state into label text, typed entries and
 * control states. The selection conversions share one checked cast, while the two behaviours poll
 * their collaborators each frame and set the control or the bar to match.
 */
#include "Game/Levels/SavedReplays/ReplayBinders.h"

#include "Game/Replay/Playback/ReplayPlayer.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// A null value comes back as null. Only an object whose cast yields null raises, naming its
// runtime class and `kind`.
template <class T>
Ref<T> Narrowed(const Ref<System::Object>& value, const char* kind)
{
    Ref<T> narrowed = SR::RefCast<T>(value);
    if (!value.IsNull() && narrowed.IsNull())
        SR::Raise<System::InvalidCastException>("A %s is not a %s.", value->GetRuntimeClass()->name, kind);
    return narrowed;
}
} // namespace

Ref<System::String> SelectedReplayScoreText::GetText(Ref<EntrySelection> selection)
{
    Ref<ReplayEntry> entry = selection.IsNull() ? Ref<ReplayEntry>() : selection->get_SelectedEntry();
    // No selection gives an empty string, not null, while a score of 0 gives "0".
    const std::string text = entry.IsNull() ? std::string() : std::to_string(entry->get_Score());
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

Ref<BridgeEntry> SelectedBridgeEntryBinder::Convert(Ref<System::Object> value)
{
    return Narrowed<BridgeEntry>(value, "saved bridge");
}

Ref<ReplayEntry> SelectedReplayEntryBinder::Convert(Ref<System::Object> value)
{
    return Narrowed<ReplayEntry>(value, "saved replay");
}

bool ReplayActionAvailability::IsAvailable()
{
    if (need == kReplayToSave)
        return !player.IsNull() && !player->get_CurrentClip().IsNull();
    return !selection.IsNull() && !selection->get_SelectedEntry().IsNull();
}

Ref<Tarnwell::DependencySet> ReplayActionAvailability::DeclareDependencies()
{
    control = GetComponent<MirelEngine::UI::Selectable>();
    Ref<InjectableBehaviour> self(this);
    // Only the collaborator that IsAvailable reads for this `need` is injected. Set `need` before
    // this runs: switched later, the test would meet a null reference and keep the control
    // disabled.
    return need == kReplayToSave ? Combine2(Empty(), Inject<ReplayPlayer>(self, player))
                                 : Combine2(Empty(), Inject<EntrySelection>(self, selection));
}

void ReplayActionAvailability::Update()
{
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(control.Get())))
        control->set_interactable(IsAvailable());
}

Ref<Tarnwell::DependencySet> ReplayBarGate::DeclareDependencies()
{
    view = GetComponent<Tarnwell::UIView>();
    return Combine2(Empty(), InjectWithFallback<ReplayPlayer>(Ref<InjectableBehaviour>(this), player, nullptr, false));
}

void ReplayBarGate::LateUpdate()
{
    if (!MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(target.Get())))
        return;
    // A stopped replay is the last run put away as building resumed: nothing plays behind a pause
    // from building.
    const bool hasReplay = !player.IsNull() && !player->get_CurrentClip().IsNull() && !player->get_IsStopped();
    if (!hasReplay)
    {
        // Only a bar that is active here is claimed through `hidden`; one already inactive is not
        // brought back by this gate.
        if (target->get_activeSelf())
        {
            target->SetActive(false);
            hidden = true;
        }
        return;
    }
    if (!hidden)
        return;
    // The claim is dropped even when the view is not shown, which leaves the bar to the view from
    // then on.
    hidden = false;
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(view.Get())) && view->get_IsShown())
        target->SetActive(true);
}

} // namespace Game
