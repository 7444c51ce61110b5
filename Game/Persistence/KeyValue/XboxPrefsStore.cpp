/*
 * Loads the preferences through a chain of fallbacks and saves them without losing a copy that
 * still reads. The store owns the model, the serializer turns it into bytes and back, and the file
 * store chooses between the cloud sync and local files and looks after the previous and kept-aside
 * copies. Load tries the file, then the previous copy, then an empty model. Two flags guard the
 * player's data: unreadFileInPlace keeps a damaged file from replacing the previous copy, and
 * saveAfterChange holds back Save until a setter has run.
 */
#include "Game/Persistence/KeyValue/XboxPrefsStore.h"

#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"

#include <cstring>
#include <string>
#include <vector>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
void LogInfo(const std::string& text)
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(System::String::New(text.c_str(), text.size())));
}

void LogError(const std::string& text)
{
    MirelEngine::Debug::DebugLogErrorMessage(
        Ref<System::Object>(System::String::New(text.c_str(), text.size())));
}

std::string MessageOf(const SR::ManagedException& failure)
{
    Ref<System::String> message = failure.GetException()->get_Message();
    return message.IsNull() ? std::string() : message->ToUTF8();
}

// Looked up again on each call rather than cached, so a sync that appears or is destroyed between
// two file operations is noticed. A destroyed object counts as none, and the callers then use the
// local file.
Ref<CloudSync> LiveSync()
{
    Ref<CloudSync> sync = MirelEngine::Object::FindObjectOfType<CloudSync>();
    return MirelEngine::IsAlive(sync.Get()) ? sync : Ref<CloudSync>();
}

Ref<System::Collections::IEnumerator> LoadOnce(Ref<XboxPrefsStore> store)
{
    store->Load();
    co_yield nullptr;
}

// Yields the dependency set first and starts the load only when the enumeration is resumed after
// it, because Load uses both fileStore and serializer.
Ref<System::Collections::IEnumerator> DeclarePrefsDependencies(Ref<XboxPrefsStore> store,
                                                               Ref<System::Object> dependencies)
{
    co_yield dependencies;
    store->StartOwnedRoutine(LoadOnce(store));
}
} // namespace

// --- XboxPrefsSerializer ---

bool XboxPrefsSerializer::TryDeserialize(Ref<ByteArray> bytes, Ref<XboxPrefsModel>& model)
{
    model = nullptr;
    try
    {
        // Raised inside the try on purpose: the catch below turns it into the same logged failure
        // as any other managed exception.
        if (bytes.IsNull())
            SR::Raise<System::ArgumentNullException>("bytes");
        PrefsData data;
        // An empty array has no element 0 to point at, so null with size 0 is passed. ReadFile
        // then reports a header error, which makes an empty file count as unreadable rather than
        // as empty preferences.
        const std::string error = XboxPrefsWire::ReadFile(bytes->GetLength() > 0 ? &(*bytes)[0] : nullptr,
                                                          size_t(bytes->GetLength()), data);
        if (!error.empty())
        {
            LogError(std::string(kReadFailedPrefix) + error);
            return false;
        }
        // Built only after the whole file has been read, so entries gathered before an error never
        // reach a model.
        model = XboxPrefsModel::FromData(data);
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(std::string(kReadFailedPrefix) + MessageOf(failure));
        model = nullptr;
        return false;
    }
}

bool XboxPrefsSerializer::TrySerialize(Ref<XboxPrefsModel> model, Ref<ByteArray>& bytes)
{
    bytes = nullptr;
    try
    {
        if (model.IsNull())
            SR::Raise<System::ArgumentNullException>("model");
        const std::vector<uint8_t> file = XboxPrefsWire::WriteFile(model->ToData());
        Ref<ByteArray> written = ByteArray::New(int32_t(file.size()));
        if (!file.empty())
            std::memcpy(&(*written)[0], file.data(), file.size());
        // Handed out only once the copy is complete; on each failing path the caller gets null and
        // false.
        bytes = written;
        return true;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(std::string(kWriteFailedPrefix) + MessageOf(failure));
        bytes = nullptr;
        return false;
    }
}

// --- XboxPrefsFileStore ---

Ref<System::String> XboxPrefsFileStore::GetPath()
{
    const std::string path = MirelEngine::Application::get_persistentDataPath()->ToUTF8() + "/" + kFileName;
    return Ref<System::String>(System::String::New(path.c_str(), path.size()));
}

bool XboxPrefsFileStore::Exists()
{
    Ref<CloudSync> sync = LiveSync();
    return sync.IsNull() ? LocalFileStore::Exists(GetPath()) : sync->Exists(GetPath());
}

Ref<ByteArray> XboxPrefsFileStore::Read()
{
    LogInfo("Reading the preferences from " + GetPath()->ToUTF8());
    // What the load finds of this read decides again.
    unreadFileInPlace = false;
    // With a live sync the read goes through it, otherwise straight to the local file; both use
    // the same path.
    Ref<CloudSync> sync = LiveSync();
    return sync.IsNull() ? LocalFileStore::Read(GetPath()) : sync->Read(GetPath());
}

Ref<System::String> XboxPrefsFileStore::GetPreviousPath()
{
    const std::string path =
        MirelEngine::Application::get_persistentDataPath()->ToUTF8() + "/." + kFileName + kPreviousSuffix;
    return Ref<System::String>(System::String::New(path.c_str(), path.size()));
}

void XboxPrefsFileStore::Write(Ref<ByteArray> bytes)
{
    Ref<CloudSync> sync = LiveSync();
    if (!sync.IsNull())
    {
        // The sync takes over the whole write here. The previous copy is made on the local path
        // below only.
        sync->Write(GetPath(), bytes);
        return;
    }
    // The file about to be replaced is the last save that read: it becomes the previous copy a
    // later load falls back on. One that did not read was moved aside at the load, or stays in
    // place when it could not be, and then the previous copy is the one that reads.
    try
    {
        // Copying has to come before the write at the end, which replaces the file being copied. A
        // failure here is logged and the save still goes on: losing the fallback is better than
        // losing the new values.
        if (!unreadFileInPlace && LocalFileStore::Exists(GetPath()))
            LocalFileStore::Write(GetPreviousPath(), LocalFileStore::Read(GetPath()));
    }
    catch (const SR::ManagedException& failure)
    {
        LogError("The preferences' previous copy could not be kept: " + MessageOf(failure));
    }
    LocalFileStore::Write(GetPath(), bytes);
    // Reached only when the write did not raise. After a failed write the flag stays set, so the
    // next save again leaves the previous copy alone.
    unreadFileInPlace = false;
}

Ref<System::String> XboxPrefsFileStore::GetKeptAsidePath(int32_t index)
{
    // Index 0 has no number: 0 gives "prefs.dat.corrupt" and 3 gives "prefs.dat.corrupt.3".
    // HasKeptAside and RemoveKeptAside search by these names, so they must agree with the ones
    // MoveAside gives out.
    const std::string path =
        GetPath()->ToUTF8() + kCorruptSuffix + (index == 0 ? std::string() : "." + std::to_string(index));
    return Ref<System::String>(System::String::New(path.c_str(), path.size()));
}

// The copies beside the local file: the cloud's copy of the file is left as it is.
Ref<ByteArray> XboxPrefsFileStore::ReadPrevious()
{
    // A failed read is reported as null, just like a missing copy, so Load can go on to its last
    // fallback instead of stopping.
    try
    {
        return LocalFileStore::Exists(GetPreviousPath()) ? LocalFileStore::Read(GetPreviousPath()) : nullptr;
    }
    catch (const SR::ManagedException& failure)
    {
        LogError("The preferences' previous copy could not be read: " + MessageOf(failure));
        return nullptr;
    }
}

bool XboxPrefsFileStore::MoveAsideUnreadable()
{
    const std::string refusal = "The unreadable preferences file could not be kept aside: ";
    try
    {
        const Ref<System::String> kept = LocalFileStore::MoveAside(
            GetPath(), Ref<System::String>(System::String::New(kCorruptSuffix)), kKeptAsideLimit);
        if (!kept.IsNull())
        {
            LogInfo("The unreadable preferences file is kept as " + kept->ToUTF8());
            return true;
        }
        LogError(refusal + "the " + std::to_string(kKeptAsideLimit) + " names for kept copies beside it are taken.");
    }
    catch (const SR::ManagedException& failure)
    {
        LogError(refusal + MessageOf(failure));
    }
    // Both failures end here, no free name and a raised exception. The damaged file is still in
    // place, and the next local Write must not copy it over the previous copy.
    unreadFileInPlace = true;
    return false;
}

bool XboxPrefsFileStore::HasKeptAside()
{
    // Checks all the names instead of stopping at the first gap, since a copy with a higher number
    // can remain when a lower one is gone.
    for (int32_t index = 0; index < kKeptAsideLimit; ++index)
        if (LocalFileStore::Exists(GetKeptAsidePath(index)))
            return true;
    return false;
}

void XboxPrefsFileStore::RemoveKeptAside()
{
    for (int32_t index = 0; index < kKeptAsideLimit; ++index)
    {
        const Ref<System::String> path = GetKeptAsidePath(index);
        // The try is inside the loop so that one file that cannot be deleted does not keep the
        // others from being removed.
        try
        {
            if (LocalFileStore::Exists(path))
                LocalFileStore::Delete(path);
        }
        catch (const SR::ManagedException& failure)
        {
            LogError("The kept-aside preferences file " + path->ToUTF8() + " could not be removed: " +
                     MessageOf(failure));
        }
    }
}

// --- XboxPrefsStore ---

Ref<Tarnwell::DependencySet> XboxPrefsStore::DeclareDependencies()
{
    // Blocks Save until a load has finished, also when the dependencies are declared again on a
    // store that was loaded before.
    loaded = false;
    Ref<XboxPrefsStore> self(this);
    Ref<Tarnwell::DependencySet> set =
        Combine3(Empty(), Inject<XboxPrefsFileStore>(self, fileStore), Inject<XboxPrefsSerializer>(self, serializer));
    return Ref<Tarnwell::DependencySet>(SR::MakeEnumerable<&DeclarePrefsDependencies>(self, set).GetObject());
}

Ref<XboxPrefsModel> XboxPrefsStore::Model()
{
    if (model.IsNull())
        SR::Raise<System::InvalidOperationException>("The preferences have not been loaded.");
    return model;
}

Ref<XboxPrefsModel> XboxPrefsStore::ModelToChange()
{
    // Model comes first because it raises when nothing is loaded; the flag is then left as it was.
    // Clearing the flag is what lets Save write again after a load that fell back.
    Ref<XboxPrefsModel> changed = Model();
    saveAfterChange = false;
    return changed;
}

Ref<XboxPrefsModel> XboxPrefsStore::ReadModel(const Ref<ByteArray>& bytes)
{
    Ref<XboxPrefsModel> read;
    // Null bytes are accepted quietly, because whoever failed to get them has already logged it or
    // there was no copy to read.
    if (bytes.IsNull() || !serializer->TryDeserialize(bytes, read))
        return nullptr;
    return read;
}

void XboxPrefsStore::SetBool(Ref<System::String> key, bool value)
{
    ModelToChange()->SetBool(key, value);
    NotifyChanged();
}

void XboxPrefsStore::SetString(Ref<System::String> key, Ref<System::String> value)
{
    ModelToChange()->SetString(key, value);
    NotifyChanged();
}

void XboxPrefsStore::SetInt(Ref<System::String> key, int32_t value)
{
    ModelToChange()->SetInt(key, value);
    NotifyChanged();
}

void XboxPrefsStore::SetFloat(Ref<System::String> key, float value)
{
    ModelToChange()->SetFloat(key, value);
    NotifyChanged();
}

bool XboxPrefsStore::GetBool(Ref<System::String> key, bool& value)
{
    // Model raises when there is no model, which is why the next line can use the field directly.
    // For a missing key, value is still written, with false, so a caller's own default has to be
    // applied after the result is checked.
    value = Model()->GetBool(key);
    return model->HasBool(key);
}

bool XboxPrefsStore::GetInt(Ref<System::String> key, int32_t& value)
{
    value = Model()->GetInt(key);
    return model->HasInt(key);
}

bool XboxPrefsStore::GetFloat(Ref<System::String> key, float& value)
{
    value = Model()->GetFloat(key);
    return model->HasFloat(key);
}

Ref<System::String> XboxPrefsStore::GetString(Ref<System::String> key)
{
    return Model()->HasString(key) ? model->GetString(key) : Ref<System::String>();
}

void XboxPrefsStore::Load()
{
    LogInfo("Loading the preferences");
    saveAfterChange = false;
    const bool exists = fileStore->Exists();
    if (exists)
    {
        Ref<ByteArray> bytes;
        try
        {
            bytes = fileStore->Read();
        }
        catch (const SR::ManagedException& failure)
        {
            LogError("The preferences file could not be read: " + MessageOf(failure));
        }
        // A read that raised leaves bytes null, so a file that cannot be opened and a file that
        // cannot be parsed take the same path from here.
        Ref<XboxPrefsModel> read = ReadModel(bytes);
        if (!read.IsNull())
        {
            // The model must be in place before NotifyChanged, since listeners may read values
            // from it. The kept-aside copies go only now, when the main file is known to read.
            model = read;
            // The file reads again: what was kept of an earlier damaged one has served.
            fileStore->RemoveKeptAside();
            loaded = true;
            NotifyChanged();
            return;
        }
        // Kept for repair: the damaged file may hold values newer than any copy that reads.
        LogError("The preferences file could not be read; it is kept aside and the copy its last save replaced "
                 "is tried.");
        fileStore->MoveAsideUnreadable();
    }
    // A file moved aside by an earlier load leaves its previous copy, and perhaps only that.
    const Ref<ByteArray> previous = fileStore->ReadPrevious();
    // Reached both when there was no file and when the file did not read. An existing file, a
    // previous copy or a kept-aside one each prove that preferences were saved before; only when
    // all three are absent is this a first start.
    Ref<XboxPrefsModel> read = ReadModel(previous);
    if (!read.IsNull())
        LogInfo("The preferences are loaded from the copy the file's last save replaced.");
    else if (exists || !previous.IsNull() || fileStore->HasKeptAside())
        LogError("No saved copy of the preferences reads; they start empty, and nothing is saved until a value "
                 "changes.");
    else
    {
        LogInfo("There is no preferences file yet; a new one is made.");
        model = SR::New<XboxPrefsModel>();
        // WriteModel is called directly because Save would return early while loaded is false. A
        // failed write is logged inside it, and the load still completes with the empty model.
        WriteModel();
        loaded = true;
        NotifyChanged();
        return;
    }
    model = read.IsNull() ? SR::New<XboxPrefsModel>() : read;
    // Suppose the file was damaged and no copy reads: Save now does nothing. After SetInt clears
    // this flag, the next Save writes the model.
    saveAfterChange = true;
    loaded = true;
    NotifyChanged();
}

void XboxPrefsStore::Save()
{
    if (!loaded || saveAfterChange)
        return;
    WriteModel();
}

void XboxPrefsStore::WriteModel()
{
    Ref<ByteArray> bytes;
    // When serialization is refused the file store is not touched, so neither the file nor its
    // previous copy changes.
    if (!serializer->TrySerialize(model, bytes))
        return;
    try
    {
        fileStore->Write(bytes);
    }
    catch (const SR::ManagedException& failure)
    {
        LogError("The preferences file " + XboxPrefsFileStore::GetPath()->ToUTF8() + " could not be written (" +
                 MessageOf(failure) + "); this session's changes are not saved until a save succeeds.");
    }
}

} // namespace Game::Persistence
