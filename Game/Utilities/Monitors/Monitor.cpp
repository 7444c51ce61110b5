/*
 * Records graph data in memory: a channel stamps each value with engine time, stores it in its
 * ring and passes it to its monitor, which tracks the latest time and, in the growing mode, the
 * value range. Text events sit beside the channels in a list kept in time order, so a look-up can
 * search by halves. A monitor registers itself on construction and stays listed until it is
 * unregistered, so letting go of a reference is not enough.
 */
#include "Game/Utilities/Monitors/Monitor.h"

#include "ScriptAPI/Core/Time.h"

#include <cmath>
#include <limits>

namespace Game::Monitors
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Compares by identity, not content, and removes the first match; an absent item leaves the list
// as it is.
template <class T>
void RemoveFromList(System::Collections::Generic::List<Ref<T>>& list, T* item)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].Get() == item)
        {
            list.RemoveAt(i);
            return;
        }
}

template <class T>
bool ListContains(System::Collections::Generic::List<Ref<T>>& list, T* item)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].Get() == item)
            return true;
    return false;
}
} // namespace

// The index must be 0 to 5, as nothing here checks it. Bytes become fractions: index 0 has red 123
// / 255, about 0.48.
ME::Color MonitorPalette::Get(int32_t index)
{
    static constexpr float kColours[6][3] = {{123, 158, 6}, {53, 136, 167}, {204, 113, 0},
                                             {114, 104, 13}, {198, 162, 6}, {136, 41, 7}};
    const float* rgb = kColours[index];
    return ME::Color{rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
}

MonitorChannel::MonitorChannel(Ref<Monitor> owner, Ref<System::String> channelName, ME::Color channelColour)
{
    monitor = owner;
    name = channelName;
    colour = channelColour;
    values = Samples::New(capacity);
    times = Samples::New(capacity);
    // NaN marks a slot as unwritten. With zeros, an unused slot would count as a sample of 0 at
    // time 0.
    for (int32_t i = 0; i < capacity; ++i)
    {
        (*values)[i] = std::numeric_limits<float>::quiet_NaN();
        (*times)[i] = std::numeric_limits<float>::quiet_NaN();
    }
    if (!owner.IsNull())
        owner->AddChannel(Ref<MonitorChannel>(this));
}

MonitorChannel::MonitorChannel(Ref<Monitor> owner, Ref<System::String> channelName)
    : MonitorChannel(owner, channelName, ME::Color{1.0f, 0.0f, 0.0f, 1.0f})
{
}

// Writes at writeIndex, then moves it round the ring: after slot 999 comes (999 + 1) % 1000 = 0,
// so the 1,001st sample overwrites the oldest.
void MonitorChannel::Add(float value)
{
    const float time = ME::Time::get_time();
    (*values)[writeIndex] = value;
    (*times)[writeIndex] = time;
    if (!monitor.IsNull())
        monitor->TakeSample(value, time);
    if (capacity == 0)
        writeIndex = writeIndex + 1;
    else if (capacity == -1)
        writeIndex = 0;
    else
        writeIndex = (writeIndex + 1) % capacity;
}

// The channel keeps its monitor reference, so a later Add would still move that monitor's latest
// time and range.
void MonitorChannel::Remove()
{
    if (!monitor.IsNull())
        monitor->RemoveChannel(Ref<MonitorChannel>(this));
}

void MonitorChannel::GetValueRange(float& min, float& max, float from, float to)
{
    min = kInfinity;
    max = -kInfinity;
    for (int32_t i = 0; i < values->GetLength(); ++i)
    {
        const float time = (*times)[i];
        const float value = (*values)[i];
        // A NaN stamp fails both comparisons, so the negated test also drops the slots not yet
        // written.
        if (!(time >= from && time <= to) || std::isnan(value))
            continue;
        min = std::fmin(min, value);
        max = std::fmax(max, value);
    }
}

Monitor::Monitor(Ref<System::String> graphName)
{
    name = graphName;
    min = kInfinity;
    max = -kInfinity;
    channels = ChannelList::New();
    events = EventList::New();
    probe = SR::New<MonitorEvent>();
    MonitorRegistry::get_Instance()->Add(Ref<Monitor>(this));
}

void Monitor::AddChannel(Ref<MonitorChannel> channel)
{
    if (!channel.IsNull() && !ListContains(*channels, channel.Get()))
        channels->Add(channel);
}

void Monitor::RemoveChannel(Ref<MonitorChannel> channel)
{
    RemoveFromList(*channels, channel.Get());
}

// Binary search over the ordered events. With times 1, 2, 2, 5 and a time of 2, the result is 1,
// or 3 when `after` is set; a time past the last event gives the count.
int32_t Monitor::EventPosition(float time, bool after)
{
    probe->time = time;
    int32_t low = 0;
    int32_t high = events->Count();
    while (low < high)
    {
        const int32_t middle = low + (high - low) / 2;
        const float at = (*events)[middle]->time;
        if (at < probe->time || (after && at == probe->time))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void Monitor::AddEvent(float time, Ref<System::String> text)
{
    Ref<MonitorEvent> event = SR::New<MonitorEvent>();
    event->time = time;
    event->text = text;
    const int32_t position = EventPosition(time, true);
    events->Add(event);
    // The append only makes room; later events then move up one. Adding time 2 to 1, 2, 5 has
    // position 2, so 5 moves to index 3 and the new event takes index 2.
    for (int32_t i = events->Count() - 1; i > position; --i)
        (*events)[i] = (*events)[i - 1];
    (*events)[position] = event;
}

void Monitor::GetEventsInWindow(Ref<EventList> output, float from, float to)
{
    for (int32_t i = EventPosition(from, false); i < events->Count() && (*events)[i]->time <= to; ++i)
        output->Add((*events)[i]);
}

void Monitor::GetTimeRange(float& rangeMin, float& rangeMax)
{
    rangeMin = kInfinity;
    rangeMax = -kInfinity;
    for (int32_t i = 0; i < events->Count(); ++i)
    {
        rangeMin = std::fmin(rangeMin, (*events)[i]->time);
        rangeMax = std::fmax(rangeMax, (*events)[i]->time);
    }
    // Each slot is read, because a ring that has wrapped is no longer in time order.
    for (int32_t c = 0; c < channels->Count(); ++c)
    {
        Ref<MonitorChannel::Samples> times = (*channels)[c]->times;
        for (int32_t i = 0; i < times->GetLength(); ++i)
        {
            if (std::isnan((*times)[i]))
                continue;
            rangeMin = std::fmin(rangeMin, (*times)[i]);
            rangeMax = std::fmax(rangeMax, (*times)[i]);
        }
    }
}

void Monitor::TakeSample(float value, float time)
{
    latestTime = time;
    if (rangeMode == kGrowingRange)
    {
        // fmin and fmax pass over a NaN argument, so a NaN sample leaves the range unchanged.
        min = std::fmin(min, value);
        max = std::fmax(max, value);
    }
}

Ref<MonitorRegistry> MonitorRegistry::get_Instance()
{
    // The list is made here, not by a constructor, so a registry created any other way would start
    // without one.
    if (shared.IsNull())
    {
        shared = SR::New<MonitorRegistry>();
        shared->monitors = MonitorList::New();
    }
    return shared;
}

void MonitorRegistry::Add(Ref<Monitor> monitor)
{
    monitors->Add(monitor);
}

void MonitorRegistry::Remove(Ref<Monitor> monitor)
{
    RemoveFromList(*monitors, monitor.Get());
}

void MonitorRegistry::Unregister(Ref<Monitor> monitor)
{
    get_Instance()->Remove(monitor);
}

} // namespace Game::Monitors
