// Decodes the input, as UTF-8 text, with the service bridge's JsonText. Whatever the bytes, nothing
// crashes or hangs, the only managed failures are OverflowException (the text ends where a
// character must be read) and FormatException (a broken \u escape), a decoded value nests no deeper
// than the limit, and the writer's text reads back whole: after one round, which turns numbers
// written in exponent form without a full stop into integers, writing and reading change nothing.
#include "Fuzz/FuzzTarget.h"
#include "Game/Utilities/Service/JsonText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace json_text_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::JsonText;
using SR::Ref;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Game::JsonTextParser>(image);
    SR::RegisterClass<Game::JsonTextWriter>(image);
    SR::RegisterClass<JsonText>(image);
}

// The nesting depth of a decoded value: 0 for a plain value.
int32_t Depth(const Ref<System::Object>& value)
{
    int32_t deepest = 0;
    if (Ref<JsonText::ValueList> list = SR::RefCast<JsonText::ValueList>(value); !list.IsNull())
    {
        for (int32_t i = 0; i < list->Count(); ++i)
            deepest = std::max(deepest, Depth((*list)[i]));
        return deepest + 1;
    }
    if (Ref<JsonText::Map> map = SR::RefCast<JsonText::Map>(value); !map.IsNull())
    {
        map->ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& member) {
            fuzz::Require(!key.IsNull());
            deepest = std::max(deepest, Depth(member));
        });
        return deepest + 1;
    }
    return 0;
}
} // namespace json_text_fuzz

using namespace json_text_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: decoding makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("JsonTextFuzz"));
    SR::RuntimeApiRegisterAssembly("JsonTextFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "JsonTextFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::Object> value;
    try
    {
        value = JsonText::Deserialize(System::String::New(text.c_str(), text.size()));
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::OverflowException>() != nullptr ||
                      failure.As<System::FormatException>() != nullptr);
        return 0;
    }
    fuzz::Require(Depth(value) <= JsonText::kMaxDepth);
    Ref<System::String> written = JsonText::Serialize(JsonText::Deserialize(JsonText::Serialize(value)));
    Ref<System::String> again = JsonText::Serialize(JsonText::Deserialize(written));
    fuzz::Require(again->ToUTF8() == written->ToUTF8());
    return 0;
}
