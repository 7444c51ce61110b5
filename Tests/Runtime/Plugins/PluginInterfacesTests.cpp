/*
 * Exercises plugin interface lookup, the list of device event callbacks and the list of native
 * plugin records. Callbacks and plugin entry points append short strings to one shared vector, so
 * a single comparison checks who was called, with what arguments and in which order; a test clears
 * the vector before the step it examines. The lists outlive a test: device callbacks are taken out
 * again by a scoped helper, while plugin records stay, so their indices are counted from the size
 * read at the start.
 */
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Plugins/NativePlugins.h"
#include "Runtime/Plugins/PluginInterfaces.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{

// The shared call log, in call order. Nothing empties it between tests, so clear it before the
// events whose calls are compared.
std::vector<std::string> g_Calls;
}

// The test program exports a plugin's render event itself (its symbols are exported), so that its
// own handle stands for a loaded plugin library.
extern "C" __attribute__((visibility("default"))) void MirelPluginRenderEvent(int32_t id)
{
    // C linkage keeps the symbol's name unmangled, so a lookup by name can find it. The prefix
    // tells this entry point's calls from the "render" ones of PluginRenderEvent.
    g_Calls.push_back("library " + std::to_string(id));
}

namespace
{

void RecordEventA(int32_t type) { g_Calls.push_back("A" + std::to_string(type)); }
void RecordEventB(int32_t type) { g_Calls.push_back("B" + std::to_string(type)); }
// Takes up a place in the list without leaving a trace, so an empty g_Calls shows that no
// recording callback ran.
void Ignore(int32_t) {}

// The entries the log received, with the line and mode each carries.
struct LoggedEntry
{
    std::string message;
    int line;
    uint32_t mode;
    friend bool operator==(const LoggedEntry&, const LoggedEntry&) = default;
    // GoogleTest finds this by argument-dependent lookup and prints readable entries when a
    // comparison fails, instead of raw bytes.
    friend void PrintTo(const LoggedEntry& entry, std::ostream* os)
    {
        *os << '"' << entry.message << "\" line " << entry.line << " mode " << entry.mode;
    }
};
std::vector<LoggedEntry> g_Entries;

void RecordEntry(const char* message, std::string&, std::string&, int, std::string&, int* line, uint32_t mode, int)
{
    // The text and the line are copied out of the pointers here, so the entry stays valid after
    // the hook returns.
    g_Entries.push_back({message, *line, mode});
}

// Unregisters what a test registered, whether or not it passed.
struct ScopedDeviceEventCallbacks
{
    // Mirrors the engine's list. A test that unregisters a callback directly must drop it here as
    // well, or the destructor unregisters it a second time.
    std::vector<GfxDeviceEventCallback> registered;
    // Notes the callback without learning whether the registration was accepted, so a registration
    // meant to be refused goes to RegisterDeviceEventCallback directly.
    void Add(GfxDeviceEventCallback callback)
    {
        RegisterDeviceEventCallback(callback);
        registered.push_back(callback);
    }
    ~ScopedDeviceEventCallbacks()
    {
        for (GfxDeviceEventCallback callback : registered)
            UnregisterDeviceEventCallback(callback);
    }
};

} // namespace

TEST(PluginInterfaces, GraphicsInterfaceIsRegisteredAtStartUp)
{
    IPluginInterfaces& interfaces = GetPluginInterfaces();
    auto* graphics = static_cast<IPluginGraphics*>(
        interfaces.GetInterface({0x7CBA0A9CA4DDB544ull, 0x8C5AD4926EB17B11ull}));
    ASSERT_NE(graphics, nullptr);
    // The interface's members are function pointers; equal addresses mean a plugin reaches the
    // same functions as the engine.
    EXPECT_EQ(graphics->GetRenderer, &GetRenderer);
    EXPECT_EQ(graphics->RegisterDeviceEventCallback, &RegisterDeviceEventCallback);
    EXPECT_EQ(graphics->UnregisterDeviceEventCallback, &UnregisterDeviceEventCallback);
}

TEST(PluginInterfaces, FirstRegistrationOfAnIdentifierStays)
{
    IPluginInterface first, second;
    const PluginInterfaceGUID guid = {1, 2};
    // Same high half, other low half: a different identifier.
    const PluginInterfaceGUID neighbour = {1, 3};
    // Shows that the identifier is free beforehand, so the pointer found later comes from the
    // registrations below.
    EXPECT_EQ(GetInterface(guid), nullptr);
    RegisterInterface(guid, &first);
    RegisterInterface(guid, &second);
    RegisterInterface(neighbour, &second);
    EXPECT_EQ(GetInterface(guid), &first);
    EXPECT_EQ(GetInterface(neighbour), &second);
}

TEST(DeviceEvents, FullListRefusesWithTheMessageUntilOneIsRemoved)
{
    ScopedDeviceEventCallbacks callbacks;
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        callbacks.Add(&Ignore);
    // Cleared after the list is filled, so that only the refused registration can add an entry.
    g_Entries.clear();
    {
        LogCapture log;
        const LogEntryHook previous = SetLogEntryHook(&RecordEntry);
        RegisterDeviceEventCallback(&RecordEventA);
        SetLogEntryHook(previous);
        EXPECT_NE(log.Text().find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
    }
    // One error entry, on the line the refusal is always reported with (not where it is raised).
    EXPECT_EQ(g_Entries, (std::vector<LoggedEntry>{
                             {"Callback registration failed. Increase kMaxCallback.", 25, kLogError | kLogFatal}}));
    g_Calls.clear();
    // The list now holds nothing but Ignore; an "A1" here would mean the refused callback had been
    // stored after all.
    SendDeviceEvent(8, kGfxDeviceEventShutdown);
    EXPECT_TRUE(g_Calls.empty());

    // One place is freed and the mirror shortened to match; all its elements are the same
    // callback, so dropping the last is enough. Add then takes the free place, and a single "A1"
    // proves A is listed once.
    UnregisterDeviceEventCallback(&Ignore);
    callbacks.registered.pop_back();
    callbacks.Add(&RecordEventA);
    SendDeviceEvent(8, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, std::vector<std::string>({"A1"}));
}

TEST(DeviceEvents, UnregisterRemovesOnlyTheFirstOfDuplicates)
{
    ScopedDeviceEventCallbacks callbacks;
    callbacks.Add(&RecordEventA);
    callbacks.Add(&RecordEventB);
    callbacks.Add(&RecordEventA);
    // A, B, A becomes B, A, hence "B1", "A1". Removing the last duplicate would give "A1", "B1",
    // and removing both only "B1".
    UnregisterDeviceEventCallback(&RecordEventA);
    callbacks.registered.erase(callbacks.registered.begin());

    g_Calls.clear();
    SendDeviceEvent(11, kGfxDeviceEventShutdown);
    EXPECT_EQ(g_Calls, std::vector<std::string>({"B1", "A1"}));
}

namespace
{
struct RecordingDevice : IPluginEventDevice
{
    void BeginPluginEvent() override { g_Calls.push_back("begin"); }
    void EndPluginEvent() override { g_Calls.push_back("end"); }
};

void PluginDeviceEvent(void* device, int32_t renderer, int32_t type)
{
    // The first number is 1 when the device pointer is null: "plugin 1 17 0" means no device,
    // renderer 17, event type 0.
    g_Calls.push_back("plugin " + std::to_string(device == nullptr) + " " + std::to_string(renderer) + " " +
                      std::to_string(type));
}
void PluginRenderEvent(int32_t id) { g_Calls.push_back("render " + std::to_string(id)); }
int32_t PluginAudioEffects(AudioEffectDefinition*** definitions)
{
    *definitions = nullptr;
    return 3;
}
}

// The plugin list only grows, so everything that depends on its records is checked in one place.
TEST(NativePlugins, DeviceRenderAndAudioEntryPoints)
{
    const int32_t before = GetNativePluginCount();
    // These records land at before, before + 1 and before + 2. From here on PluginDeviceEvent
    // answers device events, so a test that expects an exact call log from SendDeviceEvent has to
    // run earlier.
    AddNativePlugin({"events", &PluginDeviceEvent, &PluginRenderEvent, nullptr});
    AddNativePlugin({"audio", nullptr, nullptr, &PluginAudioEffects});
    AddNativePlugin({"render", nullptr, &PluginRenderEvent, nullptr});
    ASSERT_EQ(GetNativePluginCount(), before + 3);

    ScopedDeviceEventCallbacks callbacks;
    callbacks.Add(&RecordEventA);

    // Initialisation makes the renderer current; shut-down reports it but leaves it.
    g_Calls.clear();
    SendDeviceEvent(17, kGfxDeviceEventInitialize);
    EXPECT_EQ(GetRenderer(), 17);
    SendDeviceEvent(11, kGfxDeviceEventShutdown);
    EXPECT_EQ(GetRenderer(), 17);
    // For each event the registered callback comes before the plugins. Only "events" has a device
    // entry, so the other two records add nothing.
    EXPECT_EQ(g_Calls, std::vector<std::string>({"A0", "plugin 1 17 0", "A1", "plugin 1 11 1"}));

    g_Calls.clear();
    // Without a plugin event device no render entry is called at all.
    SendPluginRenderEvent(5);
    EXPECT_TRUE(g_Calls.empty());
    RecordingDevice device;
    SetPluginEventDevice(&device);
    SendPluginRenderEvent(5);
    SetPluginEventDevice(nullptr);
    // Each plugin with a render entry gets its own begin and end pair: "events" and "render" make
    // two groups, and "audio" is passed over.
    EXPECT_EQ(g_Calls, std::vector<std::string>({"begin", "render 5", "end", "begin", "render 5", "end"}));

    // Any non-null pointer serves as a marker and is never dereferenced. It shows whether the call
    // wrote to the output: the audio plugin replaces it with null, the refused indices below must
    // leave it alone.
    AudioEffectDefinition** definitions = reinterpret_cast<AudioEffectDefinition**>(&device);
    EXPECT_EQ(GetPluginAudioEffects(before + 1, &definitions), 3);
    EXPECT_EQ(definitions, nullptr);
    definitions = reinterpret_cast<AudioEffectDefinition**>(&device);
    // In turn: a record without an audio entry, the index just past the three new records, and a
    // negative one.
    for (int32_t index : {before, before + 3, -1})
    {
        EXPECT_EQ(GetPluginAudioEffects(index, &definitions), 0) << index;
        EXPECT_EQ(definitions, reinterpret_cast<AudioEffectDefinition**>(&device));
    }

    // A loaded library becomes a record when it exports a plugin entry, named as it was asked
    // for, once; one without entries (the maths library) or no library adds nothing.
    const int32_t listed = GetNativePluginCount();
    void* maths = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(maths, nullptr);
    EXPECT_FALSE(AddNativePluginFromLibrary("libm.so.6", maths));
    EXPECT_FALSE(AddNativePluginFromLibrary("none", nullptr));
    // A null name gives the handle of the running program, where MirelPluginRenderEvent is
    // exported.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(AddNativePluginFromLibrary("self", self));
    // The same handle under another name is refused, so the count rises by one and the new record
    // sits at the old count.
    EXPECT_FALSE(AddNativePluginFromLibrary("self again", self));
    ASSERT_EQ(GetNativePluginCount(), listed + 1);
    const NativePluginRecord* record = GetNativePlugin(listed);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::string(record->name), "self");
    EXPECT_EQ(record->renderEvent, &MirelPluginRenderEvent);
    EXPECT_EQ(record->deviceEvent, nullptr);
    EXPECT_EQ(FindPluginRenderEventFunction(reinterpret_cast<uintptr_t>(&MirelPluginRenderEvent)),
              &MirelPluginRenderEvent);
    g_Calls.clear();
    SetPluginEventDevice(&device);
    SendPluginRenderEvent(7);
    SetPluginEventDevice(nullptr);
    // Three groups in record order: "events", "render", then the program's own entry, whose calls
    // carry the "library" prefix.
    EXPECT_EQ(g_Calls, std::vector<std::string>({"begin", "render 7", "end", "begin", "render 7", "end", "begin",
                                                 "library 7", "end"}));
    // The record for "self" keeps its function pointer, which stays valid because the running
    // program is not unloaded by closing its handle.
    dlclose(self);
    dlclose(maths);
}
