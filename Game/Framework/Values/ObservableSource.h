#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"

// Observable dependencies and the read filter of the running refresh. A source's version grows
// whenever its value changes; dependants subscribe a handler that the source calls with itself.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class IObservableSource;
using SourceChangedHandler = Mirel::ScriptRuntime::Delegate<void(Ref<IObservableSource>)>;
using ReadFilterPredicate = Mirel::ScriptRuntime::Delegate<bool(Ref<System::Object>)>;

class IObservableSource
{
    MIREL_INTERFACE(IObservableSource, "Tarnwell", "IObservableSource")
    virtual void Subscribe(Ref<SourceChangedHandler> handler) = 0;
    virtual void Unsubscribe(Ref<SourceChangedHandler> handler) = 0;
    virtual int32_t get_Version() = 0;
    MIREL_METHOD(Subscribe)
    MIREL_METHOD(Unsubscribe)
    MIREL_METHOD(get_Version)

protected:
    ~IObservableSource() = default;
};

// One static slot: while a filter is installed, a value it answers false for serves its previous
// content. Every writer saves the slot and restores it afterwards, so refreshes may nest.
class DependencyReadFilter final : public System::Object
{
    MIREL_CLASS(DependencyReadFilter, System::Object, "Tarnwell", "DependencyReadFilter")

    static Ref<ReadFilterPredicate> get_Current() { return current; }
    static void set_Current(Ref<ReadFilterPredicate> filter) { current = filter; }
    // True when no filter is installed or the filter passes the object.
    static bool ReadsCurrent(Ref<System::Object> value) { return current.IsNull() || current->Invoke(value); }
    MIREL_METHOD(get_Current)
    MIREL_METHOD(set_Current)
    MIREL_METHOD(ReadsCurrent)

    MIREL_STATIC_FIELD_F(Ref<ReadFilterPredicate>, current, Mirel::ScriptRuntime::kFieldPrivate);
};

} // namespace Tarnwell
