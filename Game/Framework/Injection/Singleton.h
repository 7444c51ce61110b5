#pragma once

#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"

// Components that exist once: Singleton<T> keeps, per component class, the registered or found
// instance, the class searched for and an optional prefab to make one from; SingletonComponent<T>
// is the base whose instances register themselves on awake and whose static accessors the game
// calls. An instance may be destroyed meanwhile: the next access searches again. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// What every object found by a singleton search implements: whether it may serve.
class ISingletonCandidate
{
    MIREL_INTERFACE(ISingletonCandidate, "Tarnwell", "ISingletonCandidate")
    virtual bool IsSingletonCandidate() = 0;
    MIREL_METHOD(IsSingletonCandidate)

protected:
    ~ISingletonCandidate() = default;
};

namespace SingletonDetail
{
// The message an instance receives once when it becomes the singleton; it needs no receiver.
constexpr const char* kStartMessage = "OnSingletonStart";
void LogMissing(Ref<System::Type> lookupType);
void LogPrefabFailed(Ref<System::Type> lookupType);
void LogDuplicate(Ref<System::Type> registeredType);
[[noreturn]] void ThrowInvalidCast();
void SendStartMessage(Ref<MirelEngine::Component> component);
} // namespace SingletonDetail

template <class T>
class Singleton final : public System::Object
{
    MIREL_GENERIC_CLASS(Singleton, System::Object, "Tarnwell", "Singleton", T)

    MIREL_STATIC_FIELD_F(Ref<T>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    // Null until replaced: the search then looks for T itself.
    MIREL_STATIC_FIELD_F(Ref<System::Type>, lookupType, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<T>, prefab, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, registrations, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(bool, initialised, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<System::Type> LookupType()
    {
        Ref<System::Type> type = lookupType.Get();
        return type.IsNull() ? Mirel::ScriptRuntime::TypeOf<T>() : type;
    }
    static void SetLookupType(Ref<System::Type> type) { lookupType = type; }
    static void SetPrefab(Ref<T> value) { prefab = value; }

    // The live instance, else the first live candidate of the lookup type (which receives the
    // start message), else, when asked and a prefab is set, a copy of the prefab. Null when
    // there is none; logMissing reports that. A found object that is not a candidate or not a T
    // raises InvalidCastException.
    static Ref<T> GetInstance(bool logMissing, bool createFromPrefab)
    {
        if (MirelEngine::EngineObjectIsAlive(Ref<MirelEngine::Object>(instance.Get().Get())))
            return instance.Get();
        const Ref<System::Type> type = LookupType();
        Ref<System::Array> found = MirelEngine::Object::FindObjectsOfType(type);
        Ref<MirelEngine::Object> taken;
        const int32_t count = found.IsNull() ? 0 : found->GetLength();
        for (int32_t i = 0; i < count; ++i)
        {
            // An array of engine object references.
            Ref<System::Object> element(static_cast<System::Object**>(found->GetData())[i]);
            Ref<ISingletonCandidate> candidate = Mirel::ScriptRuntime::RefCast<ISingletonCandidate>(element);
            if (candidate.IsNull())
                SingletonDetail::ThrowInvalidCast();
            if (candidate->IsSingletonCandidate())
            {
                taken = Mirel::ScriptRuntime::RefCast<MirelEngine::Object>(element);
                break;
            }
        }
        if (MirelEngine::EngineObjectIsAlive(taken))
        {
            Ref<T> typed = Cast(taken);
            Initialise(typed);
            instance = typed;
            return typed;
        }
        if (createFromPrefab && !prefab.Get().IsNull())
        {
            Ref<MirelEngine::Object> source(prefab.Get().Get());
            Ref<MirelEngine::Object> copy = MirelEngine::Object::ObjectInstantiate(source);
            copy->set_name(source->get_name());
            Ref<MirelEngine::Object> made = MirelEngine::Object::ObjectFindObjectOfType(type);
            if (!made.IsNull())
            {
                Ref<T> typed = Cast(made);
                instance = typed;
                return typed;
            }
            SingletonDetail::LogPrefabFailed(type);
            return nullptr;
        }
        if (logMissing)
            SingletonDetail::LogMissing(type);
        return nullptr;
    }

    // The first registration becomes the instance; a later one is reported and ignored.
    static void Register(Ref<T> object)
    {
        ++registrations.Value();
        if (registrations.Get() < 2)
            instance = object;
        else
            SingletonDetail::LogDuplicate(Mirel::ScriptRuntime::TypeOf<T>());
        Initialise(object);
    }

    // The last registration going clears the instance, and the start message is due again.
    static void Unregister()
    {
        if (registrations.Get() <= 0)
            return;
        if (--registrations.Value() == 0)
        {
            initialised = false;
            instance = Ref<T>();
        }
    }

    static void Initialise(Ref<T> object)
    {
        if (initialised.Get())
            return;
        initialised = true;
        SingletonDetail::SendStartMessage(Ref<MirelEngine::Component>(object.Get()));
    }

    MIREL_METHOD(GetInstance)
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)
    MIREL_METHOD(Initialise)

private:
    static Ref<T> Cast(const Ref<MirelEngine::Object>& object)
    {
        Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(object);
        if (typed.IsNull())
            SingletonDetail::ThrowInvalidCast();
        return typed;
    }
};

// The base of components that exist once; T is the deriving class itself. A derived class that
// declares Awake or OnDestroy calls these first.
template <class T>
class SingletonComponent : public MirelEngine::MonoBehaviour, public ISingletonCandidate
{
    MIREL_GENERIC_CLASS(SingletonComponent, MirelEngine::MonoBehaviour, "Tarnwell", "SingletonComponent", T)
    MIREL_IMPLEMENTS(ISingletonCandidate)

    // Reports a missing instance.
    static Ref<T> get_Instance() { return Singleton<T>::GetInstance(true, true); }
    // A presence query: silent, and makes nothing.
    static Ref<T> get_InstanceIfExists() { return Singleton<T>::GetInstance(false, false); }
    static void SetPrefab(Ref<T> prefab) { Singleton<T>::SetPrefab(prefab); }
    static void SetLookupType(Ref<System::Type> type) { Singleton<T>::SetLookupType(type); }
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(get_InstanceIfExists)
    MIREL_METHOD(SetPrefab)
    MIREL_METHOD(SetLookupType)

    bool IsSingletonCandidate() override { return true; }
    MIREL_METHOD(IsSingletonCandidate)

    void Awake()
    {
        if (IsSingletonCandidate())
            Singleton<T>::Register(Self());
    }
    void OnDestroy()
    {
        if (IsSingletonCandidate())
            Singleton<T>::Unregister();
    }

private:
    Ref<T> Self()
    {
        Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(Ref<System::Object>(static_cast<System::Object*>(this)));
        if (typed.IsNull())
            SingletonDetail::ThrowInvalidCast();
        return typed;
    }
};

} // namespace Tarnwell
