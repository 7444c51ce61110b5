/*
 * Turns typed operation calls into JSON round trips and routes incoming JSON to registered
 * callbacks. An operation makes sure the init steps have run, sends its text through
 * TimedTransport and reads the reply; HandleResponse and HandleEvent parse an envelope and look up
 * its id or name in a dictionary shared by all bridges. ServiceError is the failure kind handled
 * here, passed to a callback or logged, while other managed errors travel on to the caller.
 * EnsureRegistries has to run before any of the locks is taken, because it creates them.
 */
#include "Game/Utilities/Service/ServiceBridge.h"

#include "Game/Utilities/Logging/LogMask.h"
#include "Game/Utilities/Service/JsonText.h"
#include "Game/Utilities/Service/ServiceBridgeVariants.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedThreading.h"
#include "Platform/ScriptRuntime/Text/TextFormatting.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::Threading::MonitorScope;
using Map = DictionaryMapper::Map;

namespace
{
// Read and written with full barriers, so that the unlocked first test is safe.
std::atomic<bool> s_Initialized{false};
// The locks are managed objects and cannot guard their own creation, so a native flag does. Unlike
// s_Initialized it is not reset: ClearRegistries empties the maps and keeps the lock objects.
std::once_flag s_RegistriesMade;

Ref<System::String> Text(const char* utf8)
{
    return System::String::New(utf8);
}

// A null text counts as empty, so the result is then the bare prefix.
Ref<System::String> Concat(const char* prefix, const Ref<System::String>& text)
{
    return Text((std::string(prefix) + (text.IsNull() ? std::string() : text->ToUTF8())).c_str());
}

// The class library's dictionary look-up: a null key raises ArgumentNullException, an absent one
// KeyNotFoundException.
template <class V>
V Lookup(System::Collections::Generic::Dictionary<Ref<System::String>, V>& map, const Ref<System::String>& key)
{
    if (key.IsNull())
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(Text("key")));
    return map.Get(key);
}

// Two handlers are equal when they call the same functions on the same targets, in order.
template <class Handler>
bool SameHandler(Handler* a, Handler* b)
{
    // Two null handlers match each other; a null and a non-null one do not.
    if (a == nullptr || b == nullptr)
        return a == b;
    // Removing b from a leaves nothing only when b's calls cover the whole of a. With a = [f, g],
    // b = [f, g] gives null, while b = [g, f] is not found as a run and leaves a as it was. A lone
    // f does not match [f, g] either, as the counts 1 and 2 differ.
    return a->Count() == b->Count() && Handler::Remove(a, b) == nullptr;
}

// Builds a masked copy and leaves the parsed value untouched. Recursion is bounded for parsed
// input, since the parser refuses nesting deeper than kMaxDepth.
Ref<System::Object> MaskedValue(const Ref<System::Object>& value)
{
    if (Ref<System::String> text = SR::RefCast<System::String>(value); !text.IsNull())
        return Ref<System::Object>(LogMask::MaskToken(text).GetObject());
    if (Ref<Map> map = SR::RefCast<Map>(value); !map.IsNull())
    {
        Ref<Map> masked = Map::New();
        map->ForEach([&](const Ref<System::String>& key, const Ref<System::Object>& member) {
            // Keys are copied as they are, so member names stay readable in the log and only the
            // values are masked.
            masked->Add(key, MaskedValue(member));
        });
        return Ref<System::Object>(masked.GetObject());
    }
    if (Ref<JsonText::ValueList> list = SR::RefCast<JsonText::ValueList>(value); !list.IsNull())
    {
        Ref<JsonText::ValueList> masked = JsonText::ValueList::New();
        for (const Ref<System::Object>& element : *list)
            masked->Add(MaskedValue(element));
        return Ref<System::Object>(masked.GetObject());
    }
    // Numbers, bools and null pass unmasked: {"id":7,"name":"abc"} keeps the 7 and masks abc.
    return value;
}
} // namespace

// --- BridgeLogger --------------------------------------------------------------------------

void BridgeLogger::Log(Ref<System::String> message)
{
    LevelLog::Info(5, Ref<System::Object>(tag.GetObject()), Ref<System::Object>(message.GetObject()));
}

// The result is the masked value written out again, so its spacing can differ from the input's.
Ref<System::String> BridgeLogger::MaskTexts(Ref<System::String> json)
{
    if (json.IsNull())
        return nullptr;
    Ref<System::Object> value;
    try
    {
        value = JsonText::Deserialize(json);
    }
    catch (const SR::ManagedException&)
    {
        return LogMask::MaskToken(json);
    }
    // Null means a refused document or the literal null. Both are masked as raw text.
    if (value.IsNull())
        return LogMask::MaskToken(json);
    return JsonText::Serialize(MaskedValue(value));
}

// --- NativeTextCallback --------------------------------------------------------------------

void NativeTextCallback::Invoke(Ref<System::String> text)
{
    // The native function decides the direction: without one, the text goes to the managed
    // handler.
    if (native == nullptr)
    {
        handler->Invoke(text);
        return;
    }
    // The native function gets a copy that lives for this call only, so it must neither keep nor
    // free the pointer. For a null text the copy is null, which free accepts.
    char* copy = text.IsNull() ? nullptr : strdup(text->ToUTF8().c_str());
    native(copy);
    std::free(copy);
}

void NativeTextCallback::CallFromNative(NativeTextCallback* callback, const char* utf8)
{
    try
    {
        // Making the string and running the handler both happen inside the try, so a managed error
        // from either is stopped here.
        Ref<NativeTextCallback> self(callback);
        self->Invoke(utf8 == nullptr ? Ref<System::String>() : Text(utf8));
    }
    catch (const SR::ManagedException& failure)
    {
        // Native code cannot unwind a managed error; it ends here, said once.
        Ref<System::Exception> error(failure.GetException());
        // Goes straight to LevelLog, since the dispatcher's logger is null until a bridge has been
        // constructed.
        LevelLog::Error(1, Ref<System::Object>(Text("NativeTextCallback").GetObject()),
                        Ref<System::Object>(Concat(kNativeFailurePrefix, error->ToString()).GetObject()));
    }
}

// --- ServiceDispatcher ---------------------------------------------------------------------

void ServiceDispatcher::EnsureRegistries()
{
    // If a creation raises, call_once leaves the flag unset and the next caller tries again. The
    // bridge's initLock is made here too, so that it exists before EnsureInitialized first takes
    // it.
    std::call_once(s_RegistriesMade, [] {
        pendingRequests = PendingMap::New();
        pendingLock = SR::New<System::Object>();
        listeners = ListenerMap::New();
        listenerLock = SR::New<System::Object>();
        ServiceBridge::initLock = SR::New<System::Object>();
    });
}

void ServiceDispatcher::ClearRegistries()
{
    EnsureRegistries();
    {
        // The inner block releases pendingLock before listenerLock is taken, which keeps the rule
        // that the two are not held together.
        MonitorScope lock(pendingLock);
        pendingRequests->Clear();
    }
    MonitorScope lock(listenerLock);
    listeners->Clear();
}

Ref<StubServiceBridge> ServiceDispatcher::get_Stub()
{
    return StubBridgeHolder::get_Instance();
}

void ServiceDispatcher::AddPendingRequest(Ref<System::String> requestId, Ref<ServiceCallback> callback)
{
    EnsureRegistries();
    if (requestId.IsNull())
        SR::RuntimeApiRaiseException(SR::New<System::ArgumentNullException>(Text("key")));
    MonitorScope lock(pendingLock);
    pendingRequests->Add(requestId, callback);
}

int32_t ServiceDispatcher::PendingRequestCount()
{
    EnsureRegistries();
    MonitorScope lock(pendingLock);
    return pendingRequests->Count();
}

void ServiceDispatcher::HandleResponse(Ref<System::String> json)
{
    try
    {
        Ref<BridgeLogger> log = logger;
        log->Log(Text(kResponseLogText));
        // JSON that is not an object casts to null and raises NullReferenceException. That is no
        // ServiceError, so the handler below passes it on.
        Ref<Map> envelope = SR::RefCast<Map>(JsonText::Deserialize(json));
        if (envelope.IsNull())
            SR::ThrowNullReference();
        Ref<System::String> requestId = SR::RefCast<System::String>(envelope->Get(Text(kRequestId)));
        // A data value that is null or no object becomes null here. ThrowIfError then raises
        // NullReferenceException, which leaves this method, and the request stays pending.
        Ref<Map> data = SR::RefCast<Map>(envelope->Get(Text(kData)));
        CompleteRequest(data, requestId);
    }
    catch (const SR::ManagedException& failure)
    {
        Ref<System::Exception> error(failure.GetException());
        // Covers an envelope without one of its two keys as well as an id that is not registered.
        // The new ServiceError is raised from inside the handler, so it goes to the caller and
        // does not reach the logging branch below.
        if (failure.As<System::KeyNotFoundException>() != nullptr)
        {
            logger->Log(Text(kMissingIdLogText));
            SR::RuntimeApiRaiseException(SR::New<ServiceError>(Text(kMissingIdMessage), error));
        }
        if (failure.As<ServiceError>() == nullptr)
            throw;
        // Reached when the callback's OnFailure itself raises a ServiceError; CompleteRequest has
        // handled the earlier ones.
        logger->Log(Concat(kResponseFailurePrefix, error->ToString()));
    }
}

void ServiceDispatcher::CompleteRequest(Ref<Map> data, Ref<System::String> requestId)
{
    EnsureRegistries();
    Ref<ServiceCallback> callback;
    try
    {
        // Runs before the look-up, so an error entry reaches the handler below with callback still
        // null.
        DictionaryMapper::ThrowIfError(data);
        MonitorScope lock(pendingLock);
        callback = Lookup(*pendingRequests, requestId);
        // The id leaves before the callback runs, so an error raised by OnData cannot leave the
        // request pending. The callback runs with pendingLock held, and other threads wait to
        // register requests until it returns.
        pendingRequests->Remove(requestId);
        callback->OnData(data);
    }
    catch (const SR::ManagedException& failure)
    {
        Ref<ServiceError> error(failure.As<ServiceError>());
        if (error.IsNull())
            throw;
        // Unwinding has already released the lock taken in the try, so it is taken afresh.
        MonitorScope lock(pendingLock);
        // Null means ThrowIfError raised and the id is still registered. When OnData raised, the
        // id is already gone and a second look-up would raise KeyNotFoundException, so the
        // callback found earlier is used. One request can thus get OnData and then OnFailure.
        if (callback.IsNull())
            callback = Lookup(*pendingRequests, requestId);
        pendingRequests->Remove(requestId);
        callback->OnFailure(error);
    }
}

void ServiceDispatcher::HandleEvent(Ref<System::String> json)
{
    EnsureRegistries();
    Ref<BridgeLogger> log = logger;
    log->Log(Text(kEventLogText));
    Ref<Map> envelope = SR::RefCast<Map>(JsonText::Deserialize(json));
    if (envelope.IsNull())
        SR::ThrowNullReference();
    Ref<System::String> eventName = SR::RefCast<System::String>(envelope->Get(Text(kEventName)));
    try
    {
        Ref<Map> data;
        Ref<System::Object> dataValue;
        // An absent data key and a null one differ: {"event":"item"} leaves data null and leads to
        // OnComplete, while {"event":"item","data":null} makes ThrowIfError raise
        // NullReferenceException.
        if (envelope->TryGetValue(Text(kData), dataValue))
        {
            data = SR::RefCast<Map>(dataValue);
            DictionaryMapper::ThrowIfError(data);
        }
        // A copy, walked outside the lock: a listener may change the listeners of its own event,
        // and may call into the bridge, which takes other locks.
        Ref<CallbackList> callbacks = CallbackList::New();
        {
            MonitorScope lock(listenerLock);
            for (const Ref<ServiceCallback>& callback : *Lookup(*listeners, eventName))
                callbacks->Add(callback);
        }
        // Since this is a copy, a listener removed during the event is still called for it, and
        // one added waits for the next event.
        for (const Ref<ServiceCallback>& callback : *callbacks)
        {
            if (data.IsNull())
                callback->OnComplete();
            else
                callback->OnData(data);
        }
    }
    catch (const SR::ManagedException& failure)
    {
        if (failure.As<ServiceError>() == nullptr)
            throw;
        Ref<System::Exception> error(failure.GetException());
        logger->Log(Concat(kEventFailurePrefix, error->ToString()));
    }
}

// --- ServiceBridge -------------------------------------------------------------------------

ServiceBridge::ServiceBridge() : MirelEngine::MonoBehaviour()
{
    // The logger is shared, so once a second bridge is made, lines from the first carry the
    // second's tag as well.
    ServiceDispatcher::SetLogger(SR::New<BridgeLogger>(Text(GetRuntimeClass()->name)));
}

bool ServiceBridge::get_IsInitialized()
{
    return s_Initialized.load();
}

void ServiceBridge::ResetInitialization()
{
    // Clears the flag alone; listeners and pending requests stay until ClearRegistries.
    s_Initialized.store(false);
}

void ServiceBridge::EnsureInitialized()
{
    if (s_Initialized.load())
        return;
    // Creates initLock, so it must come before the lock is taken.
    ServiceDispatcher::EnsureRegistries();
    MonitorScope lock(initLock);
    // Another thread may have finished the steps while this one waited for the lock; without this
    // second test they would run twice.
    if (s_Initialized.load())
        return;
    // The steps run under initLock with the flag still false, so a step must not call an operation
    // or change listeners, which would lead back here.
    InitStep1();
    InitStep2();
    InitStep3();
    InitStep4();
    // Set last, so no thread passes the unlocked test while a step is still running.
    s_Initialized.store(true);
}

// The log line is written after the answer, so a transport that raises leaves none.
Ref<System::String> ServiceBridge::TimedTransport(int32_t operation, Ref<System::String> request)
{
    const auto start = std::chrono::steady_clock::now();
    Ref<System::String> response;
    switch (operation)
    {
    case 0:
        response = Transport0(request);
        break;
    case 1:
        response = Transport1(request);
        break;
    case 2:
        response = Transport2(request);
        break;
    case 3:
        response = Transport3(request);
        break;
    // Operation 4, and any number outside 0 to 3.
    default:
        response = Transport4(request);
        break;
    }
    // Taken before masking and logging, so it covers the transport alone. The cast drops
    // fractions: 1.9 ms is logged as 1.
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    Ref<BridgeLogger> log = ServiceDispatcher::get_Logger();
    if (log.IsNull())
        SR::ThrowNullReference();
    // Requests carry the player's tokens: the log shows only their last characters.
    Ref<SR::ObjectArray> arguments(SR::ObjectArray::New(3));
    (*arguments)[0] = Ref<System::Object>(SR::BoxResult(operation));
    (*arguments)[1] = Ref<System::Object>(SR::BoxResult(elapsed));
    (*arguments)[2] = Ref<System::Object>(BridgeLogger::MaskTexts(request).GetObject());
    log->Log(SR::FormatComposite(Text(kElapsedTimeFormat).Get(), arguments.Get()));
    return response;
}

Ref<OperationResult> ServiceBridge::Operation0()
{
    EnsureInitialized();
    return OperationResult::FromJson(TimedTransport(0, Text(kFixedRequest)));
}

Ref<OperationResult> ServiceBridge::Operation1(Ref<TextRequest> request)
{
    EnsureInitialized();
    Ref<System::String> json = request->ToJson();
    return OperationResult::FromJson(TimedTransport(1, json));
}

Ref<OperationResult> ServiceBridge::Operation2(Ref<TextListRequest> request)
{
    EnsureInitialized();
    Ref<System::String> json = request->ToJson();
    return OperationResult::FromJson(TimedTransport(2, json));
}

Ref<OperationResult> ServiceBridge::Operation3(Ref<FlagRequest> request)
{
    EnsureInitialized();
    Ref<System::String> json = request->ToJson();
    return OperationResult::FromJson(TimedTransport(3, json));
}

bool ServiceBridge::Operation4(Ref<PairRequest> request)
{
    EnsureInitialized();
    Ref<System::String> json = request->ToJson();
    Ref<System::String> response = TimedTransport(4, json);
    // A null answer, or one that is no JSON object, gives a null map, which ThrowIfError answers
    // with NullReferenceException.
    Ref<Map> answer = response.IsNull() ? Ref<Map>() : SR::RefCast<Map>(JsonText::Deserialize(response));
    return DictionaryMapper::ThrowIfError(answer);
}

template <class Adapter, class Handler>
void ServiceBridge::AddListener(const char* eventName, Ref<Handler> handler)
{
    // Initialising before listenerLock is taken keeps initLock and listenerLock from being held
    // together, and makes sure the listener map exists.
    EnsureInitialized();
    Ref<System::String> name = Text(eventName);
    MonitorScope lock(ServiceDispatcher::listenerLock);
    Ref<ServiceDispatcher::CallbackList> callbacks;
    if (!ServiceDispatcher::listeners->TryGetValue(name, callbacks))
    {
        callbacks = ServiceDispatcher::CallbackList::New();
        ServiceDispatcher::listeners->Add(name, callbacks);
    }
    // Each call makes a new adapter, so RemoveListener has to compare the handlers inside the
    // adapters.
    callbacks->Add(Ref<ServiceCallback>(SR::New<Adapter>(handler)));
}

template <class Adapter, class Handler>
void ServiceBridge::RemoveListener(const char* eventName, Ref<Handler> handler)
{
    EnsureInitialized();
    Ref<System::String> name = Text(eventName);
    MonitorScope lock(ServiceDispatcher::listenerLock);
    Ref<ServiceDispatcher::CallbackList> callbacks;
    if (!ServiceDispatcher::listeners->TryGetValue(name, callbacks))
        return;
    for (int32_t i = 0; i < callbacks->Count(); ++i)
    {
        // An event name's list must hold one adapter type only; a different one raises here
        // instead of being skipped.
        Ref<Adapter> adapter = SR::RefCast<Adapter>((*callbacks)[i]);
        if (adapter.IsNull())
            SR::Raise<System::InvalidCastException>();
        if (SameHandler(adapter->handler.Get(), handler.Get()))
        {
            // The method returns at once, so the shifted indices do not matter. When the last
            // adapter goes, the empty list stays under its name, and a later event finds it and
            // calls nobody instead of raising KeyNotFoundException.
            callbacks->RemoveAt(i);
            return;
        }
    }
}

// In each pair below, adding and removing must name the same adapter type and event name, or the
// cast in RemoveListener fails.
void ServiceBridge::AddDetailListener(Ref<DetailEventHandler> handler)
{
    AddListener<DetailEventAdapter>(kDetailEventName, handler);
}
void ServiceBridge::RemoveDetailListener(Ref<DetailEventHandler> handler)
{
    RemoveListener<DetailEventAdapter>(kDetailEventName, handler);
}
void ServiceBridge::AddItemListener(Ref<ItemEventHandler> handler)
{
    AddListener<ItemEventAdapter>(kItemEventName, handler);
}
void ServiceBridge::RemoveItemListener(Ref<ItemEventHandler> handler)
{
    RemoveListener<ItemEventAdapter>(kItemEventName, handler);
}
void ServiceBridge::AddEntriesListener(Ref<EntriesEventHandler> handler)
{
    AddListener<EntriesEventAdapter>(kEntriesEventName, handler);
}
void ServiceBridge::RemoveEntriesListener(Ref<EntriesEventHandler> handler)
{
    RemoveListener<EntriesEventAdapter>(kEntriesEventName, handler);
}
void ServiceBridge::AddItemsListener(Ref<ItemsEventHandler> handler)
{
    AddListener<ItemsEventAdapter>(kItemsEventName, handler);
}
void ServiceBridge::RemoveItemsListener(Ref<ItemsEventHandler> handler)
{
    RemoveListener<ItemsEventAdapter>(kItemsEventName, handler);
}

// Catches nothing: errors HandleEvent does not log itself reach the caller.
void ServiceBridge::OnEventMessage(Ref<System::String> json)
{
    ServiceDispatcher::HandleEvent(json);
}

} // namespace Game
