#include "Game/Framework/Components/PlatformInfo.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Screen.h"
#include "ScriptAPI/Platform/iOSDevice.h"

namespace Tarnwell
{

DeviceClass PlatformInfo::ClassifyDevice(int32_t platform, int32_t w, int32_t h)
{
    if (platform == kIPhonePlayer)
    {
        // Widths 768, 1024, 1536 and 2048 decide alone, whatever the height.
        if (w == 320)
            return DeviceClass::IosOther;
        if (w == 960)
            return h == 640 ? DeviceClass::IosPhone960 : DeviceClass::IosOther;
        if (w == 480)
            return DeviceClass::IosOther;
        if (w == 640 && h == 960)
            return DeviceClass::IosPhone960;
        if (w == 768 || w == 1024)
            return DeviceClass::IosTablet;
        if (w == 1136)
            return h == 640 ? DeviceClass::IosPhone1136 : DeviceClass::IosOther;
        if (w == 1536 || w == 2048)
            return DeviceClass::IosTabletRetina;
        if (w == 640 && h == 1136)
            return DeviceClass::IosPhone1136;
        if ((w == 1334 && h == 750) || (w == 750 && h == 1334) || (w == 1920 && h == 1080) || (w == 1080 && h == 1920))
            return DeviceClass::IosPhoneHD;
        return DeviceClass::IosOther;
    }
    switch (platform)
    {
    case 11: return DeviceClass::Android;
    case 5:
    case 3: return DeviceClass::WebPlayer;
    case 22: return DeviceClass::BlackBerry;
    case 21: return DeviceClass::WindowsPhone;
    case 20:
    case 18:
    case 19: return DeviceClass::WindowsStore;
    default: return DeviceClass::OtherPlatform;
    }
}

DeviceClass PlatformInfo::DetectDeviceClass()
{
    if (computed)
        return DeviceClass(int32_t(cachedDeviceClass));
    const int32_t platform = int32_t(MirelEngine::Application::get_platform());
    int32_t width = 0;
    int32_t height = 0;
    if (platform == kIPhonePlayer)
    {
        width = MirelEngine::Screen::get_width();
        height = MirelEngine::Screen::get_height();
    }
    const DeviceClass deviceClass = ClassifyDevice(platform, width, height);
    cachedDeviceClass = int32_t(deviceClass);
    computed = true;
    return deviceClass;
}

bool PlatformInfo::IsIosDeviceClass(DeviceClass deviceClass)
{
    switch (deviceClass)
    {
    case DeviceClass::IosOther:
    case DeviceClass::IosTablet:
    case DeviceClass::IosPhone960:
    case DeviceClass::IosTabletRetina:
    case DeviceClass::IosPhone1136:
    case DeviceClass::AnyIos:
    case DeviceClass::IosPhoneHD: return true;
    default: return false;
    }
}

bool PlatformInfo::IsNonIosClassName(Ref<System::String> name)
{
    static constexpr DeviceClass kNonIos[] = {DeviceClass::OtherPlatform, DeviceClass::Android,
                                              DeviceClass::Reserved7,     DeviceClass::WindowsPhone,
                                              DeviceClass::WindowsStore,  DeviceClass::BlackBerry,
                                              DeviceClass::Reserved8};
    for (DeviceClass code : kNonIos)
    {
        if (System::String::Equals(System::String::New(Mirel::ScriptRuntime::EnumValueToName(code)), name,
                                   System::StringComparison::Ordinal))
            return true;
    }
    return false;
}

bool PlatformInfo::IsLegacyIosDevice()
{
    if (!IsIosDeviceClass())
        return false;
    const int32_t generation = int32_t(MirelEngine::iOS::Device::get_generation());
    return generation >= 1 && generation <= 9;
}

} // namespace Tarnwell
