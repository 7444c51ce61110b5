#pragma once

#include "Game/Utilities/Logging/LevelLog.h"
#include "Game/Utilities/Service/DictionaryMapper.h"
#include "Game/Utilities/Service/ServiceRecords.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The script side of a native platform service: ServiceBridge's five operations each send one JSON
// request through a transport of its variant and read the answer as a record; the native side
// pushes responses to pending requests and events through ServiceDispatcher, which hands them to
// the request's callback or the event's listeners. Every request is timed and logged (its texts
// masked), every incoming message logged. The transports and both dispatcher entries may run on
// any attached thread: the init lock, the pending lock and the listener lock guard the class-wide
// state, and the bridge never holds two of them at once. Listeners run outside the listener lock,
// over a copy of their list, so a listener may add or remove listeners. A native caller enters
// only through NativeTextCallback::CallFromNative, which stops every managed error there with one
// logged error.
namespace Game
{
using Mirel::ScriptRuntime::Ref;
class StubServiceBridge;

// What a pending request or an event listener is told.
class ServiceCallback
{
    MIREL_INTERFACE(ServiceCallback, "Game", "ServiceCallback")
    virtual void OnComplete() = 0;
    virtual void OnData(Ref<DictionaryMapper::Map> data) = 0;
    virtual void OnFailure(Ref<ServiceError> error) = 0;
    MIREL_METHOD(OnComplete)
    MIREL_METHOD(OnData)
    MIREL_METHOD(OnFailure)

protected:
    ~ServiceCallback() = default;
};

using DetailEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<DetailEvent>)>;
using ItemEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<ItemEvent>)>;
using EntriesEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<EntriesEvent>)>;
using ItemsEventHandler = Mirel::ScriptRuntime::Delegate<void(Ref<ItemsEvent>)>;

// One listener of an event kind: its data read as the kind's record (null stays null) and handed
// to the handler; completion and failure do nothing.
#define GAME_SERVICE_EVENT_ADAPTER(Adapter, Record, Handler)                                                           \
    class Adapter final : public System::Object, public ServiceCallback                                                \
    {                                                                                                                  \
        MIREL_CLASS_CUSTOM_CONSTRUCTORS(Adapter, System::Object, "Game", #Adapter)                                     \
        MIREL_IMPLEMENTS(ServiceCallback)                                                                              \
        Adapter() = default;                                                                                           \
        explicit Adapter(Ref<Handler> h) : handler(h) {}                                                               \
        MIREL_FIELD(Ref<Handler>, handler);                                                                            \
        void OnComplete() override {}                                                                                  \
        void OnData(Ref<DictionaryMapper::Map> data) override { handler->Invoke(Record::FromDictionary(data)); }       \
        void OnFailure(Ref<ServiceError>) override {}                                                                  \
        MIREL_METHOD(OnComplete)                                                                                       \
        MIREL_METHOD(OnData)                                                                                           \
        MIREL_METHOD(OnFailure)                                                                                        \
    };

GAME_SERVICE_EVENT_ADAPTER(DetailEventAdapter, DetailEvent, DetailEventHandler)
GAME_SERVICE_EVENT_ADAPTER(ItemEventAdapter, ItemEvent, ItemEventHandler)
GAME_SERVICE_EVENT_ADAPTER(EntriesEventAdapter, EntriesEvent, EntriesEventHandler)
GAME_SERVICE_EVENT_ADAPTER(ItemsEventAdapter, ItemsEvent, ItemsEventHandler)
#undef GAME_SERVICE_EVENT_ADAPTER

// Writes the bridge's lines, each after its tag, as information lines that always show.
class BridgeLogger final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(BridgeLogger, System::Object, "Game", "BridgeLogger")
    BridgeLogger() = default;
    explicit BridgeLogger(Ref<System::String> t) : tag(t) {}
    MIREL_FIELD(Ref<System::String>, tag);

    void Log(Ref<System::String> message);
    MIREL_METHOD(Log)

    // A JSON text with every string in it masked as a token (LogMask); a text that does not read
    // as JSON is masked whole.
    static Ref<System::String> MaskTexts(Ref<System::String> json);
    MIREL_METHOD(MaskTexts)
};

// A text callable across the native boundary. Made over a managed handler, the native side calls
// it through CallFromNative; made over a native function, Invoke passes the text to it as a
// NUL-terminated UTF-8 copy (null for a null text) and frees the copy after.
class NativeTextCallback final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(NativeTextCallback, System::Object, "Game", "NativeTextCallback")
    using TextHandler = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>)>;
    using NativeFunction = void (*)(const char* utf8);

    NativeTextCallback() = default;
    explicit NativeTextCallback(Ref<TextHandler> h) : handler(h) {}
    explicit NativeTextCallback(NativeFunction function) : native(function) {}

    MIREL_FIELD(Ref<TextHandler>, handler);
    NativeFunction native = nullptr;

    void Invoke(Ref<System::String> text);
    MIREL_METHOD(Invoke)

    // The native side's one way in, from a thread attached to the runtime: no managed error
    // passes back out; each is logged as one error line starting with kNativeFailurePrefix.
    static void CallFromNative(NativeTextCallback* callback, const char* utf8);
    static constexpr const char* kNativeFailurePrefix = "Service message from the native side failed: ";
};

// The registries of pending requests and event listeners, and the two entries of incoming texts.
class ServiceDispatcher final : public System::Object
{
    MIREL_CLASS(ServiceDispatcher, System::Object, "Game", "ServiceDispatcher")
    using Map = DictionaryMapper::Map;
    using CallbackList = System::Collections::Generic::List<Ref<ServiceCallback>>;
    using PendingMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<ServiceCallback>>;
    using ListenerMap = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<CallbackList>>;

    // The envelope of a response ({id, data}) and of an event ({name, data}).
    static constexpr const char* kRequestId = "requestId";
    static constexpr const char* kData = "data";
    static constexpr const char* kEventName = "event";
    static constexpr const char* kResponseLogText = "Service response received";
    static constexpr const char* kEventLogText = "Service event received";
    static constexpr const char* kMissingIdLogText = "Service response without a pending request";
    static constexpr const char* kMissingIdMessage = "The service response names no pending request.";
    static constexpr const char* kResponseFailurePrefix = "Service response failed: ";
    static constexpr const char* kEventFailurePrefix = "Service event failed: ";

    // Set by the most recently made bridge; null before.
    MIREL_STATIC_FIELD_F(Ref<BridgeLogger>, logger, Mirel::ScriptRuntime::kFieldPrivate);

    // A response envelope: its data to the request's callback. A missing id, data or pending
    // callback is logged and raised as a ServiceError (the registry unchanged); a ServiceError
    // while completing is logged and ends the call.
    static void HandleResponse(Ref<System::String> json);
    // The data's error entry (a null data raises NullReferenceException) goes to the callback's
    // OnFailure; otherwise its OnData. Either way the id leaves the registry.
    static void CompleteRequest(Ref<Map> data, Ref<System::String> requestId);
    // An event envelope to every listener of its name, in order: OnData with the data, OnComplete
    // without. A data error or a listener's ServiceError is logged and calls no further listener;
    // a name without listeners raises KeyNotFoundException.
    static void HandleEvent(Ref<System::String> json);
    MIREL_METHOD(HandleResponse)
    MIREL_METHOD(CompleteRequest)
    MIREL_METHOD(HandleEvent)

    // For a variant that issues requests answered later: registered before the request is sent.
    static void AddPendingRequest(Ref<System::String> requestId, Ref<ServiceCallback> callback);
    static int32_t PendingRequestCount();
    MIREL_METHOD(AddPendingRequest)
    MIREL_METHOD(PendingRequestCount)

    static Ref<BridgeLogger> get_Logger() { return logger; }
    static void SetLogger(Ref<BridgeLogger> bridgeLogger) { logger = bridgeLogger; }
    // The stub bridge the holder keeps for the process.
    static Ref<StubServiceBridge> get_Stub();

    // The registries and their locks, made once for the process on first use.
    MIREL_STATIC_FIELD_F(Ref<PendingMap>, pendingRequests, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::Object>, pendingLock, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<ListenerMap>, listeners, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::Object>, listenerLock, Mirel::ScriptRuntime::kFieldPrivate);
    static void EnsureRegistries();
    // Empties both registries: a fresh process, for the tests.
    static void ClearRegistries();
};

// The bridge component: its variants give the four init steps and the five transports.
class ServiceBridge : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ServiceBridge, MirelEngine::MonoBehaviour, "Game", "ServiceBridge")
    // Makes the dispatcher's logger a new one tagged with the constructed variant's type name.
    ServiceBridge();

    static constexpr const char* kDetailEventName = "detail";
    static constexpr const char* kItemEventName = "item";
    static constexpr const char* kEntriesEventName = "entries";
    static constexpr const char* kItemsEventName = "items";
    // What Operation0 sends, and every answer of the stub: an object without an error entry.
    static constexpr const char* kFixedRequest = "{\"head\":\"status\"}";
    // The operation's number, the elapsed whole milliseconds, the request with its texts masked.
    static constexpr const char* kElapsedTimeFormat = "Service operation {0} answered in {1} ms: {2}";

    virtual void InitStep1() = 0;
    virtual void InitStep2() = 0;
    virtual void InitStep3() = 0;
    virtual void InitStep4() = 0;
    virtual Ref<System::String> Transport0(Ref<System::String> request) = 0;
    virtual Ref<System::String> Transport1(Ref<System::String> request) = 0;
    virtual Ref<System::String> Transport2(Ref<System::String> request) = 0;
    virtual Ref<System::String> Transport3(Ref<System::String> request) = 0;
    virtual Ref<System::String> Transport4(Ref<System::String> request) = 0;

    // Each initialises first; a null request raises NullReferenceException before any transport.
    Ref<OperationResult> Operation0();
    Ref<OperationResult> Operation1(Ref<TextRequest> request);
    Ref<OperationResult> Operation2(Ref<TextListRequest> request);
    Ref<OperationResult> Operation3(Ref<FlagRequest> request);
    // False when the answer carries no error entry; an answer that is no JSON object raises
    // NullReferenceException.
    bool Operation4(Ref<PairRequest> request);
    MIREL_METHOD(Operation0)
    MIREL_METHOD(Operation1)
    MIREL_METHOD(Operation2)
    MIREL_METHOD(Operation3)
    MIREL_METHOD(Operation4)

    // The same handler added twice is called twice; removing takes the first registration that
    // calls the same function on the same target, and nothing when there is none.
    void AddDetailListener(Ref<DetailEventHandler> handler);
    void RemoveDetailListener(Ref<DetailEventHandler> handler);
    void AddItemListener(Ref<ItemEventHandler> handler);
    void RemoveItemListener(Ref<ItemEventHandler> handler);
    void AddEntriesListener(Ref<EntriesEventHandler> handler);
    void RemoveEntriesListener(Ref<EntriesEventHandler> handler);
    void AddItemsListener(Ref<ItemsEventHandler> handler);
    void RemoveItemsListener(Ref<ItemsEventHandler> handler);
    MIREL_METHOD(AddDetailListener)
    MIREL_METHOD(RemoveDetailListener)
    MIREL_METHOD(AddItemListener)
    MIREL_METHOD(RemoveItemListener)
    MIREL_METHOD(AddEntriesListener)
    MIREL_METHOD(RemoveEntriesListener)
    MIREL_METHOD(AddItemsListener)
    MIREL_METHOD(RemoveItemsListener)

    void OnEventMessage(Ref<System::String> json);
    MIREL_METHOD(OnEventMessage)

    // Runs the four init steps once per process, whichever bridge asks first; a step that raises
    // leaves the process uninitialised, so the next operation runs all four again.
    void EnsureInitialized();
    MIREL_METHOD(EnsureInitialized)
    static bool get_IsInitialized();
    // Forgets the initialisation: a fresh process, for the tests.
    static void ResetInitialization();

    MIREL_STATIC_FIELD_F(Ref<System::Object>, initLock, Mirel::ScriptRuntime::kFieldPrivate);

private:
    Ref<System::String> TimedTransport(int32_t operation, Ref<System::String> request);
    template <class Adapter, class Handler>
    void AddListener(const char* eventName, Ref<Handler> handler);
    template <class Adapter, class Handler>
    void RemoveListener(const char* eventName, Ref<Handler> handler);
};

} // namespace Game
