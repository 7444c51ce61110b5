#include "Game/Framework/Localization/LanguageTable.h"

#include "Game/Framework/Localization/LocalizationService.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using Tarnwell::StringHelpers;

namespace
{
constexpr char16_t kQuote = u'"';

Ref<System::String> Literal(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

void LogError(Ref<System::String> text)
{
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(text.Get()));
}

// A cell's text after the quoting rules, into out; false for a cell that is one double quote alone.
bool DecodeCell(const char16_t* units, int32_t length, std::u16string& out)
{
    out.clear();
    if (length > 0 && units[0] == kQuote)
    {
        if (length < 2)
            return false;
        ++units;
        length -= 2;
    }
    for (int32_t i = 0; i < length; ++i)
    {
        out.push_back(units[i]);
        if (units[i] == kQuote && i + 1 < length && units[i + 1] == kQuote)
            ++i;
    }
    return true;
}
} // namespace

LanguageTable::LanguageTable(Ref<LocalizationService> owner, Ref<System::String> languageName)
    : entries(EntryMap::New())
    , name(languageName)
    , localization(owner)
{
}

void LanguageTable::Load(Ref<System::String> text)
{
    if (text.IsNull())
        return;
    const int32_t length = text->m_Length;
    if (length > kMaxTextLength)
    {
        LogError(System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                        Literal(" is too long to read")));
        return;
    }
    std::u16string key;
    std::u16string value;
    int32_t rowStart = 0;
    int32_t row = 0;
    while (rowStart <= length)
    {
        // The text is read from the string's units each row: AddEntry may run the collector, which
        // does not move strings, but the pointer is taken afresh all the same.
        const char16_t* units = &text->m_FirstChar;
        int32_t rowEnd = rowStart;
        while (rowEnd < length && !(units[rowEnd] == u'\r' && rowEnd + 1 < length && units[rowEnd + 1] == u'\n'))
            ++rowEnd;
        ++row;
        int32_t firstTab = rowStart;
        while (firstTab < rowEnd && units[firstTab] != u'\t')
            ++firstTab;
        if (firstTab < rowEnd)
        {
            int32_t secondTab = firstTab + 1;
            while (secondTab < rowEnd && units[secondTab] != u'\t')
                ++secondTab;
            if (DecodeCell(units + rowStart, firstTab - rowStart, key) &&
                DecodeCell(units + firstTab + 1, secondTab - firstTab - 1, value))
            {
                AddEntry(Ref<System::String>(System::String::NewUTF16(key.data(), static_cast<int32_t>(key.size()))),
                    Ref<System::String>(System::String::NewUTF16(value.data(), static_cast<int32_t>(value.size()))));
            }
            else
            {
                const std::string line = std::to_string(row);
                LogError(System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                                Literal(": a cell of one double quote on line "),
                                                Literal(line.c_str())));
            }
        }
        if (rowEnd >= length)
            break;
        rowStart = rowEnd + 2;
    }
}

void LanguageTable::AddEntry(Ref<System::String> key, Ref<System::String> value)
{
    if (System::String::IsNullOrEmpty(key))
        return;
    Ref<System::String> trimmed = key->Trim();
    if (trimmed->m_Length != key->m_Length)
    {
        MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                   Literal(": white space around key "), StringHelpers::Quote(key))
                .Get()));
    }
    Ref<System::String> stored = trimmed->ToLowerInvariant();
    if (entries->ContainsKey(stored))
    {
        LogError(System::String::Concat(Literal("Language table "), StringHelpers::Quote(name),
                                        Literal(": duplicate key "), StringHelpers::Quote(key)));
        return;
    }
    entries->Add(stored, value);
}

void LanguageTable::Clear()
{
    entries->Clear();
}

Ref<System::String> LanguageTable::Lookup(Ref<System::String> key)
{
    if (localization.IsNull())
        return LookupWithPrefixes(key, nullptr, nullptr, nullptr, LocalizationService::kTouchPlatform);
    return LookupWithPrefixes(key, localization->desktopKeyPrefix, localization->touchKeyPrefix,
                              localization->keyPrefix, LocalizationService::kTouchPlatform);
}

Ref<System::String> LanguageTable::LookupWithPrefixes(Ref<System::String> key, Ref<System::String> desktopKeyPrefix,
                                                      Ref<System::String> touchKeyPrefix,
                                                      Ref<System::String> keyPrefix, bool touchPlatform)
{
    if (key.IsNull() || entries.IsNull())
        return nullptr;
    Ref<System::String> trimmed = key->Trim();
    Ref<System::String> bare = trimmed;
    if (!keyPrefix.IsNull() && keyPrefix->m_Length > 0 &&
        bare->StartsWith(keyPrefix, System::StringComparison::Ordinal))
        bare = bare->Substring(keyPrefix->m_Length);
    Ref<System::String> text;
    auto find = [&](const Ref<System::String>& prefix, const Ref<System::String>& rest) {
        Ref<System::String> candidate = prefix.IsNull() ? rest : System::String::Concat(prefix, rest);
        return entries->TryGetValue(candidate->ToLowerInvariant(), text);
    };
    if (!touchPlatform && !desktopKeyPrefix.IsNull() && find(desktopKeyPrefix, bare))
        return text;
    if (!touchKeyPrefix.IsNull() && find(touchKeyPrefix, bare))
        return text;
    if (find(nullptr, trimmed))
        return text;
    return nullptr;
}

} // namespace Game
