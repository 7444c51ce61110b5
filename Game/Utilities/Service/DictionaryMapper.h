#pragma once

#include "Game/Utilities/Logging/LevelLog.h"
#include "Game/Utilities/Service/JsonText.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ApplicationException.h"

#include <cstdint>

// The base of the service records that convert to and from the dictionaries of JsonText, field by
// field (Service/ServiceRecords.h): ToDictionary writes every field under its key in declaration
// order; reading takes the present keys with exact type tests and raises the platform's own errors
// (null reference, invalid cast, argument null) unchanged, while an application error inside a
// conversion comes out as a ServiceError with that conversion's message and the error as cause.
// The static operations check a response for its error entry and convert collections of records.
// Any thread; a record is used by one thread at a time.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class DictionaryMapper : public System::Object
{
    MIREL_CLASS(DictionaryMapper, System::Object, "Game", "DictionaryMapper")
    using Map = JsonText::Map;
    using ValueList = JsonText::ValueList;
    using TextList = System::Collections::Generic::List<Ref<System::String>>;
    template <class R>
    using RecordList = System::Collections::Generic::List<Ref<R>>;
    template <class R>
    using RecordMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<R>>;

    // The entry of a response that carries the native side's failure.
    static constexpr const char* kError = "error";

    // What each wrapping conversion says when an application error ends it.
    static constexpr const char* kToJsonFailed = "Writing a service record as JSON failed.";
    static constexpr const char* kToDictionaryFailed = "Writing a service record as a dictionary failed.";
    static constexpr const char* kFromDictionaryFailed = "Reading a service record from a dictionary failed.";
    static constexpr const char* kFromJsonFailed = "Reading a service record from JSON failed.";

    // Every record gives its own; NotImplementedException here.
    virtual Ref<Map> ToDictionary() { Mirel::ScriptRuntime::Raise<System::NotImplementedException>(); }
    MIREL_METHOD(ToDictionary)

    // False without an entry under kError; otherwise raises a ServiceError whose message is the
    // entry when it is a text, else null. A null dictionary raises NullReferenceException.
    static bool ThrowIfError(Ref<Map> dictionary);
    MIREL_METHOD(ThrowIfError)

    // Each record's ToDictionary under the same key, or in the same order; a null collection or
    // record raises NullReferenceException. Nothing is wrapped.
    template <class R>
    static Ref<Map> ToObjectMap(Ref<RecordMap<R>> records)
    {
        Ref<Map> converted = Map::New();
        auto& source = *records;
        source.ForEach([&](const Ref<System::String>& key, const Ref<R>& record) {
            converted->Add(key, ToValue(record->ToDictionary()));
        });
        return converted;
    }
    template <class R>
    static Ref<ValueList> ToObjectList(Ref<RecordList<R>> records)
    {
        Ref<ValueList> converted = ValueList::New();
        auto& source = *records;
        for (const Ref<R>& record : source)
            converted->Add(ToValue(record->ToDictionary()));
        return converted;
    }

protected:
    // The body of a wrapping conversion: an application error it raises becomes a ServiceError
    // with the message and that error as cause; every other error passes unchanged.
    template <class F>
    static auto Wrapped(const char* message, F&& body) -> decltype(body())
    {
        try
        {
            return body();
        }
        catch (const Mirel::ScriptRuntime::ManagedException& failure)
        {
            if (failure.As<System::ApplicationException>() == nullptr)
                throw;
            Ref<System::Exception> cause(failure.GetException());
            Mirel::ScriptRuntime::RuntimeApiRaiseException(
                Mirel::ScriptRuntime::New<ServiceError>(System::String::New(message), cause));
        }
    }

    // The shared operations of every record type R.
    template <class R>
    static Ref<System::String> ToJsonOf(R* record)
    {
        return Wrapped(kToJsonFailed, [&] { return JsonText::Serialize(ToValue(record->ToDictionary())); });
    }
    // Not a JSON object (or a null text): NullReferenceException from the error check, unwrapped.
    template <class R>
    static Ref<R> FromJsonOf(Ref<System::String> json)
    {
        return Wrapped(kFromJsonFailed, [&] {
            Ref<Map> dictionary =
                json.IsNull() ? Ref<Map>() : Mirel::ScriptRuntime::RefCast<Map>(JsonText::Deserialize(json));
            ThrowIfError(dictionary);
            return R::FromDictionary(dictionary);
        });
    }
    // Values that are no dictionary become null entries; a null source raises NullReferenceException.
    template <class R>
    static Ref<RecordMap<R>> MapFromMapOf(Ref<Map> source)
    {
        Ref<RecordMap<R>> records = RecordMap<R>::New();
        auto& entries = *source;
        entries.ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& value) {
            records->Add(key, R::FromDictionary(Mirel::ScriptRuntime::RefCast<Map>(value)));
        });
        return records;
    }
    template <class R>
    static Ref<RecordList<R>> ListFromListOf(Ref<ValueList> source)
    {
        Ref<RecordList<R>> records = RecordList<R>::New();
        auto& elements = *source;
        for (const Ref<System::Object>& value : elements)
            records->Add(R::FromDictionary(Mirel::ScriptRuntime::RefCast<Map>(value)));
        return records;
    }

    // Writing one field by its kind; every field is written, null or not.
    static void PutText(Map* map, const char* key, const Ref<System::String>& text);
    static void PutFlag(Map* map, const char* key, bool flag);
    static void PutNumber(Map* map, const char* key, int64_t number);
    static void PutRecord(Map* map, const char* key, const Ref<DictionaryMapper>& record);
    // The field's own list, not a copy.
    static void PutTextList(Map* map, const char* key, const Ref<TextList>& texts);
    template <class R>
    static void PutRecordList(Map* map, const char* key, const Ref<RecordList<R>>& records)
    {
        map->Add(Key(key), records.IsNull() ? Ref<System::Object>() : ToValue(ToObjectList<R>(records)));
    }
    template <class R>
    static void PutRecordMap(Map* map, const char* key, const Ref<RecordMap<R>>& records)
    {
        map->Add(Key(key), records.IsNull() ? Ref<System::Object>() : ToValue(ToObjectMap<R>(records)));
    }

    // Reading one field by its kind: an absent key leaves the field as it is.
    // Null stays null; anything but a text raises InvalidCastException.
    static void ReadText(Map* map, const char* key, Ref<System::String>& field);
    // Null raises NullReferenceException, anything but a bool InvalidCastException.
    static void ReadFlag(Map* map, const char* key, bool& field);
    // Null raises NullReferenceException, anything but a 64-bit integer (a double included)
    // InvalidCastException.
    static void ReadNumber(Map* map, const char* key, int64_t& field);
    // Not a list: InvalidCastException; null: ArgumentNullException; elements by the text rule.
    static void ReadTextList(Map* map, const char* key, Ref<TextList>& field);
    // A value that is no dictionary makes the field null.
    template <class R>
    static void ReadRecord(Map* map, const char* key, Ref<R>& field)
    {
        Ref<System::Object> value;
        if (map->TryGetValue(Key(key), value))
            field = R::FromDictionary(Mirel::ScriptRuntime::RefCast<Map>(value));
    }
    // A value that is no list (or no dictionary), null included, raises NullReferenceException.
    template <class R>
    static void ReadRecordList(Map* map, const char* key, Ref<RecordList<R>>& field)
    {
        Ref<System::Object> value;
        if (map->TryGetValue(Key(key), value))
            field = R::ListFromList(Mirel::ScriptRuntime::RefCast<ValueList>(value));
    }
    template <class R>
    static void ReadRecordMap(Map* map, const char* key, Ref<RecordMap<R>>& field)
    {
        Ref<System::Object> value;
        if (map->TryGetValue(Key(key), value))
            field = R::MapFromMap(Mirel::ScriptRuntime::RefCast<Map>(value));
    }

    static Ref<System::String> Key(const char* key) { return System::String::New(key); }
    template <class T>
    static Ref<System::Object> ToValue(const Ref<T>& value)
    {
        return Ref<System::Object>(value.GetObject());
    }
};

} // namespace Game
