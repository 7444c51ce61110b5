#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// The modelling kit's general toolbox: the array helpers with which the kit replaces its model
// arrays (every helper returns a new array and keeps element order), the text forms of its
// diagnostics, enum reading, grid snapping, the colour and point-list readers and the binary
// search over sorted lists. Static and stateless; main thread, like every script.
namespace Kits::MeshModelling
{
using Mirel::ScriptRuntime::Ref;

// The text pieces that every text form of the kit shares.
inline constexpr const char* kOpenBracket = "(";
inline constexpr const char* kCloseBracket = ")";
inline constexpr const char* kSeparator = ", ";

// A half-open search range of the binary search: begin and end are indices of the sorted list.
struct BisectRange
{
    int32_t begin = 0;
    int32_t end = 0;

    BisectRange(int32_t first, int32_t last)
        : begin(first)
        , end(last)
    {
    }
    // An element still lies strictly between the ends.
    bool IsOpen() const { return end - begin > 1; }
    int32_t Center() const { return begin + (end - begin) / 2; }
    std::string ToString() const;
};

namespace KitUtilityDetail
{
template <class T>
struct IsRefType : std::false_type
{
};
template <class T>
struct IsRefType<Ref<T>> : std::true_type
{
};

// The element's own equality: Equals of the kit's records (a null receiver is the runtime's
// null-reference error), values compared by value.
template <class T>
bool ElementEquals(const T& a, const T& b)
{
    if constexpr (IsRefType<T>::value)
    {
        if (a.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        if constexpr (requires { a->Equals(b); })
            return a->Equals(b);
        else
            return a.Get() == b.Get();
    }
    else if constexpr (std::is_same_v<T, MirelEngine::Vector3>)
        return MirelEngine::Vector3EqualsExact(a, b);
    else
        return a == b;
}

std::string ElementText(int32_t value);
std::string ElementText(MirelEngine::Vector2 value);
std::string ElementText(MirelEngine::Vector3 value);
std::string NullElementText();

template <class T>
std::string ElementText(const Ref<T>& value)
{
    if (value.IsNull())
        return NullElementText();
    if constexpr (requires { value->Text(); })
        return value->Text();
    else
        return value->ToString()->ToUTF8();
}
} // namespace KitUtilityDetail

class KitUtility
{
public:
    template <class T>
    using Array = Mirel::ScriptRuntime::ManagedArray<T>;
    template <class T>
    using List = System::Collections::Generic::List<T>;

    static constexpr const char* kEmptyArrayText = "(empty)";
    static constexpr const char* kNullText = "null";
    static constexpr const char* kNotAnEnumMessage = "ParseEnum needs an enumeration type";

    template <class T>
    static Ref<Array<T>> NewArray(int32_t length)
    {
        return Ref<Array<T>>(Array<T>::New(length));
    }

    template <class T>
    static Ref<Array<T>> Add(Ref<Array<T>> array, const T& value)
    {
        const int32_t n = array->GetLength();
        Ref<Array<T>> result = NewArray<T>(n + 1);
        for (int32_t i = 0; i < n; ++i)
            (*result)[i] = (*array)[i];
        (*result)[n] = value;
        return result;
    }

    template <class T>
    static Ref<Array<T>> Concat(Ref<Array<T>> first, Ref<Array<T>> second)
    {
        const int32_t n = first->GetLength();
        const int32_t m = second->GetLength();
        Ref<Array<T>> result = NewArray<T>(n + m);
        for (int32_t i = 0; i < n; ++i)
            (*result)[i] = (*first)[i];
        for (int32_t i = 0; i < m; ++i)
            (*result)[n + i] = (*second)[i];
        return result;
    }

    template <class T>
    static Ref<Array<T>> AppendRange(Ref<Array<T>> first, Ref<Array<T>> second)
    {
        if (first.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("first");
        if (second.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("second");
        return Concat(first, second);
    }

    template <class T>
    static Ref<Array<T>> Fill(const T& value, int32_t count)
    {
        Ref<Array<T>> result = NewArray<T>(count);
        for (int32_t i = 0; i < count; ++i)
            (*result)[i] = value;
        return result;
    }

    template <class T>
    static Ref<Array<T>> RemoveAt(Ref<Array<T>> array, int32_t index)
    {
        const int32_t n = array->GetLength();
        Ref<Array<T>> result = NewArray<T>(n - 1);
        int32_t k = 0;
        for (int32_t i = 0; i < n; ++i)
            if (i != index)
                (*result)[k++] = (*array)[i];
        if (index < 0 || index >= n)
            Mirel::ScriptRuntime::ThrowIndexOutOfRange();
        return result;
    }

    template <class T>
    static Ref<Array<T>> RemoveValue(Ref<Array<T>> array, const T& value)
    {
        const int32_t n = array->GetLength();
        for (int32_t i = 0; i < n; ++i)
            if (KitUtilityDetail::ElementEquals((*array)[i], value))
                return RemoveAt(array, i);
        return Concat(array, NewArray<T>(0));
    }

    // Repeated indices are removed once; indices outside the list are ignored.
    template <class T>
    static Ref<Array<T>> RemoveAtSortedIndices(Ref<List<T>> list, const std::vector<int32_t>& sortedIndices)
    {
        const int32_t m = list->Count();
        const int32_t n = int32_t(sortedIndices.size());
        int32_t i = 0;
        Ref<List<T>> result(List<T>::New());
        for (int32_t j = 0; j < m; ++j)
        {
            while (i < n && sortedIndices[size_t(i)] < j)
                ++i;
            if (i < n && sortedIndices[size_t(i)] == j)
            {
                while (i < n && sortedIndices[size_t(i)] == j)
                    ++i;
                continue;
            }
            result->Add((*list)[j]);
        }
        Ref<Array<T>> out = NewArray<T>(result->Count());
        for (int32_t k = 0; k < result->Count(); ++k)
            (*out)[k] = (*result)[k];
        return out;
    }

    template <class T>
    static Ref<Array<T>> RemoveAtIndices(Ref<Array<T>> array, std::vector<int32_t> indices)
    {
        std::sort(indices.begin(), indices.end());
        Ref<List<T>> list(List<T>::New());
        for (int32_t i = 0; i < array->GetLength(); ++i)
            list->Add((*array)[i]);
        return RemoveAtSortedIndices(list, indices);
    }

    template <class T>
    static Ref<Array<T>> ValuesAt(Ref<Array<T>> array, Ref<Array<int32_t>> indices)
    {
        Ref<Array<T>> result = NewArray<T>(indices->GetLength());
        for (int32_t i = 0; i < indices->GetLength(); ++i)
            (*result)[i] = (*array)[(*indices)[i]];
        return result;
    }

    template <class T>
    static Ref<Array<int32_t>> IndexesOf(Ref<Array<T>> array, const T& value)
    {
        std::vector<int32_t> found;
        for (int32_t i = 0; i < array->GetLength(); ++i)
            if (KitUtilityDetail::ElementEquals((*array)[i], value))
                found.push_back(i);
        Ref<Array<int32_t>> result = NewArray<int32_t>(int32_t(found.size()));
        for (size_t i = 0; i < found.size(); ++i)
            (*result)[int32_t(i)] = found[i];
        return result;
    }

    // On false firstIndex is first's length and secondIndex -1.
    template <class T>
    static bool ContainsAny(Ref<Array<T>> first, Ref<Array<T>> second, int32_t& firstIndex, int32_t& secondIndex)
    {
        const int32_t n = first->GetLength();
        for (firstIndex = 0; firstIndex < n; ++firstIndex)
            for (secondIndex = 0; secondIndex < second->GetLength(); ++secondIndex)
                if (KitUtilityDetail::ElementEquals((*second)[secondIndex], (*first)[firstIndex]))
                    return true;
        secondIndex = -1;
        return false;
    }
    template <class T>
    static bool ContainsAny(Ref<Array<T>> first, Ref<Array<T>> second)
    {
        int32_t a = 0;
        int32_t b = 0;
        return ContainsAny(first, second, a, b);
    }

    template <class T>
    static bool SequenceMatches(Ref<Array<T>> first, Ref<Array<T>> second)
    {
        if (first->GetLength() != second->GetLength())
            return false;
        for (int32_t i = 0; i < first->GetLength(); ++i)
            if (!KitUtilityDetail::ElementEquals((*first)[i], (*second)[i]))
                return false;
        return true;
    }

    template <class T>
    static int32_t IndexOfListHolding(Ref<List<Ref<List<T>>>> lists, const T& value)
    {
        for (int32_t i = 0; i < lists->Count(); ++i)
        {
            Ref<List<T>> inner = (*lists)[i];
            for (int32_t j = 0; j < inner->Count(); ++j)
                if (KitUtilityDetail::ElementEquals((*inner)[j], value))
                    return i;
        }
        return -1;
    }

    // -1 for an empty list or a value below the first entry, the last index above the last entry,
    // else the index of the last entry below the value (an equal entry found on the way answers).
    template <class Sorted, class T>
    static int32_t NearestIndexAtOrBelow(const Sorted& sorted, int32_t count, const T& value)
    {
        if (count == 0 || value < sorted[0])
            return -1;
        if (sorted[count - 1] < value)
            return count - 1;
        BisectRange range(0, count - 1);
        while (range.IsOpen())
        {
            const int32_t m = range.Center();
            if (value < sorted[m])
                range = BisectRange(range.begin, m);
            else
            {
                range = BisectRange(m, range.end);
                if (!(sorted[m + 1] < value))
                    return m;
            }
        }
        return 0;
    }
    static int32_t NearestIndexAtOrBelow(const std::vector<int32_t>& sorted, int32_t value)
    {
        return NearestIndexAtOrBelow(sorted, int32_t(sorted.size()), value);
    }

    // --- Text forms ---
    template <class T>
    static std::string ToText(Ref<Array<T>> array, const std::string& separator, int32_t lineBreakEvery,
                              int32_t maxCount)
    {
        const int32_t length = array->GetLength();
        const int32_t count = maxCount < 1 ? length : std::min(length, maxCount);
        if (count < 1)
            return kEmptyArrayText;
        std::string text;
        for (int32_t i = 0; i + 1 < count; ++i)
        {
            text += KitUtilityDetail::ElementText((*array)[i]) + separator;
            if (lineBreakEvery >= 1 && (i + 1) % lineBreakEvery == 0)
                text += "\n";
        }
        text += KitUtilityDetail::ElementText((*array)[count - 1]);
        return text;
    }
    template <class T>
    static std::string ToText(Ref<Array<T>> array, const std::string& separator)
    {
        return ToText(array, separator, 0, -1);
    }
    template <class T>
    static std::string ToText(Ref<List<T>> list, const std::string& separator)
    {
        Ref<Array<T>> array = NewArray<T>(list->Count());
        for (int32_t i = 0; i < list->Count(); ++i)
            (*array)[i] = (*list)[i];
        return ToText(array, separator);
    }

    // Every entry as opening text, key, middle text, value, closing text; a null key or value adds
    // nothing.
    template <class K, class V>
    static std::string DictionaryToText(Ref<System::Collections::Generic::Dictionary<K, V>> dictionary)
    {
        if (dictionary.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        std::string text = kDictionaryStart;
        dictionary->ForEach([&](const K& key, const V& value) {
            if (IsNullElement(key) || IsNullElement(value))
                return;
            text += std::string(kEntryOpen) + KitUtilityDetail::ElementText(key) + kEntryMiddle +
                    KitUtilityDetail::ElementText(value) + kEntryClose;
        });
        return text;
    }
    static constexpr const char* kDictionaryStart = "Dictionary:";
    static constexpr const char* kEntryOpen = " [";
    static constexpr const char* kEntryMiddle = ": ";
    static constexpr const char* kEntryClose = "]";

    // The value whose name equals the trimmed text ignoring case, in the enumeration's order; the
    // fallback for an empty text or no match.
    template <class E>
    static E ParseEnum(const std::string& text, E fallback)
    {
        if constexpr (!std::is_enum_v<E>)
        {
            Mirel::ScriptRuntime::ThrowArgumentNullParameter(kNotAnEnumMessage);
        }
        else
        {
            if (text.empty())
                return fallback;
            const std::string wanted = Lower(Trim(text));
            for (const auto& entry : MirelEnumValues(static_cast<E*>(nullptr)))
                if (Lower(entry.name) == wanted)
                    return entry.value;
            return fallback;
        }
    }

    // --- Snapping, readers, division ---
    static float SnapToGrid(float value, float step);
    static MirelEngine::Vector3 SnapToGrid(MirelEngine::Vector3 value, float step);
    // A component whose step is below 0.0001 in magnitude is left as it is.
    static MirelEngine::Vector3 SnapToGrid(MirelEngine::Vector3 value, MirelEngine::Vector3 step);
    // Four numbers split at "," give the colour; fewer give false and white. The numbers are read
    // in the invariant form whatever the culture, as "," is taken by the split.
    static bool TryParseColor(const System::String* text, MirelEngine::Color& color);
    // One point per line of three numbers split at ","; other lines are skipped.
    static Ref<Array<MirelEngine::Vector3>> ParsePointList(const System::String* text);
    static MirelEngine::Vector2 DivideComponents(MirelEngine::Vector2 a, MirelEngine::Vector2 b);
    static MirelEngine::Vector3 DivideComponents(MirelEngine::Vector3 a, MirelEngine::Vector3 b);

    // The components of T on each object's own transform (its children's are not asked), appended
    // in object order. A null array or a null entry raises NullReferenceException.
    template <class T>
    static Ref<Array<Ref<T>>> ComponentsInObjects(Ref<Array<Ref<MirelEngine::Transform>>> transforms)
    {
        Ref<Array<Ref<T>>> found = NewArray<Ref<T>>(0);
        for (const Ref<MirelEngine::Transform>& transform : *transforms)
            found = Concat(found, transform->GetComponents<T>());
        return found;
    }
    template <class T>
    static Ref<Array<Ref<T>>> ComponentsInObjects(Ref<Array<Ref<MirelEngine::GameObject>>> objects)
    {
        Ref<Array<Ref<T>>> found = NewArray<Ref<T>>(0);
        for (const Ref<MirelEngine::GameObject>& object : *objects)
            found = Concat(found, object->get_transform()->GetComponents<T>());
        return found;
    }
    template <class T>
    static Ref<Array<Ref<T>>> ComponentsInObjects(Ref<MirelEngine::GameObject> object)
    {
        return object->get_transform()->GetComponents<T>();
    }

    // The characters TryParseColor keeps, the text ParsePointList drops and the marker of a line it
    // skips.
    static constexpr const char* kColorCharacters = "0123456789.,-+eE";
    static constexpr const char* kPointListRemovedText = "\r";
    static constexpr const char* kPointListSkipMarker = "#";

private:
    template <class T>
    static bool IsNullElement(const T& value)
    {
        if constexpr (KitUtilityDetail::IsRefType<T>::value)
            return value.IsNull();
        else
            return false;
    }
    static std::string Trim(const std::string& text);
    static std::string Lower(std::string text);
};

} // namespace Kits::MeshModelling
