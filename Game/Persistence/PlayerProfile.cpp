/*
 * Loads the player's progress into memory, hands it out through accessors, and writes it back as
 * one file. A load goes from the store's bytes through the serializer to a model; a save runs the
 * same path backwards. The store goes through a live cloud sync when there is one and otherwise
 * straight to the local file. The profile's dependencies must have arrived before the load runs,
 * and accessors that need the model raise until a load has given one. A file that does not read is
 * moved aside before a fresh profile may take its place; when that fails, saving stays refused
 * until a later load lifts it.
 */
#include "Game/Persistence/PlayerProfile.h"

#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Game/Persistence/SaveModelSerializer.h"
#include "Game/Utilities/ExceptionText.h"
#include "Game/Utilities/Logging/LogLines.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"
#include "Platform/ScriptRuntime/ProtoWire/ProtoWire.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "Game/Persistence/PlayerStatistics.h"

#include <initializer_list>
#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;
using System::String;

namespace
{
Ref<String> Text(const char* text)
{
    return Ref<String>(String::New(text));
}

Ref<String> Text(const std::string& text)
{
    return Ref<String>(String::New(text.c_str(), text.size()));
}

// A guarded integer's value; 0 when it is missing or its words disagree.
int32_t ReadGuarded(const Ref<CheckedIntValue>& value)
{
    // Set before the check, so a missing value gives the same 0 as a new counter. A caller cannot
    // tell the two apart; WarnIfCheckFails is what reports a damaged one.
    int32_t result = 0;
    if (value.IsNull() || !value->TryGet(result))
        return 0;
    return result;
}

// A guarded value whose words disagree reads as 0, and the next save stores what it reads: a
// damaged file would lose the value without a word, so each one found at the load is named.
void WarnIfCheckFails(const Ref<CheckedIntValue>& value, const std::string& name)
{
    // The number is thrown away, since the outcome of the check is what counts here. A missing
    // value is not damage and gives no warning.
    int32_t ignored = 0;
    if (!value.IsNull() && !value->TryGet(ignored))
        LogWarning("The profile's " + name + " fails its check and reads as 0.");
}

void WarnOfFailedChecks(const ProfileModel& model)
{
    WarnIfCheckFails(model.currency, "currency");
    WarnIfCheckFails(model.purchaseCount, "purchase count");
    WarnIfCheckFails(model.purchasedCurrency, "purchased currency");
    WarnIfCheckFails(model.startupMarker, "start-up marker");
    WarnIfCheckFails(model.rewardGrantCount, "reward grant count");
    WarnIfCheckFails(model.ratingDialogDone, "rating dialog marker");
    // The map by device may be missing altogether, as set_DeviceRewardTotal makes it at the first
    // total written.
    if (!model.deviceRewardTotals.IsNull())
        model.deviceRewardTotals->ForEach([](const Ref<String>& device, const Ref<CheckedIntValue>& total) {
            WarnIfCheckFails(total, "reward total of device \"" + device->ToUTF8() + "\"");
        });
}

// An existing holder is updated in place, so other references to it see the new value; a missing
// one is made and stored in the model's own field through the reference.
void WriteGuarded(Ref<CheckedIntValue>& field, int32_t value)
{
    if (field.IsNull())
        field = SR::New<CheckedIntValue>(value);
    else
        field->Set(value);
}

bool IsSameKey(const Ref<NamedFlagRecord>& entry, const Ref<String>& key)
{
    // An empty slot in the list matches no key. The comparison is ordinal, so "Tips" and "tips"
    // are two different flags.
    return !entry.IsNull() && String::Equals(entry->key, key, System::StringComparison::Ordinal);
}

// No member of the enumeration, so a header read into it still holds it when it gave no version.
constexpr ProfileFormatVersion kNoVersion = static_cast<ProfileFormatVersion>(0);

// The values every written profile carries (a new profile's constructor makes them, and a set
// makes a missing one), so a stored model without any of them was never written as a profile.
void ClearAlwaysSaved(ProfileModel& model)
{
    // A value the constructor made would look just like one read from the file. Emptied before the
    // read, a field that is set afterwards must have come from the stream.
    model.currency = nullptr;
    model.purchaseCount = nullptr;
    model.purchasedCurrency = nullptr;
    model.startupMarker = nullptr;
    model.statistics = nullptr;
    model.rewardGrantCount = nullptr;
    model.ratingDialogDone = nullptr;
}

bool HoldsAnyAlwaysSaved(const ProfileModel& model)
{
    // One value is enough: a model that brings just its currency passes, and FillAlwaysSaved then
    // makes the rest. A value added to this group belongs in all three functions, or the test and
    // the defaults drift apart.
    return !model.currency.IsNull() || !model.purchaseCount.IsNull() || !model.purchasedCurrency.IsNull() ||
           !model.startupMarker.IsNull() || !model.statistics.IsNull() || !model.rewardGrantCount.IsNull() ||
           !model.ratingDialogDone.IsNull();
}

// The constructor's values for those the stream left out, as a read into a new model gives.
void FillAlwaysSaved(ProfileModel& model)
{
    // The list holds the addresses of the model's fields, so the new object lands in the model and
    // not in a copy of the reference. A value that was read but fails its check is not null and
    // stays as it is.
    for (Ref<CheckedIntValue>* value : {&model.currency, &model.purchaseCount, &model.purchasedCurrency,
                                        &model.startupMarker, &model.rewardGrantCount, &model.ratingDialogDone})
        if (value->IsNull())
            *value = SR::New<CheckedIntValue>();
    if (model.statistics.IsNull())
        model.statistics = SR::New<StatisticsRecord>();
}

// Calls Load, then yields once.
Ref<System::Collections::IEnumerator> LoadOnce(Ref<PlayerProfile> profile)
{
    // The whole load runs in the routine's first step, so it is complete by the time the routine
    // yields.
    profile->Load();
    co_yield nullptr;
}

// Waits for the dependencies, then hooks the start notification and starts the load.
Ref<System::Collections::IEnumerator> DeclareProfileDependencies(Ref<PlayerProfile> profile,
                                                                 Ref<System::Object> dependencies)
{
    // The startup, store and serializer fields are filled by this set, and Load uses all three, so
    // nothing may touch them before the wait is over.
    co_yield dependencies;
    // Hooked before the load is started, so a start notification that comes while the load is
    // pending is not missed.
    if (!profile->startup.IsNull())
        profile->startup->add_StartNotification(profile->onStart);
    profile->StartOwnedRoutine(LoadOnce(profile));
}
} // namespace

// --- ProfileSerializer ---

Ref<SaveModelSerializer> ProfileSerializer::GetWire()
{
    // Made at first use and then kept, so reading and writing share one serializer.
    if (wire.IsNull())
        wire = SR::New<SaveModelSerializer>();
    return wire;
}

// The model is handed out as the last step, after both roots were read and tested. Each path that
// returns false leaves it null, so a caller never gets a half-read profile.
bool ProfileSerializer::TryDeserialize(Ref<ByteArray> bytes, Ref<ProfileModel>& model)
{
    model = nullptr;
    try
    {
        // Raised inside the try on purpose of the result: null bytes end in the catch below as a
        // logged false, not as an exception for the caller.
        if (bytes.IsNull())
            SR::Raise<System::ArgumentNullException>("bytes");
        Ref<Mirel::ProtoWire::ProtoReader> reader = SR::New<Mirel::ProtoWire::ProtoReader>(bytes);
        // Zeros frame as an empty header and an empty model, which the wire reads without error:
        // a header without its version and a model without any of the values every saved profile
        // holds are not a profile, so the fields are read into records that tell what was there.
        Ref<ProfileFileHeader> header = SR::New<ProfileFileHeader>();
        header->version = kNoVersion;
        // Both roots come from one reader, so they must be read in the order TrySerialize writes
        // them: header first, then model.
        if (GetWire()->ReadRoot(reader.Get(), SaveModelTypeKey::ProfileFileHeader, header.Get()).IsNull())
            return false;
        if (header->version == kNoVersion)
        {
            LogError(std::string(kReadFailedPrefix) + "The header carries no format version.");
            return false;
        }
        Ref<ProfileModel> read = SR::New<ProfileModel>();
        ClearAlwaysSaved(*read);
        if (GetWire()->ReadRoot(reader.Get(), SaveModelTypeKey::ProfileModel, read.Get()).IsNull())
            return false;
        if (!HoldsAnyAlwaysSaved(*read))
        {
            LogError(std::string(kReadFailedPrefix) + "The model carries none of the values a saved profile holds.");
            return false;
        }
        // Must follow the test above: with the defaults filled in first, even an empty model would
        // seem to hold saved values.
        FillAlwaysSaved(*read);
        model = read;
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(std::string(kReadFailedPrefix) + ExceptionMessageOf(failure));
        model = nullptr;
        return false;
    }
}

// Gives the bytes of a header followed by the model, or null bytes and false with the reason
// logged. A missing model is refused before the writer is touched.
bool ProfileSerializer::TrySerialize(Ref<ProfileModel> model, Ref<ByteArray>& bytes)
{
    bytes = nullptr;
    if (model.IsNull())
    {
        LogError(kMissingModel);
        return false;
    }
    try
    {
        if (writer.IsNull())
            writer = SR::New<Mirel::ProtoWire::ProtoWriter>();
        // The writer is kept between saves. Without clearing it, a second save would come out
        // behind the bytes of the first, and a save that failed halfway would leave its remains in
        // the next one.
        writer->Clear();
        Ref<ProfileFileHeader> header = SR::New<ProfileFileHeader>();
        header->version = ProfileFormatVersion::Version1;
        GetWire()->WriteRoot(writer.Get(), header.Get(), SaveModelTypeKey::ProfileFileHeader);
        GetWire()->WriteRoot(writer.Get(), model.Get(), SaveModelTypeKey::ProfileModel);
        bytes = writer->ToArray();
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(std::string(kWriteFailedPrefix) + ExceptionMessageOf(failure));
        bytes = nullptr;
        return false;
    }
}

// --- ProfileStore ---

Ref<CloudSync> ProfileStore::LiveSync()
{
    // Looked up anew for each operation, because the sync object may appear or be destroyed
    // between two calls. A destroyed engine object can still be reached through a reference that
    // is not null, hence the check for life; null tells the callers to use the local file.
    Ref<CloudSync> sync = MirelEngine::Object::FindObjectOfType<CloudSync>();
    return MirelEngine::IsAlive(Ref<MirelEngine::Object>(sync.Get())) ? sync : Ref<CloudSync>();
}

bool ProfileStore::Exists()
{
    Ref<CloudSync> sync = LiveSync();
    return sync.IsNull() ? LocalFileStore::Exists(GetProfilePath()) : sync->Exists(GetProfilePath());
}

Ref<ByteArray> ProfileStore::Read()
{
    Ref<String> path = GetProfilePath();
    LogInfo("Reading the profile from " + path->ToUTF8());
    Ref<CloudSync> sync = LiveSync();
    // Failures are not caught here; Load catches them and treats the file as unreadable.
    return sync.IsNull() ? LocalFileStore::Read(path) : sync->Read(path);
}

void ProfileStore::Write(Ref<ByteArray> bytes)
{
    // Without a save folder nothing is saved; the engine has named the folder it could not make.
    Ref<String> folder = MirelEngine::Application::get_persistentDataPath();
    // Tested before the path is built: with an empty folder GetProfilePath would give a path that
    // starts at the root slash. The caller sees an ordinary return, not a failure.
    if (folder.IsNull() || folder->get_Length() == 0)
        return;
    Ref<CloudSync> sync = LiveSync();
    if (sync.IsNull())
        LocalFileStore::Write(GetProfilePath(), bytes);
    else
        sync->Write(GetProfilePath(), bytes);
}

Ref<String> ProfileStore::GetProfilePath()
{
    // Built from the folder at each call and not kept, so reads, writes and the move aside agree
    // on the place as long as the folder does not change.
    return String::Concat(MirelEngine::Application::get_persistentDataPath(), Text("/"), Text(kProfileFileName));
}

// Tells whether a part can stand as one piece of a file name without leading to another folder.
// "world1" passes; for "a/b" the loop stops at the slash, index 1, and the part is refused. Null
// gives false here, while CheckNamePart raises a separate exception for it.
bool ProfileStore::IsPlainNamePart(Ref<String> part)
{
    if (part.IsNull())
        return false;
    const int32_t length = part->get_Length();
    // The whole-name cases are settled first; once one applies, the loop does not run. A dot
    // inside a longer name, as in "a.b", is allowed.
    bool refused = length == 0 || String::Equals(part, Text(".")) || String::Equals(part, Text(".."));
    for (int32_t i = 0; i < length && !refused; ++i)
    {
        const char16_t unit = part->get_Chars(i);
        refused = unit == u'/' || unit == u'\\' || unit == 0;
    }
    return !refused;
}

void ProfileStore::CheckNamePart(Ref<String> part)
{
    if (part.IsNull())
        SR::Raise<System::ArgumentNullException>("part");
    if (!IsPlainNamePart(part))
        SR::Raise<System::ArgumentException>("The name part '%s' is not a plain file name.", part->ToUTF8().c_str());
}

// Only the new part is checked; the prefix is taken as given, since it may be a full path with
// slashes of its own, such as the one GetLevelPathPrefix returns.
Ref<String> ProfileStore::AppendNamePart(Ref<String> prefix, Ref<String> part)
{
    if (prefix.IsNull())
        SR::Raise<System::ArgumentNullException>("prefix");
    CheckNamePart(part);
    return String::Concat(prefix, Text(kLevelPathSeparator), part);
}

// Joins folder, slash, group id, separator and level id. Both ids are checked before any joining,
// because they come from records and a slash or ".." in one would turn the result towards another
// folder.
Ref<String> ProfileStore::GetLevelPathPrefix(Ref<LevelGroupRecord> group, Ref<LevelRecord> level)
{
    if (group.IsNull())
        SR::Raise<System::ArgumentNullException>("group");
    if (level.IsNull())
        SR::Raise<System::ArgumentNullException>("level");
    CheckNamePart(group->id);
    CheckNamePart(level->id);
    return String::Concat(String::Concat(MirelEngine::Application::get_persistentDataPath(), Text("/"), group->id),
                          Text(kLevelPathSeparator), level->id);
}

// --- PlayerProfile ---

PlayerProfile::PlayerProfile()
{
    // The two handlers are bound once and kept, so that OnDestroyEx and AttachStatistics can take
    // off the same handler that was put on.
    Ref<PlayerProfile> self(this);
    onStatisticsChanged = Tarnwell::SourceChangedHandler::Bind<&PlayerProfile::OnStatisticsChanged>(self);
    onStart = StartHandler::Bind<&PlayerProfile::OnStartNotification>(self);
}

Ref<Tarnwell::DependencySet> PlayerProfile::DeclareDependencies()
{
    Ref<PlayerProfile> self(this);
    // The set names the fields to be filled. It is not returned itself: the routine around it
    // yields it first, then hooks the notification and starts the load.
    Ref<Tarnwell::DependencySet> set =
        Combine4(Empty(), Inject<Levels::GameStartup>(self, startup), Inject<ProfileStore>(self, store),
                 Inject<ProfileSerializer>(self, serializer));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclareProfileDependencies>(self, set).GetObject());
}

void PlayerProfile::OnDestroyEx()
{
    // At shutdown the startup object may already be destroyed, or may never have arrived, so it is
    // touched only while alive.
    if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(startup.Get())))
        startup->remove_StartNotification(onStart);
    // Null when no load got as far as AttachStatistics.
    if (!statistics.IsNull())
        statistics->Unsubscribe(onStatisticsChanged);
}

// The gate for the accessors that work on the model. It raises instead of making an empty model,
// which could otherwise be filled and saved over the player's progress before the load.
Ref<ProfileModel> PlayerProfile::RequireModel()
{
    if (model.IsNull())
        SR::Raise<System::InvalidOperationException>("The profile has not been loaded yet.");
    return model;
}

int32_t PlayerProfile::get_Currency()
{
    return ReadGuarded(RequireModel()->currency);
}

// Changes the model in memory and notifies; the file is written by a separate save. The other
// guarded setters below work the same way.
void PlayerProfile::set_Currency(int32_t value)
{
    WriteGuarded(RequireModel()->currency, value);
    NotifyChanged();
}

int32_t PlayerProfile::get_PurchaseCount()
{
    return ReadGuarded(RequireModel()->purchaseCount);
}

void PlayerProfile::set_PurchaseCount(int32_t value)
{
    WriteGuarded(RequireModel()->purchaseCount, value);
    NotifyChanged();
}

int32_t PlayerProfile::get_PurchasedCurrency()
{
    return ReadGuarded(RequireModel()->purchasedCurrency);
}

void PlayerProfile::set_PurchasedCurrency(int32_t value)
{
    WriteGuarded(RequireModel()->purchasedCurrency, value);
    NotifyChanged();
}

int32_t PlayerProfile::get_RewardGrantCount()
{
    return ReadGuarded(RequireModel()->rewardGrantCount);
}

void PlayerProfile::set_RewardGrantCount(int32_t value)
{
    WriteGuarded(RequireModel()->rewardGrantCount, value);
    NotifyChanged();
}

int32_t PlayerProfile::get_DeviceRewardTotal()
{
    Ref<ProfileModel> current = RequireModel();
    Ref<CheckedIntValue> entry;
    // A missing map and a device without an entry both read as 0, and reading adds neither to the
    // model.
    if (current->deviceRewardTotals.IsNull() || !current->deviceRewardTotals->TryGetValue(get_DeviceId(), entry))
        return 0;
    return ReadGuarded(entry);
}

void PlayerProfile::set_DeviceRewardTotal(int32_t value)
{
    Ref<ProfileModel> current = RequireModel();
    if (current->deviceRewardTotals.IsNull())
        current->deviceRewardTotals = ProfileModel::DeviceTotals::New();
    const Ref<String> device = get_DeviceId();
    Ref<CheckedIntValue> entry;
    // An entry that is present but null is replaced like a missing one, so the value is not lost
    // on it.
    if (current->deviceRewardTotals->TryGetValue(device, entry) && !entry.IsNull())
        entry->Set(value);
    else
        current->deviceRewardTotals->set_Item(device, SR::New<CheckedIntValue>(value));
    NotifyChanged();
}

bool PlayerProfile::get_RatingDialogDone()
{
    // Exactly 1 counts as done. A stored 0, a stored 2 and a value that fails its check all read
    // as false.
    return ReadGuarded(RequireModel()->ratingDialogDone) == 1;
}

void PlayerProfile::set_RatingDialogDone(int32_t value)
{
    WriteGuarded(RequireModel()->ratingDialogDone, value);
    NotifyChanged();
}

bool PlayerProfile::get_StartupMarker()
{
    return ReadGuarded(RequireModel()->startupMarker) == 1;
}

void PlayerProfile::set_StartupMarker(int32_t value)
{
    WriteGuarded(RequireModel()->startupMarker, value);
    NotifyChanged();
}

void PlayerProfile::set_AdFree(bool value)
{
    // Held in the profile object and not in the model, so it can be set before a load, and a load
    // leaves it alone.
    adFree = value;
    NotifyChanged();
}

Ref<ProfileModel::LevelGroups> PlayerProfile::get_LevelGroups()
{
    Ref<ProfileModel> current = RequireModel();
    // A list made here is stored in the model, so what a caller adds to it belongs to the next
    // save. Adding to it directly skips the notification that AddLevelGroup gives.
    if (current->levelGroups.IsNull())
        current->levelGroups = ProfileModel::LevelGroups::New();
    return current->levelGroups;
}

Ref<ProfileModel::Levels> PlayerProfile::get_Levels()
{
    Ref<ProfileModel> current = RequireModel();
    if (current->levels.IsNull())
        current->levels = ProfileModel::Levels::New();
    return current->levels;
}

void PlayerProfile::AddLevelGroup(Ref<LevelGroupRecord> record)
{
    get_LevelGroups()->Add(record);
    NotifyChanged();
}

void PlayerProfile::AddLevel(Ref<LevelRecord> record)
{
    get_Levels()->Add(record);
    NotifyChanged();
}

void PlayerProfile::SetFlag(Ref<String> key, bool value)
{
    Ref<ProfileModel> current = RequireModel();
    if (current->namedFlags.IsNull())
        current->namedFlags = ProfileModel::NamedFlags::New();
    Ref<ProfileModel::NamedFlags> flags = current->namedFlags;
    bool matched = false;
    for (int32_t i = 0; i < flags->get_Count(); ++i)
    {
        Ref<NamedFlagRecord> entry = (*flags)[i];
        // The loop goes on after a match, so that entries sharing a key end up equal. With "a"
        // stored as false, then true, setting "a" to true changes both; stopping early could leave
        // a contradicting entry behind.
        if (IsSameKey(entry, key))
        {
            entry->value = value;
            matched = true;
        }
    }
    // An entry is appended just for a key not seen yet, so setting a flag repeatedly does not
    // lengthen the list.
    if (matched)
        return;
    Ref<NamedFlagRecord> entry = SR::New<NamedFlagRecord>();
    entry->key = key;
    entry->value = value;
    flags->Add(entry);
}

// Tells whether the key was ever recorded, whatever its value. A flag stored as false gives true
// here and false from GetFlag, which also gives false for an unknown key.
bool PlayerProfile::HasFlag(Ref<String> key)
{
    Ref<ProfileModel::NamedFlags> flags = RequireModel()->namedFlags;
    for (int32_t i = 0; !flags.IsNull() && i < flags->get_Count(); ++i)
    {
        if (IsSameKey((*flags)[i], key))
            return true;
    }
    return false;
}

bool PlayerProfile::GetFlag(Ref<String> key)
{
    Ref<ProfileModel::NamedFlags> flags = RequireModel()->namedFlags;
    for (int32_t i = 0; !flags.IsNull() && i < flags->get_Count(); ++i)
    {
        // The first entry with the key decides; SetFlag keeps later ones equal to it.
        if (IsSameKey((*flags)[i], key))
            return (*flags)[i]->value;
    }
    return false;
}

Ref<String> PlayerProfile::get_DeviceId()
{
    // This is the key of the reward totals, so one profile can hold a separate total for each
    // device that used it.
    return MirelEngine::SystemInfo::get_deviceUniqueIdentifier();
}

bool PlayerProfile::TrySerialize(Ref<ProfileSerializer> with, Ref<ByteArray>& bytes)
{
    bytes = nullptr;
    if (with.IsNull())
        SR::Raise<System::ArgumentNullException>("serializer");
    // Every save starts here, so no saver can write over the file the load kept.
    if (unreadableFileKept)
    {
        LogError(kSaveRefused);
        return false;
    }
    // The model may still be null before the first load; the serializer then logs that and returns
    // false, so no exception reaches the saver.
    return with->TrySerialize(model, bytes);
}

// Gives the names MoveAside tries, in the same order: index 0 is the profile path with the suffix,
// index 1 that name with ".1", and so on up to kKeptAsideLimit - 1.
Ref<String> PlayerProfile::GetCorruptPath(int32_t index)
{
    Ref<String> first = String::Concat(ProfileStore::GetProfilePath(), Text(kCorruptSuffix));
    return index == 0 ? first : String::Concat(first, Text("." + std::to_string(index)));
}

void PlayerProfile::CreateNew()
{
    // Only the currency gets a starting amount; the rest keeps the constructor's values. The
    // finished model replaces the old one in a single step.
    Ref<ProfileModel> made = SR::New<ProfileModel>();
    WriteGuarded(made->currency, initialCurrency);
    model = made;
}

void PlayerProfile::AttachStatistics()
{
    // A repeated load replaces the statistics object. Left subscribed, the old one would go on
    // reporting changes for a model no longer in use.
    if (!statistics.IsNull())
        statistics->Unsubscribe(onStatisticsChanged);
    if (model->statistics.IsNull())
        model->statistics = SR::New<StatisticsRecord>();
    // Built on the current model's record, so this must run after Load has chosen the model and
    // again whenever the model is replaced.
    statistics = SR::New<Levels::PlayerStatistics>(model->statistics);
    statistics->Subscribe(onStatisticsChanged);
}

void PlayerProfile::OnStatisticsChanged(Ref<Tarnwell::IObservableSource> source)
{
    static_cast<void>(source);
    NotifyChanged();
}

// A write that fails keeps the profile in memory: the load still ends, and the next save tries
// again.
void PlayerProfile::Save()
{
    Ref<ByteArray> bytes;
    // The reason is already logged, and the store has not been touched, so the file keeps its last
    // content.
    if (!TrySerialize(serializer, bytes))
        return;
    try
    {
        store->Write(bytes);
    }
    catch (const SR::ManagedException& failure)
    {
        LogError("The profile could not be saved: " + ExceptionMessageOf(failure));
    }
}

// The copy that did not read is kept for inspection and repair instead of being overwritten by
// the new profile: an older or newer format, or a file damaged in part, still holds progress. An
// earlier kept copy is never replaced: the fresh profile saved in its place may itself become
// unreadable, and its remains must not take the place of the progress kept before.
bool PlayerProfile::MoveAsideUnreadable()
{
    const std::string refusal = "The unreadable profile could not be kept aside, so this load does not save over it: ";
    try
    {
        // Works on the local file directly, not through the cloud sync. A null result is no
        // exception: it means that all the names were taken, and it falls through to the message
        // after the try.
        if (!LocalFileStore::MoveAside(ProfileStore::GetProfilePath(), Text(kCorruptSuffix), kKeptAsideLimit).IsNull())
            return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(refusal + ExceptionMessageOf(failure));
        return false;
    }
    LogError(refusal + "the " + std::to_string(kKeptAsideLimit) + " names for kept copies beside it are taken.");
    return false;
}

// Ends with a usable model whether the file was read, was missing or was unreadable, and may be
// called again. The refusal to save is reset first, so one from an earlier load does not outlast a
// file that has since become readable.
void PlayerProfile::Load()
{
    isLoaded = false;
    unreadableFileKept = false;
    LogInfo("Loading the profile.");
    bool created = false;
    // False when an unreadable file is still in place: saving now would destroy it.
    bool maySave = true;
    if (store->Exists())
    {
        Ref<ByteArray> bytes;
        bool read = false;
        try
        {
            bytes = store->Read();
            read = true;
        }
        catch (const SR::ManagedException& failure)
        {
            LogError("The profile file could not be read: " + ExceptionMessageOf(failure));
        }
        Ref<ProfileModel> loadedModel;
        // A failed read and bytes that do not deserialize share one path. The result goes to a
        // local first, so the current model is replaced only by one that was read completely.
        if (read && serializer->TryDeserialize(bytes, loadedModel))
        {
            model = loadedModel;
            WarnOfFailedChecks(*model);
        }
        else
        {
            LogError("The profile file is unreadable; a new profile is made.");
            maySave = MoveAsideUnreadable();
            // The local flag covers the saves within this load; the field outlasts it, so that
            // TrySerialize refuses later saves as well.
            unreadableFileKept = !maySave;
            CreateNew();
            created = true;
        }
    }
    else
    {
        LogInfo("No profile file was found; a new profile is made.");
        CreateNew();
        created = true;
    }
    // A profile whose marker is not 1, loaded or new, is marked and saved here when the startup's
    // flag is clear. Otherwise only a new profile is written: one loaded with marker 1 goes to the
    // other branch and causes no write.
    if (!get_StartupMarker() && startup->IsFlagClear())
    {
        LogInfo("Setting the profile's start-up marker.");
        // Written straight into the model, because set_StartupMarker would notify listeners before
        // the statistics are attached.
        WriteGuarded(model->startupMarker, 1);
        // Comes before the save, so a statistics record made here is part of the saved bytes.
        AttachStatistics();
        if (maySave)
            Save();
    }
    else
    {
        AttachStatistics();
        if (created && maySave)
            Save();
    }
    // Listeners to this change still find isLoaded false. It is set before the loaded event is
    // raised, so handlers of that event see a finished load.
    NotifyChanged();
    isLoaded = true;
    loaded.Raise();
}

} // namespace Game::Persistence
