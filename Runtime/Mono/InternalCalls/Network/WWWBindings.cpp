#include "Runtime/Mono/InternalCalls/Network/WWWBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureImageLoading.h"

#include <cstring>
#include <string>

namespace
{
WWW* RequestOf(ManagedObject* self)
{
    return GetPointerHolderNative<WWW>(&self, kWWWReleasedMessage);
}

// A name or value that could end its header line and start another one is not sent.
bool IsSafeHeaderText(const std::string& text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

// The flattened pairs, key then value, while a pair is complete; a later equal key replaces the
// earlier value.
WWWHeaderDictionary HeadersOf(ScriptingArray* flat)
{
    WWWHeaderDictionary headers;
    if (flat == nullptr)
        return headers;
    const int32_t count = GetScriptingArrayLength(flat);
    for (int32_t i = 0; i + 1 < count; i += 2)
    {
        auto* keyString = reinterpret_cast<ManagedString*>(ScriptingArrayGetObject(flat, i));
        auto* valueString = reinterpret_cast<ManagedString*>(ScriptingArrayGetObject(flat, i + 1));
        std::string key = ScriptingStringToUTF8(keyString);
        std::string value = ScriptingStringToUTF8(valueString);
        if (!IsSafeHeaderText(key) || !IsSafeHeaderText(value))
        {
            MIREL_LOG_WARNING("The web request header '%s' holds a line break or NUL and is not sent.",
                              key.substr(0, key.find_first_of(std::string_view("\r\n\0", 3))).c_str());
            continue;
        }
        bool replaced = false;
        for (auto& field : headers)
        {
            if (field.first == key)
            {
                field.second = std::move(value);
                replaced = true;
                break;
            }
        }
        if (!replaced)
            headers.emplace_back(std::move(key), std::move(value));
    }
    return headers;
}

void WWW_InitWWW(ManagedObject* self, ManagedString* url, ScriptingArray* postData, ScriptingArray* headers)
{
    const std::string text = ScriptingStringToUTF8(&url);
    const uint8_t* body = nullptr;
    int32_t length = -1;
    if (postData != nullptr)
    {
        length = GetScriptingArrayLength(postData);
        body = length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementPtr(postData, 0, 1)) : nullptr;
    }
    SetPointerHolderField(self, WWW::Create(text, body, length, HeadersOf(headers)));
}

void WWW_DestroyWWW(ManagedObject* self, int32_t cancel)
{
    WWW* request = static_cast<WWW*>(GetPointerHolderField(self));
    if (request == nullptr)
        return;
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
    return error ? ScriptingStringFromText(*error) : nullptr;
}

constexpr const char* kCachedDataMessage = "WWWCached data can only be accessed using the assetBundle property!";

// A copy of the bytes received: empty while the transfer runs, whatever arrived after a failure.
// A cached download's data is its asset bundle's alone, and content the cross-domain policy did
// not allow is never handed to scripts.
ScriptingArray* WWW_get_bytes(ManagedObject* self)
{
    const WWW* request = RequestOf(self);
    if (request->GetType() == WWW::kCachedRequest)
    {
        MIREL_LOG_ERROR("%s", kCachedDataMessage);
        return nullptr;
    }
    if (request->GetSecurityPolicy() != WWW::kPolicyAllowed)
        RaiseSecurityException("No valid crossdomain policy available to allow access");
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* byteClass = manager != nullptr ? manager->GetCoreScriptingClasses().byte : nullptr;
    if (byteClass == nullptr)
        byteClass = FindClassInAssemblies("System", "Byte");
    const size_t size = request->GetSize();
    ScriptingArray* bytes = ScriptingArrayNew(byteClass, 1, static_cast<int32_t>(size));
    if (bytes != nullptr && size > 0)
        std::memcpy(ScriptingArrayElementPtr(bytes, 0, 1), request->GetData(), size);
    return bytes;
}
// The response headers, one "name: value" line each; empty without a response.
ManagedString* WWW_get_responseHeadersString(ManagedObject* self)
{
    return ScriptingStringFromText(RequestOf(self)->GetResponseHeaders());
}

float WWW_get_uploadProgress(ManagedObject* self)
{
    return RequestOf(self)->GetUploadProgress();
}

void WWW_set_threadPriority(ManagedObject* self, int32_t priority)
{
    RequestOf(self)->SetThreadPriority(priority);
}

// A new texture of the body: PNG or JPEG, the question-mark picture for anything else (or while
// nothing has arrived). Content the cross-domain policy did not allow gives a texture scripts may
// not read, and forbids reading the screen back from then on.
ManagedObject* WWW_GetTexture(ManagedObject* self, int32_t markNonReadable)
{
    const WWW* request = RequestOf(self);
    if (request->GetType() == WWW::kCachedRequest)
    {
        MIREL_LOG_ERROR("%s", kCachedDataMessage);
        return nullptr;
    }
    const bool allowed = request->GetSecurityPolicy() == WWW::kPolicyAllowed;
    auto* texture = static_cast<Texture2D*>(ProduceObject(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    texture->ResetToDefaults();
    texture->InitializeAfterLoad(4);
    LoadImage(*texture, request->GetData(), request->GetSize(), false,
              ScriptingBoolToBool(markNonReadable) || !allowed, request->GetUrl().c_str());
    if (!allowed)
        ScreenReadAllowed = 0;
    return ObjectToScriptingObject(texture);
}
} // namespace

void RegisterWWWBindings()
{
    // Web handlers' script twins are held by GC handles the handlers free when destroyed.
    SetWebHandlerScriptLinkRelease(&ScriptingGCHandleFree);
    RegisterInternalCall("MirelEngine.WWW::InitWWW", &WWW_InitWWW);
    RegisterInternalCall("MirelEngine.WWW::DestroyWWW", &WWW_DestroyWWW);
    RegisterInternalCall("MirelEngine.WWW::get_isDone", &WWW_get_isDone);
    RegisterInternalCall("MirelEngine.WWW::get_url", &WWW_get_url);
    RegisterInternalCall("MirelEngine.WWW::get_error", &WWW_get_error);
    RegisterInternalCall("MirelEngine.WWW::get_bytes", &WWW_get_bytes);
    RegisterInternalCall("MirelEngine.WWW::get_responseHeadersString", &WWW_get_responseHeadersString);
    RegisterInternalCall("MirelEngine.WWW::get_uploadProgress", &WWW_get_uploadProgress);
    RegisterInternalCall("MirelEngine.WWW::set_threadPriority", &WWW_set_threadPriority);
    RegisterInternalCall("MirelEngine.WWW::GetTexture", &WWW_GetTexture);
}
