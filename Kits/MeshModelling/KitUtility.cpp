/*
 * Holds the non-template half of the toolbox: element texts, grid snapping, the two text readers,
 * component division and the string helpers behind ParseEnum. Both readers pass through TextOf,
 * which raises on null, then split at commas and read numbers. They differ on bad input: the
 * colour reader reports too few numbers by its return value, while the point reader drops the line
 * and goes on.
 */
#include "Kits/MeshModelling/KitUtility.h"

#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"

#include <cmath>
#include <cstring>
#include <string_view>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::Globalization::NumberStyles;

// The range 0 to 5 prints as "range 0, 5 centre 2", as the centre rounds down.
std::string BisectRange::ToString() const
{
    return "range " + std::to_string(begin) + kSeparator + std::to_string(end) + " centre " +
           std::to_string(Center());
}

namespace KitUtilityDetail
{
std::string ElementText(int32_t value)
{
    return std::to_string(value);
}
std::string ElementText(ME::Vector2 value)
{
    return value.Vector2ToString()->ToUTF8();
}
std::string ElementText(ME::Vector3 value)
{
    return value.Vector3ToString()->ToUTF8();
}
// The ElementText template stands before KitUtility in the header and cannot name its constant
// there, so it gets the text through this function.
std::string NullElementText()
{
    return KitUtility::kNullText;
}
} // namespace KitUtilityDetail

namespace
{
// x / step rounded half to even, times step.
float SnapComponent(float value, float step)
{
    // Ties go to the even multiple under the default rounding mode: with step 1, 2.5 gives 2 and
    // 3.5 gives 4.
    return std::nearbyint(value / step) * step;
}

std::u16string Utf16(std::string_view text)
{
    // Widens char by char, which suits the ASCII characters numbers are written in.
    return std::u16string(text.begin(), text.end());
}

// Reads one number as the invariant culture writes it; false when it is not one.
bool ReadNumber(std::string_view text, NumberStyles styles, float& value)
{
    const std::u16string units = Utf16(text);
    return SR::ParseSingleText(units, styles, value) == SR::NumberParseStatus::Ok;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        pieces.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return pieces;
        start = at + 1;
    }
}

std::string TextOf(const System::String* text)
{
    if (text == nullptr)
        SR::ThrowNullReference();
    return text->ToUTF8();
}
} // namespace

float KitUtility::SnapToGrid(float value, float step)
{
    // The step must not be zero here, as the division would end in NaN; only the overload with a
    // step per axis has a threshold.
    return SnapComponent(value, step);
}

ME::Vector3 KitUtility::SnapToGrid(ME::Vector3 value, float step)
{
    return ME::Vector3{SnapComponent(value.x, step), SnapComponent(value.y, step), SnapComponent(value.z, step)};
}

ME::Vector3 KitUtility::SnapToGrid(ME::Vector3 value, ME::Vector3 step)
{
    constexpr float kSmallestStep = 0.0001f;
    // An axis with a tiny step passes through unsnapped, which also avoids dividing by zero. Value
    // (1.3, 2.6, 5.1) with step (1, 0, 2) gives (1, 2.6, 6).
    auto snap = [](float v, float s) { return std::fabs(s) < kSmallestStep ? v : SnapComponent(v, s); };
    return ME::Vector3{snap(value.x, step.x), snap(value.y, step.y), snap(value.z, step.z)};
}

bool KitUtility::TryParseColor(const System::String* text, ME::Color& color)
{
    std::string kept;
    // Filtering first lets labels and brackets stand around the numbers: "RGBA(1, 0.5, 0, 1)"
    // becomes "1,0.5,0,1". The zero test is needed because strchr also finds the terminator of its
    // string.
    for (char c : TextOf(text))
        if (std::strchr(kColorCharacters, c) != nullptr && c != '\0')
            kept += c;
    const std::vector<std::string> pieces = Split(kept, ',');
    if (pieces.size() < 4)
    {
        color = ME::Color{1.0f, 1.0f, 1.0f, 1.0f};
        return false;
    }
    float values[4] = {};
    for (size_t i = 0; i < 4; ++i)
    {
        Ref<System::String> piece(System::String::New(pieces[i].c_str()));
        values[i] = SR::ParseSingle(piece.Get(), NumberStyles::Float | NumberStyles::AllowThousands);
    }
    // Assigned after all four reads, so an exception from one leaves the caller's colour
    // untouched. Pieces beyond the fourth are ignored.
    color = ME::Color{values[0], values[1], values[2], values[3]};
    return true;
}

Ref<KitUtility::Array<ME::Vector3>> KitUtility::ParsePointList(const System::String* text)
{
    std::string all = TextOf(text);
    const std::string removed = kPointListRemovedText;
    // The search resumes at the erased position, where the following text has moved up.
    for (size_t at = all.find(removed); at != std::string::npos; at = all.find(removed, at))
        all.erase(at, removed.size());
    std::vector<ME::Vector3> points;
    // Every style this runtime reads; currency and parentheses are not among them.
    const NumberStyles styles = NumberStyles::Float | NumberStyles::AllowThousands;
    for (const std::string& line : Split(all, '\n'))
    {
        // The marker drops the whole line wherever it stands, even after three good numbers.
        if (line.find(kPointListSkipMarker) != std::string::npos)
            continue;
        const std::vector<std::string> pieces = Split(line, ',');
        if (pieces.size() < 3)
            continue;
        float xyz[3] = {};
        bool ok = true;
        // Stops at the first piece that is not a number, and the line then adds no point.
        for (size_t i = 0; i < 3 && ok; ++i)
            ok = ReadNumber(pieces[i], styles, xyz[i]);
        if (ok)
            points.push_back(ME::Vector3{xyz[0], xyz[1], xyz[2]});
    }
    Ref<Array<ME::Vector3>> result = NewArray<ME::Vector3>(int32_t(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        (*result)[int32_t(i)] = points[i];
    return result;
}

ME::Vector2 KitUtility::DivideComponents(ME::Vector2 a, ME::Vector2 b)
{
    // A zero in b raises nothing; that component becomes infinite or NaN.
    return ME::Vector2{a.x / b.x, a.y / b.y};
}

ME::Vector3 KitUtility::DivideComponents(ME::Vector3 a, ME::Vector3 b)
{
    return ME::Vector3{a.x / b.x, a.y / b.y, a.z / b.z};
}

std::string KitUtility::Trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    // The cast matters because isspace is undefined for negative char values. In an all-blank text
    // first reaches last and the result is empty.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    return text.substr(first, last - first);
}

std::string KitUtility::Lower(std::string text)
{
    // Works byte by byte; ParseEnum lowers both the wanted text and each name this way, so they
    // compare alike.
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace Kits::MeshModelling
