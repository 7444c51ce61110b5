#pragma once

#include "Game/Utilities/Service/ServiceBridge.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// The three kinds of ServiceBridge: the stub that answers every request with the fixed request
// text, the callback variant over the native side's hooks (NativeServiceSide), and the persistent
// singleton component that GetInstance makes once per process. Threads as ServiceBridge.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class StubServiceBridge final : public ServiceBridge
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(StubServiceBridge, ServiceBridge, "Game", "StubServiceBridge")
    StubServiceBridge() : ServiceBridge() {}

    void InitStep1() override {}
    void InitStep2() override {}
    void InitStep3() override {}
    void InitStep4() override {}
    Ref<System::String> Transport0(Ref<System::String>) override { return System::String::New(kFixedRequest); }
    Ref<System::String> Transport1(Ref<System::String>) override { return System::String::New(kFixedRequest); }
    Ref<System::String> Transport2(Ref<System::String>) override { return System::String::New(kFixedRequest); }
    Ref<System::String> Transport3(Ref<System::String>) override { return System::String::New(kFixedRequest); }
    Ref<System::String> Transport4(Ref<System::String>) override { return System::String::New(kFixedRequest); }
    MIREL_METHOD(InitStep1)
    MIREL_METHOD(InitStep2)
    MIREL_METHOD(InitStep3)
    MIREL_METHOD(InitStep4)
    MIREL_METHOD(Transport0)
    MIREL_METHOD(Transport1)
    MIREL_METHOD(Transport2)
    MIREL_METHOD(Transport3)
    MIREL_METHOD(Transport4)
};

// Keeps one stub, made as a plain object on first use, for the life of the process.
class StubBridgeHolder final : public System::Object
{
    MIREL_CLASS(StubBridgeHolder, System::Object, "Game", "StubBridgeHolder")
    static Ref<StubServiceBridge> get_Instance();
    MIREL_METHOD(get_Instance)

    MIREL_STATIC_FIELD_F(Ref<StubServiceBridge>, instance, Mirel::ScriptRuntime::kFieldPrivate);
};

// The native half of the callback variant, installed by the platform's native code; an absent
// hook does nothing, and a request without a transport raises NotSupportedException.
struct NativeServiceSide
{
    void (*start)() = nullptr;
    // The bridge keeps each callback alive as long as it lives; the native side calls them with
    // NativeTextCallback::CallFromNative.
    void (*setResponseCallback)(NativeTextCallback* callback) = nullptr;
    void (*setEventCallback)(NativeTextCallback* callback) = nullptr;
    void (*configure)(const char* configuration) = nullptr;
    // The operation's number and its request as UTF-8; the answer as UTF-8 from malloc, which the
    // bridge frees (null for a null answer).
    char* (*transport)(int32_t operation, const char* request) = nullptr;
};

class CallbackServiceBridge final : public ServiceBridge
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CallbackServiceBridge, ServiceBridge, "Game", "CallbackServiceBridge")
    CallbackServiceBridge() : ServiceBridge() {}

    static constexpr const char* kConfiguration = "{\"mode\":\"callbacks\"}";
    static constexpr const char* kNotSupportedMessage = "The platform service has no native transport here.";

    MIREL_FIELD_F(Ref<NativeTextCallback>, responseCallback, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<NativeTextCallback>, eventCallback, Mirel::ScriptRuntime::kFieldPrivate);

    // Start, the response callback, the event callback, the configuration.
    void InitStep1() override;
    void InitStep2() override;
    void InitStep3() override;
    void InitStep4() override;
    Ref<System::String> Transport0(Ref<System::String> request) override { return Send(0, request); }
    Ref<System::String> Transport1(Ref<System::String> request) override { return Send(1, request); }
    Ref<System::String> Transport2(Ref<System::String> request) override { return Send(2, request); }
    Ref<System::String> Transport3(Ref<System::String> request) override { return Send(3, request); }
    Ref<System::String> Transport4(Ref<System::String> request) override { return Send(4, request); }
    MIREL_METHOD(InitStep1)
    MIREL_METHOD(InitStep2)
    MIREL_METHOD(InitStep3)
    MIREL_METHOD(InitStep4)
    MIREL_METHOD(Transport0)
    MIREL_METHOD(Transport1)
    MIREL_METHOD(Transport2)
    MIREL_METHOD(Transport3)
    MIREL_METHOD(Transport4)

    // Installed before the first bridge initialises; the tests' stand-in for the platform.
    static void SetNativeSide(const NativeServiceSide& side);
    static NativeServiceSide GetNativeSide();

private:
    Ref<System::String> Send(int32_t operation, Ref<System::String> request);
};

// A bridge component that lives on a game object of its own, kept across scene loads, made at most
// once per process by GetInstance. Its first two init steps call its own two native hooks; the
// rest, like the transports, belong to the concrete variant.
class SingletonServiceBridge : public ServiceBridge
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(SingletonServiceBridge, ServiceBridge, "Game", "SingletonServiceBridge")
    SingletonServiceBridge() : ServiceBridge() {}

    static constexpr const char* kRequirementMessage = "The service bridge singleton is of another type.";
    static constexpr const char* kDuplicateTypeMessage = "A service bridge of another type lives already.";
    static constexpr const char* kObjectNameSuffix = " (service bridge)";
    static constexpr const char* kHookText = "singleton";

    // The singleton's own native hooks; absent ones do nothing.
    static void (*s_FirstHook)();
    static void (*s_SecondHook)(const char* text);

    void InitStep1() override;
    void InitStep2() override;
    MIREL_METHOD(InitStep1)
    MIREL_METHOD(InitStep2)

    // Null after the application quit; else the one instance, made on first use as a component of
    // type T on a new game object that survives scene loads. Asked for T while an instance of
    // another type lives: a ServiceError (the requirement) with an InvalidOperationException cause.
    template <class T>
    static Ref<T> GetInstance();
    // A false condition raises a ServiceError with the requirement message, its cause an
    // InvalidOperationException carrying the message.
    static void Require(bool condition, Ref<System::String> message);
    MIREL_METHOD(Require)

    // From then on no instance is handed out.
    void OnApplicationQuit();
    MIREL_METHOD(OnApplicationQuit)
    static bool get_IsQuitting();
    // A fresh process again, for the tests: no instance, not quitting.
    static void ResetForTests();

    MIREL_STATIC_FIELD_F(Ref<ServiceBridge>, instance, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<System::Object>, singletonLock, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static Mirel::ScriptRuntime::RuntimeClass* s_InstanceType;
    static bool InstanceAbsent();
    // Under the singleton lock (the instance reference is never read without it): makes the
    // instance for the class unless one lives, and gives the instance.
    static Ref<ServiceBridge> MakeInstance(Mirel::ScriptRuntime::RuntimeClass* type);
};

template <class T>
Ref<T> SingletonServiceBridge::GetInstance()
{
    if (get_IsQuitting())
        return nullptr;
    Ref<ServiceBridge> made = MakeInstance(T::StaticClass());
    Ref<T> typed = Mirel::ScriptRuntime::RefCast<T>(made);
    if (typed.IsNull() && !made.IsNull())
        Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
    return typed;
}

} // namespace Game
