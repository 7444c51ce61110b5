// Decodes the input, as UTF-8 text, with Json.Deserialize (or, built as the plugin target, with
// PluginJsonCodec.Decode) and encodes what it read. Whatever the bytes, nothing crashes, the only
// managed failures are OverflowException (the text ends inside a value) and FormatException (a
// broken \u escape), a decoded value nests no deeper than the limit, and its encoding decodes again.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Online/Json.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <algorithm>
#include <cstdint>
#include <string>

#ifndef MIREL_FUZZ_PLUGIN_JSON
#define MIREL_FUZZ_PLUGIN_JSON 0
#endif

namespace json_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::Online::JsonParser;
using SR::Ref;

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

Ref<System::Object> Decode(Ref<System::String> text)
{
    return MIREL_FUZZ_PLUGIN_JSON ? Game::Online::PluginJsonCodec::Decode(text) : Game::Online::Json::Deserialize(text);
}

Ref<System::String> Encode(Ref<System::Object> value)
{
    return MIREL_FUZZ_PLUGIN_JSON ? Game::Online::PluginJsonCodec::Encode(value) : Game::Online::Json::Serialize(value);
}
} // namespace json_fuzz

using namespace json_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The engine's scripts too: a document nested too deep is logged.
    fuzz::StartGameScripts(argc, argv, "JsonFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::Object> value;
    try
    {
        value = Decode(System::String::New(text.c_str(), text.size()));
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::OverflowException>() != nullptr ||
                      failure.As<System::FormatException>() != nullptr);
        return 0;
    }
    fuzz::Require(Depth(value) <= JsonParser::kMaxDepth);
    // What was read is written whole and reads back as a value of the same depth.
    fuzz::Require(Depth(Decode(Encode(value))) == Depth(value));
    return 0;
}
