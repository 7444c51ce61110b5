// The class library's operations on System.String: comparison, search, slicing, joining, splitting,
// trimming and the invariant case mappings (over ICU's Unicode character properties).
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace System
{
using namespace Mirel::ScriptRuntime;

namespace
{
[[noreturn]] void ThrowArgumentNull(const char* parameter)
{
    Raise<ArgumentNullException>("Value cannot be null.\nParameter name: %s", parameter);
}

// Raises ArgumentNullException under the given parameter name before anything is dereferenced. The
// result refers to the object that value points to and not to a copy, so that object must outlive
// its use.
const String& Checked(const String::Text& value, const char* parameter)
{
    if (value.IsNull())
        ThrowArgumentNull(parameter);
    return *value.Get();
}

String::Text NewText(const char16_t* units, size_t length)
{
    // The test runs on the size_t, before narrowing: a length above 2147483647 could turn negative
    // in the cast and go unnoticed. Joining, replacing and inserting can all build text longer
    // than their inputs.
    if (length > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        Raise<ArgumentOutOfRangeException>("string too long");
    return String::NewUTF16(units, static_cast<int32_t>(length));
}

bool IsWhiteSpace(char16_t unit)
{
    // Follows Unicode's White_Space property, so the no-break space U+00A0 counts as well as the
    // ASCII blanks. One unit is enough to decide, since no white space lies outside the basic
    // plane.
    return u_isUWhiteSpace(unit) != 0;
}

// The text with each code point replaced by its simple mapping; unpaired surrogates stay.
template <UChar32 (*Map)(UChar32)>
std::u16string MapCase(const char16_t* units, int32_t length)
{
    std::u16string out;
    out.reserve(static_cast<size_t>(length));
    int32_t i = 0;
    while (i < length)
    {
        UChar32 code;
        // Reads one or two units and moves i past them, which is the loop's only step. An unpaired
        // surrogate comes back as its own value, for which ICU has no case mapping.
        U16_NEXT(units, i, length, code);
        const UChar32 mapped = Map(code);
        // A code point above U+FFFF goes back as a lead and a trail surrogate. Simple mappings
        // give one code point for one, so "ß" stays "ß" and does not become "SS".
        if (mapped <= 0xFFFF)
            out.push_back(static_cast<char16_t>(mapped));
        else
        {
            out.push_back(static_cast<char16_t>(U16_LEAD(mapped)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(mapped)));
        }
    }
    return out;
}

// The culture kinds differ from the ordinal ones in name alone here: what counts for the callers
// is whether case is ignored, and the units are compared in the same way after that.
bool IgnoresCase(StringComparison comparison)
{
    return comparison == StringComparison::CurrentCultureIgnoreCase ||
           comparison == StringComparison::InvariantCultureIgnoreCase ||
           comparison == StringComparison::OrdinalIgnoreCase;
}

void CheckComparison(StringComparison comparison)
{
    // Managed code can cast any integer to the enum, so the range 0 to 5 is tested before a value
    // is used. Without the test, 6 would pass IgnoresCase as a case-sensitive kind.
    if (static_cast<int32_t>(comparison) < 0 || static_cast<int32_t>(comparison) > 5)
        Raise<ArgumentException>("The string comparison type passed in is currently not supported.\n"
                                 "Parameter name: comparisonType");
}

// The units to compare: the text itself, or its upper-case mapping when case is ignored.
struct ComparedText
{
    // Copies text only when case is ignored; otherwise units points straight into the string,
    // which must then outlive this object.
    ComparedText(const String& text, bool ignoreCase)
    {
        if (ignoreCase)
        {
            folded = MapCase<&u_toupper>(text.GetChars(), text.GetLength());
            units = folded.data();
            length = static_cast<int32_t>(folded.size());
        }
        else
        {
            units = text.GetChars();
            length = text.GetLength();
        }
    }
    // When case is ignored, units points into this buffer. Copying a ComparedText would leave the
    // copy's units on the original's buffer, so it is used as a local and not passed around by
    // value.
    std::u16string folded;
    const char16_t* units;
    int32_t length;
};

bool UnitsEqual(const char16_t* a, const char16_t* b, int32_t length)
{
    // The length counts units, while memcmp wants bytes. Length 0 is settled first, so the
    // pointers play no part for empty text.
    return length == 0 || std::memcmp(a, b, static_cast<size_t>(length) * sizeof(char16_t)) == 0;
}

// Returns the position in the whole text, not the distance from start, or -1. The caller must keep
// start within 0 to textLength, since it goes into pointer arithmetic unchecked.
int32_t Find(const char16_t* text, int32_t textLength, const char16_t* value, int32_t valueLength, int32_t start)
{
    // An empty value matches where the search begins, even at the very end of the text. A caller
    // that loops over matches has to rule it out, or it would never move on.
    if (valueLength == 0)
        return start;
    const char16_t* end = text + textLength;
    const char16_t* found = std::search(text + start, end, value, value + valueLength);
    return found == end ? -1 : static_cast<int32_t>(found - text);
}

// Scans the set from its start for every unit asked about, so cost grows with text length times
// set length. The set must not be null; callers settle that case first.
bool CharIn(char16_t unit, const Ref<String::CharArray>& set)
{
    const char16_t* chars = set->Data();
    return std::find(chars, chars + set->GetLength(), unit) != chars + set->GetLength();
}

// The shared loop behind Concat and Join. A null separator adds nothing, and a count of 0 gives
// empty text.
String::Text JoinRange(const String::Text& separator, const String::Text* values, int32_t count)
{
    std::u16string out;
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0 && !separator.IsNull())
            out.append(separator->GetChars(), static_cast<size_t>(separator->GetLength()));
        // A null element adds no text but keeps its separators: joining "a", null and "b" with ","
        // gives "a,,b".
        if (!values[i].IsNull())
            out.append(values[i]->GetChars(), static_cast<size_t>(values[i]->GetLength()));
    }
    return NewText(out.data(), out.size());
}

// Runs over the text twice: once to count the separators, so that the array can be allocated at
// its exact size, and once to fill it. Both passes must use the same test, or segment would miss
// the array's end.
Ref<String::TextArray> SplitWhere(const String& text, const Ref<String::CharArray>& separators)
{
    // A null or empty set means splitting at white space. This also keeps CharIn from being called
    // with a null set.
    const bool whiteSpace = separators.IsNull() || separators->GetLength() == 0;
    const char16_t* units = text.GetChars();
    const int32_t length = text.GetLength();
    auto isSeparator = [&](char16_t unit) { return whiteSpace ? IsWhiteSpace(unit) : CharIn(unit, separators); };
    // There is one segment more than there are separators. "a,,b" has two commas and yields "a",
    // "" and "b"; an empty text yields a single empty segment.
    int32_t segments = 1;
    for (int32_t i = 0; i < length; ++i)
        segments += isSeparator(units[i]) ? 1 : 0;
    Ref<String::TextArray> result = String::TextArray::New(segments);
    int32_t start = 0;
    int32_t segment = 0;
    for (int32_t i = 0; i <= length; ++i)
    {
        // The loop runs one step past the last unit to close the final segment. The end test must
        // come first, because units[length] is not part of the text.
        if (i == length || isSeparator(units[i]))
        {
            result->Data()[segment++] = NewText(units + start, static_cast<size_t>(i - start));
            start = i + 1;
        }
    }
    return result;
}
} // namespace

// --- Static operations --------------------------------------------------------------------------

bool String::IsNullOrEmpty(const Text& value)
{
    return value.IsNull() || value->GetLength() == 0;
}

// The fixed-count overloads gather their arguments in a local array for JoinRange, where null
// arguments count as empty text. Concat(null, null) therefore gives empty text and not null.
String::Text String::Concat(const Text& a, const Text& b)
{
    const Text values[] = {a, b};
    return JoinRange(nullptr, values, 2);
}

String::Text String::Concat(const Text& a, const Text& b, const Text& c)
{
    const Text values[] = {a, b, c};
    return JoinRange(nullptr, values, 3);
}

String::Text String::Concat(const Text& a, const Text& b, const Text& c, const Text& d)
{
    const Text values[] = {a, b, c, d};
    return JoinRange(nullptr, values, 4);
}

// A null array is refused, while null elements inside it are taken as empty text.
String::Text String::Concat(const Ref<TextArray>& values)
{
    if (values.IsNull())
        ThrowArgumentNull("values");
    return JoinRange(nullptr, values->Data(), values->GetLength());
}

String::Text String::Join(const Text& separator, const Ref<TextArray>& values)
{
    if (values.IsNull())
        ThrowArgumentNull("value");
    return JoinRange(separator, values->Data(), values->GetLength());
}

// Hands JoinRange the list's elements directly, which relies on begin() pointing at Count() texts
// in one contiguous block.
String::Text String::Join(const Text& separator, const Ref<Collections::Generic::List<Text>>& values)
{
    if (values.IsNull())
        ThrowArgumentNull("values");
    return JoinRange(separator, values->begin(), values->Count());
}

// Packs its argument into an array so that the overloads share one path. A null arg0 is a valid
// element, unlike a null array, and is formatted as empty text.
String::Text String::Format(const Text& format, const Ref<Object>& arg0)
{
    Ref<ObjectArray> arguments = ObjectArray::New(1);
    arguments->Data()[0] = arg0;
    return FormatComposite(format.Get(), arguments.Get());
}

String::Text String::Format(const Text& format, const Ref<Object>& arg0, const Ref<Object>& arg1)
{
    Ref<ObjectArray> arguments = ObjectArray::New(2);
    arguments->Data()[0] = arg0;
    arguments->Data()[1] = arg1;
    return FormatComposite(format.Get(), arguments.Get());
}

String::Text String::Format(const Text& format, const Ref<Object>& arg0, const Ref<Object>& arg1,
                            const Ref<Object>& arg2)
{
    Ref<ObjectArray> arguments = ObjectArray::New(3);
    arguments->Data()[0] = arg0;
    arguments->Data()[1] = arg1;
    arguments->Data()[2] = arg2;
    return FormatComposite(format.Get(), arguments.Get());
}

// Passes a null format or array straight through, since FormatComposite raises
// ArgumentNullException for either.
String::Text String::Format(const Text& format, const Ref<ObjectArray>& arguments)
{
    return FormatComposite(format.Get(), arguments.Get());
}

bool String::Equals(const Text& a, const Text& b)
{
    // Comparing the objects first covers two nulls as well as one string compared with itself.
    // After this line, a null on either side means that the two differ.
    if (a.GetObject() == b.GetObject())
        return true;
    if (a.IsNull() || b.IsNull())
        return false;
    // The lengths must match before the units are compared, because UnitsEqual reads the same
    // number from both sides.
    return a->GetLength() == b->GetLength() && UnitsEqual(a->GetChars(), b->GetChars(), a->GetLength());
}

bool String::Equals(const Text& a, const Text& b, StringComparison comparison)
{
    // Comes before the shortcuts, so an invalid comparison raises even if both arguments are the
    // same string.
    CheckComparison(comparison);
    if (!IgnoresCase(comparison))
        return Equals(a, b);
    if (a.GetObject() == b.GetObject())
        return true;
    if (a.IsNull() || b.IsNull())
        return false;
    // Both sides go through the same upper-case mapping, and the lengths are taken from the mapped
    // text. "Abc" and "aBC" both become "ABC".
    const ComparedText left(*a.Get(), true);
    const ComparedText right(*b.Get(), true);
    return left.length == right.length && UnitsEqual(left.units, right.units, left.length);
}

int32_t String::CompareOrdinal(const Text& a, const Text& b)
{
    return Compare(a, b, StringComparison::Ordinal);
}

// Orders by UTF-16 unit and then by length, whatever the culture part of the comparison says. Null
// sorts before any text, including the empty one. Callers may rely on the sign, but not on the
// result being -1, 0 or 1.
int32_t String::Compare(const Text& a, const Text& b, StringComparison comparison)
{
    CheckComparison(comparison);
    if (a.GetObject() == b.GetObject())
        return 0;
    if (a.IsNull())
        return -1;
    if (b.IsNull())
        return 1;
    const ComparedText left(*a.Get(), IgnoresCase(comparison));
    const ComparedText right(*b.Get(), IgnoresCase(comparison));
    const int32_t common = std::min(left.length, right.length);
    for (int32_t i = 0; i < common; ++i)
    {
        // Units are 16 bits wide, so the difference always fits an int32_t. For "ab" and "ad" it
        // is 98 - 100 = -2.
        if (left.units[i] != right.units[i])
            return static_cast<int32_t>(left.units[i]) - static_cast<int32_t>(right.units[i]);
    }
    // The shorter text was a prefix of the longer one, and it sorts first: "ab" against "abcd"
    // gives 2 - 4 = -2.
    return left.length - right.length;
}

// --- Instance operations ------------------------------------------------------------------------

char16_t String::get_Chars(int32_t index) const
{
    // As an unsigned number, a negative index becomes larger than any length, so one test covers
    // both ends. Index m_Length is refused as well.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_Length))
        ThrowIndexOutOfRange();
    return GetChars()[index];
}

bool String::StartsWith(const Text& value)
{
    return StartsWith(value, StringComparison::Ordinal);
}

// A null value is reported before an invalid comparison. An empty value is a prefix of any text.
bool String::StartsWith(const Text& value, StringComparison comparison)
{
    const String& prefix = Checked(value, "value");
    CheckComparison(comparison);
    const ComparedText text(*this, IgnoresCase(comparison));
    const ComparedText start(prefix, IgnoresCase(comparison));
    // The length test has to come first, as it keeps the comparison from reading past the end of a
    // shorter text.
    return start.length <= text.length && UnitsEqual(text.units, start.units, start.length);
}

bool String::EndsWith(const Text& value)
{
    return EndsWith(value, StringComparison::Ordinal);
}

bool String::EndsWith(const Text& value, StringComparison comparison)
{
    const String& suffix = Checked(value, "value");
    CheckComparison(comparison);
    const ComparedText text(*this, IgnoresCase(comparison));
    const ComparedText end(suffix, IgnoresCase(comparison));
    // The suffix is compared at the offset where it would have to begin: for "report" and "ort"
    // that is 6 - 3 = 3. The length test before it keeps this offset from being negative.
    return end.length <= text.length && UnitsEqual(text.units + (text.length - end.length), end.units, end.length);
}

// True for an empty value, which IndexOf reports at position 0.
bool String::Contains(const Text& value)
{
    return IndexOf(value) >= 0;
}

int32_t String::IndexOf(char16_t value) const
{
    return IndexOf(value, 0);
}

int32_t String::IndexOf(char16_t value, int32_t startIndex) const
{
    // A startIndex equal to the length is allowed; it searches an empty range and gives -1.
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    const char16_t* units = GetChars();
    const char16_t* found = std::find(units + startIndex, units + m_Length, value);
    return found == units + m_Length ? -1 : static_cast<int32_t>(found - units);
}

int32_t String::IndexOf(const Text& value)
{
    return IndexOf(value, 0);
}

// Ordinal search that returns a position counted from the start of the string, not from
// startIndex. An empty value is found at startIndex itself.
int32_t String::IndexOf(const Text& value, int32_t startIndex)
{
    const String& wanted = Checked(value, "value");
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    return Find(GetChars(), m_Length, wanted.GetChars(), wanted.GetLength(), startIndex);
}

int32_t String::IndexOf(const Text& value, StringComparison comparison)
{
    const String& wanted = Checked(value, "value");
    CheckComparison(comparison);
    // Text and value are mapped alike before the search, and the position returned is the one
    // found in the units compared.
    const ComparedText text(*this, IgnoresCase(comparison));
    const ComparedText sought(wanted, IgnoresCase(comparison));
    return Find(text.units, text.length, sought.units, sought.length, 0);
}

// Goes through the text and not through the set, so the order of anyOf does not matter: in "a/b.c"
// with '.' and '/' the result is 1.
int32_t String::IndexOfAny(const Ref<CharArray>& anyOf) const
{
    if (anyOf.IsNull())
        ThrowArgumentNull("anyOf");
    for (int32_t i = 0; i < m_Length; ++i)
    {
        if (CharIn(GetChars()[i], anyOf))
            return i;
    }
    return -1;
}

int32_t String::LastIndexOf(char16_t value) const
{
    for (int32_t i = m_Length - 1; i >= 0; --i)
    {
        if (GetChars()[i] == value)
            return i;
    }
    return -1;
}

int32_t String::LastIndexOf(const Text& value)
{
    const String& wanted = Checked(value, "value");
    const int32_t length = wanted.GetLength();
    // An empty value is reported at the last unit, not behind it: 2 for "abc". An empty text has
    // no last unit and gives 0.
    if (length == 0)
        return m_Length == 0 ? 0 : m_Length - 1;
    // Starts at the last position where the value still fits. If the value is longer than the
    // text, i begins below zero and the result is -1.
    for (int32_t i = m_Length - length; i >= 0; --i)
    {
        if (UnitsEqual(GetChars() + i, wanted.GetChars(), length))
            return i;
    }
    return -1;
}

String::Text String::Substring(int32_t startIndex)
{
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    return Substring(startIndex, m_Length - startIndex);
}

String::Text String::Substring(int32_t startIndex, int32_t length)
{
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    // Written as a subtraction because startIndex + length could overflow. After the check above,
    // m_Length - startIndex lies between 0 and m_Length.
    if (length < 0 || length > m_Length - startIndex)
        ThrowArgumentOutOfRange("length");
    // The full range gives back this same object and no copy. TrimWhere and the one-argument
    // Remove gain from this when nothing is cut off.
    if (startIndex == 0 && length == m_Length)
        return this;
    return NewUTF16(GetChars() + startIndex, length);
}

String::Text String::Replace(char16_t oldChar, char16_t newChar)
{
    const int32_t first = IndexOf(oldChar);
    if (first < 0)
        return this;
    std::u16string out(GetChars(), static_cast<size_t>(m_Length));
    // Nothing before first can match, so the pass starts there. The string itself is left alone:
    // the change is made in a copy of its units.
    std::replace(out.begin() + first, out.end(), oldChar, newChar);
    return NewText(out.data(), out.size());
}

// Replaces from left to right without overlap: "aaa" with "aa" replaced by "b" gives "ba". A null
// newValue deletes the matches, and with no match this same object is returned.
String::Text String::Replace(const Text& oldValue, const Text& newValue)
{
    const String& old = Checked(oldValue, "oldValue");
    // Find reports an empty value wherever it starts, so without this check the loop below would
    // never advance.
    if (old.GetLength() == 0)
        Raise<ArgumentException>("String cannot be of zero length.\nParameter name: oldValue");
    int32_t found = Find(GetChars(), m_Length, old.GetChars(), old.GetLength(), 0);
    if (found < 0)
        return this;
    std::u16string out;
    int32_t copied = 0;
    while (found >= 0)
    {
        out.append(GetChars() + copied, static_cast<size_t>(found - copied));
        if (!newValue.IsNull())
            out.append(newValue->GetChars(), static_cast<size_t>(newValue->GetLength()));
        // The next search goes on in the original text behind the match, so inserted text is not
        // searched again, even where newValue contains oldValue.
        copied = found + old.GetLength();
        found = Find(GetChars(), m_Length, old.GetChars(), old.GetLength(), copied);
    }
    out.append(GetChars() + copied, static_cast<size_t>(m_Length - copied));
    return NewText(out.data(), out.size());
}

String::Text String::Insert(int32_t startIndex, const Text& value)
{
    const String& inserted = Checked(value, "value");
    // A startIndex equal to the length is valid and appends the value.
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    std::u16string out(GetChars(), static_cast<size_t>(m_Length));
    out.insert(static_cast<size_t>(startIndex), inserted.GetChars(), static_cast<size_t>(inserted.GetLength()));
    return NewText(out.data(), out.size());
}

String::Text String::Remove(int32_t startIndex)
{
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    // Keeps what lies before startIndex, so startIndex equal to the length removes nothing and
    // returns this same object.
    return Substring(0, startIndex);
}

String::Text String::Remove(int32_t startIndex, int32_t count)
{
    if (startIndex < 0 || startIndex > m_Length)
        ThrowArgumentOutOfRange("startIndex");
    // Subtracting avoids the overflow that startIndex + count could have. A count of 0 is valid.
    if (count < 0 || count > m_Length - startIndex)
        ThrowArgumentOutOfRange("count");
    std::u16string out(GetChars(), static_cast<size_t>(m_Length));
    out.erase(static_cast<size_t>(startIndex), static_cast<size_t>(count));
    return NewText(out.data(), out.size());
}

Ref<String::TextArray> String::Split(char16_t separator)
{
    // The set always holds one unit, so SplitWhere does not take it for the white-space case:
    // splitting at ' ' leaves tabs where they are.
    Ref<CharArray> separators = CharArray::New(1);
    separators->Data()[0] = separator;
    return SplitWhere(*this, separators);
}

Ref<String::TextArray> String::Split(const Ref<CharArray>& separators)
{
    return SplitWhere(*this, separators);
}

namespace
{
// Moves two bounds inwards and cuts once at the end. start and end say which sides to trim; a null
// or empty trimChars stands for white space.
String::Text TrimWhere(String& text, bool start, bool end, const Ref<String::CharArray>& trimChars)
{
    const bool whiteSpace = trimChars.IsNull() || trimChars->GetLength() == 0;
    auto trimmed = [&](char16_t unit) { return whiteSpace ? IsWhiteSpace(unit) : CharIn(unit, trimChars); };
    const char16_t* units = text.GetChars();
    int32_t first = 0;
    int32_t last = text.GetLength();
    // Stops at last, so a text made up of trimmed units alone ends with first == last and gives
    // empty text. The second loop then has nothing to do.
    while (start && first < last && trimmed(units[first]))
        ++first;
    while (end && last > first && trimmed(units[last - 1]))
        --last;
    return text.Substring(first, last - first);
}
} // namespace

String::Text String::Trim()
{
    return TrimWhere(*this, true, true, nullptr);
}

String::Text String::Trim(const Ref<CharArray>& trimChars)
{
    return TrimWhere(*this, true, true, trimChars);
}

String::Text String::TrimStart()
{
    return TrimWhere(*this, true, false, nullptr);
}

String::Text String::TrimEnd()
{
    return TrimWhere(*this, false, true, nullptr);
}

// Uses the same mapping as the comparisons that ignore case. The comparer's hash depends on this:
// both have to change together.
String::Text String::ToUpperInvariant()
{
    const std::u16string mapped = MapCase<&u_toupper>(GetChars(), m_Length);
    return NewText(mapped.data(), mapped.size());
}

String::Text String::ToLowerInvariant()
{
    const std::u16string mapped = MapCase<&u_tolower>(GetChars(), m_Length);
    return NewText(mapped.data(), mapped.size());
}

// The array is newly allocated and filled with a copy, so a caller may change it without touching
// the string.
Ref<String::CharArray> String::ToCharArray()
{
    Ref<CharArray> chars = CharArray::New(m_Length);
    if (m_Length > 0)
        std::memcpy(chars->Data(), GetChars(), static_cast<size_t>(m_Length) * sizeof(char16_t));
    return chars;
}

} // namespace System

namespace Mirel::ScriptRuntime
{

// Binds managed method names to the functions above. Most names have several C++ overloads, and
// the static_cast picks the one whose signature is registered; a plain &String::Concat would be
// ambiguous. An overload added above is not registered until it gets a line here.
void RegisterStringOperations(AssemblyImage* image, RuntimeClass* string)
{
    using System::String;
    using System::StringComparison;
    // The three-argument Equals registered below takes this enum as a parameter.
    RegisterEnum<StringComparison>(image);
    ClassBuilder builder(string, false);
    builder.Method<static_cast<bool (*)(const String::Text&)>(&String::IsNullOrEmpty)>("IsNullOrEmpty");
    builder.Method<static_cast<String::Text (*)(const String::Text&, const String::Text&)>(&String::Concat)>("Concat");
    builder.Method<static_cast<String::Text (*)(const String::Text&, const Ref<String::TextArray>&)>(&String::Join)>(
        "Join");
    builder.Method<static_cast<String::Text (*)(const String::Text&, const Ref<String::ObjectArray>&)>(
        &String::Format)>("Format");
    builder.Method<static_cast<bool (*)(const String::Text&, const String::Text&)>(&String::Equals)>("Equals");
    builder.Method<static_cast<bool (*)(const String::Text&, const String::Text&, StringComparison)>(&String::Equals)>(
        "Equals");
    builder.Method<&String::CompareOrdinal>("CompareOrdinal");
    builder.Method<&String::get_Length>("get_Length");
    builder.Method<&String::get_Chars>("get_Chars");
    builder.Method<static_cast<bool (String::*)(const String::Text&)>(&String::StartsWith)>("StartsWith");
    builder.Method<static_cast<bool (String::*)(const String::Text&)>(&String::EndsWith)>("EndsWith");
    builder.Method<&String::Contains>("Contains");
    builder.Method<static_cast<int32_t (String::*)(const String::Text&)>(&String::IndexOf)>("IndexOf");
    builder.Method<static_cast<String::Text (String::*)(int32_t, int32_t)>(&String::Substring)>("Substring");
    builder.Method<static_cast<String::Text (String::*)(const String::Text&, const String::Text&)>(&String::Replace)>(
        "Replace");
    builder.Method<static_cast<Ref<String::TextArray> (String::*)(const Ref<String::CharArray>&)>(&String::Split)>(
        "Split");
    builder.Method<static_cast<String::Text (String::*)()>(&String::Trim)>("Trim");
    builder.Method<&String::ToUpperInvariant>("ToUpperInvariant");
    builder.Method<&String::ToLowerInvariant>("ToLowerInvariant");
}

} // namespace Mirel::ScriptRuntime
