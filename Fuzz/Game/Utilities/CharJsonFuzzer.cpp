// The input, as UTF-8 text, through CharJsonReader.Decode. Whatever the bytes, nothing crashes, the
// only managed failures are those of number and escape parsing, a decoded value nests no deeper
// than the limit, and what decoded encodes; its text decodes to a value of the same text, unless
// it holds a surrogate pair, whose escapes the reader refuses.
#include "Fuzz/FuzzTarget.h"
#include "Game/Utilities/Codecs/CharJsonReader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace char_json_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::CharJsonReader;
using SR::Ref;
using System::Collections::ArrayList;
using System::Collections::Hashtable;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<CharJsonReader>(image);
}

int32_t Depth(const Ref<System::Object>& value)
{
    int32_t deepest = 0;
    if (Ref<ArrayList> list = SR::RefCast<ArrayList>(value); !list.IsNull())
    {
        for (int32_t i = 0; i < list->get_Count(); ++i)
            deepest = std::max(deepest, Depth(list->get_Item(i)));
        return deepest + 1;
    }
    if (Ref<Hashtable> table = SR::RefCast<Hashtable>(value); !table.IsNull())
    {
        for (int32_t slot = 0; slot < table->SlotCount(); ++slot)
        {
            Ref<System::Object> key;
            Ref<System::Object> member;
            if (table->SlotEntry(slot, key, member))
                deepest = std::max(deepest, Depth(member));
        }
        return deepest + 1;
    }
    return 0;
}

bool IsParseFailure(const SR::ManagedException& failure)
{
    return failure.As<System::FormatException>() != nullptr || failure.As<System::OverflowException>() != nullptr ||
           failure.As<System::ArgumentOutOfRangeException>() != nullptr;
}
} // namespace char_json_fuzz

using namespace char_json_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: decoding makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("CharJsonFuzz"));
    SR::RuntimeApiRegisterAssembly("CharJsonFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "CharJsonFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::Object> value;
    try
    {
        value = CharJsonReader::Decode(System::String::New(text.c_str(), text.size()));
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(IsParseFailure(failure));
        return 0;
    }
    if (!CharJsonReader::LastDecodeSucceeded())
    {
        fuzz::Require(value.IsNull());
        fuzz::Require(CharJsonReader::GetLastErrorIndex() >= 0 &&
                      CharJsonReader::GetLastErrorIndex() <= static_cast<int32_t>(size));
        CharJsonReader::GetLastErrorSnippet();
        return 0;
    }
    fuzz::Require(Depth(value) <= CharJsonReader::kMaxDepth);
    const Ref<System::String> encoded = CharJsonReader::Encode(value);
    fuzz::Require(!encoded.IsNull());
    try
    {
        const Ref<System::String> again = CharJsonReader::Encode(CharJsonReader::Decode(encoded));
        fuzz::Require(CharJsonReader::LastDecodeSucceeded() && System::String::Equals(again, encoded));
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::ArgumentOutOfRangeException>() != nullptr);
    }
    return 0;
}
