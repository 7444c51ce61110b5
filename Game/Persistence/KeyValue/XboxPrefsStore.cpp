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
        if (bytes.IsNull())
            SR::Raise<System::ArgumentNullException>("bytes");
        PrefsData data;
        const std::string error = XboxPrefsWire::ReadFile(bytes->GetLength() > 0 ? &(*bytes)[0] : nullptr,
                                                          size_t(bytes->GetLength()), data);
        if (!error.empty())
        {
            LogError(std::string(kReadFailedPrefix) + error);
            return false;
        }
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
    Ref<CloudSync> sync = LiveSync();
    return sync.IsNull() ? LocalFileStore::Read(GetPath()) : sync->Read(GetPath());
}

void XboxPrefsFileStore::Write(Ref<ByteArray> bytes)
{
    Ref<CloudSync> sync = LiveSync();
    if (sync.IsNull())
        LocalFileStore::Write(GetPath(), bytes);
    else
        sync->Write(GetPath(), bytes);
}

// --- XboxPrefsStore ---

Ref<Tarnwell::DependencySet> XboxPrefsStore::DeclareDependencies()
{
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

void XboxPrefsStore::SetBool(Ref<System::String> key, bool value)
{
    Model()->SetBool(key, value);
    NotifyChanged();
}

void XboxPrefsStore::SetString(Ref<System::String> key, Ref<System::String> value)
{
    Model()->SetString(key, value);
    NotifyChanged();
}

void XboxPrefsStore::SetInt(Ref<System::String> key, int32_t value)
{
    Model()->SetInt(key, value);
    NotifyChanged();
}

void XboxPrefsStore::SetFloat(Ref<System::String> key, float value)
{
    Model()->SetFloat(key, value);
    NotifyChanged();
}

bool XboxPrefsStore::GetBool(Ref<System::String> key, bool& value)
{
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
    if (fileStore->Exists())
    {
        Ref<XboxPrefsModel> read;
        if (serializer->TryDeserialize(fileStore->Read(), read))
        {
            model = read;
            loaded = true;
            NotifyChanged();
            return;
        }
        LogError("The preferences file could not be read; a new one replaces it.");
    }
    else
        LogInfo("There is no preferences file yet; a new one is made.");
    model = SR::New<XboxPrefsModel>();
    Ref<ByteArray> bytes;
    if (serializer->TrySerialize(model, bytes))
        fileStore->Write(bytes);
    loaded = true;
    NotifyChanged();
}

void XboxPrefsStore::Save()
{
    if (!loaded)
        return;
    Ref<ByteArray> bytes;
    if (serializer->TrySerialize(model, bytes))
        fileStore->Write(bytes);
}

} // namespace Game::Persistence
