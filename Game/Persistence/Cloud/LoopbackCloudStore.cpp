/*
 * Turns cloud store calls into numbered platform requests that the caller polls. Write, Read,
 * Delete, Exists and ListFiles go through Begin, which keeps the request's id and call number.
 * Reading IsDone polls that id, and the first non-zero answer moves the result into the
 * operation's fields and releases the request. From then on the fields alone hold the result.
 */
#include "Game/Persistence/Cloud/LoopbackCloudStore.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedException.h"

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

Ref<LoopbackCloudOperation> LoopbackCloudOperation::Begin(int32_t call, Ref<System::String> name,
                                                          Ref<ByteArray> bytes)
{
    Ref<LoopbackCloudOperation> operation = SR::New<LoopbackCloudOperation>();
    // Kept because get_IsDone picks the getter for the result by it.
    operation->call = call;
    operation->id = LoopbackCloudStore::s_Begin(call, name.Get(), bytes.Get());
    return operation;
}

bool LoopbackCloudOperation::get_IsDone()
{
    // The id is released once the answer is taken, so a finished operation must not poll again.
    if (IsDone)
        return true;
    const int32_t answer = LoopbackCloudStore::s_Poll(id);
    // 0 means still pending, 1 success and any other answer a failure with an error text.
    if (answer == 0)
        return false;
    IsDone = true;
    Succeeded = answer == 1;
    if (!Succeeded)
        Error = Ref<System::String>(LoopbackCloudStore::s_GetError(id));
    else if (call == LoopbackCloudStore::kRead)
        Bytes = Ref<ByteArray>::FromObject(LoopbackCloudStore::s_GetBytes(id));
    else if (call == LoopbackCloudStore::kExists)
        Value = LoopbackCloudStore::s_GetValue(id) != 0;
    else if (call == LoopbackCloudStore::kList)
    {
        // NUL-separated: a name may hold a line break.
        Ref<System::String> text(LoopbackCloudStore::s_GetNames(id));
        // Splitting an empty text would give one empty name instead of none.
        Names = text->get_Length() == 0 ? TextArray::New(0) : text->Split(u'\0');
    }
    // Comes last because the getters above still need the id.
    LoopbackCloudStore::s_Release(id);
    return true;
}

Ref<System::Collections::IEnumerator> LoopbackCloudStore::Initialize()
{
    // Nothing to prepare: the co_return makes this a coroutine that ends without waiting.
    co_return;
}

Ref<ICloudOperation> LoopbackCloudStore::Write(Ref<System::String> name, Ref<ByteArray> bytes)
{
    return LoopbackCloudOperation::Begin(kWrite, name, bytes);
}

Ref<ICloudOperation> LoopbackCloudStore::Read(Ref<System::String> name)
{
    return LoopbackCloudOperation::Begin(kRead, name, nullptr);
}

Ref<ICloudOperation> LoopbackCloudStore::Delete(Ref<System::String> name)
{
    return LoopbackCloudOperation::Begin(kDelete, name, nullptr);
}

Ref<ICloudOperation> LoopbackCloudStore::Exists(Ref<System::String> name)
{
    return LoopbackCloudOperation::Begin(kExists, name, nullptr);
}

Ref<ICloudOperation> LoopbackCloudStore::CheckFile(Ref<System::String>)
{
    // Makes no platform request; the operation is built with a fixed false.
    return Ref<ICloudOperation>(SR::New<CloudValueOperation>(false));
}

Ref<ICloudOperation> LoopbackCloudStore::ResolveFile(Ref<System::String>)
{
    SR::Raise<System::InvalidOperationException>("The loopback cloud store resolves no files.");
}

Ref<ICloudOperation> LoopbackCloudStore::ListFiles()
{
    return LoopbackCloudOperation::Begin(kList, nullptr, nullptr);
}

} // namespace Game::Persistence
