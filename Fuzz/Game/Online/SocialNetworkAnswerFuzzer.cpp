// Reads the input, as UTF-8 text, the way the social network SDK's script layer reads an answer of
// the SDK's native half. Whatever the bytes, nothing crashes, the only managed failures are the
// JSON reader's own (OverflowException when the text ends inside a value, FormatException for a
// broken \u escape), and an answer that names its call gives a result with a recipient list of
// texts.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Online/Invites/SocialNetworkSdk.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdint>
#include <string>

namespace social_answer_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;
} // namespace social_answer_fuzz

using namespace social_answer_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "SocialNetworkAnswerFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Ref<System::String> text(System::String::New(bytes.data(), bytes.size()));
    Ref<System::String> call;
    bool isLogin = false;
    bool loggedIn = false;
    try
    {
        Ref<Game::Online::SocialNetworkResult> result =
            Game::Online::SocialNetworkSdk::ReadAnswer(text, call, isLogin, loggedIn);
        fuzz::Require(result.IsNull() == call.IsNull());
        if (!result.IsNull())
        {
            fuzz::Require(!result->To.IsNull());
            for (int32_t i = 0; i < result->To->get_Count(); ++i)
                fuzz::Require(!result->To->get_Item(i).IsNull());
            result->ToString();
        }
    }
    catch (const SR::ManagedException& failure)
    {
        fuzz::Require(failure.As<System::OverflowException>() != nullptr ||
                      failure.As<System::FormatException>() != nullptr);
    }
    return 0;
}
