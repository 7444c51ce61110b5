/*
 * Packs each save file's time stamp into one 64-bit number, stored as decimal text in the player
 * preferences, and unpacks it again. Writing and reading find the entry through the same key
 * mapping, so changing that mapping would orphan stamps already stored. Stamps wait for a later
 * flush, while the conflict flag is saved at once.
 */
#include "Game/Persistence/Cloud/CloudRecords.h"

#include "Game/Persistence/Cloud/CloudText.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;
using MirelEngine::PlayerPrefs;

namespace
{
using CloudText::Text;
} // namespace

Ref<System::String> CloudTimeStamps::GetKey(Ref<System::String> name)
{
    // A null name gives the bare prefix; "slot 1/a.dat" gives "CloudStamp_slot_1_a.dat".
    std::string key = name.IsNull() ? std::string() : name->ToUTF8();
    for (char& c : key)
        if (c == ' ' || c == '/' || c == '\\')
            c = '_';
    return Text(kKeyPrefix + key);
}

bool CloudTimeStamps::TryGet(Ref<System::String> name, System::DateTime& time)
{
    Ref<System::String> value = PlayerPrefs::GetString(GetKey(name), Text(""));
    const std::string text = value.IsNull() ? std::string() : value->ToUTF8();
    if (text.empty())
        return false;
    // As Int64.Parse: optional surrounding blanks and sign, decimal digits only, in range.
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    const std::string digits = begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
    size_t first = (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) ? 1 : 0;
    // Blank text or a lone sign has no digit, so it raises below instead of counting as missing.
    bool plain = digits.size() > first;
    for (size_t i = first; i < digits.size() && plain; ++i)
        plain = digits[i] >= '0' && digits[i] <= '9';
    // strtoll reports overflow through errno but never clears it, so a stale ERANGE would reject a
    // good value.
    errno = 0;
    const long long binary = plain ? std::strtoll(digits.c_str(), nullptr, 10) : 0;
    if (!plain || errno == ERANGE)
        SR::Raise<System::FormatException>("The time stamp of a save file is not a 64-bit integer.");
    const uint64_t data = uint64_t(binary);
    const uint64_t kindBits = data >> 62;
    const System::DateTimeKind kind = kindBits == 1   ? System::DateTimeKind::Utc
                                      : kindBits == 0 ? System::DateTimeKind::Unspecified
                                                      : System::DateTimeKind::Local;
    time = System::DateTime(int64_t(data & ((uint64_t(1) << 62) - 1)), kind);
    return true;
}

void CloudTimeStamps::Set(Ref<System::String> name, System::DateTime time)
{
    // A Utc time of 5 ticks is stored as 4611686018427387909 (2^62 + 5); a Local one sets the top
    // bit, so its text is negative.
    const int64_t binary = int64_t(uint64_t(time.Ticks()) | (uint64_t(time.get_Kind()) << 62));
    PlayerPrefs::SetString(GetKey(name), Text(std::to_string(binary)));
}

void CloudConflictFlag::SetConflictFlag(int32_t value)
{
    PlayerPrefs::SetInt(Text(kKey), value);
    PlayerPrefs::Save();
}

bool CloudConflictFlag::GetConflictFlag()
{
    // A stored 0 reads like a missing key, so SetConflictFlag(0) clears the flag.
    return PlayerPrefs::HasKey(Text(kKey)) && PlayerPrefs::GetInt(Text(kKey), 0) != 0;
}

} // namespace Game::Persistence
