/*
 * Keeps handlers in one list and routes both removal and notification through m_Walk, which lets a
 * handler unsubscribe while the list is being walked.
 */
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
    return m_Walk.Remove(*listeners, handler);
}

void ObservableSource::NotifyListeners()
{
    m_Walk.Run(*listeners, Ref<IObservableSource>::FromObject(this));
}

} // namespace Tarnwell
