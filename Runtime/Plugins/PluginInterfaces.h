#pragma once

#include "Runtime/Core/Callbacks/CallbackArray.h"

#include <cstdint>

// The services native plugins find by interface identifier, and the device events they subscribe to.

class RuntimeCallbackRegistry;

// The services native plugins find by interface identifier, and the graphics-device events they
// can subscribe to. The records handed to plugins are plain tables of C-callable functions whose
// field order belongs to the plugin contract: append, never reorder.
//
// The registry exists from the first runtime initialize callback (order -1) to runtime clean-up;
// the engine registers its graphics interface at order 0. Main thread, like the graphics devices
// that report their events here.

// A 128-bit interface identifier, ordered by high then low half.
struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;

    friend bool operator==(const PluginInterfaceGUID&, const PluginInterfaceGUID&) = default;
    friend bool operator<(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
    {
        return a.high != b.high ? a.high < b.high : a.low < b.low;
    }
};

// Any interface record; plugins cast to the record they asked for.
struct IPluginInterface
{
};

// What a plugin receives first: lookup and registration by identifier.
struct IPluginInterfaces
{
    IPluginInterface* (*GetInterface)(PluginInterfaceGUID guid);
    void (*RegisterInterface)(PluginInterfaceGUID guid, IPluginInterface* record);
};

enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1,
};

using GfxDeviceEventCallback = void (*)(int32_t eventType);

// The engine's graphics interface.
struct IPluginGraphics : IPluginInterface
{
    int32_t (*GetRenderer)();
    void (*RegisterDeviceEventCallback)(GfxDeviceEventCallback callback);
    void (*UnregisterDeviceEventCallback)(GfxDeviceEventCallback callback);
};

constexpr PluginInterfaceGUID kPluginGraphicsGUID = {0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull};

// The plugin interfaces' runtime module: the registry (order -1) and the engine's graphics
// interface in it (order 0), from start-up to clean-up.
void RegisterPluginInterfacesModule(RuntimeCallbackRegistry& registry);

// The record given to plugins at load.
IPluginInterfaces& GetPluginInterfaces();

// The registered record, or null (also outside the registry's lifetime).
IPluginInterface* GetInterface(PluginInterfaceGUID guid);
// Registers the record unless the identifier has one already: the first registration stays.
void RegisterInterface(PluginInterfaceGUID guid, IPluginInterface* record);

// The renderer code of the device that last reported its initialisation (0 before any).
int32_t GetRenderer();
// Appends the callback; a full list logs "Callback registration failed. Increase kMaxCallback."
// and registers nothing. Duplicates are allowed.
void RegisterDeviceEventCallback(GfxDeviceEventCallback callback);
// Removes the first equal entry.
void UnregisterDeviceEventCallback(GfxDeviceEventCallback callback);

// What plugin render events need of the graphics device: the device saves its state
// before a plugin renders and restores it afterwards, since the plugin may change anything.
class IPluginEventDevice
{
public:
    virtual void BeginPluginEvent() = 0;
    virtual void EndPluginEvent() = 0;

protected:
    ~IPluginEventDevice() = default;
};

// Set by the graphics device when it is created, cleared (null) when it is destroyed.
void SetPluginEventDevice(IPluginEventDevice* device);

// Called by the graphics devices on creation (kGfxDeviceEventInitialize, which also makes the
// renderer current) and destruction. Subscribed callbacks hear first, in registration order, then
// every native plugin's device-event function.
void SendDeviceEvent(int32_t renderer, int32_t eventType);

// The graphics device's plugin-event operation: every native plugin's render-event function runs
// with the id, each between the device's begin and end of plugin event. Nothing without a device.
void SendPluginRenderEvent(int32_t eventID);
