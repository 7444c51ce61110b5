/*
 * Defines a small family of generic classes that exercises interfaces, inheritance, statics and
 * virtual calls across closed instances. Refresh stores what the virtual Compute returns and
 * counts the call, and Update, Recompute and SetKey all lead to it, so an override in a closed
 * subclass changes the result of each path.
 */
#pragma once

// Generic script classes of the test assembly, shaped as the studio framework's computed values
// and singletons.
#include "Platform/ScriptRuntime/GenericClasses.h"
#include "Tests/Platform/ScriptRuntime/TestScripts.h"

namespace TestGeneric
{
using Mirel::ScriptRuntime::Ref;

template <class T>
class IValue
{
    MIREL_GENERIC_INTERFACE(IValue, "TestGeneric", "IValue", T)
    virtual T GetValue() = 0;
    MIREL_METHOD(GetValue)

protected:
    // Protected and not virtual: an object cannot be deleted through this interface, only by way
    // of its own class.
    ~IValue() = default;
};

template <class T>
class ComputedValue : public TestEngine::Behaviour, public IValue<T>
{
    MIREL_GENERIC_CLASS(ComputedValue, TestEngine::Behaviour, "TestGeneric", "ComputedValue", T)
    MIREL_IMPLEMENTS(IValue<T>)
    MIREL_FIELD(T, value);
    MIREL_FIELD(int32_t, refreshes);
    MIREL_STATIC_FIELD(int32_t, s_Made);

    T GetValue() override { return value; }
    MIREL_METHOD(GetValue)
    // Only arithmetic arguments compile this body: the definition never instantiates it.
    virtual T Compute() { return static_cast<T>(value + 1); }
    // Compute is virtual, so a value of 4 becomes 5 by default but 100 in LevelScore.
    void Refresh()
    {
        value = Compute();
        ++refreshes;
    }
    MIREL_METHOD(Refresh)

protected:
    void Recompute() { Refresh(); }
    MIREL_METHOD(Recompute)

private:
    void Update() { Refresh(); }
    void ForgetRefreshes() { refreshes = 0; }
    MIREL_METHOD(ForgetRefreshes)
};

template <class T, class TKey>
class KeyedValue : public ComputedValue<T>
{
    MIREL_GENERIC_CLASS(KeyedValue, ComputedValue<T>, "TestGeneric", "KeyedValue", T, TKey)
    MIREL_FIELD(bool, hasKey);
    MIREL_FIELD(TKey, key);
    MIREL_FIELD(Ref<System::Collections::Generic::List<T>>, history);

    void SetKey(TKey newKey)
    {
        key = newKey;
        hasKey = true;
        // The key is set first, so a Compute override already sees the new one. The base depends
        // on T, so the call needs this-> to be found.
        this->Refresh();
    }
    MIREL_METHOD(SetKey)
};

// One set of statics per component type.
template <class T>
class Singleton : public System::Object
{
    MIREL_GENERIC_CLASS(Singleton, System::Object, "TestGeneric", "Singleton", T)
    MIREL_STATIC_FIELD(Ref<T>, instance);
    MIREL_STATIC_FIELD(int32_t, registrations);

    // The latest candidate replaces the one before, while the count goes up with each call,
    // replacements included.
    static void Register(Ref<T> candidate)
    {
        instance = candidate;
        ++registrations.Value();
    }
};

// A game class over a closed instance.
class LevelScore final : public KeyedValue<int32_t, Ref<System::String>>
{
    using Base = KeyedValue<int32_t, Ref<System::String>>;
    MIREL_CLASS(LevelScore, Base, "TestGeneric", "LevelScore")
    int32_t Compute() override { return 100; }
};

void RegisterGenericTestClasses(Mirel::ScriptRuntime::AssemblyImage* image);

} // namespace TestGeneric
