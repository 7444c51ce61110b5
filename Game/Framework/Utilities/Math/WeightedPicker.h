#pragma once

#include "Game/Framework/Utilities/Math/NumericHelpers.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/Collections/ManagedGenericCollections.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// Random choice in proportion to per-value weights. An entry keeps a base weight to come back to,
// so a value can leave the draw for a while (weight 0); distinct picks work that way. Changes only
// mark the cumulative weights stale; the next query brings them up to date once. Main thread: the
// draws take the framework's shared random generator.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// One value of a picker (the class library nests it in the picker; the runtime has no nested
// generic classes).
template <class T>
class WeightedPickerEntry final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(WeightedPickerEntry, System::Object, "Tarnwell", "WeightedPickerEntry", T)

    WeightedPickerEntry() = default;
    WeightedPickerEntry(const T& entryValue, double entryWeight)
        : value(entryValue)
        , weight(entryWeight)
        , baseWeight(entryWeight)
    {
    }

    MIREL_FIELD(T, value);
    // 0 or less takes the entry out of the draw.
    MIREL_FIELD(double, weight);
    MIREL_FIELD(double, baseWeight);
    MIREL_FIELD(double, normalizedWeight);
    MIREL_FIELD(double, cumulativeWeight);

    void SetBaseWeight(double value_) { baseWeight = value_; }
    double Weight() { return weight; }
    void Exclude() { weight = 0.0; }
    void ResetWeight() { weight = baseWeight; }
    MIREL_METHOD(SetBaseWeight)
    MIREL_METHOD(Weight)
    MIREL_METHOD(Exclude)
    MIREL_METHOD(ResetWeight)
};

template <class T>
class WeightedPicker final : public System::Object, public System::Collections::IEnumerable
{
    MIREL_GENERIC_CLASS(WeightedPicker, System::Object, "Tarnwell", "WeightedPicker", T)
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)

    using Entry = WeightedPickerEntry<T>;
    using EntryList = System::Collections::Generic::List<Ref<Entry>>;
    using EntryTest = Mirel::ScriptRuntime::Delegate<bool(Ref<Entry>)>;
    using Values = Mirel::ScriptRuntime::ManagedArray<T>;

    MIREL_FIELD_F(Ref<EntryList>, entries, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, normalized, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(double, totalWeight, Mirel::ScriptRuntime::kFieldPrivate);

    int32_t get_Count() { return entries.IsNull() ? 0 : entries->Count(); }
    double TotalWeight()
    {
        EnsureNormalized();
        return totalWeight;
    }
    void MarkDirty() { normalized = false; }
    void EnsureNormalized()
    {
        if (!normalized)
        {
            Normalize();
            normalized = true;
        }
    }
    void Normalize()
    {
        totalWeight = 0.0;
        if (entries.IsNull())
            return;
        for (const Ref<Entry>& entry : *entries)
            totalWeight += entry->weight;
        if (totalWeight == 0.0)
            return;
        double running = 0.0;
        for (const Ref<Entry>& entry : *entries)
        {
            entry->normalizedWeight = entry->weight / totalWeight;
            running += entry->normalizedWeight;
            entry->cumulativeWeight = running;
        }
    }
    void Add(const T& value, double weight)
    {
        if (entries.IsNull())
            entries = EntryList::New();
        entries->Add(Mirel::ScriptRuntime::New<Entry>(value, weight));
        MarkDirty();
    }
    // Removes that entry; false when the picker does not hold it.
    bool Remove(Ref<Entry> entry)
    {
        if (entries.IsNull())
            return false;
        for (int32_t i = 0; i < entries->Count(); ++i)
        {
            if ((*entries)[i].Get() == entry.Get())
            {
                entries->RemoveAt(i);
                MarkDirty();
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        entries = nullptr;
        MarkDirty();
    }
    Ref<Entry> get_Item(int32_t index)
    {
        EnsureNormalized();
        return (*entries)[index];
    }
    void set_Item(int32_t index, Ref<Entry> entry)
    {
        MarkDirty();
        entries->set_Item(index, entry);
    }
    // The first entry the test accepts, weights brought up to date first; null without entries.
    Ref<Entry> Find(Ref<EntryTest> test)
    {
        if (entries.IsNull())
            return nullptr;
        EnsureNormalized();
        for (const Ref<Entry>& entry : *entries)
        {
            if (test->Invoke(entry))
                return entry;
        }
        return nullptr;
    }
    // Whether the test accepts any entry; false without entries.
    bool Exists(Ref<EntryTest> test) { return !Find(test).IsNull(); }
    // Null when every weight is 0 or less.
    Ref<Entry> Pick()
    {
        if (entries.IsNull())
            return nullptr;
        EnsureNormalized();
        const double r = RandomHelpers::NextDouble();
        for (const Ref<Entry>& entry : *entries)
        {
            if (entry->weight > 0.0 && entry->cumulativeWeight >= r)
                return entry;
        }
        return nullptr;
    }
    T PickValue()
    {
        Ref<Entry> entry = Pick();
        return entry.IsNull() ? T{} : entry->value;
    }
    void ResetWeights()
    {
        if (!entries.IsNull())
        {
            for (const Ref<Entry>& entry : *entries)
                entry->ResetWeight();
        }
        Normalize();
        normalized = true;
    }
    // Null when distinct values are asked for and there are fewer entries than count (entries of
    // weight 0 count); distinct picks that run out leave the default in the rest.
    Ref<Values> PickMany(int32_t count, bool distinct)
    {
        if (entries.IsNull())
            return nullptr;
        if (distinct && get_Count() < count)
            return nullptr;
        Ref<Values> picked = Values::New(count);
        if (!distinct)
        {
            for (int32_t i = 0; i < count; ++i)
                (*picked)[i] = PickValue();
            return picked;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            Ref<Entry> entry = Pick();
            if (entry.IsNull())
                break;
            (*picked)[i] = entry->value;
            entry->Exclude();
            if (i != count - 1)
                Normalize();
        }
        // Also restores weights that callers had set to 0 before.
        ResetWeights();
        return picked;
    }
    Ref<System::Collections::IEnumerator> GetEnumerator() override { return Walk(Ref<WeightedPicker>(this)); }

    MIREL_METHOD(get_Count)
    MIREL_METHOD(TotalWeight)
    MIREL_METHOD(MarkDirty)
    MIREL_METHOD(EnsureNormalized)
    MIREL_METHOD(Normalize)
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
    MIREL_METHOD(Clear)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
    MIREL_METHOD(Find)
    MIREL_METHOD(Exists)
    MIREL_METHOD(Pick)
    MIREL_METHOD(PickValue)
    MIREL_METHOD(ResetWeights)
    MIREL_METHOD(PickMany)
    MIREL_METHOD(GetEnumerator)

private:
    // Every value in insertion order, zero weights included; boxed when T is a value.
    static Ref<System::Collections::IEnumerator> Walk(Ref<WeightedPicker> picker)
    {
        Ref<EntryList> walked = picker->entries;
        if (walked.IsNull())
            co_return;
        for (int32_t i = 0; i < walked->Count(); ++i)
        {
            T value = (*walked)[i]->value;
            if constexpr (Mirel::ScriptRuntime::IsRef<T>::value)
                co_yield Ref<System::Object>(value.GetObject());
            else
                co_yield Ref<System::Object>(Mirel::ScriptRuntime::BoxResult(value));
        }
    }
};

} // namespace Tarnwell
