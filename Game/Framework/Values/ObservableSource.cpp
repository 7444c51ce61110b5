#include "Game/Framework/Values/ObservableSource.h"

namespace Tarnwell
{

ObservableSource::ObservableSource() : listeners(ListenerList::New())
{
}

void ObservableSource::Subscribe(Ref<SourceChangedHandler> handler)
{
    listeners->Add(handler);
}

bool ObservableSource::TryUnsubscribe(Ref<SourceChangedHandler> handler)
{
    for (int32_t i = 0; i < listeners->Count(); ++i)
        if ((*listeners)[i].Get() == handler.Get())
        {
            listeners->RemoveAt(i);
            // The running walk steps back over a removal at or before its place, so the listener
            // after it is still called.
            if (m_NotifyCursor >= 0 && i <= m_NotifyCursor)
                --m_NotifyCursor;
            return true;
        }
    return false;
}

void ObservableSource::NotifyListeners()
{
    const int32_t outer = m_NotifyCursor;
    Ref<IObservableSource> self = Ref<IObservableSource>::FromObject(this);
    try
    {
        for (m_NotifyCursor = 0; m_NotifyCursor < listeners->Count(); ++m_NotifyCursor)
            (*listeners)[m_NotifyCursor]->Invoke(self);
    }
    catch (...)
    {
        m_NotifyCursor = outer;
        throw;
    }
    m_NotifyCursor = outer;
}

} // namespace Tarnwell
