#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedInterlocked.h"
#include "Platform/ScriptRuntime/Collections/ManagedQueue.h"

// Three small generic utilities: a read-only view over a dictionary, a first-in-first-out queue
// that keeps only its newest items, and calls bound to their arguments to be made later (the store
// queues its purchase events so). Main thread, but for the view's synchronisation object.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

template <class TKey, class TValue>
class ReadOnlyDictionary final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(ReadOnlyDictionary, System::Object, "Tarnwell", "ReadOnlyDictionary", TKey,
                                            TValue)

    using Wrapped = System::Collections::Generic::Dictionary<TKey, TValue>;
    static constexpr const char* kReadOnlyMessage = "The dictionary is read-only.";

    ReadOnlyDictionary() = default;
    // A null dictionary raises ArgumentNullException.
    explicit ReadOnlyDictionary(Ref<Wrapped> wrapped)
        : dictionary(Ref<System::Object>(wrapped.GetObject()))
    {
        if (wrapped.IsNull())
            Mirel::ScriptRuntime::RuntimeApiRaiseException(
                Mirel::ScriptRuntime::New<System::ArgumentNullException>(System::String::New("dictionary")));
    }

    // The wrapped dictionary, held as an object: the generic definition cannot name the dictionary
    // of its own parameters.
    MIREL_FIELD_F(Ref<System::Object>, dictionary, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<System::Object>, syncRoot, Mirel::ScriptRuntime::kFieldPrivate);

    // Reads are the wrapped dictionary's, so its later changes show through.
    TValue get_Item(const TKey& key) { return Map().get_Item(key); }
    bool ContainsKey(const TKey& key) { return Map().ContainsKey(key); }
    bool TryGetValue(const TKey& key, TValue& value) { return Map().TryGetValue(key, value); }
    int32_t get_Count() { return Map().Count(); }
    bool get_IsReadOnly() { return true; }
    bool get_IsSynchronized() { return false; }
    // Made on first request; concurrent first requests share one object.
    Ref<System::Object> get_SyncRoot()
    {
        if (syncRoot.IsNull())
            System::Threading::Interlocked::CompareExchange(
                syncRoot, Ref<System::Object>(Mirel::ScriptRuntime::New<System::Object>()), Ref<System::Object>());
        return syncRoot;
    }
    // Every change fails, the wrapped dictionary untouched.
    void Add(const TKey&, const TValue&) { Refuse(); }
    bool Remove(const TKey&) { Refuse(); }
    void Clear() { Refuse(); }
    void set_Item(const TKey&, const TValue&) { Refuse(); }

    MIREL_METHOD(get_Item)
    MIREL_METHOD(ContainsKey)
    MIREL_METHOD(TryGetValue)
    MIREL_METHOD(get_Count)
    MIREL_METHOD(get_IsReadOnly)
    MIREL_METHOD(get_IsSynchronized)
    MIREL_METHOD(get_SyncRoot)
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
    MIREL_METHOD(Clear)
    MIREL_METHOD(set_Item)

private:
    Wrapped& Map() { return *static_cast<Wrapped*>(dictionary.GetObject()); }
    [[noreturn]] static void Refuse() { Mirel::ScriptRuntime::Raise<System::NotSupportedException>("%s", kReadOnlyMessage); }
};

// Keeps at most capacity items, dropping the oldest.
template <class T>
class BoundedQueue final : public System::Object, public System::Collections::IEnumerable
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(BoundedQueue, System::Object, "Tarnwell", "BoundedQueue", T)
    MIREL_IMPLEMENTS(System::Collections::IEnumerable)

    using Items = System::Collections::Generic::Queue<T>;

    BoundedQueue() = default;
    // A capacity of 0 or less raises ArgumentOutOfRangeException.
    explicit BoundedQueue(int32_t maxItems)
        : items(Items::New())
        , capacity(maxItems)
    {
        if (maxItems <= 0)
            Mirel::ScriptRuntime::RuntimeApiRaiseException(
                Mirel::ScriptRuntime::New<System::ArgumentOutOfRangeException>(System::String::New("capacity")));
    }

    MIREL_FIELD_F(Ref<Items>, items, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, capacity, Mirel::ScriptRuntime::kFieldPrivate);

    void Enqueue(const T& item)
    {
        items->Enqueue(item);
        if (items->Count() > capacity)
            items->Dequeue();
    }
    int32_t get_Count() { return items->Count(); }
    // Oldest first.
    Ref<System::Collections::IEnumerator> GetEnumerator() override { return items->GetEnumerator(); }

    MIREL_METHOD(Enqueue)
    MIREL_METHOD(get_Count)
    MIREL_METHOD(GetEnumerator)
};

// A call of action with two stored arguments; a null action does nothing.
template <class T1, class T2>
class QueuedCall2 final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(QueuedCall2, System::Object, "Tarnwell", "QueuedCall", T1, T2)

    using Action = Mirel::ScriptRuntime::Delegate<void(T1, T2)>;

    QueuedCall2() = default;
    QueuedCall2(Ref<Action> callback, const T1& a, const T2& b)
        : action(callback)
        , first(a)
        , second(b)
    {
    }

    MIREL_FIELD_F(Ref<Action>, action, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(T1, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(T2, second, Mirel::ScriptRuntime::kFieldPrivate);

    void Invoke()
    {
        if (!action.IsNull())
            action->Invoke(first, second);
    }
    MIREL_METHOD(Invoke)
};

template <class T1, class T2, class T3>
class QueuedCall3 final : public System::Object
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(QueuedCall3, System::Object, "Tarnwell", "QueuedCall", T1, T2, T3)

    using Action = Mirel::ScriptRuntime::Delegate<void(T1, T2, T3)>;

    QueuedCall3() = default;
    QueuedCall3(Ref<Action> callback, const T1& a, const T2& b, const T3& c)
        : action(callback)
        , first(a)
        , second(b)
        , third(c)
    {
    }

    MIREL_FIELD_F(Ref<Action>, action, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(T1, first, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(T2, second, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(T3, third, Mirel::ScriptRuntime::kFieldPrivate);

    void Invoke()
    {
        if (!action.IsNull())
            action->Invoke(first, second, third);
    }
    MIREL_METHOD(Invoke)
};

} // namespace Tarnwell
