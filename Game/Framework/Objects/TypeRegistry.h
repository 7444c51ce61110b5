#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "ScriptAPI/Core/Component.h"

// Every live component derived from TypeRegisteredBehaviour, in one set per class, so that code
// can ask for all instances of a class and of its subclasses without searching the scene. A
// component is entered under its own class and every class up to, not including, the class its
// GetRegistrationBaseType names; the walk runs only at awake and destroy. Sets are made on first
// use and kept for the process. Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class ITypeRegistered
{
    MIREL_INTERFACE(ITypeRegistered, "Tarnwell", "ITypeRegistered")
    // The class at which registration stops; it is not registered itself, and must be a base
    // class of the registered object's class.
    virtual Ref<System::Type> GetRegistrationBaseType() = 0;
    MIREL_METHOD(GetRegistrationBaseType)

protected:
    ~ITypeRegistered() = default;
};

class TypeRegistry final : public System::Object
{
    MIREL_CLASS(TypeRegistry, System::Object, "Tarnwell", "TypeRegistry")

    using ObjectSet = System::Collections::Generic::HashSet<Ref<System::Object>>;
    using SetsByType = System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<ObjectSet>>;
    using ObjectArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>;

    static constexpr const char* kAlreadyRegisteredText = "TypeRegistry: already registered ";
    static constexpr const char* kNotRegisteredText = "TypeRegistry: not registered ";
    static constexpr const char* kNotAnAncestorText = "TypeRegistry: the registration base is not a base class of ";

    // The members of the class's set in the set's order; empty when the class has none.
    static Ref<ObjectArray> GetAllOfType(Ref<System::Type> type);
    static void Register(Ref<ITypeRegistered> registered);
    static void Unregister(Ref<ITypeRegistered> registered);
    MIREL_METHOD(GetAllOfType)
    MIREL_METHOD(Register)
    MIREL_METHOD(Unregister)

    // The number registered under T; 0 when T has no set.
    template <class T>
    static int32_t Count()
    {
        Ref<ObjectSet> set;
        return Sets()->TryGetValue(Mirel::ScriptRuntime::TypeOf<T>(), set) ? set->Count() : 0;
    }
    // Those registered under T, in the set's order; an entry that is not a T raises
    // InvalidCastException.
    template <class T>
    static Ref<System::TypeArrayOf<T>> GetAll()
    {
        using Typed = System::TypeArrayOf<T>;
        Ref<ObjectSet> set;
        if (!Sets()->TryGetValue(Mirel::ScriptRuntime::TypeOf<T>(), set))
            return Ref<Typed>(Typed::New(0));
        Ref<Typed> all(Typed::New(set->Count()));
        int32_t i = 0;
        for (const Ref<System::Object>& member : *set)
        {
            Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(member);
            if (typed.IsNull() && !member.IsNull())
                Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
            (*all)[i++] = typed;
        }
        return all;
    }

    MIREL_STATIC_FIELD_F(Ref<SetsByType>, setsByType, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static Ref<SetsByType> Sets();
    static Ref<ObjectSet> SetOf(const Ref<System::Type>& type);
    // False, with an error, when the registration base is not a base class of the object's class:
    // the walk would otherwise run past the root.
    static bool CheckAncestry(const Ref<ITypeRegistered>& registered, const Ref<System::Type>& type,
                              const Ref<System::Type>& stop);
    // Calls the step with the set of every class from the object's own up to the base.
    template <class Step>
    static void WalkClasses(const Ref<ITypeRegistered>& registered, Step step);
};

// The base of components the registry keeps: its awake step registers, its destroy step
// unregisters. A derived class that has its own Awake or OnDestroy calls these first.
class TypeRegisteredBehaviour : public MirelEngine::MonoBehaviour, public ITypeRegistered
{
    MIREL_CLASS(TypeRegisteredBehaviour, MirelEngine::MonoBehaviour, "Tarnwell", "TypeRegisteredBehaviour")
    MIREL_IMPLEMENTS(ITypeRegistered)

    static constexpr const char* kOutOfStepText = "TypeRegisteredBehaviour out of step: ";

    MIREL_FIELD_F(bool, isRegistered, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(bool, isUnregistered, Mirel::ScriptRuntime::kFieldPrivate) = false;

    virtual void Awake();
    virtual void OnDestroy();
    Ref<System::Type> GetRegistrationBaseType() override;
    MIREL_METHOD(GetRegistrationBaseType)

    bool IsRegistered() const { return isRegistered; }
    bool IsUnregistered() const { return isUnregistered; }
};

// Beside the registry: no fields, one empty method.
class TypeRegistryMarker final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TypeRegistryMarker, MirelEngine::MonoBehaviour, "Tarnwell", "TypeRegistryMarker")
    void Mark() {}
    MIREL_METHOD(Mark)
};

} // namespace Tarnwell
