/*
 * Moves one field at a time between a service record and the dictionary that JsonText reads and
 * writes. The writers box or upcast a value and add it under its key. The readers look the key up,
 * leave the field alone when it is absent, and otherwise check the value's class before they
 * assign it. ThrowIfError looks for the failure entry, and FromJsonOf calls it before any field is
 * read. No state is kept here: all of it lives in the map and the field passed in.
 */
#include "Game/Utilities/Service/DictionaryMapper.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Exact type tests: no widening, no parsing, no conversion between numbers and texts.
template <class T>
bool IsBoxed(const Ref<System::Object>& value)
{
    return value.GetObject()->GetRuntimeClass() == SR::ManagedTypeTraits<T>::Class();
}

template <class T>
T Unboxed(const Ref<System::Object>& value)
{
    return *static_cast<const T*>(SR::RuntimeApiObjectUnbox(value.GetObject()));
}

Ref<System::String> AsText(const Ref<System::Object>& value)
{
    if (value.IsNull())
        return nullptr;
    // RefCast gives null for another type, so a real null has to leave first: only a mismatch can
    // reach the raise.
    Ref<System::String> text = SR::RefCast<System::String>(value);
    if (text.IsNull())
        SR::Raise<System::InvalidCastException>();
    return text;
}
} // namespace

bool DictionaryMapper::ThrowIfError(Ref<Map> dictionary)
{
    Ref<System::Object> error;
    if (!dictionary->TryGetValue(Key(kError), error))
        return false;
    SR::RuntimeApiRaiseException(SR::New<ServiceError>(SR::RefCast<System::String>(error)));
}

// Add raises on a key that is already present, so a record writes each key once into a map.
void DictionaryMapper::PutText(Map* map, const char* key, const Ref<System::String>& text)
{
    map->Add(Key(key), ToValue(text));
}

void DictionaryMapper::PutFlag(Map* map, const char* key, bool flag)
{
    map->Add(Key(key), Ref<System::Object>(SR::BoxResult(flag)));
}

void DictionaryMapper::PutNumber(Map* map, const char* key, int64_t number)
{
    map->Add(Key(key), Ref<System::Object>(SR::BoxResult(number)));
}

void DictionaryMapper::PutRecord(Map* map, const char* key, const Ref<DictionaryMapper>& record)
{
    map->Add(Key(key), record.IsNull() ? Ref<System::Object>() : ToValue(record->ToDictionary()));
}

void DictionaryMapper::PutTextList(Map* map, const char* key, const Ref<TextList>& texts)
{
    map->Add(Key(key), ToValue(texts));
}

void DictionaryMapper::ReadText(Map* map, const char* key, Ref<System::String>& field)
{
    Ref<System::Object> value;
    if (map->TryGetValue(Key(key), value))
        field = AsText(value);
}

void DictionaryMapper::ReadFlag(Map* map, const char* key, bool& field)
{
    Ref<System::Object> value;
    if (!map->TryGetValue(Key(key), value))
        return;
    if (value.IsNull())
        SR::ThrowNullReference();
    if (!IsBoxed<bool>(value))
        SR::Raise<System::InvalidCastException>();
    field = Unboxed<bool>(value);
}

void DictionaryMapper::ReadNumber(Map* map, const char* key, int64_t& field)
{
    Ref<System::Object> value;
    if (!map->TryGetValue(Key(key), value))
        return;
    if (value.IsNull())
        SR::ThrowNullReference();
    // JsonText boxes 5 as int64_t and 5.0 as double, so 5.0 is refused here although its value is
    // whole.
    if (!IsBoxed<int64_t>(value))
        SR::Raise<System::InvalidCastException>();
    field = Unboxed<int64_t>(value);
}

void DictionaryMapper::ReadTextList(Map* map, const char* key, Ref<TextList>& field)
{
    Ref<System::Object> value;
    if (!map->TryGetValue(Key(key), value))
        return;
    Ref<ValueList> source = SR::RefCast<ValueList>(value);
    if (source.IsNull() && !value.IsNull())
        SR::Raise<System::InvalidCastException>();
    if (source.IsNull())
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(System::String::New("collection")));
    // Filled aside and assigned last: an element that is no text raises before the field changes,
    // so the old list stays.
    Ref<TextList> texts = TextList::New();
    for (const Ref<System::Object>& element : *source)
        texts->Add(AsText(element));
    field = texts;
}

} // namespace Game
