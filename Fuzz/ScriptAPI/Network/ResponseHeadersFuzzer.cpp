// Response header text as a server sends it, through the script side's parser and the charset
// lookup of the text decoding: the bytes are read as UTF-8 text (malformed sequences become
// U+FFFD, as the engine's strings make them). Whatever the text, nothing crashes, the only managed
// exception is none, every key is upper case and found again in another letter case, every value
// is a part of the text, and the encoding found is one the class library has.
#include "Fuzz/FuzzTarget.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/Mono/InternalCalls/RegisterAllInternalCalls.h"
#include "ScriptAPI/Network/WWW.h"
#include "ScriptAPI/ScriptAPIAssembly.h"

#include <cstdint>
#include <string>

namespace
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::WWW;
using SR::Ref;
using Text = Ref<System::String>;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::Require(SR::RuntimeApiInitialize("ResponseHeadersFuzzer"));
    MirelEngine::RegisterScriptAPIAssembly();
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "MirelEngine.dll") != nullptr);
    RegisterAllInternalCalls();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Text text(System::String::New(reinterpret_cast<const char*>(data), size));
    Ref<WWW::HeaderDictionary> headers;
    try
    {
        headers = WWW::ParseResponseHeaders(text);
        headers->ForEach([&](const Text& key, const Text& value) {
            fuzz::Require(System::String::Equals(key, key->ToUpperInvariant()));
            fuzz::Require(text->Contains(value));
            // Another spelling of the key finds it whenever it upper-cases back to the key.
            const Text lower = key->ToLowerInvariant();
            Text again;
            if (System::String::Equals(lower->ToUpperInvariant(), key))
                fuzz::Require(headers->TryGetValue(lower, again) && again.Get() == value.Get());
        });
        Ref<System::Text::Encoding> encoding = WWW::GetTextEncoding(headers);
        fuzz::Require(!encoding.IsNull());
        const std::string name = encoding->get_WebName()->ToUTF8();
        fuzz::Require(name == "utf-8" || name == "us-ascii" || name == "utf-16");
    }
    catch (const SR::ManagedException&)
    {
        fuzz::Require(false);
    }
    return 0;
}
