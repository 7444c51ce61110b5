#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/Text/ManagedStringComparer.h"

#include <cstring>
#include <type_traits>

// The core library's generic dictionary, and how its keys are hashed and compared.

namespace Mirel::ScriptRuntime
{

// Hashing and equality of dictionary keys: values by their bits, objects by GetHashCode/Equals.
template <class K>
struct KeyTraits
{
    static int32_t Hash(const K& key)
    {
        if constexpr (IsRef<K>::value)
            return key.IsNull() ? 0 : key.GetObject()->GetHashCode();
        else
        {
            uint64_t bits = 0;
            std::memcpy(&bits, &key, sizeof(K) < sizeof(bits) ? sizeof(K) : sizeof(bits));
            bits ^= bits >> 33;
            bits *= 0xff51afd7ed558ccdULL;
            bits ^= bits >> 33;
            return static_cast<int32_t>(bits);
        }
    }
    static bool Equal(const K& a, const K& b)
    {
        if constexpr (IsRef<K>::value)
        {
            if (a.GetObject() == b.GetObject())
                return true;
            return !a.IsNull() && !b.IsNull() && a.GetObject()->Equals(b.GetObject());
        }
        else
            return a == b;
    }
};

} // namespace Mirel::ScriptRuntime

namespace System::Collections::Generic
{

// The core library's generic dictionary: chained buckets over parallel managed arrays, so that
// every key and value stays where the collector looks. A dictionary keyed by strings may be made
// with a StringComparer, which then hashes and compares its keys.
template <class K, class V>
class Dictionary : public Object
{
public:
    explicit Dictionary(Mirel::ScriptRuntime::UninitializedTag tag)
        : Object(tag)
    {
    }
    Dictionary() = default;
    explicit Dictionary(Ref<StringComparer> keyComparer)
        requires std::is_same_v<K, Ref<String>>
        : comparer(keyComparer)
    {
    }

    template <class T>
    using Array = Mirel::ScriptRuntime::ManagedArray<T>;

    static Mirel::ScriptRuntime::RuntimeClass* StaticClass()
    {
        using namespace Mirel::ScriptRuntime;
        static std::atomic<RuntimeClass*> slot{nullptr};
        return CoreGenericInstanceClass<Dictionary, K, V>(slot, &CoreClasses::dictionaryDefinition, &Describe);
    }

    static Dictionary* New() { return Mirel::ScriptRuntime::New<Dictionary>(); }
    static Dictionary* New(Ref<StringComparer> keyComparer)
        requires std::is_same_v<K, Ref<String>>
    {
        return Mirel::ScriptRuntime::New<Dictionary>(keyComparer);
    }

    int32_t Count() const { return count - freeCount; }
    int32_t get_Count() const { return Count(); }
    V get_Item(const K& key) { return Get(key); }
    void set_Item(const K& key, const V& value) { Set(key, value); }

    // Adds a new key; an existing key raises ArgumentException.
    void Add(const K& key, const V& value)
    {
        if (!Insert(key, value, false))
            Mirel::ScriptRuntime::Raise<ArgumentException>("An item with the same key has already been added.");
    }
    void Set(const K& key, const V& value) { Insert(key, value, true); }
    // Adds a new key; false, and the dictionary unchanged, when the key is there already.
    bool TryAdd(const K& key, const V& value) { return Insert(key, value, false); }
    bool TryGetValue(const K& key, V& value)
    {
        const int32_t i = Find(key);
        if (i < 0)
            return false;
        value = (*values)[i];
        return true;
    }
    bool ContainsKey(const K& key) { return Find(key) >= 0; }
    // The value of a key; a missing key raises KeyNotFoundException.
    V& Get(const K& key)
    {
        const int32_t i = Find(key);
        if (i < 0)
            Mirel::ScriptRuntime::Raise<KeyNotFoundException>("The given key was not present in the dictionary.");
        return (*values)[i];
    }
    bool Remove(const K& key)
    {
        if (buckets.IsNull())
            return false;
        const int32_t hash = HashOf(key) & 0x7FFFFFFF;
        const int32_t bucket = hash % buckets->GetLength();
        int32_t previous = -1;
        for (int32_t i = (*buckets)[bucket] - 1; i >= 0; previous = i, i = (*next)[i])
        {
            if ((*hashes)[i] == hash && KeysEqual((*keys)[i], key))
            {
                if (previous < 0)
                    (*buckets)[bucket] = (*next)[i] + 1;
                else
                    (*next)[previous] = (*next)[i];
                (*hashes)[i] = -1;
                (*next)[i] = freeList;
                (*keys)[i] = K();
                (*values)[i] = V();
                freeList = i;
                ++freeCount;
                ++version;
                return true;
            }
        }
        return false;
    }
    void Clear()
    {
        buckets = nullptr;
        hashes = nullptr;
        next = nullptr;
        keys = nullptr;
        values = nullptr;
        count = 0;
        freeList = -1;
        freeCount = 0;
        ++version;
    }

    // Empties the dictionary and keeps its storage, so that filling it again to the same size
    // allocates nothing.
    void ClearKeepingStorage()
    {
        if (buckets.IsNull())
            return;
        for (int32_t i = 0; i < buckets->GetLength(); ++i)
            (*buckets)[i] = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            (*hashes)[i] = -1;
            (*keys)[i] = K();
            (*values)[i] = V();
        }
        count = 0;
        freeList = -1;
        freeCount = 0;
        ++version;
    }

    // Visits every entry in insertion order of the slots.
    template <class F>
    void ForEach(F&& visit)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            if ((*hashes)[i] >= 0)
                visit((*keys)[i], (*values)[i]);
        }
    }

    Ref<Array<int32_t>> buckets; // 1 + index of a bucket's first entry, 0 when empty
    Ref<Array<int32_t>> hashes; // -1 for a free entry
    Ref<Array<int32_t>> next;
    Ref<Array<K>> keys;
    Ref<Array<V>> values;
    int32_t count = 0;
    int32_t freeList = -1;
    int32_t freeCount = 0;
    int32_t version = 0;
    // Null for the keys' own hashing and equality.
    Ref<Object> comparer;

private:
    int32_t HashOf(const K& key)
    {
        if constexpr (std::is_same_v<K, Ref<String>>)
        {
            if (!comparer.IsNull())
                return static_cast<StringComparer*>(comparer.Get())->GetHashCode(key);
        }
        return Mirel::ScriptRuntime::KeyTraits<K>::Hash(key);
    }
    bool KeysEqual(const K& a, const K& b)
    {
        if constexpr (std::is_same_v<K, Ref<String>>)
        {
            if (!comparer.IsNull())
                return static_cast<StringComparer*>(comparer.Get())->Equals(a, b);
        }
        return Mirel::ScriptRuntime::KeyTraits<K>::Equal(a, b);
    }

    int32_t Find(const K& key)
    {
        if (buckets.IsNull())
            return -1;
        return Find(key, HashOf(key) & 0x7FFFFFFF);
    }
    int32_t Find(const K& key, int32_t hash)
    {
        for (int32_t i = (*buckets)[hash % buckets->GetLength()] - 1; i >= 0; i = (*next)[i])
        {
            if ((*hashes)[i] == hash && KeysEqual((*keys)[i], key))
                return i;
        }
        return -1;
    }

    bool Insert(const K& key, const V& value, bool replace)
    {
        if (buckets.IsNull())
            Resize(3);
        const int32_t hash = HashOf(key) & 0x7FFFFFFF;
        const int32_t found = Find(key, hash);
        if (found >= 0)
        {
            if (!replace)
                return false;
            (*values)[found] = value;
            ++version;
            return true;
        }
        int32_t index;
        if (freeCount > 0)
        {
            index = freeList;
            freeList = (*next)[index];
            --freeCount;
        }
        else
        {
            if (count == keys->GetLength())
                Resize(count * 2 + 1);
            index = count++;
        }
        const int32_t bucket = hash % buckets->GetLength();
        (*hashes)[index] = hash;
        (*next)[index] = (*buckets)[bucket] - 1;
        (*keys)[index] = key;
        (*values)[index] = value;
        (*buckets)[bucket] = index + 1;
        ++version;
        return true;
    }

    void Resize(int32_t capacity)
    {
        Ref<Array<int32_t>> newBuckets = Array<int32_t>::New(capacity);
        Ref<Array<int32_t>> newHashes = Array<int32_t>::New(capacity);
        Ref<Array<int32_t>> newNext = Array<int32_t>::New(capacity);
        Ref<Array<K>> newKeys = Array<K>::New(capacity);
        Ref<Array<V>> newValues = Array<V>::New(capacity);
        for (int32_t i = 0; i < count; ++i)
        {
            (*newHashes)[i] = (*hashes)[i];
            (*newKeys)[i] = (*keys)[i];
            (*newValues)[i] = (*values)[i];
            if ((*newHashes)[i] >= 0)
            {
                const int32_t bucket = (*newHashes)[i] % capacity;
                (*newNext)[i] = (*newBuckets)[bucket] - 1;
                (*newBuckets)[bucket] = i + 1;
            }
            else
                (*newNext)[i] = (*next)[i];
        }
        buckets = newBuckets;
        hashes = newHashes;
        next = newNext;
        keys = newKeys;
        values = newValues;
    }

    static void Describe(Mirel::ScriptRuntime::RuntimeClass* klass)
    {
        using namespace Mirel::ScriptRuntime;
        AddFieldRecord(klass, "buckets", kFieldPrivate, offsetof(Dictionary, buckets), nullptr, &ResolveType<Ref<Array<int32_t>>>);
        AddFieldRecord(klass, "hashes", kFieldPrivate, offsetof(Dictionary, hashes), nullptr, &ResolveType<Ref<Array<int32_t>>>);
        AddFieldRecord(klass, "next", kFieldPrivate, offsetof(Dictionary, next), nullptr, &ResolveType<Ref<Array<int32_t>>>);
        AddFieldRecord(klass, "keys", kFieldPrivate, offsetof(Dictionary, keys), nullptr, &ResolveType<Ref<Array<K>>>);
        AddFieldRecord(klass, "values", kFieldPrivate, offsetof(Dictionary, values), nullptr, &ResolveType<Ref<Array<V>>>);
        AddFieldRecord(klass, "count", kFieldPrivate, offsetof(Dictionary, count), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "version", kFieldPrivate, offsetof(Dictionary, version), nullptr, &ResolveType<int32_t>);
        AddFieldRecord(klass, "comparer", kFieldPrivate, offsetof(Dictionary, comparer), nullptr, &ResolveType<Ref<Object>>);
        // The base of a script generic class's open definition is a dictionary over that class's
        // parameters: its records name the fields only, as no body is made for placeholders.
        if constexpr (!kAnyOpenGenericArgument<K, V>)
        {
            ClassBuilder builder(klass, false);
            builder.Method<&Dictionary::get_Count>("get_Count");
            builder.Method<&Dictionary::Clear>("Clear");
            builder.Method<&Dictionary::Add>("Add");
            builder.Method<&Dictionary::ContainsKey>("ContainsKey");
            builder.Method<&Dictionary::Remove>("Remove");
            builder.Method<&Dictionary::TryGetValue>("TryGetValue");
            builder.Method<&Dictionary::get_Item>("get_Item");
            builder.Method<&Dictionary::set_Item>("set_Item");
        }
    }
};

} // namespace System::Collections::Generic
