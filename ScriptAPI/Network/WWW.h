#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/BoundMember.h"

#include <cstdint>

// MirelEngine.WWW: the script's handle on one web request of the engine. Constructing it starts
// the request; a coroutine may yield it to continue once the request is done. The handle owns one
// reference of the request in m_Ptr until Dispose (which cancels a running transfer) or its
// finaliser; after that every member raises NullReferenceException "WWW class has already been
// disposed.". Which URLs load here, and the error texts of those that do not, belong to the
// engine's request. Main thread, like every script.
namespace MirelEngine
{

// Dispose is a plain method: the native side finds the request right after the object header,
// where a C++ interface base would put its table.
class WWW final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WWW, System::Object, "MirelEngine", "WWW")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;

    // A GET request for the URL.
    explicit WWW(Ref<System::String> url) { s_InitWWW(this, url.Get(), nullptr, nullptr); }

    // True once the request has finished, with or without error.
    bool get_isDone() { return s_GetIsDone(this) != 0; }
    // Null without error, else the error text.
    Ref<System::String> get_error() { return Ref<System::String>(s_GetError(this)); }
    Ref<System::String> get_url() { return Ref<System::String>(s_GetUrl(this)); }
    // A new array with the body received: empty while the request runs.
    Ref<ByteArray> get_bytes() { return Ref<ByteArray>::FromObject(s_GetBytes(this)); }
    // The body as UTF-8 text (this engine's requests carry no response headers that could name
    // another charset); MirelException while the request runs.
    Ref<System::String> get_text();

    void Dispose() { s_DestroyWWW(this, 1); }
    // DestroyWWW without cancelling, then always the base finaliser.
    void Finalize() override;

    MIREL_METHOD(get_isDone)
    MIREL_METHOD(get_error)
    MIREL_METHOD(get_url)
    MIREL_METHOD(get_bytes)
    MIREL_METHOD(get_text)
    MIREL_METHOD(Dispose)

    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);

    MIREL_BOUND_MEMBER(s_InitWWW, void(System::Object*, System::String*, System::Array*, System::Array*),
                       "MirelEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    MIREL_BOUND_MEMBER(s_DestroyWWW, void(System::Object*, int32_t), "MirelEngine.WWW::DestroyWWW(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIsDone, int32_t(System::Object*), "MirelEngine.WWW::get_isDone()");
    MIREL_BOUND_MEMBER(s_GetError, System::String*(System::Object*), "MirelEngine.WWW::get_error()");
    MIREL_BOUND_MEMBER(s_GetUrl, System::String*(System::Object*), "MirelEngine.WWW::get_url()");
    MIREL_BOUND_MEMBER(s_GetBytes, System::Array*(System::Object*), "MirelEngine.WWW::get_bytes()");
};

} // namespace MirelEngine
