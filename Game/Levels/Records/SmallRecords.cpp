/*
 * Text becomes records here in two ways that treat bad input differently. Parse splits a line,
 * converts the parts into locals and creates the record only when all six have been read, so the
 * caller gets a whole record or null. The PercentEntry constructor takes its fields from the CSV
 * reader, lets the reader's exceptions pass to its caller, and builds its display object on the
 * spot.
 */
#include "Game/Levels/Records/SmallRecords.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <string_view>
#include <vector>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::Globalization::NumberStyles;

namespace
{
// The styles of the class library's Int32.Parse and Single.Parse without a style.
constexpr NumberStyles kIntegerStyle = NumberStyles::Integer;
// Float parts may therefore hold group separators, which the integer style rejects.
constexpr NumberStyles kFloatStyle = NumberStyles::Float | NumberStyles::AllowThousands;

// Compares the whole part, untrimmed, with each enum name, so a space beside the separator makes
// it fail, although the number styles allow surrounding spaces. kind is written only on a match.
bool ReadKind(std::u16string_view part, PartMaterial& kind)
{
    Ref<System::String> text(System::String::NewUTF16(part.data(), static_cast<int32_t>(part.size())));
    for (const SR::EnumValueName<PartMaterial>& named : MirelEnumValues(static_cast<PartMaterial*>(nullptr)))
    {
        if (System::String::Equals(text, Ref<System::String>(System::String::New(named.name)),
                                   System::StringComparison::OrdinalIgnoreCase))
        {
            kind = named.value;
            return true;
        }
    }
    return false;
}
} // namespace

Ref<ParsedTuningRecord> ParsedTuningRecord::Parse(Ref<System::String> line)
{
    if (line.IsNull() || line->GetLength() == 0)
        return {};
    const std::u16string_view text(line->GetChars(), static_cast<size_t>(line->GetLength()));
    std::vector<std::u16string_view> parts;
    // Empty parts are kept: "a;;b" yields "a", "" and "b", and a trailing separator adds an empty
    // last part. The parts are views into the line's own characters, not copies.
    for (size_t start = 0;;)
    {
        const size_t end = text.find(kSeparator, start);
        parts.push_back(text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
        if (end == std::u16string_view::npos)
            break;
        start = end + 1;
    }
    // Must precede the fixed indexes below, which reach up to parts[5].
    if (parts.size() < static_cast<size_t>(kPartCount))
        return {};

    PartMaterial kind = PartMaterial::None;
    int32_t first = 0;
    int32_t second = 0;
    float fifth = 0.0f;
    float fourth = 0.0f;
    float third = 0.0f;
    // The floats go in backwards: a line ending in "0.5;0.4;0.3" gives fifth 0.5, fourth 0.4 and
    // third 0.3. The chain stops at the first part that fails, before any record exists.
    if (!ReadKind(parts[0], kind) || SR::ParseInt32Text(parts[1], kIntegerStyle, first) != SR::NumberParseStatus::Ok ||
        SR::ParseInt32Text(parts[2], kIntegerStyle, second) != SR::NumberParseStatus::Ok ||
        SR::ParseSingleText(parts[3], kFloatStyle, fifth) != SR::NumberParseStatus::Ok ||
        SR::ParseSingleText(parts[4], kFloatStyle, fourth) != SR::NumberParseStatus::Ok ||
        SR::ParseSingleText(parts[5], kFloatStyle, third) != SR::NumberParseStatus::Ok)
        return {};

    Ref<ParsedTuningRecord> record = SR::New<ParsedTuningRecord>();
    record->kind = kind;
    record->first = first;
    record->second = second;
    record->third = third;
    record->fourth = fourth;
    record->fifth = fifth;
    return record;
}

PercentEntry::PercentEntry(Ref<Tarnwell::CsvReader> reader)
    : name(reader->GetField(kNameHeader))
{
    // The cast comes before the division to keep the fraction: 15 gives 0.15, where integer
    // division would give 0.
    const float value = static_cast<float>(reader->GetInt32(kPercentHeader)) / 100.0f;
    display = SR::New<PercentDisplay>();
    display->label = System::String::Format(Ref<System::String>(System::String::New("{0}{1}{2}")),
                                            Ref<System::Object>(System::String::New(kLabel)),
                                            Ref<System::Object>(System::String::New(kLabelSeparator)),
                                            SR::Box(value));
    // The key leaves out the value, so all percent entries share the same one.
    display->key = System::String::New(kLabel);
    display->count = 0;
    display->value = value;
}

} // namespace Game
