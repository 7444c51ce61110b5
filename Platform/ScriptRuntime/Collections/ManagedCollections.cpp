#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"

namespace Mirel::ScriptRuntime
{

namespace
{
// Object.Equals(a, b): two nulls are equal, otherwise the first one's Equals decides.
bool ObjectsEqual(const Ref<System::Object>& a, const Ref<System::Object>& b)
{
    if (a.GetObject() == b.GetObject())
        return true;
    return !a.IsNull() && !b.IsNull() && a.GetObject()->Equals(b.GetObject());
}

[[noreturn]] void ThrowCollectionModified()
{
    Raise<System::InvalidOperationException>("Collection was modified; enumeration operation may not execute.");
}

void CheckKey(const Ref<System::Object>& key)
{
    if (key.IsNull())
        Raise<System::ArgumentNullException>("Key cannot be null.\nParameter name: key");
}
} // namespace

void ThrowInvalidCast()
{
    Raise<System::InvalidCastException>("Specified cast is not valid.");
}

void RegisterCoreCollections(AssemblyImage* image)
{
    using namespace System::Collections;
    RegisterClass<IEnumerable>(image);
    RegisterClass<ICollection>(image);
    RegisterClass<IList>(image);
    RegisterClass<IDictionary>(image);
    RegisterClass<DictionaryEntry>(image);
    RegisterClass<IDictionaryEnumerator>(image);
    RegisterClass<ArrayList>(image);
    RegisterClass<Hashtable>(image);
    RegisterClass<Stack>(image);
    RegisterClass<ArrayListEnumerator>(image);
    RegisterClass<HashtableEnumerator>(image);
}

} // namespace Mirel::ScriptRuntime

namespace System::Collections
{
using namespace Mirel::ScriptRuntime;

// --- Stack --------------------------------------------------------------------------------------

void Stack::Push(Ref<Object> item)
{
    const int32_t capacity = _array.IsNull() ? 0 : _array->GetLength();
    if (_size == capacity)
    {
        Ref<Items> grown = Items::New(capacity == 0 ? 10 : 2 * capacity);
        for (int32_t i = 0; i < _size; ++i)
            (*grown)[i] = (*_array)[i];
        _array = grown;
    }
    (*_array)[_size++] = item;
    ++_version;
}

Ref<Object> Stack::Pop()
{
    if (_size == 0)
        Raise<InvalidOperationException>("Stack empty.");
    Ref<Object> item = (*_array)[--_size];
    (*_array)[_size] = nullptr; // no reference kept to what was handed out
    ++_version;
    return item;
}

Ref<Object> Stack::Peek()
{
    if (_size == 0)
        Raise<InvalidOperationException>("Stack empty.");
    return (*_array)[_size - 1];
}

bool Stack::Contains(Ref<Object> item)
{
    for (int32_t i = 0; i < _size; ++i)
    {
        if (ObjectsEqual((*_array)[i], item))
            return true;
    }
    return false;
}

void Stack::Clear()
{
    for (int32_t i = 0; i < _size; ++i)
        (*_array)[i] = nullptr;
    _size = 0;
    ++_version;
}

// --- ArrayList ----------------------------------------------------------------------------------

void ArrayList::EnsureCapacity(int32_t minimum)
{
    const int32_t capacity = _items.IsNull() ? 0 : _items->GetLength();
    if (minimum <= capacity)
        return;
    int32_t grown = capacity == 0 ? 4 : (capacity > 0x3FFFFFFF ? 0x7FFFFFFF : capacity * 2);
    if (grown < minimum)
        grown = minimum;
    Ref<Items> items = Items::New(grown);
    for (int32_t i = 0; i < _size; ++i)
        items->Data()[i] = _items->Data()[i];
    _items = items;
}

int32_t ArrayList::Add(Ref<Object> value)
{
    EnsureCapacity(_size + 1);
    _items->Data()[_size] = value;
    ++_version;
    return _size++;
}

Ref<Object> ArrayList::get_Item(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
        ThrowArgumentOutOfRange("index");
    return _items->Data()[index];
}

void ArrayList::set_Item(int32_t index, Ref<Object> value)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
        ThrowArgumentOutOfRange("index");
    _items->Data()[index] = value;
    ++_version;
}

int32_t ArrayList::IndexOf(Ref<Object> value)
{
    for (int32_t i = 0; i < _size; ++i)
    {
        if (ObjectsEqual(_items->Data()[i], value))
            return i;
    }
    return -1;
}

void ArrayList::Insert(int32_t index, Ref<Object> value)
{
    // Inserting at Count appends.
    if (static_cast<uint32_t>(index) > static_cast<uint32_t>(_size))
        ThrowArgumentOutOfRange("index");
    EnsureCapacity(_size + 1);
    Ref<Object>* data = _items->Data();
    for (int32_t i = _size; i > index; --i)
        data[i] = data[i - 1];
    data[index] = value;
    ++_size;
    ++_version;
}

void ArrayList::Remove(Ref<Object> value)
{
    const int32_t index = IndexOf(value);
    if (index >= 0)
        RemoveAt(index);
}

void ArrayList::RemoveAt(int32_t index)
{
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(_size))
        ThrowArgumentOutOfRange("index");
    Ref<Object>* data = _items->Data();
    for (int32_t i = index; i + 1 < _size; ++i)
        data[i] = data[i + 1];
    data[--_size] = nullptr; // no stale reference keeps the removed object alive
    ++_version;
}

void ArrayList::Clear()
{
    for (int32_t i = 0; i < _size; ++i)
        _items->Data()[i] = nullptr;
    _size = 0;
    ++_version;
}

Ref<IEnumerator> ArrayList::GetEnumerator()
{
    ArrayListEnumerator* enumerator = Mirel::ScriptRuntime::New<ArrayListEnumerator>();
    enumerator->_list = this;
    enumerator->_index = -1;
    enumerator->_version = _version;
    return Ref<IEnumerator>(enumerator);
}

Ref<ArrayList::Items> ArrayList::ToArray()
{
    Ref<Items> copy = Items::New(_size);
    for (int32_t i = 0; i < _size; ++i)
        copy->Data()[i] = _items->Data()[i];
    return copy;
}

bool ArrayListEnumerator::MoveNext()
{
    if (_version != _list->_version)
        ThrowCollectionModified();
    if (_index + 1 < _list->_size)
    {
        ++_index;
        return true;
    }
    _index = _list->_size;
    return false;
}

Ref<Object> ArrayListEnumerator::get_Current()
{
    if (_index < 0)
        Raise<InvalidOperationException>("Enumeration has not started. Call MoveNext.");
    if (_index >= _list->_size)
        Raise<InvalidOperationException>("Enumeration already finished.");
    return _list->_items->Data()[_index];
}

void ArrayListEnumerator::Reset()
{
    if (_version != _list->_version)
        ThrowCollectionModified();
    _index = -1;
}

// --- Hashtable ----------------------------------------------------------------------------------

Hashtable::Table& Hashtable::GetTable()
{
    if (_table.IsNull())
        _table = Table::New();
    return *_table;
}

void Hashtable::Add(Ref<Object> key, Ref<Object> value)
{
    CheckKey(key);
    GetTable().Add(key, value); // a present key raises ArgumentException
}

Ref<Object> Hashtable::get_Item(Ref<Object> key)
{
    CheckKey(key);
    Ref<Object> value;
    if (!_table.IsNull())
        _table->TryGetValue(key, value);
    return value;
}

void Hashtable::set_Item(Ref<Object> key, Ref<Object> value)
{
    CheckKey(key);
    GetTable().Set(key, value);
}

bool Hashtable::Contains(Ref<Object> key)
{
    CheckKey(key);
    return !_table.IsNull() && _table->ContainsKey(key);
}

bool Hashtable::ContainsValue(Ref<Object> value)
{
    Ref<Object> key;
    Ref<Object> entry;
    for (int32_t slot = 0; slot < SlotCount(); ++slot)
    {
        if (SlotEntry(slot, key, entry) && ObjectsEqual(entry, value))
            return true;
    }
    return false;
}

void Hashtable::Remove(Ref<Object> key)
{
    CheckKey(key);
    if (!_table.IsNull())
        _table->Remove(key);
}

void Hashtable::Clear()
{
    if (!_table.IsNull())
        _table->Clear();
}

bool Hashtable::SlotEntry(int32_t slot, Ref<Object>& key, Ref<Object>& value)
{
    if (_table.IsNull() || slot < 0 || slot >= _table->count || (*_table->hashes)[slot] < 0)
        return false;
    key = (*_table->keys)[slot];
    value = (*_table->values)[slot];
    return true;
}

Ref<ICollection> Hashtable::get_Keys()
{
    Ref<ArrayList> keys = ArrayList::New();
    Ref<Object> key;
    Ref<Object> value;
    for (int32_t slot = 0; slot < SlotCount(); ++slot)
    {
        if (SlotEntry(slot, key, value))
            keys->Add(key);
    }
    return Ref<ICollection>(keys.Get());
}

Ref<ICollection> Hashtable::get_Values()
{
    Ref<ArrayList> values = ArrayList::New();
    Ref<Object> key;
    Ref<Object> value;
    for (int32_t slot = 0; slot < SlotCount(); ++slot)
    {
        if (SlotEntry(slot, key, value))
            values->Add(value);
    }
    return Ref<ICollection>(values.Get());
}

Ref<IEnumerator> Hashtable::GetEnumerator()
{
    HashtableEnumerator* enumerator = Mirel::ScriptRuntime::New<HashtableEnumerator>();
    enumerator->_table = this;
    enumerator->_slot = -1;
    enumerator->_version = Version();
    return Ref<IEnumerator>(enumerator);
}

bool HashtableEnumerator::MoveNext()
{
    if (_version != _table->Version())
        ThrowCollectionModified();
    const int32_t slots = _table->SlotCount();
    while (_slot + 1 < slots)
    {
        ++_slot;
        Ref<Object> key;
        Ref<Object> value;
        if (_table->SlotEntry(_slot, key, value))
        {
            _key = key;
            _value = value;
            _current = true;
            return true;
        }
    }
    _slot = slots;
    _current = false;
    _key = nullptr;
    _value = nullptr;
    return false;
}

void HashtableEnumerator::CheckCurrent()
{
    if (!_current)
        Raise<InvalidOperationException>(_slot < 0 ? "Enumeration has not started. Call MoveNext."
                                                   : "Enumeration already finished.");
}

Ref<Object> HashtableEnumerator::get_Key()
{
    CheckCurrent();
    return _key;
}

Ref<Object> HashtableEnumerator::get_Value()
{
    CheckCurrent();
    return _value;
}

DictionaryEntry HashtableEnumerator::get_Entry()
{
    CheckCurrent();
    DictionaryEntry entry;
    entry._key = _key;
    entry._value = _value;
    return entry;
}

Ref<Object> HashtableEnumerator::get_Current()
{
    return Box(get_Entry());
}

void HashtableEnumerator::Reset()
{
    if (_version != _table->Version())
        ThrowCollectionModified();
    _slot = -1;
    _current = false;
    _key = nullptr;
    _value = nullptr;
}

} // namespace System::Collections
