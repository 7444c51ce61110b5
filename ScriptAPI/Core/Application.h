#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Core/Debug.h"

#include <cstdint>

// MirelEngine.Application: the application's identity, state and folders, quitting, opening URLs,
// the target frame rate and the external-call text. Every member but the external calls' text is
// one internal call, read on each access. Main thread, but for the log callbacks below.
//
// The log callbacks: once a handler is subscribed, the engine's log routine calls CallLogCallback
// for every message, on the thread that logged it (a thread other than the main one only once it
// is attached to the script runtime; one that cannot attach skips the call). Main-thread handlers
// hear only the main thread's messages; threaded handlers hear every message and must be safe on
// any thread. Scripts subscribe and unsubscribe on the main thread; the handler fields are read and
// written whole, so a logging thread sees either the old or the new handler list, and the lists
// are immutable (ApplicationLogCallbacks.cpp).
namespace MirelEngine
{

// The platform code: always IPhonePlayer in this system. Passed as its 32-bit value, unchecked.
enum class RuntimePlatform : int32_t
{
    OSXEditor = 0,
    OSXPlayer = 1,
    WindowsPlayer = 2,
    OSXWebPlayer = 3,
    OSXDashboardPlayer = 4,
    WindowsWebPlayer = 5,
    WindowsEditor = 7,
    IPhonePlayer = 8,
    Android = 11,
    LinuxPlayer = 13,
};
MIREL_ENUM(RuntimePlatform, "MirelEngine", "RuntimePlatform")

// The device's preferred language; Unknown when it is none of the others.
enum class SystemLanguage : int32_t
{
    Afrikaans = 0,
    Arabic = 1,
    Basque = 2,
    Belarusian = 3,
    Bulgarian = 4,
    Catalan = 5,
    Chinese = 6,
    Czech = 7,
    Danish = 8,
    Dutch = 9,
    English = 10,
    Estonian = 11,
    Faroese = 12,
    Finnish = 13,
    French = 14,
    German = 15,
    Greek = 16,
    Hebrew = 17,
    Hungarian = 18,
    Icelandic = 19,
    Indonesian = 20,
    Italian = 21,
    Japanese = 22,
    Korean = 23,
    Latvian = 24,
    Lithuanian = 25,
    Norwegian = 26,
    Polish = 27,
    Portuguese = 28,
    Romanian = 29,
    Russian = 30,
    SerboCroatian = 31,
    Slovak = 32,
    Slovenian = 33,
    Spanish = 34,
    Swedish = 35,
    Thai = 36,
    Turkish = 37,
    Ukrainian = 38,
    Vietnamese = 39,
    ChineseSimplified = 40,
    ChineseTraditional = 41,
    Unknown = 42,
};
MIREL_ENUM(SystemLanguage, "MirelEngine", "SystemLanguage")

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};
MIREL_ENUM(NetworkReachability, "MirelEngine", "NetworkReachability")

// (condition, stack trace, type).
using LogCallback = Mirel::ScriptRuntime::Delegate<void(Ref<System::String>, Ref<System::String>, LogType)>;

class Application : public System::Object
{
    MIREL_CLASS(Application, System::Object, "MirelEngine", "Application")

public:
    // Asks the frame loop to shut the application down.
    static void Quit() { s_Quit(); }
    static bool get_isPlaying() { return s_GetIsPlaying() != 0; }
    // Always false.
    static bool get_isEditor() { return s_GetIsEditor() != 0; }
    // Always RuntimePlatform::IPhonePlayer (8).
    static RuntimePlatform get_platform() { return RuntimePlatform(s_GetPlatform()); }
    static void set_runInBackground(bool value) { s_SetRunInBackground(value ? 1 : 0); }
    // The application bundle folder joined with "Data".
    static Ref<System::String> get_dataPath() { return s_GetDataPath(); }
    // The writable documents folder; empty when none can be made.
    static Ref<System::String> get_persistentDataPath() { return s_GetPersistentDataPath(); }
    static Ref<System::String> get_absoluteURL() { return s_GetAbsoluteURL(); }
    // "5.3.7f1".
    static Ref<System::String> get_mirelVersion() { return s_GetMirelVersion(); }
    // Hands the URL to the operating system. The text comes from scripts: the native side passes
    // on http and https URLs only, as one argument of a process started without a shell, and only
    // logs the request when no window is open (headless).
    static void OpenURL(Ref<System::String> url) { s_OpenURL(url.Get()); }
    static int32_t get_targetFrameRate() { return s_GetTargetFrameRate(); }
    // Also tells the application shell, which changes its frame driver's interval.
    static void set_targetFrameRate(int32_t value) { s_SetTargetFrameRate(value); }
    // Worked out once and kept for the process.
    static SystemLanguage get_systemLanguage() { return SystemLanguage(s_GetSystemLanguage()); }
    // Asked of the operating system on each call.
    static NetworkReachability get_internetReachability() { return NetworkReachability(s_GetInternetReachability()); }

    // "name(a,b,...);" with each argument in its script-literal form; the native side only logs
    // "External Call: %s" with the text. A null argument array raises NullReferenceException.
    static void ApplicationExternalCall(Ref<System::String> functionName,
                                        Ref<Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>> args);
    // The script text, with ";" appended when it is neither empty nor ends with one already.
    static void ApplicationExternalEval(Ref<System::String> script);
    // The script-literal form of one value (see Application.cpp for the forms).
    static Ref<System::String> ApplicationObjectToLiteral(Ref<System::Object> value);

    MIREL_BOUND_MEMBER(s_Quit, void(), "MirelEngine.Application::Quit()");
    MIREL_BOUND_MEMBER(s_GetIsPlaying, int32_t(), "MirelEngine.Application::get_isPlaying()");
    MIREL_BOUND_MEMBER(s_GetIsEditor, int32_t(), "MirelEngine.Application::get_isEditor()");
    MIREL_BOUND_MEMBER(s_GetPlatform, int32_t(), "MirelEngine.Application::get_platform()");
    MIREL_BOUND_MEMBER(s_SetRunInBackground, void(int32_t), "MirelEngine.Application::set_runInBackground(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetDataPath, System::String*(), "MirelEngine.Application::get_dataPath()");
    MIREL_BOUND_MEMBER(s_GetPersistentDataPath, System::String*(), "MirelEngine.Application::get_persistentDataPath()");
    MIREL_BOUND_MEMBER(s_GetAbsoluteURL, System::String*(), "MirelEngine.Application::get_absoluteURL()");
    MIREL_BOUND_MEMBER(s_GetMirelVersion, System::String*(), "MirelEngine.Application::get_mirelVersion()");
    MIREL_BOUND_MEMBER(s_OpenURL, void(System::String*), "MirelEngine.Application::OpenURL(System.String)");
    MIREL_BOUND_MEMBER(s_GetTargetFrameRate, int32_t(), "MirelEngine.Application::get_targetFrameRate()");
    MIREL_BOUND_MEMBER(s_SetTargetFrameRate, void(int32_t), "MirelEngine.Application::set_targetFrameRate(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetSystemLanguage, int32_t(), "MirelEngine.Application::get_systemLanguage()");
    MIREL_BOUND_MEMBER(s_GetInternetReachability, int32_t(), "MirelEngine.Application::get_internetReachability()");
    MIREL_BOUND_MEMBER(s_InternalExternalCall, void(System::String*),
                       "MirelEngine.Application::Internal_ExternalCall(System.String)");

    // logMessageReceived and logMessageReceivedThreaded. Adding switches on the engine's forwarding
    // of log messages (it stays on for the process); removing leaves it as it is.
    static void ApplicationAddLogMessageReceived(Ref<LogCallback> handler);
    static void ApplicationRemoveLogMessageReceived(Ref<LogCallback> handler);
    static void ApplicationAddLogMessageReceivedThreaded(Ref<LogCallback> handler);
    static void ApplicationRemoveLogMessageReceivedThreaded(Ref<LogCallback> handler);

    // The old single-handler registration: removes the handler registered last time from both
    // lists, then subscribes this one (nothing for null) to the threaded or the main-thread list.
    [[deprecated("Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.")]]
    static void ApplicationRegisterLogCallback(Ref<LogCallback> handler, bool threaded)
    {
        RegisterLegacyLogCallback(handler, threaded);
    }
    [[deprecated("Application.RegisterLogCallback is deprecated. Use Application.logMessageReceived instead.")]]
    static void ApplicationRegisterLogCallback(Ref<LogCallback> handler)
    {
        RegisterLegacyLogCallback(handler, false);
    }

    // Called by the engine for every message once forwarding is on: the main-thread handlers when
    // the message arose on the main thread, then the threaded handlers.
    static void ApplicationCallLogCallback(Ref<System::String> logString, Ref<System::String> stackTrace, LogType type,
                                           bool invokedOnMainThread);
    MIREL_MEMBER_(builder.template Method<&MirelSelf::ApplicationCallLogCallback>("CallLogCallback"))

    MIREL_STATIC_FIELD_F(Ref<LogCallback>, s_LogCallbackHandler, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LogCallback>, s_LogCallbackHandlerThreaded, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LogCallback>, s_RegisterLogCallbackDeprecated, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_SetLogCallbackDefined, void(int32_t), "MirelEngine.Application::SetLogCallbackDefined(System.Boolean)");

private:
    static void RegisterLegacyLogCallback(Ref<LogCallback> handler, bool threaded);
};

} // namespace MirelEngine
