/*
 * Joins the level table's rows with the profile's progress messages into linked world and level
 * records, and keeps the current selection over them. Each profile load runs Build, which replaces
 * all records, so a record held from before a load is stale and must be looked up again by id. The
 * steps of Build depend on each other: levels need worlds, file checks need the level's world, and
 * restoring the selection needs the neighbour links. The special level stands apart from the
 * lists, with no world.
 */
#include "Game/Progress/LevelRegistry.h"

#include "Game/Progress/LevelEntryFiles.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"

#include <algorithm>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Persistence::LevelGroupRecord;
using ProgressMessage = Persistence::LevelRecord;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

bool SameText(const Ref<System::String>& a, const Ref<System::String>& b)
{
    return System::String::Equals(a, b);
}

// The first record of the list whose id is the text (ordinal); null when there is none.
template <class Record>
Ref<Record> FirstWithId(System::Collections::Generic::List<Ref<Record>>& records, const Ref<System::String>& id)
{
    // Takes the first match in list order, so of two records with the same id the later one is
    // never found.
    for (const Ref<Record>& record : records)
        if (SameText(record->get_Id(), id))
            return record;
    return nullptr;
}

// Waits for the dependencies, then builds on every profile load, and at once when it is loaded.
Ref<System::Collections::IEnumerator> DeclareRegistryDependencies(Ref<LevelRegistry> registry,
                                                                  Ref<System::Object> dependencies)
{
    // The profile field is used only after this wait, when the injection has filled it.
    co_yield dependencies;
    // Subscribing comes before the test, so a profile that is already loaded is built at once and
    // later loads still rebuild.
    registry->profile->add_Loaded(registry->onProfileLoaded);
    if (registry->profile->get_IsLoaded())
        registry->Build();
}
} // namespace

LevelRegistry::LevelRegistry()
    : worlds(WorldList::New())
    , levels(LevelList::New())
{
    Ref<LevelRegistry> self(this);
    // Both handlers are kept in fields: one serves every record of every build, and the other is
    // needed again in OnDestroyEx to unsubscribe.
    onRecordChanged = Tarnwell::SourceChangedHandler::Bind<&LevelRegistry::OnRecordChanged>(self);
    onProfileLoaded = BuiltHandler::Bind<&LevelRegistry::Build>(self);
}

Ref<Tarnwell::DependencySet> LevelRegistry::DeclareDependencies()
{
    Ref<LevelRegistry> self(this);
    // The two stores have a null fallback, and DropMissingFiles skips the entries of a kind whose
    // store is null. The table and the profile are used without such a test.
    Ref<Tarnwell::DependencySet> set =
        Combine5(Empty(), InjectWithFallback<IBridgeEntryFiles>(self, bridgeStore, nullptr, false),
                 InjectWithFallback<IReplayEntryFiles>(self, replayStore, nullptr, false),
                 Inject<Tarnwell::CsvTableLoader>(self, configuration), Inject<Persistence::PlayerProfile>(self, profile));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareRegistryDependencies>(self, set).GetObject());
}

void LevelRegistry::OnDestroyEx()
{
    // The profile can be destroyed before the registry, so it is tested before the handler is
    // removed.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(profile.Get())))
        profile->remove_Loaded(onProfileLoaded);
}

// --- Build ---

void LevelRegistry::Build()
{
    // Kept because its ids are what RestoreSelection uses to find the matching new record.
    const Ref<LevelRecord> oldLevel = selectedLevel;
    // Stays false until the records are complete and the selection is restored. Change listeners
    // called during the build therefore see false, while listeners of built see true. If a step
    // raises, it remains false.
    isReady = false;
    worlds = WorldList::New();
    levels = LevelList::New();
    specialLevel = nullptr;
    BuildWorlds();
    BuildLevels();
    LinkLevelsToWorlds();
    // Runs after the worlds are linked, since an entry's file path is made from its level's world.
    // The special level is not in the list and is not checked.
    for (const Ref<LevelRecord>& level : *levels)
        DropMissingFiles(level);
    for (int32_t i = 0; i < worlds->Count(); ++i)
    {
        Ref<WorldRecord> world = (*worlds)[i];
        // Numbers start at 1 and follow table order; level numbers start again in each world, so
        // the first level of the second world has world number 2 and level number 1.
        world->set_Number(i + 1);
        Ref<WorldRecord::LevelList> worldLevels = world->get_Levels();
        for (int32_t j = 0; j < worldLevels->Count(); ++j)
            (*worldLevels)[j]->set_Number(j + 1);
    }
    // Must precede RestoreSelection: a level without a previous level counts as unlocked whenever
    // its world is, so before linking every level of an open world would pass.
    LinkNeighbours();
    GatherExtraProgress();
    RestoreSelection(oldLevel);
    NotifyChanged();
    isReady = true;
    built.Raise();
}

void LevelRegistry::BuildWorlds()
{
    Ref<Persistence::ProfileModel::LevelGroups> messages = profile->get_LevelGroups();
    for (const Ref<WorldDefinition>& definition : *configuration->levelRowsA)
    {
        Ref<LevelGroupRecord> progress;
        for (const Ref<LevelGroupRecord>& message : *messages)
            if (SameText(message->id, definition->id))
            {
                progress = message;
                break;
            }
        if (progress.IsNull())
        {
            progress = SR::New<LevelGroupRecord>();
            progress->id = definition->id;
            // A world new to the profile gets its message added there, so that later changes to it
            // are saved. The search loop has ended by now, so the list is not changed while it is
            // walked.
            profile->AddLevelGroup(progress);
        }
        Ref<WorldRecord> world = SR::New<WorldRecord>(definition, progress);
        world->Subscribe(onRecordChanged);
        // Table order is kept; numbering, neighbours and UnlockFirstLockedWorld all rely on it.
        worlds->Add(world);
    }
}

void LevelRegistry::BuildLevels()
{
    Ref<Persistence::ProfileModel::Levels> messages = profile->get_Levels();
    const Ref<System::String> specialId = Text(kSpecialLevelId);
    for (const Ref<LevelDefinition>& definition : *configuration->levelRowsB)
    {
        const bool special = SameText(definition->id, specialId);
        Ref<ProgressMessage> progress;
        for (const Ref<ProgressMessage>& message : *messages)
            if (SameText(message->id, definition->worldId) && SameText(message->secondaryId, definition->id))
            {
                progress = message;
                break;
            }
        if (progress.IsNull())
        {
            progress = SR::New<ProgressMessage>();
            progress->id = definition->worldId;
            progress->secondaryId = definition->id;
            // A message made for the special level stays out of the profile, so its progress lasts
            // only as long as this record.
            if (!special)
                profile->AddLevel(progress);
        }
        // The order is fixed whatever the row says: a level with basic and cable enabled gets
        // Basic, then Cable.
        Ref<LevelRecord::MaterialList> materials = LevelRecord::MaterialList::New();
        if (definition->basicEnabled)
            materials->Add(PartMaterial::Basic);
        if (definition->reinforcedEnabled)
            materials->Add(PartMaterial::Reinforced);
        if (definition->cableEnabled)
            materials->Add(PartMaterial::Cable);
        Ref<LevelRecord> level = SR::New<LevelRecord>(definition, progress, materials);
        level->Subscribe(onRecordChanged);
        // Kept out of the list, the special level gets no world, number or neighbours and adds
        // nothing to the totals.
        if (special)
            specialLevel = level;
        else
            levels->Add(level);
    }
}

void LevelRegistry::LinkLevelsToWorlds()
{
    for (const Ref<LevelRecord>& level : *levels)
    {
        Ref<WorldRecord> found = FirstWithId(*worlds, level->get_WorldId());
        // A level row that names an unknown world stops the whole build, with an error giving both
        // ids.
        if (found.IsNull())
            SR::Raise<System::InvalidOperationException>("The level '%s' names the world '%s', which does not exist.",
                                                         level->get_Id()->ToUTF8().c_str(),
                                                         level->get_WorldId()->ToUTF8().c_str());
        level->set_World(found);
    }
    for (const Ref<WorldRecord>& world : *worlds)
    {
        Ref<WorldRecord::LevelList> worldLevels = WorldRecord::LevelList::New();
        // Collects by world identity in table order, so a world's levels keep their order even
        // when rows of other worlds lie between them.
        for (const Ref<LevelRecord>& level : *levels)
            if (level->get_World().Get() == world.Get())
                worldLevels->Add(level);
        world->set_Levels(worldLevels);
    }
}

void LevelRegistry::DropMissingFiles(const Ref<LevelRecord>& level)
{
    if (!bridgeStore.IsNull())
    {
        const auto logDropped = [](const Ref<BridgeEntry>& entry) {
            const std::string line = kBridgeFileMissing + LevelEntryFiles::IdText(entry->get_Id());
            MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(line.c_str(), line.size())));
        };
        // Reads the field directly because GetCurrentBridgeEntry would make a new bridge where
        // there is none. The local reference keeps the entry for the log line after
        // DropCurrentBridgeEntry has cleared the field.
        if (Ref<BridgeEntry> current = level->currentBridgeEntry; !current.IsNull() && !bridgeStore->Exists(current))
        {
            // A damaged id leaves the slot's file named by nothing: the slot takes it back.
            if (Ref<System::String> found = bridgeStore->FindUnnamedBridgeId(level); !found.IsNull())
            {
                // The text is put together before the id is replaced, so that it can show the old
                // id beside the found one.
                const std::string line = kBridgeFileFound + LevelEntryFiles::IdText(current->get_Id()) + " -> " +
                                         found->ToUTF8();
                MirelEngine::Debug::DebugLogWarningMessage(
                    Ref<System::Object>(System::String::New(line.c_str(), line.size())));
                // Written into the message itself, so the repaired id is stored with the next save
                // of the profile.
                current->get_Message()->id = found;
            }
            else
            {
                level->DropCurrentBridgeEntry();
                logDropped(current);
            }
        }
        Ref<LevelRecord::BridgeEntryList> bridges = level->get_BridgeEntries();
        for (int32_t i = bridges->Count() - 1; i >= 0; --i)
        {
            Ref<BridgeEntry> entry = (*bridges)[i];
            if (bridgeStore->Exists(entry))
                continue;
            // Only the wrapper is removed. The message stays in the profile, so an entry whose
            // file is back is listed again after the next build. The backward loop keeps the
            // indices still to be visited valid.
            bridges->RemoveAt(i);
            logDropped(entry);
        }
    }
    if (!replayStore.IsNull())
    {
        Ref<LevelRecord::ReplayEntryList> replays = level->get_ReplayEntries();
        // Replays follow the same rule as bridges: the list is walked backwards and the messages
        // are kept.
        for (int32_t i = replays->Count() - 1; i >= 0; --i)
        {
            Ref<ReplayEntry> entry = (*replays)[i];
            if (replayStore->Exists(entry))
                continue;
            replays->RemoveAt(i);
            MirelEngine::Debug::DebugLogMessage(
                Ref<System::Object>(System::String::Concat(Text(kReplayFileMissing), entry->get_Id()).Get()));
        }
    }
}

void LevelRegistry::LinkNeighbours()
{
    for (int32_t i = 0; i < levels->Count(); ++i)
    {
        Ref<LevelRecord> level = (*levels)[i];
        // Neighbours are adjacent table rows of the same world. With rows a1, a2, b1 the level a2
        // has no next and b1 no previous. A world's rows must therefore stand together: in a1, b1,
        // a2 the level a2 would have no previous level and be open as soon as its world is.
        if (i > 0 && (*levels)[i - 1]->get_World().Get() == level->get_World().Get())
            level->set_PreviousLevel((*levels)[i - 1]);
        if (i + 1 < levels->Count() && (*levels)[i + 1]->get_World().Get() == level->get_World().Get())
            level->set_NextLevel((*levels)[i + 1]);
    }
    for (int32_t i = 0; i < worlds->Count(); ++i)
    {
        if (i > 0)
            (*worlds)[i]->set_PreviousWorld((*worlds)[i - 1]);
        if (i + 1 < worlds->Count())
            (*worlds)[i]->set_NextWorld((*worlds)[i + 1]);
    }
}

void LevelRegistry::GatherExtraProgress()
{
    Ref<Persistence::ProfileModel::Levels> messages = profile->get_Levels();
    for (const Ref<WorldRecord>& world : *worlds)
    {
        Ref<WorldRecord::ProgressList> extra = WorldRecord::ProgressList::New();
        // Needs the finished level records to tell which messages are in use. A second message
        // with the same two ids counts as extra too, because BuildLevels paired only the first.
        for (const Ref<ProgressMessage>& message : *messages)
            if (SameText(message->id, world->get_Id()) && IsOrphanProgress(message))
                extra->Add(message);
        world->set_ExtraProgress(extra);
    }
}

void LevelRegistry::RestoreSelection(const Ref<LevelRecord>& oldLevel)
{
    // The special level stays selected: a rebuild during its run must not hand the run's result
    // to the first level.
    if (!oldLevel.IsNull() && !specialLevel.IsNull() && SameText(oldLevel->get_Id(), specialLevel->get_Id()))
    {
        // The world is null because the special level has none, which is the pair
        // ValidateSelection accepts for it.
        SetSelected(nullptr, specialLevel);
        return;
    }
    if (!oldLevel.IsNull())
    {
        Ref<WorldRecord> world = FirstWithId(*worlds, oldLevel->get_WorldId());
        Ref<LevelRecord> level = FirstWithId(*levels, oldLevel->get_Id());
        // The newly loaded profile may have less progress than the old one, so the level must be
        // open in it to stay selected.
        if (!world.IsNull() && !level.IsNull() && world->get_IsUnlocked() && level->get_IsUnlocked())
        {
            SetSelected(world, level);
            return;
        }
    }
    if (levels->Count() == 0)
        SR::Raise<System::InvalidOperationException>("The level table has no level.");
    // The first level is taken without asking whether it is unlocked, so there is a selection even
    // in a new profile.
    SetSelected((*levels)[0]->get_World(), (*levels)[0]);
}

// --- Selection ---

bool LevelRegistry::ValidateSelection(Ref<WorldRecord> world, Ref<LevelRecord> level, Ref<System::String> context)
{
    // Also true for the special level with a null world, since both sides are null. The level
    // itself must not be null.
    if (level->get_World().Get() == world.Get())
        return true;
    const bool special = level.Get() == specialLevel.Get();
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
        System::String::Concat(context, Text(special ? kWorldWithSpecialLevel : kLevelOfAnotherWorld)).Get()));
    return false;
}

void LevelRegistry::SetSelected(Ref<WorldRecord> world, Ref<LevelRecord> level)
{
    // A mismatched pair is logged and leaves the selection as it was.
    if (!ValidateSelection(world, level, Text(kSelectContext)))
        return;
    // Compares objects, not ids: after a build the same level is a new record, so selecting it
    // replaces the old one and notifies.
    if (world.Get() == selectedWorld.Get() && level.Get() == selectedLevel.Get())
        return;
    selectedWorld = world;
    selectedLevel = level;
    NotifyChanged();
}

Ref<LevelRecord> LevelRegistry::FindLevelOfScene(Ref<System::String> sceneName)
{
    // Searches the table levels only; the special level's scene gives null here, unlike in
    // FirstLevelStartsDriving.
    for (const Ref<LevelRecord>& level : *levels)
        if (SameText(level->get_Definition()->sceneName, sceneName))
            return level;
    return nullptr;
}

void LevelRegistry::set_SelectedBridgeEntry(Ref<BridgeEntry> value)
{
    // Notifies even when the value is the one already selected.
    selectedBridgeEntry = value;
    NotifyChanged();
}

void LevelRegistry::set_SelectedReplayEntry(Ref<ReplayEntry> value)
{
    selectedReplayEntry = value;
    NotifyChanged();
}

// --- Totals and helpers ---

int32_t LevelRegistry::get_TotalEarnedStars()
{
    int32_t stars = 0;
    // Includes the extra progress of each world, whereas the total best score below covers only
    // levels with a record in the list.
    for (const Ref<WorldRecord>& world : *worlds)
        stars += world->get_EarnedStars();
    return stars;
}

int32_t LevelRegistry::get_TotalBestScore()
{
    int32_t score = 0;
    for (const Ref<LevelRecord>& level : *levels)
        score += level->get_BestScore();
    return score;
}

bool LevelRegistry::IsOrphanProgress(Ref<ProgressMessage> message)
{
    for (const Ref<LevelRecord>& level : *levels)
        if (level->IsProgress(message))
            return false;
    // The special level's message is in use although its record is not in the list, so it is
    // tested separately.
    return specialLevel.IsNull() || !specialLevel->IsProgress(message);
}

Ref<WorldRecord> LevelRegistry::UnlockFirstLockedWorld()
{
    // Takes the first locked world in table order without asking whether the previous one is
    // completed; null means that all are open.
    for (const Ref<WorldRecord>& world : *worlds)
        if (!world->get_IsUnlocked())
        {
            world->Unlock();
            return world;
        }
    return nullptr;
}

void LevelRegistry::CompleteFirstOpenLevel()
{
    for (const Ref<LevelRecord>& level : *levels)
    {
        if (level->get_Completed())
            continue;
        // Only the world may need unlocking: every earlier level in the list is completed, so the
        // previous level is too.
        if (!level->get_World()->get_IsUnlocked())
            level->get_World()->Unlock();
        level->set_Stars(level->get_StarCount());
        // A higher score already reached is kept.
        level->set_BestScore(std::max(level->get_BestScore(), kCompletedBestScore));
        // Set last, because each setter notifies: a listener that sees the level completed also
        // finds its stars and score in place.
        level->set_Completed(true);
        return;
    }
}

bool LevelRegistry::FirstLevelStartsDriving(Ref<System::String> sceneName)
{
    for (const Ref<LevelRecord>& level : *levels)
        if (SameText(level->get_Definition()->sceneName, sceneName))
            return level->get_Definition()->startsDriving;
    // Table levels take precedence when the special level shares their scene; an unknown scene
    // gives false.
    if (!specialLevel.IsNull() && SameText(specialLevel->get_Definition()->sceneName, sceneName))
        return specialLevel->get_Definition()->startsDriving;
    return false;
}

} // namespace Game
