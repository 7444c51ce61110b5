// Reads the input, as UTF-8 text, into an object of a record class the way XmlText.FromXml does.
// Whatever the bytes, nothing crashes, the only managed failure is InvalidOperationException, and
// an object that was read writes out to text that reads back to the same fields.
#include "Fuzz/FuzzTarget.h"
#include "Game/Framework/Utilities/Text/XmlText.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string>

// A named namespace: clang reports the class declaration's constants unused inside an anonymous one.
namespace xml_text_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

class FuzzRecord final : public System::Object
{
    MIREL_CLASS(FuzzRecord, System::Object, "XmlFuzz", "FuzzRecord")
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(int32_t, count);
    MIREL_FIELD(int64_t, total);
    MIREL_FIELD(double, ratio);
    MIREL_FIELD(bool, flag);
};

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<FuzzRecord>(image);
}

bool SameFields(const FuzzRecord& a, const FuzzRecord& b)
{
    const bool sameName = a.name.IsNull() ? b.name.IsNull() : !b.name.IsNull() && a.name->ToUTF8() == b.name->ToUTF8();
    const bool sameRatio = a.ratio == b.ratio || (a.ratio != a.ratio && b.ratio != b.ratio);
    return sameName && a.count == b.count && a.total == b.total && sameRatio && a.flag == b.flag;
}
} // namespace xml_text_fuzz

using namespace xml_text_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: reading and writing XML text makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("XmlFuzz"));
    SR::RuntimeApiRegisterAssembly("XmlFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "XmlFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Ref<System::String> input = System::String::New(text.c_str(), text.size());
    Ref<System::Object> read;
    try
    {
        read = Tarnwell::XmlText::ReadObject(input, FuzzRecord::StaticClass());
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::InvalidOperationException>() != nullptr);
        return 0;
    }
    Ref<FuzzRecord> record = SR::RefCast<FuzzRecord>(read);
    fuzz::Require(!record.IsNull());
    Ref<FuzzRecord> again = SR::RefCast<FuzzRecord>(Tarnwell::XmlText::ReadObject(Tarnwell::XmlText::WriteObject(read),
                                                                                  FuzzRecord::StaticClass()));
    fuzz::Require(!again.IsNull() && SameFields(*record, *again));
    return 0;
}
