#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Color.h"

#include <cstdint>

// The recorded graphs of the monitor components: a Monitor is one graph with its value range and
// time-stamped text events, a MonitorChannel one curve of it (a ring of the latest 1,000 samples
// stamped with engine time). Every monitor is listed in the process-wide MonitorRegistry, which a
// graph viewer of the authoring tools reads. Main thread.
namespace Game::Monitors
{
using Mirel::ScriptRuntime::Ref;

class Monitor;

// The six curve colours the components use.
struct MonitorPalette
{
    static MirelEngine::Color Get(int32_t index);
    // x or a single value, y and z.
    static constexpr int32_t kSingle = 5;
    static constexpr int32_t kX = 5;
    static constexpr int32_t kY = 0;
    static constexpr int32_t kZ = 1;
};

class MonitorEvent final : public System::Object
{
    MIREL_CLASS(MonitorEvent, System::Object, "Game.Monitors", "MonitorEvent")
    MIREL_FIELD(float, time) = 0.0f;
    MIREL_FIELD(Ref<System::String>, text);
};

class MonitorChannel final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(MonitorChannel, System::Object, "Game.Monitors", "MonitorChannel")
    using Samples = Mirel::ScriptRuntime::ManagedArray<float>;
    static constexpr int32_t kCapacity = 1000;

    // Adds itself to the monitor's channels; every sample starts NaN.
    MonitorChannel(Ref<Monitor> owner, Ref<System::String> channelName, MirelEngine::Color channelColour);
    MonitorChannel(Ref<Monitor> owner, Ref<System::String> channelName);

    MIREL_FIELD(Ref<Monitor>, monitor);
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(MirelEngine::Color, colour);
    MIREL_FIELD(int32_t, writeIndex) = 0;
    MIREL_FIELD(int32_t, capacity) = kCapacity;
    MIREL_FIELD(Ref<Samples>, values);
    MIREL_FIELD(Ref<Samples>, times);

    // Records the value at the engine time; the monitor's range grows when it follows samples.
    void Add(float value);
    // Takes the channel out of its monitor.
    void Remove();
    // The least and greatest value sampled within [from, to]; NaN samples do not count, and
    // none found leaves +infinity and -infinity.
    void GetValueRange(float& min, float& max, float from, float to);
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
};

class Monitor final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Monitor, System::Object, "Game.Monitors", "Monitor")
    using ChannelList = System::Collections::Generic::List<Ref<MonitorChannel>>;
    using EventList = System::Collections::Generic::List<Ref<MonitorEvent>>;

    // 0: a fixed range; 1: the range grows with every sample; 2: the viewer decides.
    static constexpr int32_t kFixedRange = 0;
    static constexpr int32_t kGrowingRange = 1;
    static constexpr int32_t kViewerRange = 2;

    // Lists itself in the registry.
    explicit Monitor(Ref<System::String> graphName);

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(int32_t, rangeMode) = kGrowingRange;
    MIREL_FIELD(float, latestTime) = 0.0f;
    MIREL_FIELD(float, min);
    MIREL_FIELD(float, max);
    MIREL_FIELD(Ref<ChannelList>, channels);
    MIREL_FIELD(Ref<EventList>, events);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, gameObject);
    // The search key of time look-ups.
    MIREL_FIELD(Ref<MonitorEvent>, probe);

    void AddChannel(Ref<MonitorChannel> channel);
    void RemoveChannel(Ref<MonitorChannel> channel);
    // Inserted after the events of the same or an earlier time, so the list stays in time order.
    void AddEvent(float time, Ref<System::String> text);
    // Appends the events from the first at or after `from` while their time is at most `to`.
    void GetEventsInWindow(Ref<EventList> output, float from, float to);
    // Over every event and every recorded sample time; +infinity and -infinity when empty.
    void GetTimeRange(float& min, float& max);
    // A sample of a channel at time t: the latest time, and the range when it grows.
    void TakeSample(float value, float time);
    MIREL_METHOD(AddChannel)
    MIREL_METHOD(RemoveChannel)
    MIREL_METHOD(AddEvent)
    MIREL_METHOD(GetEventsInWindow)
    MIREL_METHOD(TakeSample)

private:
    // The first event whose time is not below the time (after equal ones when `after`).
    int32_t EventPosition(float time, bool after);
};

class MonitorRegistry final : public System::Object
{
    MIREL_CLASS(MonitorRegistry, System::Object, "Game.Monitors", "MonitorRegistry")
    using MonitorList = System::Collections::Generic::List<Ref<Monitor>>;

    MIREL_FIELD(Ref<MonitorList>, monitors);
    MIREL_STATIC_FIELD_F(Ref<MonitorRegistry>, shared, Mirel::ScriptRuntime::kFieldPrivate);

    // Made on first use.
    static Ref<MonitorRegistry> get_Instance();
    Ref<MonitorList> get_Monitors() { return monitors; }
    void Add(Ref<Monitor> monitor);
    void Remove(Ref<Monitor> monitor);
    static void Unregister(Ref<Monitor> monitor);
    MIREL_METHOD(get_Instance)
    MIREL_METHOD(get_Monitors)
    MIREL_METHOD(Add)
    MIREL_METHOD(Remove)
    MIREL_METHOD(Unregister)
};

} // namespace Game::Monitors
