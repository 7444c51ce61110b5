/*
 * Connects the script WWW object to a native request whose pointer is kept in the managed object
 * itself. InitWWW creates the request and stores it, the getters fetch it from there for each
 * read, and DestroyWWW clears the field and ends the request. The getters go through RequestOf,
 * which supplies the message for a released request, while DestroyWWW reads the field directly so
 * that it can be repeated.
 */
#include "Runtime/Mono/InternalCalls/WWWBindings.h"

#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Network/WWW.h"

#include <cstring>
#include <string>

namespace
{
WWW* RequestOf(ManagedObject* self)
{
    return GetPointerHolderNative<WWW>(&self, kWWWReleasedMessage);
}

// The header array is not read: file transfers send no headers, and this platform has no other.
void WWW_InitWWW(ManagedObject* self, ManagedString* url, ScriptingArray* postData, ScriptingArray* headers)
{
    static_cast<void>(headers);
    const std::string text = ScriptingStringToUTF8(&url);
    const uint8_t* body = nullptr;
    // A length of -1 stands for no post data. An empty array differs from it: length 0 with a null
    // body, as there is no first element to point to.
    int32_t length = -1;
    if (postData != nullptr)
    {
        length = GetScriptingArrayLength(postData);
        body = length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(postData, 0, 1)) : nullptr;
    }
    SetPointerHolderField(self, WWW::Create(text, body, length));
}

void WWW_DestroyWWW(ManagedObject* self, int32_t cancel)
{
    WWW* request = static_cast<WWW*>(GetPointerHolderField(self));
    if (request == nullptr)
        return;
    // The field is cleared before the request is destroyed, so no later call can pick up the old
    // pointer. A second DestroyWWW finds null and returns quietly.
    SetPointerHolderField(self, nullptr);
    WWW::Destroy(request, ScriptingBoolToBool(cancel));
}

int32_t WWW_get_isDone(ManagedObject* self)
{
    return BoolToScriptingBool(RequestOf(self)->IsDone());
}

ManagedString* WWW_get_url(ManagedObject* self)
{
    return ScriptingStringFromText(RequestOf(self)->GetUrl());
}

ManagedString* WWW_get_error(ManagedObject* self)
{
    const std::optional<std::string> error = RequestOf(self)->GetError();
    // No error reaches the script as a null string, which is how it tells success from failure.
    return error ? ScriptingStringFromText(*error) : nullptr;
}

// A copy of the bytes received: empty while the transfer runs, whatever arrived after a failure.
ScriptingArray* WWW_get_bytes(ManagedObject* self)
{
    const WWW* request = RequestOf(self);
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* byteClass = manager != nullptr ? manager->GetCoreScriptingClasses().byte : nullptr;
    // The byte class comes from the manager's cached classes when there are any, else from a
    // lookup by name.
    if (byteClass == nullptr)
        byteClass = FindClassInAssemblies("System", "Byte");
    const size_t size = request->GetSize();
    ScriptingArray* bytes = ScriptingArrayNew(byteClass, 1, static_cast<int32_t>(size));
    // With nothing received, the script gets an array of length 0 and the copy is skipped, so
    // neither pointer is touched.
    if (bytes != nullptr && size > 0)
        std::memcpy(ScriptingArrayElementPtr(bytes, 0, 1), request->GetData(), size);
    return bytes;
}
} // namespace

void RegisterWWWBindings()
{
    RegisterInternalCall("MirelEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("MirelEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("MirelEngine.WWW::get_isDone", &WWW_get_isDone);
    RegisterInternalCall("MirelEngine.WWW::get_url", &WWW_get_url);
    RegisterInternalCall("MirelEngine.WWW::get_error", &WWW_get_error);
    RegisterInternalCall("MirelEngine.WWW::get_bytes", &WWW_get_bytes);
}
