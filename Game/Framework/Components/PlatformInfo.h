#pragma once

#include "ScriptAPI/Core/Component.h"

#include <cstdint>

// Which kind of device runs the game, as one small code computed once from the engine's platform
// and, on the phone build, the screen size in pixels; cached for the process, so a later rotation
// or resolution change keeps the class. Main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

enum class DeviceClass : int32_t
{
    IosOther = 1,
    WebPlayer = 2,
    IosTablet = 3,
    IosPhone960 = 4,
    OtherPlatform = 5,
    Android = 6,
    Reserved7 = 7,
    Reserved8 = 8,
    IosTabletRetina = 9,
    IosPhone1136 = 10,
    WindowsPhone = 11,
    WindowsStore = 12,
    AnyIos = 13,
    BlackBerry = 14,
    IosPhoneHD = 15,
};
MIREL_ENUM(DeviceClass, "Tarnwell", "DeviceClass")
MIREL_ENUM_VALUES(DeviceClass, {"IosOther", DeviceClass::IosOther}, {"WebPlayer", DeviceClass::WebPlayer},
                  {"IosTablet", DeviceClass::IosTablet}, {"IosPhone960", DeviceClass::IosPhone960},
                  {"OtherPlatform", DeviceClass::OtherPlatform}, {"Android", DeviceClass::Android},
                  {"Reserved7", DeviceClass::Reserved7}, {"Reserved8", DeviceClass::Reserved8},
                  {"IosTabletRetina", DeviceClass::IosTabletRetina}, {"IosPhone1136", DeviceClass::IosPhone1136},
                  {"WindowsPhone", DeviceClass::WindowsPhone}, {"WindowsStore", DeviceClass::WindowsStore},
                  {"AnyIos", DeviceClass::AnyIos}, {"BlackBerry", DeviceClass::BlackBerry},
                  {"IosPhoneHD", DeviceClass::IosPhoneHD})

class PlatformInfo final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(PlatformInfo, MirelEngine::MonoBehaviour, "Tarnwell", "PlatformInfo")

    // The phone build's platform code.
    static constexpr int32_t kIPhonePlayer = 8;

    MIREL_STATIC_FIELD_F(bool, computed, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(int32_t, cachedDeviceClass, Mirel::ScriptRuntime::kFieldPrivate);

    // Computed on the first call from the engine's platform and screen.
    static DeviceClass DetectDeviceClass();
    // The class of a platform code and screen size, uncached.
    static DeviceClass ClassifyDevice(int32_t platform, int32_t width, int32_t height);
    // 1, 3, 4, 9, 10, 13 and 15.
    static bool IsIosDeviceClass() { return IsIosDeviceClass(DetectDeviceClass()); }
    static bool IsIosDeviceClass(DeviceClass deviceClass);
    // Whether the name is the enumeration name of 5, 6, 7, 11, 12, 14 or 8 (ordinal comparison).
    static bool IsNonIosClassName(Ref<System::String> name);
    // An iOS class on hardware of generations 1 to 9.
    static bool IsLegacyIosDevice();
    MIREL_METHOD(DetectDeviceClass)
    MIREL_METHOD_SIG(IsIosDeviceClass, bool (*)())
    MIREL_METHOD_SIG(IsIosDeviceClass, bool (*)(DeviceClass))
    MIREL_METHOD(IsNonIosClassName)
    MIREL_METHOD(IsLegacyIosDevice)

    // The instance carries nothing; its one operation does nothing.
    void Refresh() {}
    MIREL_METHOD(Refresh)
};

} // namespace Tarnwell
