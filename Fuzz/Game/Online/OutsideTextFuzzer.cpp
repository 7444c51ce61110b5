// Reads the input, as UTF-8 text, the ways the online services take text from outside: as the web
// portal's user info, quoted into a page script, and escaped into a store page's address. Whatever
// the bytes, nothing crashes; accepted user info is a decimal id and a name without "|" that make
// up the text; a quoted text is one literal of plain characters and \uXXXX escapes; an escaped id
// holds only plain characters and %XX.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Online/StorePageLinks.h"
#include "Game/Online/WebPortalApi.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cctype>
#include <cstdint>
#include <string>

namespace outside_text_fuzz
{
namespace SR = Mirel::ScriptRuntime;
using SR::Ref;

bool IsPlainScriptCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '_' || c == '.' || c == ',' ||
           c == ':' || c == '-';
}
} // namespace outside_text_fuzz

using namespace outside_text_fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The game's scripts: the portal's component derives from the engine's behaviours, and a
    // refused text is logged.
    fuzz::StartGameScripts(argc, argv, "OutsideTextFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Ref<System::String> text(System::String::New(bytes.data(), bytes.size()));
    const std::u16string units(text->GetChars(), size_t(text->GetLength()));

    int32_t id = -1;
    std::u16string idText;
    std::u16string name;
    if (Game::Online::WebPortalApi::ParseUserInfo(units, id, idText, name))
    {
        fuzz::Require(!idText.empty() && name.find(u'|') == std::u16string::npos);
        fuzz::Require(units == idText || units == idText + u"|" + name);
        fuzz::Require(id == 0 || units.size() > idText.size());
    }

    const std::string quoted = Game::Online::WebPortalApi::QuoteForScript(units);
    fuzz::Require(quoted.size() >= 2 && quoted.front() == '\'' && quoted.back() == '\'');
    for (size_t i = 1; i + 1 < quoted.size(); ++i)
    {
        if (quoted[i] == '\\')
        {
            fuzz::Require(i + 5 < quoted.size() && quoted[i + 1] == 'u');
            for (size_t h = i + 2; h < i + 6; ++h)
                fuzz::Require(std::isxdigit(static_cast<unsigned char>(quoted[h])) != 0);
            i += 5;
            continue;
        }
        fuzz::Require(IsPlainScriptCharacter(quoted[i]));
    }

    const std::string escaped = Game::Online::StorePageLinks::EscapeId(bytes);
    for (size_t i = 0; i < escaped.size(); ++i)
    {
        const char c = escaped[i];
        if (c == '%')
        {
            fuzz::Require(i + 2 < escaped.size() && std::isxdigit(static_cast<unsigned char>(escaped[i + 1])) != 0 &&
                          std::isxdigit(static_cast<unsigned char>(escaped[i + 2])) != 0);
            i += 2;
            continue;
        }
        fuzz::Require(std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.' || c == '_' || c == '~');
    }
    return 0;
}
