/*
 * Adds the logging, application, screen, device and quality types to the assembly image it is
 * given, one call per type. RegisterScriptAPIClasses runs it sixth, after the math area and before
 * the assets one. It keeps no state and returns nothing: its whole effect is the run of records it
 * leaves in the image, so the order of the lines matters as much as what they name.
 */
#include "ScriptAPI/ScriptAPIClassAreas.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Display.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/RectDrivingTracker.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Core/Diagnostics/StackTraceUtility.h"
#include "ScriptAPI/Core/SystemInfo.h"
#include "ScriptAPI/Core/Diagnostics/UnhandledExceptionHandler.h"
#include "ScriptAPI/Platform/iOSAdvertising.h"
#include "ScriptAPI/Platform/iOSDevice.h"
#include "ScriptAPI/Platform/iOSNotifications.h"

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::RegisterClass;
} // namespace

void RegisterScriptAPIApplicationClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Logging, the application and its screen, the device and its notifications and adverts, the
    // quality settings.
    Mirel::ScriptRuntime::RegisterEnum<LogType>(image);
    // The interfaces go in ahead of the logger classes, so that a class implementing one comes
    // after its base. Keep a new logger type below these two lines.
    RegisterClass<ILogOutput>(image);
    RegisterClass<IScriptLogger>(image);
    RegisterClass<ScriptLogger>(image);
    RegisterClass<DebugLogHandler>(image);
    RegisterClass<Debug>(image);
    RegisterClass<StackTraceUtility>(image);

    Mirel::ScriptRuntime::RegisterEnum<RuntimePlatform>(image);
    Mirel::ScriptRuntime::RegisterEnum<SystemLanguage>(image);
    Mirel::ScriptRuntime::RegisterEnum<NetworkReachability>(image);
    RegisterClass<Application>(image);
    Mirel::ScriptRuntime::RegisterEnum<ScreenOrientation>(image);
    RegisterClass<Resolution>(image);
    RegisterClass<Screen>(image);
    RegisterClass<Display>(image);
    RegisterClass<RectDrivingTracker>(image);
    Mirel::ScriptRuntime::RegisterEnum<RenderTextureFormat>(image);
    RegisterClass<SystemInfo>(image);
    // No platform condition surrounds the iOS types: they are registered in every build that
    // compiles this unit, so their headers have to compile there too.
    RegisterClass<iOS::Device>(image);
    Mirel::ScriptRuntime::RegisterEnum<iOS::CalendarUnit>(image);
    Mirel::ScriptRuntime::RegisterEnum<iOS::CalendarIdentifier>(image);
    RegisterClass<iOS::LocalNotification>(image);
    RegisterClass<iOS::RemoteNotification>(image);
    RegisterClass<iOS::NotificationServices>(image);
    RegisterClass<iOS::ADBannerView>(image);
    RegisterClass<iOS::ADInterstitialAd>(image);
    Mirel::ScriptRuntime::RegisterEnum<AnisotropicFiltering>(image);
    Mirel::ScriptRuntime::RegisterEnum<ColorSpace>(image);
    RegisterClass<QualitySettings>(image);
    RegisterClass<UnhandledExceptionHandler>(image);
}
} // namespace MirelEngine
