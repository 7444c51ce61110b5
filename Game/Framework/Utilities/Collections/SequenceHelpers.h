#pragma once

#include "Game/Framework/Values/EqualityStrategies.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedRandom.h"

#include <utility>

// Generic helpers over managed sequences (lists and arrays), trivial default callbacks, and
// copy-on-write edits of arrays held in fields: an edit makes a new array and replaces the field,
// so a reader holding the old array never sees it change. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

namespace SequenceDetail
{
template <class S>
int32_t Count(S& sequence)
{
    if constexpr (requires { sequence.Count(); })
        return sequence.Count();
    else
        return sequence.GetLength();
}
} // namespace SequenceDetail

class SequenceExtensions final : public System::Object
{
    MIREL_CLASS(SequenceExtensions, System::Object, "Tarnwell", "SequenceExtensions")

    // Whether an item equals an earlier one, by the items' own hash and equality.
    template <class S>
    static bool HasDuplicates(const Ref<S>& sequence)
    {
        if (sequence.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("source");
        using Item = std::remove_cvref_t<decltype((*sequence)[0])>;
        auto* seen = System::Collections::Generic::HashSet<Item>::New();
        const int32_t count = SequenceDetail::Count(*sequence);
        for (int32_t i = 0; i < count; ++i)
            if (!seen->Add((*sequence)[i]))
                return true;
        return false;
    }

    // The same, with items equal when the comparer says so.
    template <class S, class Comparer>
    static bool HasDuplicates(const Ref<S>& sequence, const Ref<Comparer>& comparer)
    {
        if (sequence.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("source");
        if (comparer.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("comparer");
        const int32_t count = SequenceDetail::Count(*sequence);
        for (int32_t i = 1; i < count; ++i)
            for (int32_t j = 0; j < i; ++j)
                if (comparer->Invoke((*sequence)[j], (*sequence)[i]))
                    return true;
        return false;
    }

    // Position of the first item the predicate accepts, or -1.
    template <class S, class Predicate>
    static int32_t IndexOf(const Ref<S>& sequence, const Ref<Predicate>& predicate)
    {
        if (sequence.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        const int32_t count = SequenceDetail::Count(*sequence);
        for (int32_t i = 0; i < count; ++i)
            if (predicate->Invoke((*sequence)[i]))
                return i;
        return -1;
    }
    // The same, handing back the found item (or the default).
    template <class S, class Predicate, class Item>
    static int32_t IndexOf(const Ref<S>& sequence, const Ref<Predicate>& predicate, Item& item)
    {
        const int32_t index = IndexOf(sequence, predicate);
        item = index < 0 ? Item() : Item((*sequence)[index]);
        return index;
    }

    // The item at an index drawn by the shared generator in [0, count); an empty sequence raises
    // InvalidOperationException.
    template <class S>
    static auto RandomElement(const Ref<S>& sequence)
    {
        auto item = DrawItem(sequence, AnyItem());
        if (!item.second)
            ThrowEmptySequence();
        return item.first;
    }
    // The same over the items the predicate accepts, each tested once, in order.
    template <class S, class Predicate>
    static auto RandomElement(const Ref<S>& sequence, const Ref<Predicate>& predicate)
    {
        auto item = DrawItem(sequence, &predicate);
        if (!item.second)
            ThrowEmptySequence();
        return item.first;
    }
    // As RandomElement, with the default of the item type for an empty sequence.
    template <class S>
    static auto RandomElementOrDefault(const Ref<S>& sequence)
    {
        return DrawItem(sequence, AnyItem()).first;
    }
    template <class S, class Predicate>
    static auto RandomElementOrDefault(const Ref<S>& sequence, const Ref<Predicate>& predicate)
    {
        return DrawItem(sequence, &predicate).first;
    }

    template <class S, class Action>
    static void ForEach(const Ref<S>& sequence, const Ref<Action>& action)
    {
        if (sequence.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        const int32_t count = SequenceDetail::Count(*sequence);
        for (int32_t i = 0; i < count; ++i)
            action->Invoke((*sequence)[i]);
    }

    MIREL_STATIC_FIELD_F(Ref<System::Random>, random, Mirel::ScriptRuntime::kFieldPrivate);

private:
    struct AnyItem
    {
    };

    // Made at first use with the time-based seed.
    static System::Random& Shared();
    [[noreturn]] static void ThrowEmptySequence();

    // The drawn item and true, or the default and false when nothing is there to draw from. The
    // accepted items are copied out before the draw, so a predicate that edits the sequence
    // cannot move the drawn index.
    template <class S, class Filter>
    static auto DrawItem(const Ref<S>& sequence, Filter filter)
    {
        if (sequence.IsNull())
            Mirel::ScriptRuntime::ThrowArgumentNullParameter("source");
        using Item = std::remove_cvref_t<decltype((*sequence)[0])>;
        const int32_t count = SequenceDetail::Count(*sequence);
        if constexpr (std::is_same_v<Filter, AnyItem>)
        {
            if (count == 0)
                return std::pair<Item, bool>(Item(), false);
            return std::pair<Item, bool>(Item((*sequence)[Shared().Next(0, count)]), true);
        }
        else
        {
            if ((*filter).IsNull())
                Mirel::ScriptRuntime::ThrowArgumentNullParameter("predicate");
            Ref<System::Collections::Generic::List<Item>> accepted(System::Collections::Generic::List<Item>::New());
            for (int32_t i = 0; i < SequenceDetail::Count(*sequence); ++i)
            {
                Item item((*sequence)[i]);
                if ((*filter)->Invoke(item))
                    accepted->Add(item);
            }
            if (accepted->Count() == 0)
                return std::pair<Item, bool>(Item(), false);
            return std::pair<Item, bool>(Item((*accepted)[Shared().Next(0, accepted->Count())]), true);
        }
    }
};

class Defaults final : public System::Object
{
    MIREL_CLASS(Defaults, System::Object, "Tarnwell", "Defaults")

    template <class T>
    static T Identity(T value)
    {
        return value;
    }
    template <class T>
    static T DefaultOf()
    {
        return T();
    }
};

class ArrayHelpers final : public System::Object
{
    MIREL_CLASS(ArrayHelpers, System::Object, "Tarnwell", "ArrayHelpers")

    template <class T>
    using Array = Mirel::ScriptRuntime::ManagedArray<T>;

    // A null field becomes a one-element array.
    template <class T>
    static T Append(Ref<Array<T>>& field, const T& item)
    {
        const int32_t length = field.IsNull() ? 0 : field->GetLength();
        Ref<Array<T>> grown(Array<T>::New(length + 1));
        for (int32_t i = 0; i < length; ++i)
            (*grown)[i] = (*field)[i];
        (*grown)[length] = item;
        field = grown;
        return item;
    }

    template <class T>
    static T AppendNew(Ref<Array<T>>& field)
    {
        if constexpr (IsManagedReference<T>::value)
            return Append(field, T(Mirel::ScriptRuntime::New<typename IsManagedReference<T>::Pointee>()));
        else
            return Append(field, T());
    }

    // An index outside the array is a warning and no change.
    template <class T>
    static void RemoveAt(Ref<Array<T>>& field, int32_t index)
    {
        if (field.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        const int32_t length = field->GetLength();
        if (index < 0 || index >= length)
        {
            WarnIndexOutOfRange(index);
            return;
        }
        Ref<Array<T>> shrunk(Array<T>::New(length - 1));
        for (int32_t i = 0, j = 0; i < length; ++i)
            if (i != index)
                (*shrunk)[j++] = (*field)[i];
        field = shrunk;
    }

    template <class T>
    static void Swap(T& a, T& b)
    {
        std::swap(a, b);
    }

    static void WarnIndexOutOfRange(int32_t index);
};

// Edits of array fields that must hold an array.
class ArrayEdit final : public System::Object
{
    MIREL_CLASS(ArrayEdit, System::Object, "Tarnwell", "ArrayEdit")

    template <class T>
    using Array = Mirel::ScriptRuntime::ManagedArray<T>;

    template <class T>
    static void Add(Ref<Array<T>>& field, const T& item)
    {
        const int32_t length = Required(field)->GetLength();
        Ref<Array<T>> grown(Array<T>::New(length + 1));
        for (int32_t i = 0; i < length; ++i)
            (*grown)[i] = (*field)[i];
        (*grown)[length] = item;
        field = grown;
    }

    template <class T>
    static void AddRange(Ref<Array<T>>& field, const Ref<Array<T>>& items)
    {
        const int32_t length = Required(field)->GetLength();
        const int32_t added = Required(items)->GetLength();
        Ref<Array<T>> grown(Array<T>::New(length + added));
        for (int32_t i = 0; i < length; ++i)
            (*grown)[i] = (*field)[i];
        for (int32_t i = 0; i < added; ++i)
            (*grown)[length + i] = (*items)[i];
        field = grown;
    }

    // Drops every element the value's own equality accepts; a null value raises.
    template <class T>
    static void Remove(Ref<Array<T>>& field, const T& value)
    {
        Required(field);
        if constexpr (IsManagedReference<T>::value)
        {
            System::Object* wanted = value.GetObject();
            if (wanted == nullptr)
                Mirel::ScriptRuntime::ThrowNullReference();
            Keep(field, [wanted](const T& element) { return !wanted->Equals(element.GetObject()); });
        }
        else
            Keep(field, [&value](const T& element) { return !EqualityStrategies::AreEqual<T>(value, element); });
    }

    // Drops every element equal to the value by the static, null-tolerant equality.
    template <class T>
    static void RemoveMatching(Ref<Array<T>>& field, const T& value)
    {
        Required(field);
        Keep(field, [&value](const T& element) { return !EqualityStrategies::AreEqual<T>(value, element); });
    }

    // An index outside the array raises and leaves the field as it was.
    template <class T>
    static void RemoveAt(Ref<Array<T>>& field, int32_t index)
    {
        const int32_t length = Required(field)->GetLength();
        if (index < 0 || index >= length)
            Mirel::ScriptRuntime::ThrowIndexOutOfRange();
        Ref<Array<T>> shrunk(Array<T>::New(length - 1));
        for (int32_t i = 0, j = 0; i < length; ++i)
            if (i != index)
                (*shrunk)[j++] = (*field)[i];
        field = shrunk;
    }

private:
    template <class A>
    static const Ref<A>& Required(const Ref<A>& field)
    {
        if (field.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        return field;
    }
    template <class T, class Keeps>
    static void Keep(Ref<Array<T>>& field, Keeps keeps)
    {
        const int32_t length = field->GetLength();
        int32_t kept = 0;
        for (int32_t i = 0; i < length; ++i)
            kept += keeps((*field)[i]) ? 1 : 0;
        Ref<Array<T>> result(Array<T>::New(kept));
        for (int32_t i = 0, j = 0; i < length; ++i)
            if (keeps((*field)[i]))
                (*result)[j++] = (*field)[i];
        field = result;
    }
};

} // namespace Tarnwell
