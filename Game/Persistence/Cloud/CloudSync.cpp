/*
 * Drives the save files' cloud mirroring as a small state machine built from nested coroutines.
 * Initialize wires the store, the file store and the transfer worker together, then starts either
 * a pull or the resolution of a pending conflict. Later on, remote change lists, returning
 * availability and the debug buttons start UpdateRoutine or ResolveConflictRoutine. Both pass
 * through ApplyRoutine, which hands Run a numbered argument that Execute turns back into a
 * transfer mode. syncState decides whether new work is taken, while the conflict flag outlives a
 * transfer that did not succeed.
 */
#include "Game/Persistence/Cloud/CloudSync.h"

#include "Game/Levels/Scene/CloudSyncSwitch.h"
#include "Game/Persistence/Cloud/CloudContextSource.h"
#include "Game/Persistence/Cloud/CloudText.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Utilities/DebugOverlay.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/IMGUI/GUI.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
using CloudText::Text;
using CloudText::Utf8;
using CloudText::LogLine;
constexpr const char* kAppliedMark = " (applied)";

std::string Date(System::DateTime time)
{
    // Ten characters for a four-digit year plus the terminator fit in 16; snprintf would cut a
    // longer text rather than overrun.
    char text[16];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", time.get_Year(), time.get_Month(), time.get_Day());
    return text;
}

std::string DateTimeText(System::DateTime time)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", time.get_Year(), time.get_Month(),
                  time.get_Day(), time.get_Hour(), time.get_Minute(), time.get_Second());
    return text;
}

// A null list counts as empty, so the loops over changes need no null check of their own.
int32_t Count(const Ref<CloudChangeArray>& changes)
{
    return changes.IsNull() ? 0 : changes->GetLength();
}
} // namespace

void CloudSync::SetState(int32_t state)
{
    // Setting the current state again is silent, so the log shows real transitions; the line is
    // written before the assignment because it prints the old value.
    if (state == syncState)
        return;
    LogLine("Cloud sync state " + std::to_string(syncState) + " -> " + std::to_string(state));
    syncState = state;
}

// Runs the routine on this component and returns the coroutine object; yielding that object
// suspends the caller until the nested routine has ended.
Ref<System::Object> CloudSync::Wait(Routine routine)
{
    return Ref<System::Object>(StartCoroutine(routine).Get());
}

// A missing callback yields an empty Routine, and a callback may return one too, so callers test
// IsNull before they wait.
Routine CloudSync::RunCallback(const Ref<RoutineFactory>& factory)
{
    if (factory.IsNull())
        return Routine();
    return factory->Invoke();
}

bool CloudSync::AllowsPauseSave(const Ref<CloudSync>& sync)
{
    // The liveness test has to come first: it short-circuits, so IsReady is not called on a null
    // or destroyed sync.
    return !MirelEngine::IsAlive(Ref<MirelEngine::Object>(sync.Get())) || sync->IsReady();
}

Routine CloudSync::Start()
{
    // The base's start (singleton registration) first.
    Tarnwell::InjectableBehaviour::Start();
    // Gives up one step before looking for the switch. With no switch this path goes to Ready
    // without a worker or file store, and file calls then use LocalFileStore.
    co_yield nullptr;
    if (!CloudSyncSwitch::IsPresent())
        SetState(CloudSyncState::kReady);
}

Routine CloudSync::Initialize(Ref<RoutineFactory> beforeTransfer, Ref<RoutineFactory> transferStarted,
                              Ref<ConflictRoutineFactory> resolveConflict, Ref<RoutineFactory> beforeUpdate)
{
    LogLine("Cloud sync initialises");
    Ref<CloudContext> context = GetComponent<CloudContextSource>()->GetContext();
    store = context->store;
    Ref<CloudSync> self(this);
    // The handlers are attached before the store initialises, so events raised during its start-up
    // reach them. Each lambda holds a counted reference to this component.
    store->add_RemoteChanged(
        RemoteChangedHandler::FromLambda([self](Ref<CloudChangeArray> changes) { self->OnRemoteChanges(changes); }));
    store->add_AvailabilityChanged(
        AvailabilityHandler::FromLambda([self](bool available) { self->OnAvailabilityChanged(available); }));
    co_yield Wait(store->Initialize());
    LogLine(std::string("Cloud store available: ") + (store->get_IsAvailable() ? "true" : "false"));
    // The file store and worker have to exist before the first Run below, since TransferRoutine
    // skips the sync when worker is null. From here on, file calls go through FileStore.
    FileStore = SR::New<SaveFileStore>(context);
    FileStore->add_Changed(ChangedHandler::FromLambda([self] { self->OnLocalFilesChanged(); }));
    worker = SR::New<CloudTransferWorker>(context);
    worker->add_Progress(ProgressHandler::FromLambda([self](float progress) { self->OnTransferProgress(progress); }));
    BeforeTransfer = beforeTransfer;
    TransferStarted = transferStarted;
    ResolveConflict = resolveConflict;
    BeforeUpdate = beforeUpdate;
    // A conflict left over from an earlier run is put to the player before anything is pulled,
    // because a pull could overwrite the local side of it.
    if (IsConflictPending())
        co_yield Wait(ResolveConflictRoutine());
    else
    {
        // Argument 1 becomes kPullOrSeed in Execute. Run is followed by an explicit wait, so
        // Initialize ends after this first transfer.
        Run(1, nullptr);
        co_yield Wait(Tarnwell::InjectableBehaviour::WaitUntilTaskFinished(Ref<Tarnwell::RoutineTask>(this)));
    }
}

bool CloudSync::Exists(Ref<System::String> path)
{
    return FileStore.IsNull() ? LocalFileStore::Exists(path) : FileStore->Exists(path);
}

Ref<ByteArray> CloudSync::Read(Ref<System::String> path)
{
    return FileStore.IsNull() ? LocalFileStore::Read(path) : FileStore->Read(path);
}

Ref<ByteArray> CloudSync::ReadAtMost(Ref<System::String> path, int32_t maxLength)
{
    return FileStore.IsNull() ? LocalFileStore::ReadAtMost(path, maxLength) : FileStore->ReadAtMost(path, maxLength);
}

void CloudSync::Write(Ref<System::String> path, Ref<ByteArray> bytes)
{
    if (FileStore.IsNull())
        LocalFileStore::Write(path, bytes);
    else
        FileStore->Write(path, bytes);
}

void CloudSync::Delete(Ref<System::String> path)
{
    if (FileStore.IsNull())
        LocalFileStore::Delete(path);
    else
        FileStore->Delete(path);
}

// Returns sorted names relative to the save root, with ignored files left out; the lister strips
// the slash added here.
Ref<NameList> CloudSync::ListLocalFiles()
{
    Ref<NameList> names = NameList::New();
    LocalFileLister::ListRelative(Text(SaveFileStore::GetRootPath()->ToUTF8() + "/"), names);
    return names;
}

Routine CloudSync::Execute(int32_t argument)
{
    LogLine("Cloud sync transfer " + std::to_string(argument));
    // Arguments are the mode plus one: 2 is kReplaceCloud (1) and 3 is kReplaceLocal (2). Anything
    // else falls back to kPullOrSeed, the direction that leaves the conflict flag alone.
    const int32_t mode = argument == 2 ? TransferMode::kReplaceCloud
                         : argument == 3 ? TransferMode::kReplaceLocal
                                         : TransferMode::kPullOrSeed;
    co_yield Wait(TransferRoutine(mode));
    LogLine("Cloud sync transfer " + std::to_string(argument) + " finished");
    // Only the conflict's answer replaces one side; the conflict is settled once that went through.
    if (mode != TransferMode::kPullOrSeed)
    {
        if (!worker.IsNull() && worker->get_Succeeded())
            CloudConflictFlag::SetConflictFlag(0);
        else
            LogLine("Cloud sync conflict stays open: the transfer did not go through");
    }
}

// Returns to Ready even when operations failed; success is read separately from the worker.
// Without a switch or worker it just passes through the two states.
Routine CloudSync::TransferRoutine(int32_t mode)
{
    SetState(CloudSyncState::kTransferring);
    if (CloudSyncSwitch::IsPresent() && !worker.IsNull())
        co_yield Wait(worker->Sync(mode));
    SetState(CloudSyncState::kReady);
}

Routine CloudSync::ApplyRoutine(int32_t mode)
{
    LogLine("Cloud sync applies mode " + std::to_string(mode));
    SetState(CloudSyncState::kApplying);
    // BeforeTransfer runs to its end before the transfer starts. The state is already kApplying,
    // so change lists arriving meanwhile are ignored.
    if (Routine before = RunCallback(BeforeTransfer); !before.IsNull())
        co_yield Wait(before);
    // The reverse of the mapping in Execute: modes 0, 1 and 2 become arguments 1, 2 and 3. The two
    // must be changed together.
    const int32_t argument = mode == TransferMode::kReplaceCloud   ? 2
                             : mode == TransferMode::kReplaceLocal ? 3
                                                                   : 1;
    Run(argument, nullptr);
    if (Routine started = RunCallback(TransferStarted); !started.IsNull())
        co_yield Wait(started);
}

// BeforeUpdate completes first, then ApplyRoutine moves the state on from kUpdating to kApplying
// and runs BeforeTransfer as well.
Routine CloudSync::UpdateRoutine()
{
    LogLine("Cloud sync updates");
    SetState(CloudSyncState::kUpdating);
    if (Routine before = RunCallback(BeforeUpdate); !before.IsNull())
        co_yield Wait(before);
    co_yield Wait(ApplyRoutine(TransferMode::kPullOrSeed));
}

Routine CloudSync::ResolveConflictRoutine()
{
    LogLine("Cloud sync resolves a conflict");
    SetState(CloudSyncState::kResolvingConflict);
    // The flag stays set until the answer's transfer has gone through: a process that ends before
    // then asks again at its next start.
    Ref<ConflictChoice> choice = SR::New<ConflictChoice>();
    // The callback writes its answer into the shared choice object. With no callback, or one that
    // returns an empty routine without answering, choice stays 0 and this device's files replace
    // the cloud's.
    if (!ResolveConflict.IsNull())
        if (Routine asked = ResolveConflict->Invoke(choice); !asked.IsNull())
            co_yield Wait(asked);
    LogLine("Cloud sync conflict choice " + std::to_string(choice->choice));
    co_yield Wait(ApplyRoutine(choice->choice == 0 ? TransferMode::kReplaceCloud : TransferMode::kReplaceLocal));
}

void CloudSync::OnRemoteChanges(Ref<CloudChangeArray> changes)
{
    LogLine("Cloud changes " + Date(System::DateTime::get_UtcNow()) + ": " + std::to_string(Count(changes)));
    if (!IsReady())
    {
        LogLine("Cloud changes ignored in state " + std::to_string(syncState));
        return;
    }
    if (store->get_ChangesCarryKinds())
    {
        if (Verbose)
            LogChanges(changes);
        // One change not yet applied is enough to go on. An empty or null list leaves this false
        // and starts nothing.
        bool needed = false;
        for (int32_t i = 0; i < Count(changes); ++i)
            needed = needed || !IsAlreadyApplied((*changes)[i]);
        if (!needed)
            return;
    }
    else if (!ShouldSyncForChanges(changes))
        return;
    // Pulling the cloud's files over a newer local save would drop it: keep both, flag the
    // conflict and let the player choose.
    if (HasNewerLocalCopy(changes))
    {
        LogLine("Cloud changes meet a newer local save: conflict");
        CloudConflictFlag::SetConflictFlag(1);
    }
    // The flag may also have been set earlier by OnLocalFilesChanged, so an open conflict takes
    // precedence over a plain update here.
    if (CloudConflictFlag::GetConflictFlag())
        StartOwnedRoutine(ResolveConflictRoutine());
    else
        StartOwnedRoutine(UpdateRoutine());
}

// Lists in which every change has a time are compared file by file. If one time is missing, a
// single change matching its local stamp marks the whole list as this device's own echo. An empty
// list counts as fully timed and ends up as false.
bool CloudSync::ShouldSyncForChanges(Ref<CloudChangeArray> changes)
{
    bool allTimed = true;
    for (int32_t i = 0; i < Count(changes); ++i)
        allTimed = allTimed && (*changes)[i]->hasTime;
    if (allTimed)
        return CompareWithLocal(changes);
    if (Verbose)
        LogChanges(changes);
    for (int32_t i = 0; i < Count(changes); ++i)
        if (MatchesLocalStamp((*changes)[i]))
            return false;
    return true;
}

bool CloudSync::CompareWithLocal(Ref<CloudChangeArray> changes)
{
    int32_t newer = 0;
    int32_t unstamped = 0;
    std::string newerText;
    std::string unstampedText;
    for (int32_t i = 0; i < Count(changes); ++i)
    {
        Ref<CloudChange> change = (*changes)[i];
        System::DateTime stamp;
        if (CloudTimeStamps::TryGet(change->name, stamp))
        {
            // Newer means at least the tolerance of 3 seconds past the local stamp: 2 seconds
            // later is unchanged, 3 seconds later is newer. A stamp later than the cloud's time
            // counts as unchanged here.
            if (change->hasTime && change->time.get_Ticks() >= stamp.get_Ticks() + kStampToleranceTicks)
            {
                newerText += "\n  " + Utf8(change->name) + " | " + DateTimeText(stamp) + " | " +
                             DateTimeText(change->time);
                ++newer;
            }
        }
        else
        {
            unstampedText += "\n  " + Utf8(change->name) + " | " +
                             (change->hasTime ? DateTimeText(change->time) : std::string("-"));
            ++unstamped;
        }
    }
    // Unchanged is what remains: 5 changes with 1 newer and 1 unstamped report 3.
    std::string report = "Cloud changes unchanged: " + std::to_string(Count(changes) - newer - unstamped) +
                         " newer: " + std::to_string(newer) + " unstamped: " + std::to_string(unstamped) +
                         " total: " + std::to_string(Count(changes));
    if (newer > 0)
        report += "\nNewer:" + newerText;
    if (unstamped > 0)
        report += "\nUnstamped:" + unstampedText;
    LogLine(report);
    // A file without a stamp also asks for a sync, as there is no local time to compare it with.
    return newer > 0 || unstamped > 0;
}

// The mirror image of the newer test in CompareWithLocal: a stamp 3 seconds after the cloud's time
// counts, 2 seconds does not. Changes lacking a time or a stamp cannot be judged and are passed
// over.
bool CloudSync::HasNewerLocalCopy(Ref<CloudChangeArray> changes)
{
    for (int32_t i = 0; i < Count(changes); ++i)
    {
        Ref<CloudChange> change = (*changes)[i];
        System::DateTime stamp;
        if (change->hasTime && CloudTimeStamps::TryGet(change->name, stamp) &&
            stamp.get_Ticks() >= change->time.get_Ticks() + kStampToleranceTicks)
            return true;
    }
    return false;
}

bool CloudSync::IsAlreadyApplied(Ref<CloudChange> change)
{
    const std::string name = Utf8(change->name);
    // rfind with position 0 is a starts-with test. It precedes the switch, so such names count as
    // applied whatever their kind.
    if (name.rfind(CloudStorageHelper::kIgnorePrefixes[0], 0) == 0)
        return true;
    switch (change->kind)
    {
    case 0:
    case 1:
        return MatchesLocalStamp(change);
    // A removal counts as applied, so a list holding nothing but removals starts no transfer.
    case 2:
        return true;
    default:
        SR::Raise<System::InvalidOperationException>("Unknown cloud change kind.");
    }
}

// With a time, the two must lie less than 3 seconds apart in either direction. Without one, the
// stamp's age decides: a change seen 90 seconds after the local write still matches, one seen at
// 91 does not.
bool CloudSync::MatchesLocalStamp(Ref<CloudChange> change)
{
    System::DateTime stamp;
    if (!CloudTimeStamps::TryGet(change->name, stamp))
        return false;
    if (change->hasTime)
        return std::llabs(stamp.get_Ticks() - change->time.get_Ticks()) < kStampToleranceTicks;
    return System::DateTime::get_UtcNow().get_Ticks() <= stamp.get_Ticks() + kOwnChangeWindowTicks;
}

void CloudSync::LogChanges(Ref<CloudChangeArray> changes)
{
    std::string text = "Cloud changes:";
    for (int32_t i = 0; i < Count(changes); ++i)
        text += "\n  " + Utf8(FormatChange((*changes)[i]));
    LogLine(text);
}

Ref<System::String> CloudSync::FormatChange(Ref<CloudChange> change)
{
    static constexpr const char* kKinds[] = {"changed", "updated", "removed"};
    std::string text = change->hasTime ? Date(change->time) + " | " : std::string();
    // The range check guards the table index; the table's order gives kinds 0, 1 and 2 their
    // names.
    text += (change->kind >= 0 && change->kind <= 2) ? kKinds[change->kind] : "unknown";
    text += " | " + Utf8(change->name);
    if (IsAlreadyApplied(change))
        text += kAppliedMark;
    return Text(text);
}

void CloudSync::OnAvailabilityChanged(bool available)
{
    if (!available)
    {
        LogLine("Cloud store unavailable");
        return;
    }
    LogLine("Cloud store available");
    // Availability that returns during other work starts nothing here; the conflict flag keeps its
    // value, so a later check can still find it.
    if (!IsReady())
    {
        MirelEngine::Debug::DebugLogWarningMessage(
            Ref<System::Object>(Text("Cloud store available in state " + std::to_string(syncState)).Get()));
        return;
    }
    if (IsConflictPending())
        StartOwnedRoutine(ResolveConflictRoutine());
}

void CloudSync::OnLocalFilesChanged()
{
    // The flag is sticky: a change while the store is unavailable sets it, and a change while
    // available keeps the old value, so this handler cannot clear it.
    CloudConflictFlag::SetConflictFlag(!store->get_IsAvailable() || CloudConflictFlag::GetConflictFlag() ? 1 : 0);
}

// A set flag waits while the store is unavailable, since an answer could not be transferred. Needs
// store, which Initialize assigns.
bool CloudSync::IsConflictPending()
{
    return store->get_IsAvailable() && CloudConflictFlag::GetConflictFlag();
}

void CloudSync::OnGUI()
{
    if (!DebugOverlay::IsCloudDebugOn())
        return;
    const float height = static_cast<float>(MirelEngine::Screen::get_height());
    // The two rows of 40 taken below fill the 80 reserved at the bottom; the last value scales
    // with the screen, giving 250 at a height of 1024 and 500 at 2048.
    LayoutCursor cursor{0.0f, height - 80.0f, 250.0f * height / 1024.0f};
    // Button is called before IsReady so that it is drawn in every state; a press outside Ready
    // has no effect.
    if (MirelEngine::GUI::Button(cursor.TakeRow(40.0f), Text(kResolveCaption)) && IsReady())
        StartOwnedRoutine(ResolveConflictRoutine());
    if (MirelEngine::GUI::Button(cursor.TakeRow(40.0f), Text(kUpdateCaption)) && IsReady())
        StartOwnedRoutine(UpdateRoutine());
}

} // namespace Game::Persistence
