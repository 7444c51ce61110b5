/*
 * Answers the script side's application calls from the host layer, the managers and a replaceable
 * table of player services, converting strings and booleans on the way. Where a service pointer is
 * null, the call falls back to a setting, a stored value or a constant. Separately, log messages
 * are forwarded to the managed log callback: scripts switch the forwarder on, which puts one
 * function into the global log callback array, and the logging thread then makes the managed call
 * itself, attached to the runtime for that long if it was not attached before.
 */
#include "Runtime/Mono/InternalCalls/Core/ApplicationBindings.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/Device/InternetReachability.h"
#include "Platform/Host/OpenURL.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Persistence/SerializedFile.h"
#include "Runtime/Utilities/LanguageCodes.h"
#include "Runtime/Utilities/StandardFolders.h"

namespace
{
// The pointers start null and are tested one by one at each use, so the player may fill in some
// and leave others out.
ApplicationPlayerServices s_Services;
// Used only while the matching service is unset: the setter writes it and the getter returns it,
// -1 until a script sets a rate. Installing services later does not pass a stored value on to
// them.
int32_t s_TargetFrameRate = -1;

// --- The log forwarder ---------------------------------------------------------------------------

// Keeps a thread other than the main thread attached to the script runtime for one managed call.
// A thread that is attached already (the loading thread) stays as it was; any other takes an entry
// of the counted attach table for the call. When the table is full, the call is skipped: a thread
// the collector does not know must never run managed code.
class LogThreadAttachment
{
public:
    // Ends in one of three states: attached before (nothing to undo), attached here (m_Counted
    // set, undone by the destructor), or not attached because there is no domain or no free entry.
    LogThreadAttachment()
    {
        if (ScriptingThreadCurrent() != nullptr)
        {
            m_Attached = true;
            return;
        }
        ScriptingDomain* domain = ScriptingGetDomain();
        m_Counted = domain != nullptr && ScriptingThreadAttachCounted(domain) != nullptr;
        m_Attached = m_Counted;
    }
    // Undoes only an attach made by this object. Detaching a thread that was attached before would
    // take the runtime away from code further up its stack.
    ~LogThreadAttachment()
    {
        if (m_Counted)
            ScriptingThreadDetachCounted();
    }
    // A copy would detach a second time for a single attach.
    LogThreadAttachment(const LogThreadAttachment&) = delete;
    LogThreadAttachment& operator=(const LogThreadAttachment&) = delete;

    bool IsAttached() const { return m_Attached; }

private:
    // Decides whether to detach, while m_Attached decides whether managed code may run; a thread
    // attached beforehand has only the second set.
    bool m_Counted = false;
    bool m_Attached = false;
};

// The arguments are added in the order the managed method receives them: message, stack trace,
// type, main-thread flag. Null texts are passed as empty strings.
void InvokeLogCallback(MethodRecord* method, const char* message, const char* stackTrace, LogType type,
                       bool isMainThread)
{
    ScriptingInvocation invocation(method);
    ScriptingArguments& arguments = invocation.Arguments();
    arguments.AddString(message != nullptr ? message : "");
    arguments.AddString(stackTrace != nullptr ? stackTrace : "");
    arguments.AddInt(int32_t(type));
    arguments.AddBoolean(isMainThread);
    invocation.Invoke();
}

// Runs on the logging thread, inside the log routine. The common class table is built on the main
// thread when the forwarder is switched on, so other threads only read it.
void ForwardLogToScripts(const char* message, const char* stackTrace, LogType type, bool isMainThread)
{
    // A message logged while the script runtime is not up is not forwarded. This is tested before
    // the class table is used.
    if (GetMonoManager() == nullptr || !ScriptingRuntimeIsRunning() || ScriptingGetDomain() == nullptr)
        return;
    MethodRecord* method = GetCommonScriptingClasses().application_CallLogCallback;
    if (method == nullptr)
        return;
    if (isMainThread)
    {
        InvokeLogCallback(method, message, stackTrace, type, true);
        return;
    }
    // Lives to the end of the function, so the detach comes after the managed call has returned.
    LogThreadAttachment attachment;
    if (attachment.IsAttached())
        InvokeLogCallback(method, message, stackTrace, type, false);
}

bool IsForwarderRegistered()
{
    const LogCallbackArray& callbacks = GetGlobalCallbacks().logMessage;
    for (uint32_t i = 0; i < callbacks.GetCount(); ++i)
    {
        if (callbacks[i] == &ForwardLogToScripts)
            return true;
    }
    return false;
}

// On twice registers once; a full array logs "Callback registration failed. Increase kMaxCallback.".
void Application_SetLogCallbackDefined(int32_t defined)
{
    LogCallbackArray& callbacks = GetGlobalCallbacks().logMessage;
    if (!ScriptingBoolToBool(defined))
    {
        callbacks.Unregister(&ForwardLogToScripts);
        return;
    }
    // A second entry in the array would deliver each message to scripts twice.
    if (IsForwarderRegistered())
        return;
    // Called for its side effect only, and before Register: once the forwarder is in the array,
    // another thread's message can reach it at any moment.
    if (GetMonoManager() != nullptr)
        GetCommonScriptingClasses();
    callbacks.Register(&ForwardLogToScripts);
}

// --- Application state ---------------------------------------------------------------------------

void Application_Quit()
{
    // Only raises a request flag, so the calling script carries on after this returns.
    InputManager* input = GetInputManager();
    MIREL_ASSERT(input != nullptr);
    input->SetQuitRequested(true);
}

int32_t Application_get_isPlaying()
{
    return BoolToScriptingBool(IsPlayModeActive());
}

int32_t Application_get_isEditor()
{
    return 0;
}

// The phone platform's number, which scripts compare against.
int32_t Application_get_platform()
{
    return s_Services.getPlatform != nullptr ? s_Services.getPlatform() : 8;
}

// The service replaces the direct write to the settings. With neither a service nor settings, the
// call does nothing.
void Application_set_runInBackground(int32_t value)
{
    const bool run = ScriptingBoolToBool(value);
    if (s_Services.setRunInBackground != nullptr)
    {
        s_Services.setRunInBackground(run);
        return;
    }
    if (PlayerSettings* settings = GetPlayerSettings())
        settings->SetRunInBackground(run);
}

ManagedString* CoreText(const core::string& text)
{
    return ScriptingStringFromText(std::string_view(text.data(), text.size()));
}

ManagedString* Application_get_dataPath()
{
    return CoreText(GetApplicationDataPath());
}

ManagedString* Application_get_persistentDataPath()
{
    return CoreText(GetPersistentDataPath());
}

ManagedString* Application_get_absoluteURL()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr ? CoreText(settings->GetAbsoluteURL()) : ScriptingStringFromText("");
}

// Nothing is executed; the text only goes to the log. It is an argument rather than the format, so
// a percent sign in it prints as it stands.
void Application_Internal_ExternalCall(ManagedString* script)
{
    const std::string text = ScriptingStringToUTF8(script);
    LogFormatted(kLogLog, "", 0, "External Call: %s", text.c_str());
}

ManagedString* Application_get_mirelVersion()
{
    return ScriptingStringFromCString(kSerializedFileEngineVersion);
}

// The text comes from scripts: the host passes on http and https URLs only, without a shell.
void Application_OpenURL(ManagedString* url)
{
    const std::string text = ScriptingStringToUTF8(url);
    Mirel::Host::OpenURLInSystem(text.c_str());
}

int32_t Application_get_targetFrameRate()
{
    return s_Services.getTargetFrameRate != nullptr ? s_Services.getTargetFrameRate() : s_TargetFrameRate;
}

// Getter and setter each test their own pointer, so the player should supply both or neither: with
// the setter alone, a script that sets 60 would still read -1.
void Application_set_targetFrameRate(int32_t rate)
{
    if (s_Services.setTargetFrameRate != nullptr)
        s_Services.setTargetFrameRate(rate);
    else
        s_TargetFrameRate = rate;
}

// The device's language does not change while the game runs.
int32_t Application_get_systemLanguage()
{
    // A local static: the host is asked on the first call only, and later calls return the stored
    // number.
    static const int language = SystemLanguageFromTag(Mirel::Host::GetSystemLanguage());
    return language;
}

int32_t Application_get_internetReachability()
{
    return Mirel::Host::GetInternetReachability();
}
} // namespace

// Replaces the whole table; a pointer left null in the new one puts its call back on the fallback.
void SetApplicationPlayerServices(const ApplicationPlayerServices& services)
{
    s_Services = services;
}

void RegisterApplicationBindings()
{
    // Each name must match the managed method's declaration exactly. The function types count too,
    // so booleans stay int32_t on this side and a changed parameter list must change at the script
    // side's call site as well.
    RegisterInternalCall("MirelEngine.Application::Quit", &Application_Quit);
    RegisterInternalCall("MirelEngine.Application::get_isPlaying", &Application_get_isPlaying);
    RegisterInternalCall("MirelEngine.Application::get_isEditor", &Application_get_isEditor);
    RegisterInternalCall("MirelEngine.Application::get_platform", &Application_get_platform);
    RegisterInternalCall("MirelEngine.Application::set_runInBackground", &Application_set_runInBackground);
    RegisterInternalCall("MirelEngine.Application::get_dataPath", &Application_get_dataPath);
    RegisterInternalCall("MirelEngine.Application::get_persistentDataPath", &Application_get_persistentDataPath);
    RegisterInternalCall("MirelEngine.Application::get_absoluteURL", &Application_get_absoluteURL);
    RegisterInternalCall("MirelEngine.Application::Internal_ExternalCall", &Application_Internal_ExternalCall);
    RegisterInternalCall("MirelEngine.Application::get_mirelVersion", &Application_get_mirelVersion);
    RegisterInternalCall("MirelEngine.Application::OpenURL", &Application_OpenURL);
    RegisterInternalCall("MirelEngine.Application::get_targetFrameRate", &Application_get_targetFrameRate);
    RegisterInternalCall("MirelEngine.Application::set_targetFrameRate", &Application_set_targetFrameRate);
    RegisterInternalCall("MirelEngine.Application::get_systemLanguage", &Application_get_systemLanguage);
    RegisterInternalCall("MirelEngine.Application::get_internetReachability",
                         &Application_get_internetReachability);
    RegisterInternalCall("MirelEngine.Application::SetLogCallbackDefined", &Application_SetLogCallbackDefined);
}
