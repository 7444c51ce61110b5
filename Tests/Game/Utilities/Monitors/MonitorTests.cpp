// The monitor components' graphs and hub on the framework's headless engine: the channel ring and
// the monitor's range and events, the log hub's one subscription, and the components' refresh
// and sampling (called directly: the player is never the authoring tools, so every monitor
// component removes itself at the end of its first frame).
#include "Game/Utilities/Monitors/ComponentMonitor.h"
#include "Game/Utilities/Monitors/LogHub.h"
#include "Game/Utilities/Monitors/Monitor.h"
#include "Game/Utilities/Monitors/MonitorComponents.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "Tests/Game/Framework/FrameworkTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace monitor_test
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using Game::Monitors::AudioSourceMonitor;
using Game::Monitors::ComponentMonitor;
using Game::Monitors::LogHub;
using Game::Monitors::MonitorEntry;
using Game::Monitors::MonitorMemberCatalogue;
using Game::Monitors::LogMonitor;
using Game::Monitors::Monitor;
using Game::Monitors::MonitorChannel;
using Game::Monitors::MonitorRegistry;
using Game::Monitors::Rigidbody2DMonitor;
using Game::Monitors::RigidbodyMonitor;
using Game::Monitors::TransformMonitor;
using SR::Ref;

// The empty range: min at plus infinity and max at minus infinity, so the first sample compared
// against both becomes both.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Looks a monitor up by object identity, not by name, so two monitors with equal names stay
// distinct. The tests use it to see whether creating, disabling or unregistering has reached the
// shared registry.
bool Registered(const Ref<Monitor>& monitor)
{
    Ref<MonitorRegistry::MonitorList> list = MonitorRegistry::get_Instance()->get_Monitors();
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].Get() == monitor.Get())
            return true;
    return false;
}

// A component with a field of each kind a path may meet.
class Gauges final : public ME::MonoBehaviour
{
    MIREL_CLASS(Gauges, ME::MonoBehaviour, "MonitorTests", "Gauges")
    MIREL_FIELD(float, speed) = 2.5f;
    // Flagged private, yet the catalogue test expects it in the list and the path test expects its
    // value 7, so the flag must not hide a field from monitoring.
    MIREL_FIELD_F(int32_t, count, SR::kFieldPrivate) = 7;
    MIREL_FIELD(bool, on) = true;
    MIREL_FIELD(double, precise) = 0.25;
    // The three parts differ, so a path that picks the wrong axis shows: "offset.y" has to give
    // -4, not 1 or 2.
    MIREL_FIELD(ME::Vector3, offset) = ME::Vector3{1.0f, -4.0f, 2.0f};
    // A quarter turn about y: the half angle is 45 degrees, whose sine and cosine are both
    // 0.70710678. The path "turn.y" is sampled as an angle in degrees, so it gives 90 and not the
    // stored 0.707.
    MIREL_FIELD(ME::Quaternion, turn) = ME::Quaternion{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    // A string has no numeric value: the catalogue leaves this field out, and a path that names it
    // records NaN.
    MIREL_FIELD(Ref<System::String>, label) = System::String::New("x");
    // Stays null in these tests. The catalogue still lists it, since a path may lead through a
    // reference, but "next.speed" then finds no object and yields no sample.
    MIREL_FIELD(Ref<Gauges>, next);
};

void RegisterMonitorTestClasses(SR::AssemblyImage* image)
{
    SR::RegisterClass<Gauges>(image);
}

// What the engine does with every message once a script handler is defined (the headless test
// engine has no script manager to forward its own lines).
void Say(const char* text, ME::LogType type = ME::LogType::Log)
{
    // Calls the engine's log callback directly with an empty stack trace, so a message reaches the
    // hub's subscription without passing through the engine's own logger.
    ME::Application::ApplicationCallLogCallback(System::String::New(text), System::String::Empty(), type, true);
}

class MonitorTest : public framework_test::FrameworkTest
{
protected:
    // Googletest runs this once before the first test of the suite, so the registered classes are
    // shared by every test here.
    static void SetUpTestSuite() { OpenAssemblies("MonitorTests.dll", &RegisterMonitorTestClasses); }

    // A monitor component switched on again after its start-up removal disabled it; it still goes
    // at the end of the frame.
    template <class Component>
    Ref<Component> AddMonitor(const char* name)
    {
        Ref<ME::GameObject> object = MakeGameObject(name);
        Ref<Component> component = AddScript<Component>(object);
        // Tests call Refresh and the sampling methods themselves after this, before any Frame(),
        // because the end of a frame destroys the component.
        component->set_enabled(true);
        return component;
    }
};

TEST_F(MonitorTest, TheChannelKeepsTheLatestThousandSamplesInARing)
{
    // The constructor alone puts the monitor in the registry; no separate call registers it.
    Ref<Monitor> monitor = SR::New<Monitor>(Text("ring"));
    EXPECT_TRUE(Registered(monitor));
    // Likewise the channel adds itself to the monitor's list on construction, which the count of 1
    // below confirms.
    Ref<MonitorChannel> channel = SR::New<MonitorChannel>(monitor, Text("c"));
    ASSERT_EQ(monitor->channels->Count(), 1);
    EXPECT_EQ(channel->colour.r, 1.0f);
    // Places not yet written hold NaN, so a missing sample can be told from a recorded 0. Later
    // tests rely on this to see that nothing was sampled.
    EXPECT_TRUE(std::isnan((*channel->values)[999]));
    // Samples 0 to 999 fill places 0 to 999, after which the write index wraps back to 0.
    for (int i = 0; i < 1000; ++i)
        channel->Add(static_cast<float>(i));
    EXPECT_EQ(channel->writeIndex, 0);
    channel->Add(1000.0f);
    EXPECT_EQ((*channel->values)[0], 1000.0f) << "the 1001st sample overwrites the first";
    EXPECT_EQ((*channel->values)[1], 1.0f);
    EXPECT_EQ(channel->writeIndex, 1);
    // The sample 0 has just been overwritten by 1000, but the minimum stays 0: the range covers
    // what has been recorded, not just what the ring still holds.
    EXPECT_EQ(monitor->min, 0.0f);
    EXPECT_EQ(monitor->max, 1000.0f);
    // The other capacities: 0 counts on, -1 always writes the first place.
    channel->capacity = 0;
    // Written at place 1, where the index stood; it moves on to 2.
    channel->Add(1.0f);
    EXPECT_EQ(channel->writeIndex, 2);
    channel->capacity = -1;
    // The index was 2 before this call and ends at 0, whatever place came before.
    channel->Add(1.0f);
    EXPECT_EQ(channel->writeIndex, 0);
    channel->Remove();
    EXPECT_EQ(monitor->channels->Count(), 0);
    // The registry is shared between tests, so a monitor made by hand has to be taken out again by
    // hand.
    MonitorRegistry::Unregister(monitor);
    EXPECT_FALSE(Registered(monitor));
}

TEST_F(MonitorTest, OnlyAGrowingRangeFollowsTheSamples)
{
    struct Case
    {
        int32_t rangeMode;
        float min, max;
    };
    // Only mode 1 widens its range: the samples 3, -1, 5 take it from 3..3 to -1..3 and then
    // -1..5. Modes 0 and 2 keep the empty range they started with.
    const Case cases[] = {{0, kInfinity, -kInfinity}, {1, -1.0f, 5.0f}, {2, kInfinity, -kInfinity}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rangeMode);
        Ref<Monitor> monitor = SR::New<Monitor>(Text("range"));
        monitor->rangeMode = c.rangeMode;
        Ref<MonitorChannel> channel = SR::New<MonitorChannel>(monitor, Text("c"));
        for (float value : {3.0f, -1.0f, 5.0f})
            channel->Add(value);
        EXPECT_EQ(monitor->min, c.min);
        EXPECT_EQ(monitor->max, c.max);
        // The time of the latest sample is kept in every mode. The comparison can be exact because
        // no frame passes between the samples and this line.
        EXPECT_EQ(monitor->latestTime, ME::Time::get_time());
        MonitorRegistry::Unregister(monitor);
    }
}

TEST_F(MonitorTest, EventsStayInTimeOrderAndWindowsAndRangesReadThem)
{
    Ref<Monitor> monitor = SR::New<Monitor>(Text("events"));
    // Added out of order and with 2.0 twice: an insert has to find its place by time, and an equal
    // time must neither replace the earlier event nor be dropped.
    for (float time : {2.0f, 0.5f, 3.0f, 2.0f, 1.0f})
        monitor->AddEvent(time, SR::Box(time)->ToString());
    std::vector<float> times;
    for (int32_t i = 0; i < monitor->events->Count(); ++i)
        times.push_back((*monitor->events)[i]->time);
    EXPECT_EQ(times, (std::vector<float>{0.5f, 1.0f, 2.0f, 2.0f, 3.0f}));
    struct Case
    {
        float from, to;
        int count;
    };
    // Both ends of a window count: 1 to 2 finds 1, 2 and 2, and 3 to 3 finds the event at exactly
    // 3. The window 2.5 to 2.9 lies between two events and finds none.
    const Case cases[] = {{1.0f, 2.0f, 3}, {2.5f, 2.9f, 0}, {0.0f, 10.0f, 5}, {3.0f, 3.0f, 1}, {4.0f, 9.0f, 0}};
    for (const Case& c : cases)
    {
        // A new list for each window, so that no count depends on what an earlier window left
        // behind.
        Ref<Monitor::EventList> found = Monitor::EventList::New();
        monitor->GetEventsInWindow(found, c.from, c.to);
        EXPECT_EQ(found->Count(), c.count) << c.from << " to " << c.to;
    }
    float min = 0.0f, max = 0.0f;
    monitor->GetTimeRange(min, max);
    EXPECT_EQ(min, 0.5f);
    EXPECT_EQ(max, 3.0f);
    // Sample times widen it; values in a window exclude NaN.
    Ref<MonitorChannel> channel = SR::New<MonitorChannel>(monitor, Text("c"));
    // No frame runs before the reads below, so the three samples share this one time and the
    // window from now to now covers them all.
    const float now = ME::Time::get_time();
    // Goes into the ring like any other sample, but must not spoil the value range, which comes
    // out as -2 to 4.
    channel->Add(std::numeric_limits<float>::quiet_NaN());
    channel->Add(4.0f);
    channel->Add(-2.0f);
    monitor->GetTimeRange(min, max);
    // The engine clock's value isn't fixed by the test, so the expectation allows for both sides:
    // at 0.2 the minimum would become 0.2, at 7 the maximum would become 7.
    EXPECT_EQ(min, std::fmin(0.5f, now));
    EXPECT_EQ(max, std::fmax(3.0f, now));
    channel->GetValueRange(min, max, now, now);
    EXPECT_EQ(min, -2.0f);
    EXPECT_EQ(max, 4.0f);
    // A window that holds no samples gives back the inverted infinite range, so callers can
    // recognise "nothing found" by min being greater than max.
    channel->GetValueRange(min, max, now + 1.0f, now + 2.0f);
    EXPECT_EQ(min, kInfinity);
    EXPECT_EQ(max, -kInfinity);
    MonitorRegistry::Unregister(monitor);
}

TEST_F(MonitorTest, TheHubSubscribesOnceAndCallsEveryListenerWithTheMessage)
{
    std::vector<std::string> heard;
    // Both listeners capture the local vector by reference, and the hub is static. They must
    // therefore be removed before the test returns, or a later message would write to a dead
    // vector.
    Ref<ME::LogCallback> first = ME::LogCallback::FromLambda(
        [&heard](Ref<System::String> message, Ref<System::String>, ME::LogType type) {
            heard.push_back("1 " + message->ToUTF8() + " " + std::to_string(static_cast<int>(type)));
        });
    Ref<ME::LogCallback> second = ME::LogCallback::FromLambda(
        [&heard](Ref<System::String> message, Ref<System::String>, ME::LogType) { heard.push_back("2 " + message->ToUTF8()); });
    LogHub::AddListener(first);
    // Adding the same callback again has no effect: the count below is 2, not 3.
    LogHub::AddListener(first);
    LogHub::AddListener(second);
    EXPECT_EQ(LogHub::ListenerCount(), 2);
    Say("careful", ME::LogType::Warning);
    // One entry per listener, in the order they were added; 2 is the number of the Warning type. A
    // second subscription to the engine would show here as repeated entries.
    EXPECT_EQ(heard, (std::vector<std::string>{"1 careful 2", "2 careful"}));
    heard.clear();
    LogHub::RemoveListener(first);
    Say("note");
    EXPECT_EQ(heard, std::vector<std::string>{"2 note"});
    heard.clear();
    LogHub::RemoveListener(second);
    EXPECT_EQ(LogHub::ListenerCount(), 0);
    // With the last listener gone, a message passes without reaching either callback.
    Say("unheard");
    EXPECT_TRUE(heard.empty());
    // Subscribed again after the set was empty.
    LogHub::AddListener(second);
    Say("again");
    EXPECT_EQ(heard, std::vector<std::string>{"2 again"});
    LogHub::RemoveListener(second);
    TakeLog();
}

TEST_F(MonitorTest, TheLogMonitorRecordsWhatItsPrefixLetsThrough)
{
    struct Case
    {
        const char* prefix;
        std::vector<std::string> recorded;
    };
    // The prefix is a filter only: "[net]" drops "plain", but the recorded texts keep the prefix
    // in full. An empty prefix lets all three through.
    const Case cases[] = {{"", {"[net] up", "plain", "[net] down"}}, {"[net]", {"[net] up", "[net] down"}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prefix);
        Ref<LogMonitor> component = AddMonitor<LogMonitor>("Log");
        component->prefix = Text(c.prefix);
        // Has to follow the setting of the prefix, because the monitor's name is built from it:
        // with "[net]" it reads Debug.Log ("[net]").
        component->Refresh();
        ASSERT_FALSE(component->monitor.IsNull());
        // Handed straight to the component's handler, so the case tests the filter alone and not
        // the hub or the engine's forwarding.
        for (const char* message : {"[net] up", "plain", "[net] down"})
            component->OnLogMessage(Text(message), Text(""), ME::LogType::Log);
        std::vector<std::string> recorded;
        for (int32_t i = 0; i < component->monitor->events->Count(); ++i)
            recorded.push_back((*component->monitor->events)[i]->text->ToUTF8());
        EXPECT_EQ(recorded, c.recorded);
        EXPECT_EQ(component->monitor->name->ToUTF8(),
                  std::string(c.prefix).empty() ? "Debug.Log" : std::string("Debug.Log (\"") + c.prefix + "\")");
    }
    TakeLog();
}

TEST_F(MonitorTest, RotationsWrapIntoAFullTurn)
{
    // The result lies from 0 up to but not including 360. 725 less two turns is 5, -725 plus three
    // turns is 355, and a whole turn either way gives 0.
    const std::pair<float, float> cases[] = {{-30.0f, 330.0f}, {725.0f, 5.0f}, {0.0f, 0.0f},
                                             {360.0f, 0.0f},   {-360.0f, 0.0f}, {-725.0f, 355.0f}};
    for (const auto& [raw, wrapped] : cases)
        EXPECT_FLOAT_EQ(Rigidbody2DMonitor::WrapDegrees(raw), wrapped) << raw;

    Ref<Rigidbody2DMonitor> component = AddMonitor<Rigidbody2DMonitor>("Body2D");
    // Must be set before Refresh, which creates monitors just for the quantities that are switched
    // on.
    component->rotation->enabled = true;
    component->Refresh();
    Ref<MonitorChannel> curve = component->rotation->channelX;
    ASSERT_FALSE(curve.IsNull());
    EXPECT_EQ(component->rotation->monitor->rangeMode, Monitor::kGrowingRange);
    // The rotation is the third argument. Feeding values in here tests the wrapping without a 2D
    // body on the object.
    for (float raw : {-30.0f, 725.0f})
        component->SampleValues(0, 0, raw, 0, 0, 0);
    EXPECT_FLOAT_EQ((*curve->values)[0], 330.0f);
    EXPECT_FLOAT_EQ((*curve->values)[1], 5.0f);
    component->rotation->wrap = false;
    // With wrapping off, the raw angle goes into the curve as it is.
    component->SampleValues(0, 0, -30.0f, 0, 0, 0);
    EXPECT_FLOAT_EQ((*curve->values)[2], -30.0f);
    // The settings follow the grown range (copied before the newest sample).
    EXPECT_FLOAT_EQ(component->rotation->min, 0.0f);
    // The -30 just recorded isn't in the settings yet: they were copied while the range was still
    // 0 to 360, which the wrapped samples 330 and 5 had not widened.
    EXPECT_FLOAT_EQ(component->rotation->max, 360.0f);
    TakeLog();
}

TEST_F(MonitorTest, RefreshFollowsTheSwitchesAndTheComponentsActivity)
{
    Ref<TransformMonitor> component = AddMonitor<TransformMonitor>("Moved");
    Ref<ME::GameObject> object = component->get_gameObject();
    EXPECT_TRUE(component->position->monitor.IsNull()) << "every quantity starts off";
    component->position->enabled = true;
    // One axis off, so Refresh creates two curves and leaves channelZ null.
    component->position->z = false;
    component->Refresh();
    // The extra reference lets the test examine the monitor after the component has let go of it.
    Ref<Monitor> monitor = component->position->monitor;
    ASSERT_FALSE(monitor.IsNull());
    EXPECT_TRUE(Registered(monitor));
    EXPECT_EQ(monitor->name->ToUTF8(), "Transform position (world)");
    EXPECT_EQ(monitor->gameObject.Get(), object.Get());
    EXPECT_EQ(monitor->channels->Count(), 2);
    EXPECT_TRUE(component->position->channelZ.IsNull());

    object->get_transform()->set_position(ME::Vector3{1.0f, 2.0f, 3.0f});
    component->Sample();
    EXPECT_EQ((*component->position->channelX->values)[0], 1.0f);
    EXPECT_EQ((*component->position->channelY->values)[0], 2.0f);

    component->position->z = true;
    component->position->x = false;
    component->Refresh();
    EXPECT_EQ(component->position->monitor.Get(), monitor.Get()) << "kept while it records";
    EXPECT_TRUE(component->position->channelX.IsNull());
    EXPECT_FALSE(component->position->channelZ.IsNull());
    // Still 2, but not the same two: the x curve was taken out and a z curve added to the same
    // monitor.
    EXPECT_EQ(monitor->channels->Count(), 2);

    // Disabling takes effect at once, without another Refresh: the component drops its monitor,
    // the registry forgets it and its curves are detached.
    component->set_enabled(false);
    EXPECT_TRUE(component->position->monitor.IsNull());
    EXPECT_FALSE(Registered(monitor));
    EXPECT_EQ(monitor->channels->Count(), 0);
    TakeLog();
}

TEST_F(MonitorTest, AMissingRigidBodyWarnsOnceAndRecordsNothing)
{
    Ref<RigidbodyMonitor> component = AddMonitor<RigidbodyMonitor>("NoBody");
    component->position->enabled = true;
    component->Refresh();
    component->Sample();
    // The second sample is what could repeat the warning; missingWarned is set by then and keeps
    // it to one.
    component->Sample();
    const std::string log = TakeLog();
    size_t warnings = 0;
    // Counts the occurrences of the warning, resuming one character past each hit until find
    // reports none.
    for (size_t at = log.find(RigidbodyMonitor::kMissingBody); at != std::string::npos;
         at = log.find(RigidbodyMonitor::kMissingBody, at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << log;
    EXPECT_TRUE(component->missingWarned);
    // Without a body the curve's first place must stay NaN; a 0 there would look like a real
    // position.
    EXPECT_TRUE(std::isnan((*component->position->channelX->values)[0]));
}

// A live rigid body's position, velocity and spin reach the monitor's curves, one sample a call.
TEST_F(MonitorTest, TheRigidbodyMonitorSamplesALiveBody)
{
    framework_test::PhysicsWorld world;
    // The world is installed before the body is added and uninstalled after the object is
    // destroyed, so the body never outlives the world it lives in.
    world.Install();
    Ref<ME::GameObject> object = MakeGameObject("Body");
    Ref<ME::Rigidbody> body = object->AddComponent<ME::Rigidbody>();
    // Keeps gravity from altering the velocities the test sets.
    body->set_useGravity(false);
    // AddMonitor would make an object of its own; the component has to sit on the same object as
    // the body it samples.
    Ref<RigidbodyMonitor> component = AddScript<RigidbodyMonitor>(object);
    component->set_enabled(true);
    component->position->enabled = true;
    component->velocity->enabled = true;
    component->angularVelocity->enabled = true;
    component->Refresh();
    body->set_position(ME::Vector3{1.0f, 2.0f, 3.0f});
    body->set_velocity(ME::Vector3{0.0f, -4.0f, 2.0f});
    body->set_angularVelocity(ME::Vector3{0.0f, 0.0f, 1.0f});
    component->Sample();
    body->set_velocity(ME::Vector3{5.0f, 0.0f, 0.0f});
    component->Sample();
    const auto at = [](const Ref<MonitorChannel>& channel, int32_t index) { return (*channel->values)[index]; };
    EXPECT_FLOAT_EQ(at(component->position->channelX, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(component->position->channelY, 0), 2.0f);
    // Place 1 is the second sample. The position was set once and no frame has moved the body, so
    // z is still 3.
    EXPECT_FLOAT_EQ(at(component->position->channelZ, 1), 3.0f);
    EXPECT_FLOAT_EQ(at(component->velocity->channelY, 0), -4.0f);
    EXPECT_FLOAT_EQ(at(component->velocity->channelZ, 0), 2.0f);
    EXPECT_FLOAT_EQ(at(component->velocity->channelX, 1), 5.0f);
    EXPECT_FLOAT_EQ(at(component->velocity->channelY, 1), 0.0f);
    EXPECT_FLOAT_EQ(at(component->angularVelocity->channelZ, 0), 1.0f);
    EXPECT_FALSE(component->missingWarned);
    ME::Object::DestroyImmediate(Ref<ME::Object>(object.Get()), false);
    world.Uninstall();
    TakeLog();
}

// Builds an entry whose path has one name per step: {"offset", "y"} means the field offset, then
// its part y.
Ref<MonitorEntry> Entry(std::initializer_list<const char*> names)
{
    Ref<MonitorEntry> entry = SR::New<MonitorEntry>();
    entry->path = MonitorEntry::NameArray::New(static_cast<int32_t>(names.size()));
    int32_t i = 0;
    for (const char* name : names)
        (*entry->path)[i++] = Text(name);
    return entry;
}

TEST_F(MonitorTest, TheCatalogueListsTheSampleableFieldsOfAType)
{
    auto labels = [](Ref<System::Type> type) {
        std::vector<std::string> out;
        Ref<MonitorMemberCatalogue::LabelArray> found = MonitorMemberCatalogue::GetLabels(type);
        for (int32_t i = 0; i < found->GetLength(); ++i)
            out.push_back((*found)[i]->ToUTF8());
        return out;
    };
    // Fields come in the order of declaration, the private count among them. The string label is
    // missing; the reference next is present because its own fields can be reached through it.
    EXPECT_EQ(labels(SR::TypeOf<Gauges>()), (std::vector<std::string>{"speed: float", "count: int", "on: bool",
                                                                     "precise: double", "offset: Vector3",
                                                                     "turn: Quaternion", "next: Gauges"}));
    // There is no w, in keeping with the sampling of a quaternion as angles in degrees about x, y
    // and z.
    EXPECT_EQ(labels(SR::TypeOf<ME::Quaternion>()), (std::vector<std::string>{"x: float", "y: float", "z: float"}));
    EXPECT_EQ(labels(SR::TypeOf<ME::Vector3>()), (std::vector<std::string>{"x: float", "y: float", "z: float"}));
}

// Each path's sample, or none.
TEST_F(MonitorTest, TheComponentMonitorSamplesTheEndsOfItsPaths)
{
    Ref<Gauges> gauges = AddScript<Gauges>(MakeGameObject("Gauges"));
    Ref<ComponentMonitor> component = AddMonitor<ComponentMonitor>("Watcher");
    component->target = Ref<ME::Component>(gauges.Get());
    struct Case
    {
        // The names live as long as the array below because it is initialised in place. A Case
        // copied out of a temporary, into a vector for instance, would be left with a dangling
        // path.
        std::initializer_list<const char*> path;
        bool sampled;
        float value;
    };
    // A path yields a sample when it ends at a number or a bool, with true recorded as 1. An
    // unknown name, a string, a step through a null reference and a whole vector such as "offset"
    // yield none.
    const Case cases[] = {
        {{"speed"}, true, 2.5f},         {{"count"}, true, 7.0f},         {{"on"}, true, 1.0f},
        {{"precise"}, true, 0.25f},      {{"offset", "y"}, true, -4.0f},  {{"turn", "y"}, true, 90.0f},
        {{"missing"}, false, 0.0f},      {{"label"}, false, 0.0f},        {{"next", "speed"}, false, 0.0f},
        {{"offset"}, false, 0.0f},
    };
    for (const Case& c : cases)
        component->entries->Add(Entry(c.path));
    // Gives every entry its channel, so it has to come before Sample and before the channels are
    // read.
    component->Refresh();
    ASSERT_FALSE(component->monitor.IsNull());
    EXPECT_EQ(component->monitor->name->ToUTF8(), "Gauges");
    // Paths that can't be sampled get a curve too; theirs simply records NaN.
    EXPECT_EQ(component->monitor->channels->Count(), static_cast<int32_t>(std::size(cases)));
    component->Sample();
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i)
    {
        Ref<MonitorEntry> entry = (*component->entries)[i];
        SCOPED_TRACE(entry->ToText()->ToUTF8());
        // Entry and case share an index because the entries were added in the order of the cases.
        const float recorded = (*entry->channel->values)[0];
        if (cases[i].sampled)
            EXPECT_NEAR(recorded, cases[i].value, 1e-3f);
        else
            EXPECT_TRUE(std::isnan(recorded));
    }
    // Entry 4 is {"offset", "y"}: the curve takes its name from the path's steps joined with a
    // dot.
    EXPECT_EQ((*component->entries)[4]->channel->name->ToUTF8(), "offset.y");
    TakeLog();
}

TEST_F(MonitorTest, ARemovedEntryLosesItsCurveAtTheNextRefresh)
{
    Ref<Gauges> gauges = AddScript<Gauges>(MakeGameObject("Gauges"));
    Ref<ComponentMonitor> component = AddMonitor<ComponentMonitor>("Watcher");
    component->target = Ref<ME::Component>(gauges.Get());
    component->entries->Add(Entry({"speed"}));
    component->entries->Add(Entry({"count"}));
    component->Refresh();
    Ref<Monitor> monitor = component->monitor;
    // The curve of "count", held so the test can check that the survivor is this same object with
    // its samples and not a newly made one.
    Ref<MonitorChannel> kept = (*component->entries)[1]->channel;
    // Changes the entry list alone; the monitor learns of it when Refresh compares its curves with
    // the entries.
    component->entries->RemoveAt(0);
    EXPECT_EQ(monitor->channels->Count(), 2) << "until the refresh";
    component->Refresh();
    ASSERT_EQ(monitor->channels->Count(), 1);
    EXPECT_EQ((*monitor->channels)[0].Get(), kept.Get());
    // Without a target there is nothing to record, so Refresh drops the monitor and unregisters
    // it, though an entry is still listed.
    component->target = nullptr;
    component->Refresh();
    EXPECT_TRUE(component->monitor.IsNull());
    EXPECT_FALSE(Registered(monitor));
    TakeLog();
}

TEST_F(MonitorTest, TheAudioMonitorTakesItsPitchSettingsAndStopsWithoutASource)
{
    Ref<AudioSourceMonitor> component = AddMonitor<AudioSourceMonitor>("Silent");
    component->recordPitch = true;
    component->recordVolume = true;
    component->Refresh();
    ASSERT_FALSE(component->pitch->monitor.IsNull());
    Ref<Monitor> pitch = component->pitch->monitor;
    EXPECT_EQ(pitch->name->ToUTF8(), "Audio pitch");
    // Pitch starts with the range 0 to 2 and may grow past it, while volume keeps a fixed range
    // with 1 as its top.
    EXPECT_EQ(pitch->rangeMode, Monitor::kGrowingRange);
    EXPECT_EQ(pitch->min, 0.0f);
    EXPECT_EQ(pitch->max, 2.0f);
    Ref<Monitor> volume = component->volume->monitor;
    ASSERT_FALSE(volume.IsNull());
    EXPECT_EQ(volume->rangeMode, Monitor::kFixedRange);
    EXPECT_EQ(volume->max, 1.0f);
    // Recording of the playing state was not switched on, so Refresh made no monitor for it.
    EXPECT_TRUE(component->playing->monitor.IsNull());
    // Called by hand, without running a frame. It finds no audio source on the object, logs the
    // warning and disables the component, which takes the monitors out of the registry.
    component->Start();
    EXPECT_NE(TakeLog().find(AudioSourceMonitor::kMissingSource), std::string::npos);
    EXPECT_FALSE(component->get_enabled());
    EXPECT_FALSE(Registered(pitch)) << "disabling unregisters";
}

// In the player (never the authoring tools) a monitor component goes at the end of its first
// frame, and its monitors with it.
TEST_F(MonitorTest, OutsideTheAuthoringToolsTheComponentsRemoveThemselves)
{
    // Everything below depends on this being true; where it is false the component would outlive
    // the frame, so the test stops here.
    ASSERT_TRUE(Game::Monitors::MonitorRemovesItself());
    Ref<TransformMonitor> component = AddMonitor<TransformMonitor>("Removed");
    component->scale->enabled = true;
    component->Refresh();
    Ref<Monitor> monitor = component->scale->monitor;
    ASSERT_FALSE(monitor.IsNull());
    EXPECT_EQ(monitor->name->ToUTF8(), "Transform scale (local)");
    Frame();
    // The test's reference is still set after the removal, so it is the engine that has to be
    // asked whether the object lives.
    EXPECT_FALSE(ME::EngineObjectIsAlive(Ref<ME::Object>(component.Get())));
    EXPECT_FALSE(Registered(monitor));
    TakeLog();
}
} // namespace monitor_test
