/*
 * Builds text in one managed array of UTF-16 units, of which the first m_ChunkLength are the text
 * and the rest is spare room. Additions obtain their room from Reserve, write behind the current
 * end and only then advance the length. Cutting, clearing and removing change the length but keep
 * the array, so capacity never shrinks. Since Reserve may swap the array, a data pointer taken
 * before it must not be used for writing afterwards.
 */
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace System::Text
{
using namespace Mirel::ScriptRuntime;

StringBuilder::StringBuilder()
    : m_ChunkChars(CharArray::New(kDefaultCapacity))
    , m_ChunkLength(0)
{
}

StringBuilder::StringBuilder(int32_t capacity)
    : m_ChunkLength(0)
{
    if (capacity < 0)
        Raise<ArgumentOutOfRangeException>("'capacity' must be greater than zero.\nParameter name: capacity");
    // Smaller requests are lifted to the default, so 0 and 5 both give 16 units.
    m_ChunkChars = CharArray::New(std::max(capacity, kDefaultCapacity));
}

// Sizes the array for the whole text first, so the Append below does not have to grow it: 40 units
// give a capacity of 40, 3 units give 16.
StringBuilder::StringBuilder(Ref<String> value)
    : StringBuilder(value.IsNull() ? kDefaultCapacity : std::max(value->GetLength(), kDefaultCapacity))
{
    Append(value);
}

// Makes room for extra more units and returns where the next one goes. The length stays as it is;
// the caller advances it after writing. Expects extra to be zero or more.
char16_t* StringBuilder::Reserve(int32_t extra)
{
    // Compared by subtraction because the sum itself could overflow int32_t; the length is never
    // negative, so the difference is in range.
    if (extra > std::numeric_limits<int32_t>::max() - m_ChunkLength)
        Raise<ArgumentOutOfRangeException>("Capacity exceeds maximum capacity.\nParameter name: capacity");
    const int32_t needed = m_ChunkLength + extra;
    const int32_t capacity = get_Capacity();
    if (needed > capacity)
    {
        // Doubles, unless doubling would overflow, in which case the largest int32_t is taken. A
        // missing array counts as capacity 0 and grows to at least 16.
        int32_t grown = capacity > std::numeric_limits<int32_t>::max() / 2 ? std::numeric_limits<int32_t>::max()
                                                                             : std::max(capacity * 2, kDefaultCapacity);
        // Doubling may not be enough: with capacity 16, length 10 and 30 extra units, 40 are
        // needed, so 32 is raised to 40.
        grown = std::max(grown, needed);
        Ref<CharArray> chars = CharArray::New(grown);
        if (m_ChunkLength > 0)
            std::memcpy(chars->Data(), m_ChunkChars->Data(), static_cast<size_t>(m_ChunkLength) * sizeof(char16_t));
        m_ChunkChars = chars;
    }
    return m_ChunkChars->Data() + m_ChunkLength;
}

Ref<StringBuilder> StringBuilder::AppendUnits(const char16_t* units, int32_t count)
{
    // Returning early means that units is not read for an empty run.
    if (count <= 0)
        return this;
    char16_t* out = Reserve(count);
    std::memcpy(out, units, static_cast<size_t>(count) * sizeof(char16_t));
    m_ChunkLength += count;
    return this;
}

void StringBuilder::set_Length(int32_t length)
{
    if (length < 0)
        Raise<ArgumentOutOfRangeException>("Length cannot be less than zero.\nParameter name: length");
    if (length > m_ChunkLength)
    {
        // The padding is written out because the array may still hold units cut earlier:
        // shortening "abcde" to 2 and then lengthening to 4 must give "ab" and two U+0000, not
        // "abcd".
        char16_t* out = Reserve(length - m_ChunkLength);
        std::fill(out, out + (length - m_ChunkLength), u'\0');
    }
    m_ChunkLength = length;
}

char16_t StringBuilder::get_Chars(int32_t index) const
{
    // A negative index becomes a huge unsigned value, so one comparison rejects both ends. Spare
    // units between the length and the capacity are out of range too.
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_ChunkLength))
        ThrowIndexOutOfRange();
    return m_ChunkChars->Data()[index];
}

void StringBuilder::set_Chars(int32_t index, char16_t value)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(m_ChunkLength))
        ThrowIndexOutOfRange();
    m_ChunkChars->Data()[index] = value;
}

Ref<StringBuilder> StringBuilder::Append(Ref<String> value)
{
    if (value.IsNull())
        return this;
    return AppendUnits(value->GetChars(), value->GetLength());
}

Ref<StringBuilder> StringBuilder::Append(Ref<String> value, int32_t startIndex, int32_t count)
{
    if (startIndex < 0)
        ThrowArgumentOutOfRange("startIndex");
    if (count < 0)
        ThrowArgumentOutOfRange("count");
    if (value.IsNull())
    {
        // A null text is accepted only for the empty range at 0; another range has nothing to
        // refer to and raises.
        if (startIndex == 0 && count == 0)
            return this;
        Raise<ArgumentNullException>("Value cannot be null.\nParameter name: value");
    }
    // Also catches a start past the end: for a text of 5 units and startIndex 6 the right side is
    // -1, so even a count of 0 raises. Subtracting avoids the overflow that startIndex + count
    // could have.
    if (count > value->GetLength() - startIndex)
        ThrowArgumentOutOfRange("count");
    return AppendUnits(value->GetChars() + startIndex, count);
}

Ref<StringBuilder> StringBuilder::Append(char16_t value)
{
    return AppendUnits(&value, 1);
}

Ref<StringBuilder> StringBuilder::Append(char16_t value, int32_t repeatCount)
{
    if (repeatCount < 0)
        ThrowArgumentOutOfRange("repeatCount");
    char16_t* out = Reserve(repeatCount);
    std::fill(out, out + repeatCount, value);
    m_ChunkLength += repeatCount;
    return this;
}

Ref<StringBuilder> StringBuilder::AppendObject(Ref<Object> value)
{
    if (value.IsNull())
        return this;
    // An object whose ToString gives null appends nothing either, as Append skips null.
    return Append(value->ToString());
}

Ref<StringBuilder> StringBuilder::AppendLine()
{
    // The line end is the single unit U+000A on every platform.
    return Append(u'\n');
}

Ref<StringBuilder> StringBuilder::AppendLine(Ref<String> value)
{
    Append(value);
    return Append(u'\n');
}

Ref<StringBuilder> StringBuilder::AppendFormat(Ref<String> format, Ref<ManagedArray<Ref<Object>>> arguments)
{
    // The text is formatted in full before anything is appended.
    return Append(FormatComposite(format.Get(), arguments.Get()));
}

Ref<StringBuilder> StringBuilder::Insert(int32_t index, Ref<String> value)
{
    // An index equal to the length is allowed and inserts at the end.
    if (index < 0 || index > m_ChunkLength)
        ThrowArgumentOutOfRange("index");
    if (value.IsNull() || value->GetLength() == 0)
        return this;
    const int32_t count = value->GetLength();
    Reserve(count);
    // Read after Reserve, which may have replaced the array.
    char16_t* data = m_ChunkChars->Data();
    // Opens the gap by moving the tail, with memmove as the two ranges can overlap. Inserting "cd"
    // at 2 into "abef" moves "ef" from 2 to 4, then "cd" fills 2 and 3.
    std::memmove(data + index + count, data + index, static_cast<size_t>(m_ChunkLength - index) * sizeof(char16_t));
    std::memcpy(data + index, value->GetChars(), static_cast<size_t>(count) * sizeof(char16_t));
    m_ChunkLength += count;
    return this;
}

Ref<StringBuilder> StringBuilder::Remove(int32_t startIndex, int32_t length)
{
    if (startIndex < 0)
        ThrowArgumentOutOfRange("startIndex");
    // A startIndex beyond the text makes the right side negative, so it raises here for any
    // length.
    if (length < 0 || length > m_ChunkLength - startIndex)
        ThrowArgumentOutOfRange("length");
    char16_t* data = m_ChunkChars->Data();
    // Closes the gap with the units behind it: Remove(1, 2) on "abcde" moves "de" to position 1,
    // and the shorter length leaves "ade".
    std::memmove(data + startIndex, data + startIndex + length,
                 static_cast<size_t>(m_ChunkLength - startIndex - length) * sizeof(char16_t));
    m_ChunkLength -= length;
    return this;
}

Ref<StringBuilder> StringBuilder::Replace(Ref<String> oldValue, Ref<String> newValue)
{
    if (oldValue.IsNull())
        Raise<ArgumentNullException>("Value cannot be null.\nParameter name: oldValue");
    if (oldValue->GetLength() == 0)
        Raise<ArgumentException>("The value cannot be an empty string.\nParameter name: oldValue");
    // Through the string's own replacement: one pass, then the result becomes the builder's text.
    Ref<String> replaced = ToString()->Replace(oldValue, newValue);
    // Reset only once the replaced text exists as a separate string; the append then writes from
    // position 0, reusing the array if it is large enough.
    m_ChunkLength = 0;
    return Append(replaced);
}

Ref<StringBuilder> StringBuilder::Replace(char16_t oldChar, char16_t newChar)
{
    char16_t* data = m_ChunkChars.IsNull() ? nullptr : m_ChunkChars->Data();
    for (int32_t i = 0; i < m_ChunkLength; ++i)
    {
        if (data[i] == oldChar)
            data[i] = newChar;
    }
    return this;
}

Ref<StringBuilder> StringBuilder::Clear()
{
    m_ChunkLength = 0;
    return this;
}

Ref<String> StringBuilder::ToString()
{
    return String::NewUTF16(m_ChunkChars.IsNull() ? nullptr : m_ChunkChars->Data(), m_ChunkLength);
}

Ref<String> StringBuilder::ToString(int32_t startIndex, int32_t length)
{
    // A start equal to the length passes and, with length 0, gives an empty text.
    if (startIndex < 0 || startIndex > m_ChunkLength)
        ThrowArgumentOutOfRange("startIndex");
    if (length < 0 || length > m_ChunkLength - startIndex)
        ThrowArgumentOutOfRange("length");
    return String::NewUTF16(m_ChunkChars->Data() + startIndex, length);
}

} // namespace System::Text
