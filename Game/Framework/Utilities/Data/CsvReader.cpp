/*
 * Walks a UTF-16 text forward, one record at a time, and hands out the current record's fields by
 * header name. ReadHeader and Read share one scanner, which advances the position and line
 * counters and refills the offset lists, so values must be taken before the next Read. A getter
 * turns the name into a column, checks it against the current record, builds the string and, for
 * the typed getters, parses it. ReadHeader has to come before the first Read: without it no name
 * resolves and the line of names would be read as data.
 */
#include "Game/Framework/Utilities/Data/CsvReader.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <string>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr char16_t kQuote = u'"';
constexpr char16_t kComma = u',';

bool IsWhite(char16_t c)
{
    return c == u' ' || c == u'\t';
}

char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Only units is folded to lower case, so word must already be lower case. Both sides have to end
// together: against "true", neither "tru" nor "truer" matches.
bool EqualsLowerAscii(const char16_t* units, int32_t length, const char* word)
{
    int32_t i = 0;
    for (; i < length && word[i] != 0; ++i)
    {
        if (Lower(units[i]) != static_cast<char16_t>(word[i]))
            return false;
    }
    return i == length && word[i] == 0;
}

// Narrows [at, end) of units to leave out white space at both ends.
void TrimWhite(const char16_t* units, int32_t& at, int32_t& end)
{
    // Line ends are not white space here, so a quoted number that ends in a line feed fails to
    // parse. If all is white space, at meets end and the range is empty.
    while (at < end && IsWhite(units[at]))
        ++at;
    while (end > at && IsWhite(units[end - 1]))
        --end;
}
} // namespace

CsvReader::CsvReader(Ref<System::String> source)
    : text(source)
    , columns(ColumnTable::New())
    , columnNames(NameList::New())
    , fieldStarts(Offsets::New())
    , fieldLengths(Offsets::New())
{
    if (source.IsNull())
        SR::Raise<System::ArgumentNullException>("text");
}

Ref<CsvReader> CsvReader::FromUtf8(Ref<ByteArray> bytes)
{
    if (bytes.IsNull())
        SR::Raise<System::ArgumentNullException>("bytes");
    int32_t length = bytes->GetLength();
    // Measured before the mark is dropped, so its three bytes count towards the limit.
    if (length > kMaxTextBytes)
        SR::Raise<System::FormatException>("CSV text of %d bytes is longer than %d", length, kMaxTextBytes);
    const char* data = reinterpret_cast<const char*>(bytes->Data());
    // Left in, the mark would become part of the first header name and lookups of that name would
    // miss. The casts matter where char is signed, since 0xEF would then compare as a negative
    // number.
    if (length >= 3 && static_cast<uint8_t>(data[0]) == 0xEF && static_cast<uint8_t>(data[1]) == 0xBB &&
        static_cast<uint8_t>(data[2]) == 0xBF)
    {
        data += 3;
        length -= 3;
    }
    return SR::New<CsvReader>(Ref<System::String>(System::String::New(data, static_cast<size_t>(length))));
}

void CsvReader::Fail(const char* what)
{
    SR::Raise<System::FormatException>("CSV %s on line %d", what, recordLine);
}

bool CsvReader::ScanRecord()
{
    const char16_t* units = &text->m_FirstChar;
    const int32_t end = text->m_Length;
    int32_t at = position;
    // Blank lines between records are not records.
    while (at < end && (units[at] == u'\r' || units[at] == u'\n'))
    {
        // CR LF counts as one line: the CR is passed over uncounted and the LF counts. A line
        // holding only spaces is not blank and becomes a record with one field.
        if (units[at] == u'\n' || at + 1 >= end || units[at + 1] != u'\n')
            ++line;
        ++at;
    }
    fieldStarts->Clear();
    fieldLengths->Clear();
    fieldCount = 0;
    recordLine = line;
    // The offsets and the count are already cleared here, so after the end of the text no field of
    // the last record can still be read.
    if (at >= end)
    {
        position = at;
        return false;
    }
    for (;;)
    {
        if (fieldCount >= kMaxFields)
            Fail("record has too many fields");
        // A quote opens a field only as its very first unit. With a space before it, the field
        // goes to the unquoted branch, which raises at the quote.
        if (at < end && units[at] == kQuote)
        {
            const int32_t start = at + 1;
            int32_t scan = start;
            for (;;)
            {
                if (scan >= end)
                    Fail("quoted field is not closed");
                const char16_t c = units[scan];
                if (c == kQuote)
                {
                    // A doubled quote is stepped over as a pair, so the second one cannot be taken
                    // for the closing quote.
                    if (scan + 1 < end && units[scan + 1] == kQuote)
                    {
                        scan += 2;
                        continue;
                    }
                    break;
                }
                // A line end inside quotes belongs to the field.
                if (c == u'\n' || (c == u'\r' && (scan + 1 >= end || units[scan + 1] != u'\n')))
                    ++line;
                ++scan;
            }
            // Quoted fields are stored with their length negated (less one).
            fieldStarts->Add(start);
            // The extra one keeps an empty quoted field apart from an empty unquoted one: lengths
            // 0 and 3 are stored as -1 and -4, while an unquoted empty field is stored as 0.
            fieldLengths->Add(-(scan - start) - 1);
            at = scan + 1;
            if (at < end && units[at] != kComma && units[at] != u'\r' && units[at] != u'\n')
                Fail("field has text after its closing quote");
        }
        else
        {
            const int32_t start = at;
            while (at < end && units[at] != kComma && units[at] != u'\r' && units[at] != u'\n')
            {
                if (units[at] == kQuote)
                    Fail("field has a quote but is not quoted");
                ++at;
            }
            fieldStarts->Add(start);
            fieldLengths->Add(at - start);
        }
        ++fieldCount;
        if (at < end && units[at] == kComma)
        {
            // Going round again after a comma, even at the end of the text, gives a trailing comma
            // its empty last field: "a," has two fields.
            ++at;
            continue;
        }
        break;
    }
    // The record's line end.
    if (at < end && units[at] == u'\r')
        ++at;
    if (at < end && units[at] == u'\n')
        ++at;
    ++line;
    position = at;
    return true;
}

Ref<System::String> CsvReader::FieldText(int32_t index)
{
    const int32_t start = (*fieldStarts)[index];
    const int32_t stored = (*fieldLengths)[index];
    const char16_t* units = &text->m_FirstChar + start;
    if (stored >= 0)
        return Ref<System::String>(System::String::NewUTF16(units, stored));
    // Undoes the stored form: -4 gives back 3. The string is copied straight from the text unless
    // a quote is found inside, so only fields with doubled quotes need the extra buffer.
    const int32_t length = -stored - 1;
    bool doubled = false;
    for (int32_t i = 0; i < length && !doubled; ++i)
        doubled = units[i] == kQuote;
    if (!doubled)
        return Ref<System::String>(System::String::NewUTF16(units, length));
    std::u16string unquoted;
    unquoted.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
    {
        // Keeps the first quote of a pair and skips the second: a""b, four units, becomes a"b.
        unquoted.push_back(units[i]);
        // The scan left only pairs of quotes inside.
        if (units[i] == kQuote)
            ++i;
    }
    return Ref<System::String>(System::String::NewUTF16(unquoted.data(), static_cast<int32_t>(unquoted.size())));
}

bool CsvReader::ReadHeader()
{
    if (!ScanRecord())
        return false;
    columns->Clear();
    columnNames->Clear();
    for (int32_t i = 0; i < fieldCount; ++i)
    {
        Ref<System::String> name = FieldText(i);
        // Empty names count too, so a header ending in two commas raises for its second empty
        // name.
        if (columns->ContainsKey(name))
            SR::Raise<System::FormatException>("CSV header names \"%s\" twice on line %d", SR::ToUTF8(name.Get()).c_str(),
                                               recordLine);
        // Both collections are filled in step: a name's index in columnNames equals its value in
        // columns. The two kinds of lookup agree only while this holds.
        columns->Add(name, i);
        columnNames->Add(name);
    }
    // The header is no record of its own.
    fieldCount = 0;
    return true;
}

bool CsvReader::Read()
{
    return ScanRecord();
}

Ref<System::String> CsvReader::FieldAt(int32_t column, const char* name)
{
    // Checked before the record is, so an unknown name raises this error even when no record has
    // been read.
    if (column < 0)
        SR::Raise<System::FormatException>("CSV header has no field \"%s\" (line %d)", name, recordLine);
    if (fieldCount == 0)
        Fail("field read before the first record");
    // With three header names and the record "a,b", column 2 gives the empty text. Fields beyond
    // the header's last name are scanned but no name leads to them.
    if (column >= fieldCount)
        return Ref<System::String>(System::String::Empty());
    return FieldText(column);
}

// Linear search that matches case and white space exactly. The test of name[i] stops the loop at
// the terminator, so a longer header name never reads past it.
int32_t CsvReader::ColumnOf(const char* name)
{
    const int32_t count = columnNames->Count();
    for (int32_t column = 0; column < count; ++column)
    {
        const System::String* header = (*columnNames)[column].Get();
        const char16_t* units = &header->m_FirstChar;
        const int32_t length = header->m_Length;
        int32_t i = 0;
        while (i < length && name[i] != 0 && units[i] == static_cast<char16_t>(static_cast<unsigned char>(name[i])))
            ++i;
        if (i == length && name[i] == 0)
            return column;
    }
    return -1;
}

Ref<System::String> CsvReader::GetField(Ref<System::String> name)
{
    if (name.IsNull())
        SR::Raise<System::ArgumentNullException>("name");
    int32_t column = -1;
    // Set again on a miss, because TryGetValue by its .NET contract leaves the default 0 in the
    // output, which is the first column.
    if (!columns->TryGetValue(name, column))
        column = -1;
    return FieldAt(column, SR::ToUTF8(name.Get()).c_str());
}

Ref<System::String> CsvReader::GetField(const char* name)
{
    return FieldAt(ColumnOf(name), name);
}

Ref<System::String> CsvReader::FindField(const char* name)
{
    // Null means the header lacks the name; a record too short for a known column still gives the
    // empty text.
    const int32_t column = ColumnOf(name);
    return column < 0 ? Ref<System::String>() : FieldAt(column, name);
}

Ref<System::String> CsvReader::FindField(Ref<System::String> name)
{
    if (name.IsNull())
        SR::Raise<System::ArgumentNullException>("name");
    int32_t column = -1;
    if (!columns->TryGetValue(name, column))
        return Ref<System::String>();
    return FieldAt(column, "");
}

int32_t CsvReader::GetInt32(Ref<System::String> name)
{
    // The temporary UTF-8 string lives until the end of the full expression, so the pointer stays
    // valid throughout the parse.
    return ParseInt32(GetField(name), SR::ToUTF8(name.Get()).c_str());
}

int32_t CsvReader::GetInt32(const char* name)
{
    return ParseInt32(GetField(name), name);
}

bool CsvReader::GetBoolean(Ref<System::String> name)
{
    return ParseBoolean(GetField(name), SR::ToUTF8(name.Get()).c_str());
}

bool CsvReader::GetBoolean(const char* name)
{
    return ParseBoolean(GetField(name), name);
}

int32_t CsvReader::ParseInt32(Ref<System::String> field, const char* name)
{
    const char16_t* units = &field->m_FirstChar;
    int32_t at = 0;
    int32_t end = field->m_Length;
    TrimWhite(units, at, end);
    bool negative = false;
    if (at < end && (units[at] == u'-' || units[at] == u'+'))
    {
        negative = units[at] == u'-';
        ++at;
    }
    // Catches an empty field, one of white space alone and a lone sign.
    if (at >= end)
        SR::Raise<System::FormatException>("CSV field \"%s\" on line %d is not a number", name, recordLine);
    // Counted down from zero, so that Int32's minimum is reachable.
    int64_t value = 0;
    for (; at < end; ++at)
    {
        const char16_t c = units[at];
        if (c < u'0' || c > u'9')
            SR::Raise<System::FormatException>("CSV field \"%s\" on line %d is not a number", name, recordLine);
        value = value * 10 - (c - u'0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the field is.
        // "2147483648" reaches -2147483648 and is refused for lack of a minus sign; "-2147483648"
        // passes.
        if (value < INT32_MIN || (!negative && -value > INT32_MAX))
            SR::Raise<System::FormatException>("CSV field \"%s\" on line %d is out of range", name, recordLine);
    }
    return static_cast<int32_t>(negative ? value : -value);
}

bool CsvReader::ParseBoolean(Ref<System::String> field, const char* name)
{
    const char16_t* units = &field->m_FirstChar;
    int32_t at = 0;
    int32_t end = field->m_Length;
    TrimWhite(units, at, end);
    // An empty field matches none of the four words and raises, so a missing value is not taken
    // for false.
    if (EqualsLowerAscii(units + at, end - at, "true") || EqualsLowerAscii(units + at, end - at, "1"))
        return true;
    if (EqualsLowerAscii(units + at, end - at, "false") || EqualsLowerAscii(units + at, end - at, "0"))
        return false;
    SR::Raise<System::FormatException>("CSV field \"%s\" on line %d is not a bool", name, recordLine);
}

} // namespace Tarnwell
