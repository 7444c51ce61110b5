// Decodes the input, as UTF-8 text, with Json.Deserialize. Whatever the bytes, nothing crashes, the
// only managed failures are OverflowException (the text ends inside a value) and FormatException
// (a broken \u escape, nesting past the limit), and a decoded value nests no deeper than the limit.
#include "Fuzz/FuzzTarget.h"
#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string>

namespace json_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::JsonParser;
using SR::Ref;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<JsonParser>(image);
    SR::RegisterClass<Game::Online::Json>(image);
}

// The nesting depth of a decoded value: 0 for a plain value.
int32_t Depth(const Ref<System::Object>& value)
{
    int32_t deepest = 0;
    if (Ref<JsonParser::ValueList> list = SR::RefCast<JsonParser::ValueList>(value); !list.IsNull())
    {
        for (int32_t i = 0; i < list->Count(); ++i)
            deepest = std::max(deepest, Depth((*list)[i]));
        return deepest + 1;
    }
    if (Ref<JsonParser::Map> map = SR::RefCast<JsonParser::Map>(value); !map.IsNull())
    {
        map->ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& member) {
            fuzz::Require(!key.IsNull());
            deepest = std::max(deepest, Depth(member));
        });
        return deepest + 1;
    }
    return 0;
}
} // namespace json_fuzz

using namespace json_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: decoding makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("JsonFuzz"));
    SR::RuntimeApiRegisterAssembly("JsonFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "JsonFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::Object> value;
    try
    {
        value = Game::Online::Json::Deserialize(System::String::New(text.c_str(), text.size()));
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::OverflowException>() != nullptr ||
                      failure.As<System::FormatException>() != nullptr);
        return 0;
    }
    fuzz::Require(Depth(value) <= JsonParser::kMaxDepth);
    return 0;
}
