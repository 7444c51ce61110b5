#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedList.h"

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

// The place of a running notification walk over a list of change listeners. Each call re-reads
// the count, so listeners added during the walk are called too, and a removal at or before the
// walk's place steps it back, so the listener after a removed one is not skipped. Walks may nest;
// the place is -1 outside a walk. Held by the sources that notify, main thread only.
class NotifyWalk
{
public:
    template <class List>
    void Run(List& listeners, const Ref<IObservableSource>& source)
    {
        const int32_t outer = m_Cursor;
        try
        {
            for (m_Cursor = 0; m_Cursor < listeners.Count(); ++m_Cursor)
                listeners[m_Cursor]->Invoke(source);
        }
        catch (...)
        {
            m_Cursor = outer;
            throw;
        }
        m_Cursor = outer;
    }
    // Removes the first occurrence of the listener; false when there is none.
    template <class List>
    bool Remove(List& listeners, const Ref<SourceChangedHandler>& listener)
    {
        for (int32_t i = 0; i < listeners.Count(); ++i)
            if (listeners[i].Get() == listener.Get())
            {
                listeners.RemoveAt(i);
                if (m_Cursor >= 0 && i <= m_Cursor)
                    --m_Cursor;
                return true;
            }
        return false;
    }

private:
    int32_t m_Cursor = -1;
};

// The base of observable data objects (level data, statistics, bridge records): a listener list
// that NotifyListeners calls with the source, and a version the owner raises when the data
// changes. Main thread only.
class ObservableSource : public System::Object, public IObservableSource
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObservableSource, System::Object, "Tarnwell", "ObservableSource")
    MIREL_IMPLEMENTS(IObservableSource)
    using ListenerList = System::Collections::Generic::List<Ref<SourceChangedHandler>>;
    ObservableSource();

    MIREL_FIELD_F(Ref<ListenerList>, listeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(int32_t, version, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    // The same handler may be added more than once; each addition is called.
    void Subscribe(Ref<SourceChangedHandler> handler) override;
    // Removes the first occurrence.
    void Unsubscribe(Ref<SourceChangedHandler> handler) override { TryUnsubscribe(handler); }
    // The same, telling whether there was one.
    bool TryUnsubscribe(Ref<SourceChangedHandler> handler);
    int32_t get_Version() override { return version; }
    void set_Version(int32_t value) { version = value; }
    // Calls every listener with this source, in order. Listeners added during the walk are called
    // too; one removed during it never makes the walk skip the next. A listener's error ends the
    // walk and propagates.
    void NotifyListeners();
    MIREL_METHOD(Subscribe)
    MIREL_METHOD(Unsubscribe)
    MIREL_METHOD(TryUnsubscribe)
    MIREL_METHOD(get_Version)
    MIREL_METHOD(set_Version)
    MIREL_METHOD(NotifyListeners)

private:
    NotifyWalk m_Walk;
};

} // namespace Tarnwell
