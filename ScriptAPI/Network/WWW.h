#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Text/ManagedEncoding.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/ThreadPriority.h"
#include "ScriptAPI/Graphics/Texture2D.h"

#include <cstdint>

// MirelEngine.WWW: the script's handle on one web request of the engine. Constructing it starts
// the request: a GET for a URL, or a POST of a form's body with its header, or of any body with a
// dictionary of headers. A coroutine may yield it to continue once the request is done. The handle
// owns one reference of the request in m_Ptr until Dispose (which cancels a running transfer) or its
// finaliser; after that every member raises NullReferenceException "WWW class has already been
// disposed.". Which URLs load here, and the error texts of those that do not, belong to the
// engine's request. Main thread, like every script.
namespace MirelEngine
{

class WebForm;

// Dispose is a plain method: the native side finds the request right after the object header,
// where a C++ interface base would put its table.
class WWW final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(WWW, System::Object, "MirelEngine", "WWW")
    using ByteArray = Mirel::ScriptRuntime::ManagedArray<uint8_t>;
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    using HeaderDictionary = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::String>>;

    // A GET request for the URL.
    explicit WWW(Ref<System::String> url) { s_InitWWW(this, url.Get(), nullptr, nullptr); }
    // A POST of the form's body with its content type; a null form raises NullReferenceException.
    WWW(Ref<System::String> url, Ref<WebForm> form);
    // The body (none when null) with the headers (none when null).
    WWW(Ref<System::String> url, Ref<ByteArray> postData, Ref<HeaderDictionary> headers)
    {
        s_InitWWW(this, url.Get(), postData.Get(), FlattenHeaders(headers).Get());
    }

    // True once the request has finished, with or without error.
    bool get_isDone() { return s_GetIsDone(this) != 0; }
    // Null without error, else the error text.
    Ref<System::String> get_error() { return Ref<System::String>(s_GetError(this)); }
    Ref<System::String> get_url() { return Ref<System::String>(s_GetUrl(this)); }
    // A new array with the body received: empty while the request runs.
    Ref<ByteArray> get_bytes() { return Ref<ByteArray>::FromObject(s_GetBytes(this)); }
    // The body decoded in the charset its response names (UTF-8 without one, or for a name this
    // library does not have); MirelException while the request runs.
    Ref<System::String> get_text();
    // The response's headers by upper-cased name (found in any case), the status line under
    // "STATUS"; MirelException while the request runs.
    Ref<HeaderDictionary> get_responseHeaders();
    // 0 to 1.
    float get_uploadProgress() { return s_GetUploadProgress(this); }
    void set_threadPriority(ThreadPriority value) { s_SetThreadPriority(this, int32_t(value)); }
    // A new texture decoded from the body (PNG or JPEG; the question-mark picture for anything
    // else); markNonReadable keeps its pixels from scripts.
    Ref<Texture2D> GetTexture(bool markNonReadable);
    Ref<Texture2D> get_texture() { return GetTexture(false); }

    void Dispose() { s_DestroyWWW(this, 1); }
    // DestroyWWW without cancelling, then always the base finaliser.
    void Finalize() override;

    // Null for null; else key, value, key, value ... in the dictionary's order. A null value raises
    // NullReferenceException.
    static Ref<TextArray> FlattenHeaders(Ref<HeaderDictionary> headers);
    // One header per line ("Name: value"; a line without ": " is skipped); the first line, when it
    // is a status line ("HTTP..."), goes under "STATUS". Null raises ArgumentException.
    static Ref<HeaderDictionary> ParseResponseHeaders(Ref<System::String> text);
    // The encoding a response with these headers names in its content type's charset. Exposed
    // for the tests and the header fuzzer.
    static Ref<System::Text::Encoding> GetTextEncoding(Ref<HeaderDictionary> headers);
    // US-ASCII: the encoding of every literal a request sends.
    static Ref<System::Text::Encoding> get_DefaultEncoding() { return System::Text::Encoding::get_ASCII(); }

    MIREL_METHOD(get_isDone)
    MIREL_METHOD(get_error)
    MIREL_METHOD(get_url)
    MIREL_METHOD(get_bytes)
    MIREL_METHOD(get_text)
    MIREL_METHOD(get_responseHeaders)
    MIREL_METHOD(get_uploadProgress)
    MIREL_METHOD(set_threadPriority)
    MIREL_METHOD(GetTexture)
    MIREL_METHOD(get_texture)
    MIREL_METHOD(Dispose)
    MIREL_METHOD(FlattenHeaders)
    MIREL_METHOD(ParseResponseHeaders)
    MIREL_METHOD(get_DefaultEncoding)

    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldAssembly);

    MIREL_BOUND_MEMBER(s_InitWWW, void(System::Object*, System::String*, System::Array*, System::Array*),
                       "MirelEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])");
    MIREL_BOUND_MEMBER(s_DestroyWWW, void(System::Object*, int32_t), "MirelEngine.WWW::DestroyWWW(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetIsDone, int32_t(System::Object*), "MirelEngine.WWW::get_isDone()");
    MIREL_BOUND_MEMBER(s_GetResponseHeadersString, System::String*(System::Object*),
                       "MirelEngine.WWW::get_responseHeadersString()");
    MIREL_BOUND_MEMBER(s_GetError, System::String*(System::Object*), "MirelEngine.WWW::get_error()");
    MIREL_BOUND_MEMBER(s_GetUrl, System::String*(System::Object*), "MirelEngine.WWW::get_url()");
    MIREL_BOUND_MEMBER(s_GetBytes, System::Array*(System::Object*), "MirelEngine.WWW::get_bytes()");
    MIREL_BOUND_MEMBER(s_GetTexture, System::Object*(System::Object*, int32_t),
                       "MirelEngine.WWW::GetTexture(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetUploadProgress, float(System::Object*), "MirelEngine.WWW::get_uploadProgress()");
    MIREL_BOUND_MEMBER(s_SetThreadPriority, void(System::Object*, int32_t),
                       "MirelEngine.WWW::set_threadPriority(MirelEngine.ThreadPriority)");

private:
    Ref<System::String> get_responseHeadersString() { return Ref<System::String>(s_GetResponseHeadersString(this)); }
    Ref<System::Text::Encoding> GetTextEncoding() { return GetTextEncoding(get_responseHeaders()); }
};

} // namespace MirelEngine
