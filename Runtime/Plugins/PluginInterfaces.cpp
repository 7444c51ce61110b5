/*
 * Gives plugins a registry of interfaces by GUID and passes graphics device and render events on
 * to them. The graphics interface is itself an entry in that registry, and through it plugins read
 * the renderer and register device callbacks. Device events go to those callbacks first and then
 * to the entry points in the native plugin list; render events go to the list alone.
 */
#include "Runtime/Plugins/PluginInterfaces.h"

#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Plugins/NativePlugins.h"

#include <map>

namespace
{

using InterfaceMap = std::map<PluginInterfaceGUID, IPluginInterface*>;

RuntimeStatic<InterfaceMap> g_Interfaces(kMemPermanent, "Plugins", "InterfaceRegistry",
                                         kRuntimeStaticCreateOnInitialize);

// Initialized at compile time, so it can be used before any dynamic initializer has run.
constinit CallbackArray<GfxDeviceEventCallback> g_DeviceEventCallbacks;
int32_t g_Renderer = 0;
IPluginEventDevice* g_PluginEventDevice = nullptr;

IPluginInterfaces g_PluginInterfaces = {&GetInterface, &RegisterInterface};
IPluginGraphics g_PluginGraphics = {{}, &GetRenderer, &RegisterDeviceEventCallback, &UnregisterDeviceEventCallback};

void RegisterGraphicsInterface(void*)
{
    RegisterInterface(kPluginGraphicsGUID, &g_PluginGraphics);
}

} // namespace

void RegisterPluginInterfacesModule(RuntimeCallbackRegistry& registry)
{
    // Order -1: every other runtime initialize callback may already register interfaces.
    g_Interfaces.Register(registry, -1);
    // Order 0 comes after the map's -1, so the map exists when the graphics interface is added.
    registry.Register(&RegisterGraphicsInterface, nullptr, 0, nullptr);
}

IPluginInterfaces& GetPluginInterfaces()
{
    return g_PluginInterfaces;
}

IPluginInterface* GetInterface(PluginInterfaceGUID guid)
{
    InterfaceMap* interfaces = g_Interfaces.Get();
    if (interfaces == nullptr)
        return nullptr;
    const auto found = interfaces->find(guid);
    return found != interfaces->end() ? found->second : nullptr;
}

void RegisterInterface(PluginInterfaceGUID guid, IPluginInterface* record)
{
    // emplace keeps an existing entry: the first registration of a GUID wins and later ones are
    // ignored. Before the map exists the call does nothing.
    if (InterfaceMap* interfaces = g_Interfaces.Get())
        interfaces->emplace(guid, record);
}

int32_t GetRenderer()
{
    return g_Renderer;
}

void RegisterDeviceEventCallback(GfxDeviceEventCallback callback)
{
    g_DeviceEventCallbacks.Register(callback);
}

void UnregisterDeviceEventCallback(GfxDeviceEventCallback callback)
{
    g_DeviceEventCallbacks.Unregister(callback);
}

void SetPluginEventDevice(IPluginEventDevice* device)
{
    g_PluginEventDevice = device;
}

void SendDeviceEvent(int32_t renderer, int32_t eventType)
{
    // Stored before the callbacks run, so one that asks GetRenderer during the initialize event
    // gets the new value. Other events leave the stored renderer unchanged.
    if (eventType == kGfxDeviceEventInitialize)
        g_Renderer = renderer;
    g_DeviceEventCallbacks.Invoke(eventType);
    // Counted after the callbacks, so a plugin they add still receives this event, while one added
    // during the loop waits for the next. Indices below the count stay valid because the list only
    // grows.
    const int32_t count = GetNativePluginCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (const NativePluginRecord* plugin = GetNativePlugin(i); plugin->deviceEvent != nullptr)
            plugin->deviceEvent(nullptr, renderer, eventType);
    }
}

void SendPluginRenderEvent(int32_t eventID)
{
    IPluginEventDevice* device = g_PluginEventDevice;
    // Without an event device no plugin is called, as the begin and end calls could not be made.
    if (device == nullptr)
        return;
    const int32_t count = GetNativePluginCount();
    for (int32_t i = 0; i < count; ++i)
    {
        const NativePluginRecord* plugin = GetNativePlugin(i);
        if (plugin->renderEvent == nullptr)
            continue;
        // Each plugin gets its own begin and end pair, and every plugin with a render entry
        // receives the same event ID.
        device->BeginPluginEvent();
        plugin->renderEvent(eventID);
        device->EndPluginEvent();
    }
}
