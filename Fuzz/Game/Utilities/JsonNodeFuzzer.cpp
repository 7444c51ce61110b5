// The input as UTF-8 text through JsonNode.Parse and, as bytes, through JsonNode.ReadBinary.
// Whatever the input, nothing crashes and the only managed failures are the documented ones; a
// parsed tree writes its binary form, which reads back to the same compact text.
#include "Fuzz/FuzzTarget.h"
#include "Game/Utilities/Codecs/JsonNodeLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace json_node_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using Game::JsonNode;
using SR::Ref;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<JsonNode>(image);
    SR::RegisterClass<Game::JsonArrayNode>(image);
    SR::RegisterClass<Game::JsonObjectNode>(image);
    SR::RegisterClass<Game::JsonValueNode>(image);
    SR::RegisterClass<Game::JsonPendingNode>(image);
}

// Failures of the general class only, not of any class derived from it.
bool IsGeneralFailure(const SR::ManagedException& failure)
{
    return failure.GetException()->GetRuntimeClass() == System::Exception::StaticClass();
}

Ref<System::IO::MemoryStream> StreamOf(const uint8_t* data, size_t size)
{
    Ref<SR::ManagedArray<uint8_t>> bytes = SR::ManagedArray<uint8_t>::New(static_cast<int32_t>(size));
    if (size > 0)
        std::memcpy(bytes->Data(), data, size);
    return SR::New<System::IO::MemoryStream>(bytes);
}
} // namespace json_node_fuzz

using namespace json_node_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: the tree makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("JsonNodeFuzz"));
    SR::RuntimeApiRegisterAssembly("JsonNodeFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "JsonNodeFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<JsonNode> tree;
    try
    {
        tree = JsonNode::Parse(System::String::New(text.c_str(), text.size()));
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(IsGeneralFailure(failure) || failure.As<System::IndexOutOfRangeException>() != nullptr ||
                      failure.As<System::ArgumentOutOfRangeException>() != nullptr ||
                      failure.As<System::FormatException>() != nullptr ||
                      failure.As<System::NullReferenceException>() != nullptr);
    }
    if (!tree.IsNull())
    {
        const std::string compact = tree->ToText()->ToUTF8();
        tree->ToIndentedText(System::String::Empty());
        Ref<System::IO::MemoryStream> written = SR::New<System::IO::MemoryStream>();
        tree->WriteBinary(written);
        written->set_Position(0);
        fuzz::Require(JsonNode::ReadBinary(written)->ToText()->ToUTF8() == compact);
    }

    try
    {
        const Ref<JsonNode> read = JsonNode::ReadBinary(StreamOf(data, size));
        if (!read.IsNull())
            read->ToText();
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(IsGeneralFailure(failure) || failure.As<System::IO::EndOfStreamException>() != nullptr ||
                      failure.As<System::IO::IOException>() != nullptr ||
                      failure.As<System::FormatException>() != nullptr);
    }
    return 0;
}
