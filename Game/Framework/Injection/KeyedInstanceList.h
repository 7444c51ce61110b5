#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/Framework/Injection/InjectionManager.h"
#include "Game/Framework/Objects/GameObjectHelpers.h"
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <string>

// One instantiated child per key: a list component (a page of levels, a row of vehicles) asks an
// injected template source for the template of each key, spawns it under itself as
// "<template>_<n>" at sibling index n (n counts the items made since the last Clear, from 1) and
// hands the key to the item's TItem component, which sets itself up with SetUpKey. Removed items
// are destroyed on the next pass of the deferred calls. Main thread only.
namespace Tarnwell
{

// What a keyed list asks for the object to copy for a key.
template <class TKey>
class IKeyedTemplateSource
{
    MIREL_GENERIC_INTERFACE(IKeyedTemplateSource, "Tarnwell", "IKeyedTemplateSource", TKey)
    virtual Ref<MirelEngine::GameObject> GetTemplate(TKey key) = 0;
    MIREL_METHOD(GetTemplate)

protected:
    ~IKeyedTemplateSource() = default;
};

template <class TKey>
class KeyedInstanceEntry final : public System::Object
{
    MIREL_GENERIC_CLASS(KeyedInstanceEntry, System::Object, "Tarnwell", "KeyedInstanceEntry", TKey)
    MIREL_FIELD(TKey, key);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, instance);
};

template <class TKey, class TItem>
class KeyedInstanceList : public InjectableBehaviour
{
    MIREL_GENERIC_CLASS_CUSTOM_CONSTRUCTORS(KeyedInstanceList, InjectableBehaviour, "Tarnwell", "KeyedInstanceList",
                                            TKey, TItem)
    using Entry = KeyedInstanceEntry<TKey>;
    using EntryList = System::Collections::Generic::List<Ref<Entry>>;
    using EntryMap = System::Collections::Generic::Dictionary<TKey, Ref<Entry>>;
    using KeyList = System::Collections::Generic::List<TKey>;
    using KeySet = System::Collections::Generic::HashSet<TKey>;
    using TemplateSource = IKeyedTemplateSource<TKey>;
    static constexpr const char* kNameSeparator = "_";

    KeyedInstanceList()
        : InjectableBehaviour()
    {
        entries = EntryList::New();
        byKey = Ref<System::Object>(EntryMap::New());
    }

    MIREL_FIELD_F(Ref<EntryList>, entries, Mirel::ScriptRuntime::kFieldPrivate);
    // The map from key to entry, held as an object: the generic definition cannot name the
    // dictionary of its own parameter.
    MIREL_FIELD_F(Ref<System::Object>, byKey, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, createdCount, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD(Ref<System::String>, templateSourceName);
    MIREL_FIELD_F(Ref<TemplateSource>, templateSource, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<EntryList> get_Entries() { return entries; }
    int32_t get_CreatedCount() { return createdCount; }
    MIREL_METHOD(get_Entries)
    MIREL_METHOD(get_CreatedCount)

    Ref<DependencySet> DeclareDependencies() override
    {
        return Combine2(Empty(), Inject<TemplateSource>(Ref<InjectableBehaviour>(this), templateSource,
                                                        templateSourceName, false, true));
    }
    MIREL_METHOD(DeclareDependencies)

    // A new entry for a key not yet present; null for a present one, which is left alone.
    Ref<Entry> Add(TKey key)
    {
        if (ByKey()->ContainsKey(key))
            return nullptr;
        ++createdCount;
        Ref<Entry> entry = Mirel::ScriptRuntime::New<Entry>();
        entry->key = key;
        entry->instance = CreateItem(key);
        entries->Add(entry);
        ByKey()->Add(key, entry);
        return entry;
    }
    // False when the entry is not in the list.
    bool Remove(Ref<Entry> entry)
    {
        int32_t index = -1;
        for (int32_t i = 0; i < entries->Count(); ++i)
            if ((*entries)[i].GetObject() == entry.GetObject())
            {
                index = i;
                break;
            }
        if (index < 0)
            return false;
        entries->RemoveAt(index);
        ByKey()->Remove(entry->key);
        GameObjectHelpers::DestroyNextFrame(entry->instance);
        return true;
    }
    // KeyNotFoundException for a key that is not present.
    void RemoveKey(TKey key) { Remove(ByKey()->Get(key)); }
    // The last entry first, until none is left; the next item is numbered 1 again.
    void Clear()
    {
        while (entries->Count() > 0)
            Remove((*entries)[entries->Count() - 1]);
        createdCount = 0;
    }
    // Makes the keys present exactly the given ones: removals first, in entry order, then
    // additions in the order of the keys, each once. Both are worked out before anything changes.
    void Sync(Ref<KeyList> keys)
    {
        if (keys.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        Ref<KeySet> wanted = KeySet::New();
        for (int32_t i = 0; i < keys->Count(); ++i)
            wanted->Add((*keys)[i]);
        Ref<KeyList> toRemove = KeyList::New();
        for (int32_t i = 0; i < entries->Count(); ++i)
            if (!wanted->Contains((*entries)[i]->key))
                toRemove->Add((*entries)[i]->key);
        Ref<KeyList> toAdd = KeyList::New();
        Ref<KeySet> seen = KeySet::New();
        for (int32_t i = 0; i < keys->Count(); ++i)
        {
            const TKey key = (*keys)[i];
            if (!ByKey()->ContainsKey(key) && seen->Add(key))
                toAdd->Add(key);
        }
        for (int32_t i = 0; i < toRemove->Count(); ++i)
            RemoveKey((*toRemove)[i]);
        for (int32_t i = 0; i < toAdd->Count(); ++i)
            Add((*toAdd)[i]);
    }
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
    MIREL_METHOD(RemoveKey)
    MIREL_METHOD(Clear)
    MIREL_METHOD(Sync)

    // The copy of the key's template, made inside one injection batch.
    virtual Ref<MirelEngine::GameObject> CreateItem(TKey key)
    {
        NestingCounterToken scope = NestingCounter::Enter();
        try
        {
            Ref<MirelEngine::GameObject> instance = MakeItem(key);
            scope.Dispose();
            return instance;
        }
        catch (...)
        {
            scope.Dispose();
            throw;
        }
    }
    MIREL_METHOD(CreateItem)

private:
    Ref<EntryMap> ByKey() { return Ref<EntryMap>::FromObject(byKey.GetObject()); }

    Ref<MirelEngine::GameObject> MakeItem(TKey key)
    {
        if (templateSource.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        Ref<MirelEngine::GameObject> template_ = templateSource->GetTemplate(key);
        Ref<MirelEngine::GameObject> instance =
            GameObjectHelpers::InstantiateNamed(template_, get_transform(), GameObjectHelpers::OptionalVector3(),
                                                GameObjectHelpers::OptionalQuaternion(),
                                                GameObjectHelpers::OptionalVector3(), nullptr, SpawnActivation::Active);
        const std::string number = std::to_string(createdCount);
        instance->set_name(System::String::Concat(template_->get_name(), System::String::New(kNameSeparator),
                                                  System::String::New(number.c_str())));
        instance->get_transform()->SetSiblingIndex(createdCount);
        if (Ref<TItem> item = instance->template GetComponent<TItem>(); item != nullptr)
            item->SetUpKey(key);
        return instance;
    }
};

} // namespace Tarnwell
