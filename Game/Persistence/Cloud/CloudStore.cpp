#include "Game/Persistence/Cloud/CloudStore.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Replaced(Ref<System::String> name, char from, char to)
{
    std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    for (char& c : text)
        if (c == from)
            c = to;
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

void LogLine(const std::string& text)
{
    MirelEngine::Debug::DebugLogMessage(
        Ref<System::Object>(System::String::New(text.c_str(), text.size())));
}
} // namespace

Ref<System::Collections::IEnumerator> OfflineCloudStore::Initialize()
{
    co_return;
}

void OfflineCloudStore::Refuse()
{
    SR::Raise<System::InvalidOperationException>("The offline cloud store makes no transfers.");
}

bool ICloudDocumentStore::get_IsAvailable()
{
    // Off the phone the plugin reports no container, so the path never fills.
    return !containerPath.IsNull() && containerPath->get_Length() > 0;
}

Ref<System::Collections::IEnumerator> ICloudDocumentStore::Initialize()
{
    LogLine("Cloud document container: \"\"");
    LogLine("Cloud document container not found");
    co_return;
}

Ref<ICloudOperation> ICloudDocumentStore::Write(Ref<System::String>, Ref<ByteArray>)
{
    return Ref<ICloudOperation>(SR::New<CompletedCloudOperation>());
}

Ref<ICloudOperation> ICloudDocumentStore::Read(Ref<System::String> name)
{
    Ref<ICloudOperation> operation = SR::New<ICloudOperation>();
    operation->IsDone = true;
    operation->Error = System::String::New(("The cloud document did not arrive: " + Mangle(name)->ToUTF8()).c_str());
    return operation;
}

Ref<ICloudOperation> ICloudDocumentStore::Delete(Ref<System::String>)
{
    return Ref<ICloudOperation>(SR::New<CompletedCloudOperation>());
}

Ref<ICloudOperation> ICloudDocumentStore::Exists(Ref<System::String>)
{
    return Ref<ICloudOperation>(SR::New<CloudValueOperation>(false));
}

Ref<ICloudOperation> ICloudDocumentStore::CheckFile(Ref<System::String>)
{
    return Ref<ICloudOperation>(SR::New<CloudValueOperation>(false));
}

Ref<ICloudOperation> ICloudDocumentStore::ResolveFile(Ref<System::String>)
{
    SR::Raise<System::InvalidOperationException>("The cloud document store resolves no files.");
}

Ref<ICloudOperation> ICloudDocumentStore::ListFiles()
{
    Ref<ICloudOperation> operation = SR::New<CompletedCloudOperation>();
    operation->Names = TextArray::New(0);
    return operation;
}

Ref<System::String> ICloudDocumentStore::Mangle(Ref<System::String> name)
{
    return Replaced(name, '/', '$');
}

Ref<System::String> ICloudDocumentStore::Unmangle(Ref<System::String> name)
{
    return Replaced(name, '$', '/');
}

} // namespace Game::Persistence
