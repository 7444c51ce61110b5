/*
 * Turns the state of game objects into monitors and channels. In most components Refresh brings
 * the monitors in line with the settings and the active state, and Sample, called from the update
 * methods, reads the engine values and hands them to a MonitorQuantity per graph. The log
 * component has no curves: messages reach it through LogHub and become events. Settings flow to
 * the monitor on Refresh and its range flows back on Sample, so a changed setting needs a Refresh
 * before it counts. Removal on quitting or destruction matters because the registry would
 * otherwise keep listing the monitors.
 */
#include "Game/Utilities/Monitors/MonitorComponents.h"

#include "Game/Utilities/Monitors/LogHub.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/Rigidbody.h"
#include "ScriptAPI/Physics/Rigidbody2D.h"

#include <cmath>
#include <string>

namespace Game::Monitors
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

// Same order as the channel slots in MonitorQuantity::Refresh. The 2D monitor shares the table and
// takes its first two names.
const char* const kXYZ[] = {"x", "y", "z"};
constexpr const char* kRigidbodyPosition = "Rigidbody position";
constexpr const char* kRigidbodyRotation = "Rigidbody rotation";
constexpr const char* kRigidbodyVelocity = "Rigidbody velocity";
constexpr const char* kRigidbodyAngularVelocity = "Rigidbody angular velocity";

// Palette indices by curve position: x, y and z give 5, 0 and 1.
const int32_t kCurveColours[] = {MonitorPalette::kX, MonitorPalette::kY, MonitorPalette::kZ};

// A monitor's own objects go with the component; destroying one outside the tools is all it does.
bool RemoveOutsideTools(ME::MonoBehaviour* component)
{
    if (!MonitorRemovesItself())
        return false;
    // Passes the component, not its game object, so the object and its other components are left
    // alone.
    ME::Object::ObjectDestroyOneArg(Ref<ME::Object>(component));
    return true;
}

void Vector(float* out, const ME::Vector3& value)
{
    out[0] = value.x;
    out[1] = value.y;
    out[2] = value.z;
}

// The three transform names: a label, a space word and a closing text.
std::string TransformName(const char* label, const char* word)
{
    return std::string("Transform ") + label + " (" + word + ")";
}
} // namespace

bool MonitorRemovesItself()
{
    return ME::Application::get_isPlaying() && !ME::Application::get_isEditor();
}

// `enabled` and the x, y and z switches keep their field defaults, so a new quantity is off but
// would record all its curves once switched on.
Ref<MonitorQuantity> MonitorQuantity::Make(int32_t mode, float rangeMin, float rangeMax, int32_t spaceSetting)
{
    Ref<MonitorQuantity> quantity = SR::New<MonitorQuantity>();
    quantity->rangeMode = mode;
    quantity->min = rangeMin;
    quantity->max = rangeMax;
    quantity->space = spaceSetting;
    return quantity;
}

// Ends the recording but keeps the settings, so a later Refresh can start again with a new monitor
// and empty channels. A second call finds nulls and does nothing.
void MonitorQuantity::Drop()
{
    if (!monitor.IsNull())
        MonitorRegistry::Unregister(monitor);
    // The loop goes over pointers to the fields, since the assignment below must clear the fields
    // themselves and not copies.
    for (Ref<MonitorChannel>* channel : {&channelX, &channelY, &channelZ})
    {
        if (!channel->IsNull())
            (*channel)->Remove();
        *channel = nullptr;
    }
    monitor = nullptr;
}

// Safe to repeat: an existing monitor and its wanted channels are kept with their samples, and
// just the differences are made or removed. `channelNames` needs no more than `curves` entries, as
// later ones are not read.
void MonitorQuantity::Refresh(bool active, const char* monitorName, Ref<ME::GameObject> owner,
                              const char* const* channelNames, int32_t curves)
{
    if (!enabled || !active)
    {
        Drop();
        return;
    }
    // The name and owner are set on creation alone; the range below is written on each refresh.
    if (monitor.IsNull())
    {
        monitor = SR::New<Monitor>(Text(monitorName));
        monitor->gameObject = owner;
    }
    // Overwrites the monitor's range with the settings. Growth from earlier samples survives as
    // far as Sample has copied it back into them.
    monitor->rangeMode = rangeMode;
    monitor->min = min;
    monitor->max = max;
    // A single value ignores the x switch, so `enabled` alone decides. With two curves and y off,
    // x records, y does not, and z is ruled out by the `i < curves` test.
    const bool switches[] = {curves == 1 || x, y, z};
    Ref<MonitorChannel>* slots[] = {&channelX, &channelY, &channelZ};
    for (int32_t i = 0; i < 3; ++i)
    {
        Ref<MonitorChannel>& channel = *slots[i];
        const bool wanted = i < curves && switches[i];
        if (wanted && channel.IsNull())
            channel = SR::New<MonitorChannel>(monitor, Text(channelNames[i]),
                                              MonitorPalette::Get(curves == 1 ? MonitorPalette::kSingle : kCurveColours[i]));
        else if (!wanted && !channel.IsNull())
        {
            channel->Remove();
            channel = nullptr;
        }
    }
}

// `values` must hold at least `curves` numbers, in x, y, z order; a switched-off curve has a null
// channel and its number is skipped.
void MonitorQuantity::Sample(const float* values, int32_t curves)
{
    if (monitor.IsNull())
        return;
    // Read before the new values are added, so the settings trail by one call: with a growing
    // range of 0 to 2, a sample of 3 raises the monitor's maximum to 3 at once, and this copy
    // follows on the next Sample.
    min = monitor->min;
    max = monitor->max;
    Ref<MonitorChannel> slots[] = {channelX, channelY, channelZ};
    for (int32_t i = 0; i < curves; ++i)
        if (!slots[i].IsNull())
            slots[i]->Add(values[i]);
}

// --- AudioSourceMonitor ---

void AudioSourceMonitor::Awake()
{
    RemoveOutsideTools(this);
}

// `volume` stands for all three quantities: they are made together, so one null test is enough
// here and in Sample. Refresh calls this first because OnEnable may need them before Start.
void AudioSourceMonitor::MakeQuantities()
{
    if (!volume.IsNull())
        return;
    volume = MonitorQuantity::Make(Monitor::kFixedRange, 0.0f, 1.0f);
    pitch = MonitorQuantity::Make(pitchRangeMode, pitchMin, pitchMax);
    playing = MonitorQuantity::Make(Monitor::kFixedRange, 0.0f, 1.0f);
}

void AudioSourceMonitor::Start()
{
    Refresh();
    source = GetComponent<ME::AudioSource>();
    if (source.IsNull())
    {
        ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kMissingSource).Get()),
                                              Ref<ME::Object>(this));
        // Once OnDisable runs, its Refresh sees an inactive component and drops the monitors made
        // at the top of Start.
        set_enabled(false);
    }
}

void AudioSourceMonitor::Refresh()
{
    MakeQuantities();
    const bool active = get_isActiveAndEnabled();
    // The component's own fields are the settings here; the quantities are working copies,
    // rewritten on each refresh.
    volume->enabled = recordVolume;
    pitch->enabled = recordPitch;
    playing->enabled = recordPlaying;
    pitch->rangeMode = pitchRangeMode;
    pitch->min = pitchMin;
    pitch->max = pitchMax;
    const char* volumeName[] = {"volume"};
    const char* pitchName[] = {"pitch"};
    const char* playingName[] = {"playing"};
    volume->Refresh(active, "Audio volume", get_gameObject(), volumeName, 1);
    pitch->Refresh(active, "Audio pitch", get_gameObject(), pitchName, 1);
    playing->Refresh(active, "Audio playing", get_gameObject(), playingName, 1);
    // Each in its own colour: pitch and playing are not x curves.
    if (!pitch->channelX.IsNull())
        pitch->channelX->colour = MonitorPalette::Get(0);
    // Must follow the Refresh calls, which create a single curve in the kSingle colour. A null
    // channel means the quantity is not recording.
    if (!playing->channelX.IsNull())
        playing->channelX->colour = MonitorPalette::Get(2);
}

void AudioSourceMonitor::Update()
{
    if (ME::Application::get_isPlaying())
        Sample();
}

void AudioSourceMonitor::Sample()
{
    if (source.IsNull() || volume.IsNull())
        return;
    const float level = source->get_volume();
    volume->Sample(&level, 1);
    const float rate = source->get_pitch();
    pitch->Sample(&rate, 1);
    // The pitch settings follow a growing range; volume and playing keep their fixed one.
    pitchMin = pitch->min;
    // Without this copy the next Refresh would put the old limits back over the grown range. It
    // also means a new pitchMin or pitchMax is lost unless Refresh runs before the next Sample.
    pitchMax = pitch->max;
    // The yes-or-no state becomes a curve of 1 and 0, matching the fixed range of 0 to 1.
    const float on = source->get_isPlaying() ? 1.0f : 0.0f;
    playing->Sample(&on, 1);
}

// The quantities are null if no Refresh has run yet, hence the test.
void AudioSourceMonitor::RemoveMonitors()
{
    for (Ref<MonitorQuantity>* quantity : {&volume, &pitch, &playing})
        if (!quantity->IsNull())
            (*quantity)->Drop();
}

// --- LogMonitor ---

void LogMonitor::Awake()
{
    RemoveOutsideTools(this);
}

// Listening starts in play mode only. The bound callback is kept in `listener` so that OnDestroy
// can hand the hub the same object that was added.
void LogMonitor::Start()
{
    Refresh();
    if (ME::Application::get_isPlaying())
    {
        if (listener.IsNull())
            listener = ME::LogCallback::Bind<&LogMonitor::OnLogMessage>(Ref<LogMonitor>(this));
        LogHub::AddListener(listener);
    }
}

// Disabling drops the monitor but does not leave the hub; OnLogMessage ignores messages while
// there is no monitor.
void LogMonitor::Refresh()
{
    if (!get_isActiveAndEnabled())
    {
        RemoveMonitor();
        return;
    }
    if (monitor.IsNull())
    {
        monitor = SR::New<Monitor>(Text(kTitle));
        monitor->gameObject = get_gameObject();
    }
    // A prefix of AI gives the title Debug.Log ("AI"). This runs on each refresh, so a changed
    // prefix shows after the next one.
    if (!prefix.IsNull() && prefix->get_Length() > 0)
        monitor->name = System::String::Concat(Text(kPrefixedTitleStart), prefix, Text(kPrefixedTitleEnd));
}

void LogMonitor::Update()
{
    // With no channel there is no TakeSample to move the latest time, and AddEvent does not touch
    // it, so it is advanced here even when no message arrives.
    if (ME::Application::get_isPlaying() && !monitor.IsNull())
        monitor->latestTime = ME::Time::get_time();
}

void LogMonitor::RemoveMonitor()
{
    if (!monitor.IsNull())
        MonitorRegistry::Unregister(monitor);
    monitor = nullptr;
}

void LogMonitor::OnDestroy()
{
    RemoveMonitor();
    // `listener` is null when Start never ran or ran outside play mode.
    if (!listener.IsNull())
        LogHub::RemoveListener(listener);
}

void LogMonitor::OnLogMessage(Ref<System::String> message, Ref<System::String>, ME::LogType)
{
    if (monitor.IsNull())
        return;
    // With the prefix AI, "AI: idle" is recorded and "Net: AI" is not. A null message is refused
    // when a prefix is set, and becomes an event without text when none is.
    if (!prefix.IsNull() && prefix->get_Length() > 0 && (message.IsNull() || !message->StartsWith(prefix)))
        return;
    monitor->AddEvent(ME::Time::get_time(), message);
}

// --- RigidbodyMonitor ---

void RigidbodyMonitor::Awake()
{
    RemoveOutsideTools(this);
}

void RigidbodyMonitor::Refresh()
{
    const bool active = get_isActiveAndEnabled();
    position->Refresh(active, kRigidbodyPosition, get_gameObject(), kXYZ, 3);
    rotation->Refresh(active, kRigidbodyRotation, get_gameObject(), kXYZ, 3);
    velocity->Refresh(active, kRigidbodyVelocity, get_gameObject(), kXYZ, 3);
    angularVelocity->Refresh(active, kRigidbodyAngularVelocity, get_gameObject(), kXYZ, 3);
}

void RigidbodyMonitor::Update()
{
    // This test and the one in FixedUpdate are opposites, so one setting never samples in both.
    if (sampleIn == kSampleInUpdate)
        Sample();
}

void RigidbodyMonitor::FixedUpdate()
{
    if (sampleIn != kSampleInUpdate)
        Sample();
}

void RigidbodyMonitor::Sample()
{
    // Looked up on each call, so a body added later is picked up without a Refresh.
    Ref<ME::Rigidbody> body = GetComponent<ME::Rigidbody>();
    if (body.IsNull())
    {
        // The flag limits the warning to one; it is not reset when a body is found.
        if (!missingWarned)
            ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kMissingBody).Get()), Ref<ME::Object>(this));
        missingWarned = true;
        return;
    }
    float values[3];
    Vector(values, body->get_position());
    position->Sample(values, 3);
    // A quaternion has four components and the graph three curves, so the rotation is recorded as
    // Euler angles.
    Vector(values, body->get_rotation().QuaternionGetEulerAngles());
    rotation->Sample(values, 3);
    Vector(values, body->get_velocity());
    velocity->Sample(values, 3);
    Vector(values, body->get_angularVelocity());
    angularVelocity->Sample(values, 3);
}

void RigidbodyMonitor::RemoveMonitors()
{
    for (const Ref<MonitorQuantity>& quantity : {position, rotation, velocity, angularVelocity})
        if (!quantity.IsNull())
            quantity->Drop();
}

// --- Rigidbody2DMonitor ---

float Rigidbody2DMonitor::WrapDegrees(float degrees)
{
    // 450 gives 90 and 360 gives 0.
    if (degrees > 0.0f)
        return std::fmod(degrees, 360.0f);
    // fmod keeps the sign of its first argument and would leave -90 as it is. Rounding down gives
    // floor(-0.25) = -1, so -90 becomes -90 + 360 = 270.
    return degrees - 360.0f * std::floor(degrees / 360.0f);
}

void Rigidbody2DMonitor::Awake()
{
    RemoveOutsideTools(this);
}

void Rigidbody2DMonitor::Refresh()
{
    const bool active = get_isActiveAndEnabled();
    // In two dimensions the rotation and angular velocity are single numbers, so they get one
    // curve with its own name, while position and velocity use x and y.
    const char* rotationName[] = {"rotation"};
    const char* angularName[] = {"angular velocity"};
    position->Refresh(active, kRigidbodyPosition, get_gameObject(), kXYZ, 2);
    rotation->Refresh(active, kRigidbodyRotation, get_gameObject(), rotationName, 1);
    velocity->Refresh(active, kRigidbodyVelocity, get_gameObject(), kXYZ, 2);
    angularVelocity->Refresh(active, kRigidbodyAngularVelocity, get_gameObject(), angularName, 1);
}

void Rigidbody2DMonitor::Update()
{
    if (sampleIn == kSampleInUpdate)
        Sample();
}

void Rigidbody2DMonitor::FixedUpdate()
{
    if (sampleIn != kSampleInUpdate)
        Sample();
}

void Rigidbody2DMonitor::Sample()
{
    Ref<ME::Rigidbody2D> body = GetComponent<ME::Rigidbody2D>();
    if (body.IsNull())
    {
        if (!missingWarned)
            ME::Debug::DebugLogWarningWithContext(Ref<System::Object>(Text(kMissingBody).Get()), Ref<ME::Object>(this));
        missingWarned = true;
        return;
    }
    const ME::Vector2 at = body->get_position();
    const ME::Vector2 moving = body->get_velocity();
    SampleValues(at.x, at.y, body->get_rotation(), moving.x, moving.y, body->get_angularVelocity());
}

// Works on plain numbers and does not touch the body; the quantities must exist, though each may
// be without a monitor.
void Rigidbody2DMonitor::SampleValues(float positionX, float positionY, float degrees, float velocityX,
                                      float velocityY, float angular)
{
    const float at[] = {positionX, positionY};
    position->Sample(at, 2);
    // Unwrapped, a turn of 450 is recorded as 450 and pushes a growing range from 360 up to 450;
    // wrapped, it is recorded as 90.
    const float turned = rotation->wrap ? WrapDegrees(degrees) : degrees;
    rotation->Sample(&turned, 1);
    const float moving[] = {velocityX, velocityY};
    velocity->Sample(moving, 2);
    angularVelocity->Sample(&angular, 1);
}

void Rigidbody2DMonitor::RemoveMonitors()
{
    for (const Ref<MonitorQuantity>& quantity : {position, rotation, velocity, angularVelocity})
        if (!quantity.IsNull())
            quantity->Drop();
}

// --- TransformMonitor ---

void TransformMonitor::Awake()
{
    RemoveOutsideTools(this);
}

void TransformMonitor::Refresh()
{
    const bool active = get_isActiveAndEnabled();
    // The temporary string behind c_str() lives until the end of the full call, long enough for
    // Refresh to build the monitor's name from it.
    position->Refresh(active, TransformName("position", position->space == 1 ? "world" : "local").c_str(),
                      get_gameObject(), kXYZ, 3);
    rotation->Refresh(active, TransformName("rotation", rotation->space == 1 ? "world" : "local").c_str(),
                      get_gameObject(), kXYZ, 3);
    scale->Refresh(active, TransformName("scale", scale->space == 0 ? "local" : "lossy").c_str(), get_gameObject(),
                   kXYZ, 3);
}

void TransformMonitor::Update()
{
    // Unlike the rigid body monitors, this one checks for play mode before it samples.
    if (ME::Application::get_isPlaying())
        Sample();
}

void TransformMonitor::Sample()
{
    Ref<ME::Transform> transform = get_transform();
    float values[3];
    // Each quantity has its own `space`, so a local position can be recorded beside a world
    // rotation.
    Vector(values, position->space == 0 ? transform->get_localPosition() : transform->get_position());
    position->Sample(values, 3);
    const ME::Quaternion turn = rotation->space == 0 ? transform->get_localRotation() : transform->get_rotation();
    Vector(values, turn.QuaternionGetEulerAngles());
    rotation->Sample(values, 3);
    Vector(values, scale->space == 0 ? transform->get_localScale() : transform->get_lossyScale());
    scale->Sample(values, 3);
}

void TransformMonitor::RemoveMonitors()
{
    // The list holds copies of the references, which is enough because Drop changes the quantity
    // they share.
    for (const Ref<MonitorQuantity>& quantity : {position, rotation, scale})
        if (!quantity.IsNull())
            quantity->Drop();
}

} // namespace Game::Monitors
