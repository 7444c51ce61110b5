#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

// Dictionaries written out for debug output, and the record conversion of the dictionary-to-object
// mappers: records (any class with a ToDictionary, the mappers' records) turned into their
// converted forms. Static only; main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class DebugText final : public System::Object
{
    MIREL_CLASS(DebugText, System::Object, "Tarnwell", "DebugText")

    // "[key] = value" lines, one per entry in the dictionary's order; a null dictionary raises
    // NullReferenceException.
    template <class TKey, class TValue>
    static Ref<System::String> Describe(Ref<System::Collections::Generic::Dictionary<TKey, TValue>> dictionary)
    {
        auto& entries = *dictionary;
        Ref<System::Text::StringBuilder> text = Mirel::ScriptRuntime::New<System::Text::StringBuilder>();
        entries.ForEach([&](const TKey& key, const TValue& value) {
            text->Append(System::String::New("["));
            text->Append(TextOf(key));
            text->Append(System::String::New("] = "));
            text->Append(TextOf(value));
            text->Append(System::String::New("\n"));
        });
        return text->ToString();
    }

private:
    template <class V>
    static Ref<System::String> TextOf(const V& value)
    {
        Ref<System::Object> boxed;
        if constexpr (Mirel::ScriptRuntime::IsRef<V>::value)
            boxed = Ref<System::Object>(value.GetObject());
        else
            boxed = Ref<System::Object>(Mirel::ScriptRuntime::BoxResult(value));
        return boxed.IsNull() ? Ref<System::String>(System::String::Empty()) : boxed->ToString();
    }
};

class RecordConversion final : public System::Object
{
    MIREL_CLASS(RecordConversion, System::Object, "Tarnwell", "RecordConversion")

    using Converted = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<System::Object>>;
    using ConvertedList = System::Collections::Generic::List<Ref<System::Object>>;

    // The same keys, each with its record's converted form; a null source raises
    // NullReferenceException.
    template <class T>
    static Ref<Converted> ToDictionary(Ref<System::Collections::Generic::Dictionary<Ref<System::String>, Ref<T>>> records)
    {
        auto& source = *records;
        Ref<Converted> converted = Converted::New();
        source.ForEach([&](const Ref<System::String>& key, const Ref<T>& record) {
            converted->Add(key, Ref<System::Object>(record->ToDictionary().GetObject()));
        });
        return converted;
    }
    template <class T>
    static Ref<ConvertedList> ToList(Ref<System::Collections::Generic::List<Ref<T>>> records)
    {
        auto& source = *records;
        Ref<ConvertedList> converted = ConvertedList::New();
        for (const Ref<T>& record : source)
            converted->Add(Ref<System::Object>(record->ToDictionary().GetObject()));
        return converted;
    }
};

} // namespace Tarnwell
