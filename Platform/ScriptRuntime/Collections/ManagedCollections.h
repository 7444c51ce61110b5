#pragma once

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"

// The core library's non-generic collections, System.Collections.ArrayList, Hashtable and Stack,
// with the interfaces they implement. Keys and values are objects (values travel boxed); everything
// they hold lives in managed arrays, so the collector sees it. Main thread or one attached thread
// at a time, like every managed object.
namespace System::Collections
{

class IEnumerable
{
    MIREL_INTERFACE(IEnumerable, "System.Collections", "IEnumerable")
    virtual Ref<IEnumerator> GetEnumerator() = 0;
    MIREL_METHOD(GetEnumerator)

protected:
    ~IEnumerable() = default;
};

class ICollection : public IEnumerable
{
    MIREL_INTERFACE(ICollection, "System.Collections", "ICollection")
    MIREL_IMPLEMENTS(IEnumerable)
    virtual int32_t get_Count() = 0;
    MIREL_METHOD(get_Count)

protected:
    ~ICollection() = default;
};

class IList : public ICollection
{
    MIREL_INTERFACE(IList, "System.Collections", "IList")
    MIREL_IMPLEMENTS(ICollection)
    virtual int32_t Add(Ref<Object> value) = 0;
    virtual Ref<Object> get_Item(int32_t index) = 0;
    virtual void set_Item(int32_t index, Ref<Object> value) = 0;
    virtual bool Contains(Ref<Object> value) = 0;
    virtual int32_t IndexOf(Ref<Object> value) = 0;
    virtual void Insert(int32_t index, Ref<Object> value) = 0;
    virtual void Remove(Ref<Object> value) = 0;
    virtual void RemoveAt(int32_t index) = 0;
    virtual void Clear() = 0;
    MIREL_METHOD(Add)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
    MIREL_METHOD(Contains)
    MIREL_METHOD(IndexOf)
    MIREL_METHOD(Insert)
    MIREL_METHOD(Remove)
    MIREL_METHOD(RemoveAt)
    MIREL_METHOD(Clear)

protected:
    ~IList() = default;
};

class IDictionary : public ICollection
{
    MIREL_INTERFACE(IDictionary, "System.Collections", "IDictionary")
    MIREL_IMPLEMENTS(ICollection)
    virtual void Add(Ref<Object> key, Ref<Object> value) = 0;
    virtual Ref<Object> get_Item(Ref<Object> key) = 0;
    virtual void set_Item(Ref<Object> key, Ref<Object> value) = 0;
    virtual bool Contains(Ref<Object> key) = 0;
    virtual void Remove(Ref<Object> key) = 0;
    virtual void Clear() = 0;
    virtual Ref<ICollection> get_Keys() = 0;
    virtual Ref<ICollection> get_Values() = 0;
    MIREL_METHOD(Add)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
    MIREL_METHOD(Contains)
    MIREL_METHOD(Remove)
    MIREL_METHOD(Clear)
    MIREL_METHOD(get_Keys)
    MIREL_METHOD(get_Values)

protected:
    ~IDictionary() = default;
};

// One key and its value, as a dictionary enumerator's Current gives them (boxed).
struct DictionaryEntry
{
    MIREL_VALUE_TYPE(DictionaryEntry, "System.Collections", "DictionaryEntry")
    MIREL_FIELD_F(Ref<Object>, _key, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Object>, _value, Mirel::ScriptRuntime::kFieldPrivate);
};

class IDictionaryEnumerator : public IEnumerator
{
    MIREL_INTERFACE(IDictionaryEnumerator, "System.Collections", "IDictionaryEnumerator")
    MIREL_IMPLEMENTS(IEnumerator)
    virtual Ref<Object> get_Key() = 0;
    virtual Ref<Object> get_Value() = 0;
    virtual DictionaryEntry get_Entry() = 0;
    MIREL_METHOD(get_Key)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(get_Entry)

protected:
    ~IDictionaryEnumerator() = default;
};

// A growable list of objects. Indexes outside 0..Count-1 raise ArgumentOutOfRangeException;
// elements compare with Object.Equals (two nulls are equal).
class ArrayList final : public Object, public IList
{
    MIREL_CLASS(ArrayList, Object, "System.Collections", "ArrayList")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    MIREL_IMPLEMENTS(IList)
    using Items = Mirel::ScriptRuntime::ManagedArray<Ref<Object>>;
    MIREL_FIELD_F(Ref<Items>, _items, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _size, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _version, Mirel::ScriptRuntime::kFieldPrivate);

    static ArrayList* New() { return Mirel::ScriptRuntime::New<ArrayList>(); }

    int32_t get_Count() override { return _size; }
    int32_t Add(Ref<Object> value) override;
    Ref<Object> get_Item(int32_t index) override;
    void set_Item(int32_t index, Ref<Object> value) override;
    bool Contains(Ref<Object> value) override { return IndexOf(value) >= 0; }
    int32_t IndexOf(Ref<Object> value) override;
    void Insert(int32_t index, Ref<Object> value) override;
    // Removes the first element equal to the value; nothing when there is none.
    void Remove(Ref<Object> value) override;
    void RemoveAt(int32_t index) override;
    void Clear() override;
    // Enumerating while the list changes raises InvalidOperationException at the next step.
    Ref<IEnumerator> GetEnumerator() override;
    Ref<Items> ToArray();
    MIREL_METHOD(get_Count)
    MIREL_METHOD(Add)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
    MIREL_METHOD(Contains)
    MIREL_METHOD(IndexOf)
    MIREL_METHOD(Insert)
    MIREL_METHOD(Remove)
    MIREL_METHOD(RemoveAt)
    MIREL_METHOD(Clear)
    MIREL_METHOD(GetEnumerator)
    MIREL_METHOD(ToArray)

private:
    void EnsureCapacity(int32_t minimum);
};

// A hash table of object keys (compared with GetHashCode and Equals) to object values. A null key
// raises ArgumentNullException; reading a missing key gives null; Add of a present key raises
// ArgumentException, the indexer replaces.
class Hashtable final : public Object, public IDictionary
{
    MIREL_CLASS(Hashtable, Object, "System.Collections", "Hashtable")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    MIREL_IMPLEMENTS(IDictionary)
    using Table = Generic::Dictionary<Ref<Object>, Ref<Object>>;
    MIREL_FIELD_F(Ref<Table>, _table, Mirel::ScriptRuntime::kFieldPrivate);

    static Hashtable* New() { return Mirel::ScriptRuntime::New<Hashtable>(); }

    int32_t get_Count() override { return _table.IsNull() ? 0 : _table->Count(); }
    void Add(Ref<Object> key, Ref<Object> value) override;
    Ref<Object> get_Item(Ref<Object> key) override;
    void set_Item(Ref<Object> key, Ref<Object> value) override;
    bool Contains(Ref<Object> key) override;
    bool ContainsKey(Ref<Object> key) { return Contains(key); }
    bool ContainsValue(Ref<Object> value);
    void Remove(Ref<Object> key) override;
    void Clear() override;
    // Snapshots of the keys and the values, in the same order as the enumerator gives them.
    Ref<ICollection> get_Keys() override;
    Ref<ICollection> get_Values() override;
    // An IDictionaryEnumerator; it raises InvalidOperationException at its next step once the table
    // has changed.
    Ref<IEnumerator> GetEnumerator() override;
    MIREL_METHOD(get_Count)
    MIREL_METHOD(Add)
    MIREL_METHOD(get_Item)
    MIREL_METHOD(set_Item)
    MIREL_METHOD(Contains)
    MIREL_METHOD(ContainsKey)
    MIREL_METHOD(ContainsValue)
    MIREL_METHOD(Remove)
    MIREL_METHOD(Clear)
    MIREL_METHOD(get_Keys)
    MIREL_METHOD(get_Values)
    MIREL_METHOD(GetEnumerator)

    // Slots in enumeration order; a free slot has no entry.
    int32_t SlotCount() const { return _table.IsNull() ? 0 : _table->count; }
    bool SlotEntry(int32_t slot, Ref<Object>& key, Ref<Object>& value);
    int32_t Version() const { return _table.IsNull() ? 0 : _table->version; }

private:
    Table& GetTable();
};

// A last-in-first-out stack of objects over one managed array that doubles when full; classes may
// derive from it. Pop and Peek on an empty stack raise InvalidOperationException "Stack empty.".
class Stack : public Object
{
    MIREL_CLASS(Stack, Object, "System.Collections", "Stack")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    using Items = Mirel::ScriptRuntime::ManagedArray<Ref<Object>>;
    MIREL_FIELD_F(Ref<Items>, _array, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _size, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _version, Mirel::ScriptRuntime::kFieldPrivate);

    static Stack* New() { return Mirel::ScriptRuntime::New<Stack>(); }

    virtual int32_t get_Count() { return _size; }
    virtual void Push(Ref<Object> item);
    virtual Ref<Object> Pop();
    virtual Ref<Object> Peek();
    virtual bool Contains(Ref<Object> item);
    virtual void Clear();
    MIREL_METHOD(get_Count)
    MIREL_METHOD(Push)
    MIREL_METHOD(Pop)
    MIREL_METHOD(Peek)
    MIREL_METHOD(Contains)
    MIREL_METHOD(Clear)
};

class ArrayListEnumerator final : public Object, public IEnumerator
{
    MIREL_CLASS(ArrayListEnumerator, Object, "System.Collections", "ArrayListEnumerator")
    MIREL_IMPLEMENTS(IEnumerator)
    MIREL_FIELD_F(Ref<ArrayList>, _list, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _index, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _version, Mirel::ScriptRuntime::kFieldPrivate);

    bool MoveNext() override;
    Ref<Object> get_Current() override;
    void Reset() override;
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
};

class HashtableEnumerator final : public Object, public IDictionaryEnumerator
{
    MIREL_CLASS(HashtableEnumerator, Object, "System.Collections", "HashtableEnumerator")
    MIREL_IMPLEMENTS(IDictionaryEnumerator)
    MIREL_FIELD_F(Ref<Hashtable>, _table, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _slot, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, _version, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(bool, _current, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Object>, _key, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<Object>, _value, Mirel::ScriptRuntime::kFieldPrivate);

    bool MoveNext() override;
    Ref<Object> get_Current() override;
    void Reset() override;
    Ref<Object> get_Key() override;
    Ref<Object> get_Value() override;
    DictionaryEntry get_Entry() override;
    MIREL_METHOD(MoveNext)
    MIREL_METHOD(get_Current)
    MIREL_METHOD(Reset)
    MIREL_METHOD(get_Key)
    MIREL_METHOD(get_Value)
    MIREL_METHOD(get_Entry)

private:
    void CheckCurrent();
};

} // namespace System::Collections

namespace Mirel::ScriptRuntime
{

void RegisterCoreCollections(AssemblyImage* image);

// A boxed copy of a value (a value of a declared value type, enumeration or primitive).
template <class T>
Ref<System::Object> Box(const T& value)
{
    return Ref<System::Object>(RuntimeApiObjectBox(ResolveClass<T>(), &value));
}

// The value inside a box of exactly T's class; anything else raises InvalidCastException.
[[noreturn]] void ThrowInvalidCast();
template <class T>
T Unbox(const Ref<System::Object>& boxed)
{
    if (boxed.IsNull() || boxed.GetObject()->GetRuntimeClass() != ResolveClass<T>())
        ThrowInvalidCast();
    return *static_cast<const T*>(RuntimeApiObjectUnbox(boxed.GetObject()));
}

} // namespace Mirel::ScriptRuntime
