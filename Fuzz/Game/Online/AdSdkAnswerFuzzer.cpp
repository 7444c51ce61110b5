// Reads the input, as UTF-8 text, the way the advertising SDK binding's event object reads an
// answer: split into location and detail at the last tab, and read as a reward amount. Whatever the
// bytes, nothing crashes; a split answer is the location, one tab and the detail, the detail holding
// no tab; an amount is read only from a decimal 32-bit integer.
#include "Fuzz/FuzzTarget.h"
#include "Game/Framework/Components/PluginEventRelay.h"
#include "Game/Online/Ads/AdSdkBinding.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string>

namespace ad_answer_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

void RegisterFuzzClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Game::Online::AdSdkBinding>(image);
}
} // namespace ad_answer_fuzz

using namespace ad_answer_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    // The script runtime alone: reading makes no engine object.
    fuzz::Require(SR::RuntimeApiInitialize("AdSdkAnswerFuzz"));
    SR::RuntimeApiRegisterAssembly("AdSdkAnswerFuzz.dll", &RegisterFuzzClasses);
    fuzz::Require(SR::RuntimeApiOpenAssembly(SR::RuntimeApiGetDomain(), "AdSdkAnswerFuzz.dll") != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Ref<System::String> text(System::String::New(bytes.data(), bytes.size()));
    Ref<System::String> location;
    Ref<System::String> detail;
    if (Game::Online::AdSdkEventReceiver::SplitAnswer(text, location, detail))
    {
        fuzz::Require(!location.IsNull() && !detail.IsNull());
        fuzz::Require(detail->IndexOf(u'\t') < 0);
        fuzz::Require(location->get_Length() + 1 + detail->get_Length() == text->get_Length());
    }
    int32_t amount = 0;
    if (Tarnwell::PluginEventRelay::TryParseInteger(text, amount))
        fuzz::Require(text->get_Length() > 0);
    return 0;
}
