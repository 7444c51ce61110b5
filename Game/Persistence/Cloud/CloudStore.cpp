/*
 * Supplies the offline provider's empty start-up and its refusal of transfers, and the document
 * store's mapping between slash-separated and flat names.
 */
#include "Game/Persistence/Cloud/CloudStore.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Replaced(Ref<System::String> name, char from, char to)
{
    std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    // Bytes can be swapped singly because an ASCII byte never occurs inside a multi-byte UTF-8
    // character.
    for (char& c : text)
        if (c == from)
            c = to;
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}
} // namespace

Ref<System::Collections::IEnumerator> OfflineCloudStore::Initialize()
{
    // Makes this a coroutine, so callers get an enumerator that ends without yielding.
    co_return;
}

void OfflineCloudStore::Refuse()
{
    SR::Raise<System::InvalidOperationException>("The offline cloud store makes no transfers.");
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
