#include "Game/Utilities/Service/ServiceBridgeVariants.h"

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/System/ManagedThreading.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
std::once_flag s_StubMade;
std::once_flag s_SingletonLockMade;
// Read and written with full barriers: the quit handler runs on the main thread, GetInstance on any.
std::atomic<bool> s_Quitting{false};
NativeServiceSide s_NativeSide;

Ref<System::String> Text(const char* utf8)
{
    return System::String::New(utf8);
}
} // namespace

Ref<StubServiceBridge> StubBridgeHolder::get_Instance()
{
    std::call_once(s_StubMade, [] { instance = SR::New<StubServiceBridge>(); });
    return instance;
}

// --- CallbackServiceBridge -----------------------------------------------------------------

void CallbackServiceBridge::SetNativeSide(const NativeServiceSide& side)
{
    s_NativeSide = side;
}

NativeServiceSide CallbackServiceBridge::GetNativeSide()
{
    return s_NativeSide;
}

void CallbackServiceBridge::InitStep1()
{
    if (s_NativeSide.start != nullptr)
        s_NativeSide.start();
}

void CallbackServiceBridge::InitStep2()
{
    using TextHandler = NativeTextCallback::TextHandler;
    responseCallback =
        SR::New<NativeTextCallback>(Ref<TextHandler>(TextHandler::Bind<&ServiceDispatcher::HandleResponse>()));
    if (s_NativeSide.setResponseCallback != nullptr)
        s_NativeSide.setResponseCallback(responseCallback.Get());
}

void CallbackServiceBridge::InitStep3()
{
    using TextHandler = NativeTextCallback::TextHandler;
    eventCallback = SR::New<NativeTextCallback>(Ref<TextHandler>(TextHandler::Bind<&ServiceDispatcher::HandleEvent>()));
    if (s_NativeSide.setEventCallback != nullptr)
        s_NativeSide.setEventCallback(eventCallback.Get());
}

void CallbackServiceBridge::InitStep4()
{
    if (s_NativeSide.configure != nullptr)
        s_NativeSide.configure(kConfiguration);
}

Ref<System::String> CallbackServiceBridge::Send(int32_t operation, Ref<System::String> request)
{
    if (s_NativeSide.transport == nullptr)
        SR::Raise<System::NotSupportedException>("%s", kNotSupportedMessage);
    char* answer = s_NativeSide.transport(operation, request.IsNull() ? nullptr : request->ToUTF8().c_str());
    Ref<System::String> text = answer == nullptr ? Ref<System::String>() : Text(answer);
    std::free(answer);
    return text;
}

// --- SingletonServiceBridge ----------------------------------------------------------------

void (*SingletonServiceBridge::s_FirstHook)() = nullptr;
void (*SingletonServiceBridge::s_SecondHook)(const char* text) = nullptr;
SR::RuntimeClass* SingletonServiceBridge::s_InstanceType = nullptr;

void SingletonServiceBridge::InitStep1()
{
    if (s_FirstHook != nullptr)
        s_FirstHook();
}

void SingletonServiceBridge::InitStep2()
{
    if (s_SecondHook != nullptr)
        s_SecondHook(kHookText);
}

void SingletonServiceBridge::Require(bool condition, Ref<System::String> message)
{
    if (condition)
        return;
    Ref<System::Exception> cause(SR::New<System::InvalidOperationException>(message));
    SR::RuntimeApiRaiseException(SR::New<ServiceError>(Text(kRequirementMessage), cause));
}

void SingletonServiceBridge::OnApplicationQuit()
{
    s_Quitting.store(true);
}

bool SingletonServiceBridge::get_IsQuitting()
{
    return s_Quitting.load();
}

void SingletonServiceBridge::ResetForTests()
{
    s_Quitting.store(false);
    instance = nullptr;
    s_InstanceType = nullptr;
}

// A destroyed component counts as absent.
bool SingletonServiceBridge::InstanceAbsent()
{
    return !ME::EngineObjectIsAlive(Ref<ME::Object>(instance.Get()));
}

Ref<ServiceBridge> SingletonServiceBridge::MakeInstance(SR::RuntimeClass* type)
{
    std::call_once(s_SingletonLockMade, [] { singletonLock = SR::New<System::Object>(); });
    System::Threading::MonitorScope lock(singletonLock);
    const bool absent = InstanceAbsent();
    Require(absent || s_InstanceType == type, Text(kDuplicateTypeMessage));
    if (absent)
    {
        s_InstanceType = type;
        Ref<ME::GameObject> holder = SR::New<ME::GameObject>();
        instance = SR::RefCast<ServiceBridge>(holder->AddComponent(System::Type::FromClass(type)));
        const std::string fullName = std::string(type->nameSpace) + (*type->nameSpace ? "." : "") + type->name;
        holder->set_name(Text((fullName + kObjectNameSuffix).c_str()));
        ME::Object::DontDestroyOnLoad(Ref<ME::Object>(holder.Get()));
    }
    return instance;
}

} // namespace Game
