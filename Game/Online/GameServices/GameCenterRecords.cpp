/*
 * Reads the two list texts in one pass, without copying the text until a record is accepted.
 * ForEachLine splits lines and fields and checks what both forms share, then hands the fields to a
 * lambda that reads the typed values. Each reader collects into a local vector and moves it out
 * only on success, so a refused list leaves the caller's vector as it was.
 */
#include "Game/Online/GameServices/GameCenterRecords.h"

#include <array>
#include <charconv>
#include <cmath>

namespace Game::Online
{
namespace
{
using Fields = std::array<std::string_view, 3>;

// Calls take(line number, fields) for every line; false with the reason at the first bad line.
template <class Take>
bool ForEachLine(std::string_view text, std::string& error, Take take)
{
    size_t count = 0;
    while (!text.empty())
    {
        // Without a further newline, end is npos: the line takes the rest and text becomes empty,
        // which ends the loop. A final newline therefore adds no record, but a blank line between
        // records is refused, since it has one field.
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (++count > kMaxGameCenterRecords)
        {
            error = "more than " + std::to_string(kMaxGameCenterRecords) + " records";
            return false;
        }
        Fields fields;
        size_t found = 0;
        for (;;)
        {
            const size_t tab = line.find('\t');
            if (found == fields.size())
            {
                // Three fields are stored and text is left after another tab. For "a\t1\t50\tx"
                // found becomes 4, which fails the test below just as 2 would for "a\t1".
                found = fields.size() + 1;
                break;
            }
            fields[found++] = line.substr(0, tab);
            if (tab == std::string_view::npos)
                break;
            line = line.substr(tab + 1);
        }
        const std::string where = "record " + std::to_string(count) + ": ";
        if (found != fields.size())
        {
            error = where + "not three fields";
            return false;
        }
        if (fields[0].empty() || fields[0].size() > kMaxGameCenterIdBytes)
        {
            error = where + "an empty or over-long id";
            return false;
        }
        if (!take(fields))
        {
            error = where + "a field that is not its number";
            return false;
        }
    }
    return true;
}

bool ReadFlag(std::string_view text, bool& value)
{
    if (text != "0" && text != "1")
        return false;
    value = text == "1";
    return true;
}

template <class T>
bool ReadNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    // from_chars ignores the locale and skips no leading space. Comparing end with the end of the
    // text refuses leftovers such as "50%", and a number out of range fails through code.
    const auto [end, code] = std::from_chars(text.data(), text.data() + text.size(), value);
    return code == std::errc() && end == text.data() + text.size();
}
} // namespace

bool ParseGameCenterStates(std::string_view text, std::vector<GameCenterStateLine>& states, std::string& error)
{
    std::vector<GameCenterStateLine> read;
    const bool ok = ForEachLine(text, error, [&](const Fields& fields) {
        GameCenterStateLine line{std::string(fields[0])};
        // from_chars also accepts "inf" and "nan" for a double, hence the finite test.
        if (!ReadFlag(fields[1], line.completed) || !ReadNumber(fields[2], line.percent) || !std::isfinite(line.percent))
            return false;
        read.push_back(std::move(line));
        return true;
    });
    if (ok)
        states = std::move(read);
    return ok;
}

bool ParseGameCenterDescriptions(std::string_view text, std::vector<GameCenterDescriptionLine>& descriptions,
                                 std::string& error)
{
    std::vector<GameCenterDescriptionLine> read;
    const bool ok = ForEachLine(text, error, [&](const Fields& fields) {
        GameCenterDescriptionLine line{std::string(fields[0])};
        // The order differs from the states: here the number comes second and the flag third.
        if (!ReadNumber(fields[1], line.points) || !ReadFlag(fields[2], line.hidden))
            return false;
        read.push_back(std::move(line));
        return true;
    });
    if (ok)
        descriptions = std::move(read);
    return ok;
}
} // namespace Game::Online
