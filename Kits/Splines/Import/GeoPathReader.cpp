/*
 * Collects geographic records and track points from XML and converts the points to local metres.
 * Read loads a file and passes its bytes to ReadText, whose callback follows DavoXmlReader::Walk
 * and records in recordKind and coordinateState where it stands; HandleValue uses recordKind to
 * choose how coordinate text is stored. Finished records go into lists that the result table
 * refers to, while track points go straight into points. ToLocalMetres comes after a read and
 * overwrites points, so it should run once per read: a second call would treat metres as degrees.
 */
#include "Kits/Splines/Import/GeoPathReader.h"

#include "Kits/Splines/Import/DavoXmlReader.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedIO.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Kits::Splines
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(std::string_view text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Empty parts are kept, so positions hold: "1,,3" gives "1", "" and "3". Even empty text gives one
// part, so the result is never empty.
std::vector<std::string_view> SplitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;)
    {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

// Runs of white space separate the tuples: blanks between them are no empty tuple.
std::vector<std::string_view> SplitAtSpace(std::string_view text)
{
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < text.size())
    {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
        const size_t start = i;
        while (i < text.size() && !IsSpace(text[i]))
            ++i;
        // After trailing blanks start is already at the end of the text, and this test keeps an
        // empty tuple from being added.
        if (i > start)
            parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

float ParseNumber(std::string_view part)
{
    // strtof needs a terminated string, which a view into the document is not.
    const std::string text(Trim(part));
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text.c_str(), &end);
    // The whole part must be a number: "12abc" leaves end short of the text's end. Empty text
    // needs its own test, since there end equals the start and the end at once. The finite test
    // refuses "nan", "inf" and values too large for a float, such as "1e40".
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        SR::Raise<System::FormatException>("Input string was not in a correct format.");
    return value;
}
} // namespace

// The record lists and result stay null until a read needs them; points and lastError are usable
// at once.
GeoPathReader::GeoPathReader()
{
    points = PointList::New();
    lastError = Text("");
}

Ref<GeoPathReader::Table> GeoPathReader::Read(const Ref<System::String>& path)
{
    if (path.IsNull())
        SR::ThrowArgumentNullParameter("path");
    std::string location = path->ToUTF8();
    static constexpr std::string_view kFileScheme = "file://";
    if (location.compare(0, kFileScheme.size(), kFileScheme) == 0)
        location.erase(0, kFileScheme.size());
    else if (location.find("://") != std::string::npos)
        SR::Raise<System::ArgumentException>("Only local files are read.");
    const Ref<SR::ManagedArray<uint8_t>> bytes = System::IO::File::ReadAllBytes(Text(location));
    // Checked here as well as in ReadText, so that an oversized file raises before points is
    // cleared.
    if (size_t(bytes->GetLength()) > DavoXmlReader::kMaxBytes)
        SR::Raise<System::FormatException>("%s", DavoXmlReader::kTooLarge);
    // The view borrows the array's memory; bytes keeps it alive until ReadText returns.
    return ReadText(std::string_view(reinterpret_cast<const char*>(bytes->Data()), size_t(bytes->GetLength())));
}

Ref<GeoPathReader::Table> GeoPathReader::ReadText(std::string_view document)
{
    // Of the fields filled by a read, points alone is emptied here; the record lists and result
    // carry on from an earlier call.
    points->Clear();
    if (document.size() > DavoXmlReader::kMaxBytes)
        SR::Raise<System::FormatException>("%s", DavoXmlReader::kTooLarge);
    // The first two positions match the values of recordKind: 0 for a point record, 1 for a path
    // record.
    const std::string_view starts[3] = {kPointElement, kPathElement, kCoordinateElement};
    const bool complete = DavoXmlReader::Walk(document, [&](DavoXmlNodeKind kind, std::string_view value) {
        switch (kind)
        {
        case DavoXmlNodeKind::ElementStart:
            if (value == starts[0])
            {
                recordKind = 0;
                currentPointRecord = Table::New();
            }
            else if (value == starts[1])
            {
                recordKind = 1;
                currentPathRecord = Table::New();
            }
            else if (value == starts[2])
                coordinateState = 2;
            break;
        case DavoXmlNodeKind::ElementEnd:
            if (value == starts[0] || value == starts[1])
            {
                // References to the fields, not copies, so that creating the list and clearing the
                // current record below act on the object itself.
                Ref<Table>& current = value == starts[0] ? currentPointRecord : currentPathRecord;
                Ref<TableList>& records = value == starts[0] ? pointRecords : pathRecords;
                // With one record nested in another of the same name, the inner end tag has
                // already cleared this, and the outer one adds nothing.
                if (!current.IsNull())
                {
                    if (records.IsNull())
                        records = TableList::New();
                    records->Add(current);
                }
                current = nullptr;
                recordKind = kNoKind;
                coordinateState = kNoKind;
            }
            break;
        default:
            if (coordinateState == 2)
                HandleValue(value);
            break;
        }
    });
    // Raised before result is touched, but records and points gathered up to that place remain in
    // their fields.
    if (!complete)
        SR::Raise<System::FormatException>("%s", kNotWellFormed);
    if (result.IsNull())
        result = Table::New();
    // A document without such records leaves its list null, and the key is then not set. The table
    // refers to the same list as the field, so later additions show in both.
    if (!pointRecords.IsNull())
        result->Set(Text(kPointsKey), Ref<System::Object>(pointRecords));
    if (!pathRecords.IsNull())
        result->Set(Text(kPathsKey), Ref<System::Object>(pathRecords));
    return result;
}

void GeoPathReader::HandleValue(std::string_view value)
{
    if (recordKind == 0)
    {
        // Longitude and latitude stay text here and are not checked as numbers. "8.5,47.3,400"
        // stores "8.5" and "47.3"; the third part is ignored.
        const std::vector<std::string_view> parts = SplitAt(value, ',');
        if (parts.size() < 2)
        {
            lastError = Text(kMalformedPoint);
            SR::ThrowIndexOutOfRange();
        }
        Ref<Table> point = Table::New();
        point->Set(Text(kLongitudeKey), Ref<System::Object>(Text(Trim(parts[0]))));
        point->Set(Text(kLatitudeKey), Ref<System::Object>(Text(Trim(parts[1]))));
        if (currentPointRecord.IsNull())
            SR::ThrowNullReference();
        currentPointRecord->Set(Text(kCoordinateElement), Ref<System::Object>(point));
    }
    else if (recordKind == 1)
    {
        for (std::string_view tuple : SplitAtSpace(Trim(value)))
        {
            const std::vector<std::string_view> parts = SplitAt(tuple, ',');
            if (parts.size() < 2)
            {
                lastError = Text(kMalformedTuple);
                SR::Raise<System::FormatException>("%s", kMalformedTuple);
            }
            // Unlike a point record, a tuple must have an altitude; there is no default height.
            if (parts.size() < 3)
                SR::ThrowIndexOutOfRange();
            // All three numbers are parsed before the point is added, so a bad one leaves no
            // partial point.
            const float longitude = ParseNumber(parts[0]), latitude = ParseNumber(parts[1]);
            const float altitude = ParseNumber(parts[2]);
            points->Add(ME::Vector3{longitude, altitude, latitude});
        }
    }
}

Ref<GeoPathReader::PointArray> GeoPathReader::ToLocalMetres(float scale)
{
    if (points->Count() == 0)
        SR::ThrowArgumentOutOfRange("index");
    // scale must not be zero, or k becomes infinite. A scale of 1000 gives about 111.3 units per
    // degree.
    const double k = kMetresPerDegree / double(scale);
    double low[3], high[3];
    const ME::Vector3 first = (*points)[0];
    // Starting from the first point instead of zero keeps the origin from stretching the box when
    // all points lie to one side of it.
    low[0] = high[0] = first.x, low[1] = high[1] = first.y, low[2] = high[2] = first.z;
    for (int32_t i = 1; i < points->Count(); ++i)
    {
        const ME::Vector3 p = (*points)[i];
        const double c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a)
        {
            low[a] = c[a] < low[a] ? c[a] : low[a];
            high[a] = c[a] > high[a] ? c[a] : high[a];
        }
    }
    // The middle of the bounding box, not the average: longitudes 0, 0 and 10 give 5. It must be
    // complete before the next loop, which overwrites the points it is computed from.
    const double centre[3] = {(low[0] + high[0]) * 0.5, (low[1] + high[1]) * 0.5, (low[2] + high[2]) * 0.5};
    Ref<PointArray> out = PointArray::New(points->Count());
    for (int32_t i = 0; i < points->Count(); ++i)
    {
        const ME::Vector3 p = (*points)[i];
        // Latitude becomes x and negated longitude z; height is centred but not scaled. With scale
        // 1000, longitudes 8 and 10, altitudes 400 and 600 and equal latitudes, the first point
        // becomes about (0, -100, 111.3) and the second (0, 100, -111.3). Subtracting in double
        // before the cast to float keeps small differences exact.
        const ME::Vector3 metres{float(k * (double(p.z) - centre[2])), float(double(p.y) - centre[1]),
                                 float(-k * (double(p.x) - centre[0]))};
        (*points)[i] = metres;
        (*out)[i] = metres;
    }
    return out;
}

} // namespace Kits::Splines
