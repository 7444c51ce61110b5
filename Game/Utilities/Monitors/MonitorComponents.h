#pragma once

#include "Game/Utilities/Monitors/Monitor.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>
#include <limits>

// The monitor components of the authoring tools: each samples values of its game object into
// monitors (Monitor.h) that a graph viewer draws: an audio source's state, the engine's log
// messages, a rigid body's or a 2D rigid body's motion and a transform. Outside the authoring
// tools a monitor removes itself at start-up, so the running game records nothing. Enabling
// creates the monitors of the switched-on quantities, disabling and destruction unregister them.
// Main thread.
namespace Game::Monitors
{
using Mirel::ScriptRuntime::Ref;

inline constexpr float kNoMin = std::numeric_limits<float>::infinity();
inline constexpr float kNoMax = -std::numeric_limits<float>::infinity();

// One recorded quantity of a component, with up to three curves: its settings, stored with the
// component, and its monitor and channels while it records. `space` and `wrap` serve the
// quantities that have them.
class MonitorQuantity final : public System::Object
{
    MIREL_CLASS(MonitorQuantity, System::Object, "Game.Monitors", "MonitorQuantity")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    MIREL_FIELD(bool, enabled) = false;
    MIREL_FIELD(bool, x) = true;
    MIREL_FIELD(bool, y) = true;
    MIREL_FIELD(bool, z) = true;
    MIREL_FIELD(int32_t, space) = 1;
    MIREL_FIELD(bool, wrap) = true;
    MIREL_FIELD(int32_t, rangeMode) = Monitor::kViewerRange;
    MIREL_FIELD(float, min) = kNoMin;
    MIREL_FIELD(float, max) = kNoMax;
    MIREL_FIELD_F(Ref<Monitor>, monitor, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MonitorChannel>, channelX, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MonitorChannel>, channelY, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MonitorChannel>, channelZ, Mirel::ScriptRuntime::kFieldPrivate);

    static Ref<MonitorQuantity> Make(int32_t rangeMode, float min, float max, int32_t space = 1);

    // `curves` of the x, y and z switches take part (1 for a single value). With the quantity off,
    // or the component inactive, the monitor is unregistered and dropped with its channels.
    void Refresh(bool active, const char* monitorName, Ref<MirelEngine::GameObject> owner,
                 const char* const* channelNames, int32_t curves);
    // Copies the monitor's range back into the settings, then adds the values of the curves that
    // record. Nothing without a monitor.
    void Sample(const float* values, int32_t curves);
    void Drop();
};

// Whether a monitor removes itself at start-up: while playing outside the authoring tools.
bool MonitorRemovesItself();

class AudioSourceMonitor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AudioSourceMonitor, MirelEngine::MonoBehaviour, "Game.Monitors", "AudioSourceMonitor")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Monitor Components/Monitor AudioSource">)
    static constexpr const char* kMissingSource = "AudioSourceMonitor: no AudioSource on this object; disabled";

    MIREL_FIELD(bool, recordVolume) = false;
    MIREL_FIELD(bool, recordPitch) = false;
    MIREL_FIELD(int32_t, pitchRangeMode) = Monitor::kGrowingRange;
    MIREL_FIELD(float, pitchMin) = 0.0f;
    MIREL_FIELD(float, pitchMax) = 2.0f;
    MIREL_FIELD(bool, recordPlaying) = false;
    MIREL_FIELD_F(Ref<MonitorQuantity>, volume, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MonitorQuantity>, pitch, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MonitorQuantity>, playing, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::AudioSource>, source, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake();
    void Start();
    void OnEnable() { Refresh(); }
    void OnDisable() { Refresh(); }
    void Update();
    void OnDestroy() { RemoveMonitors(); }
    void OnApplicationQuit() { RemoveMonitors(); }
    void Refresh();
    void Sample();
    void RemoveMonitors();
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Sample)

private:
    void MakeQuantities();
};

class LogMonitor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(LogMonitor, MirelEngine::MonoBehaviour, "Game.Monitors", "LogMonitor")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Monitor Components/Monitor Debug.Log">)
    static constexpr const char* kTitle = "Debug.Log";
    static constexpr const char* kPrefixedTitleStart = "Debug.Log (\"";
    static constexpr const char* kPrefixedTitleEnd = "\")";

    // Only messages that start with it; the empty text takes every message.
    MIREL_FIELD(Ref<System::String>, prefix) = System::String::New("");
    MIREL_FIELD_F(Ref<Monitor>, monitor, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<MirelEngine::LogCallback>, listener, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake();
    void Start();
    void OnEnable() { Refresh(); }
    void OnDisable() { Refresh(); }
    void Update();
    // Also leaves the hub.
    void OnDestroy();
    void OnApplicationQuit() { RemoveMonitor(); }
    void Refresh();
    void RemoveMonitor();
    // A message the hub hands on: an event at the engine time, unless the prefix refuses it.
    void OnLogMessage(Ref<System::String> message, Ref<System::String> stackTrace, MirelEngine::LogType type);
    MIREL_METHOD(Refresh)
    MIREL_METHOD(OnLogMessage)
};

// The rigid body monitors sample in Update with sampleIn 0 and in FixedUpdate otherwise.
inline constexpr int32_t kSampleInUpdate = 0;
inline constexpr int32_t kSampleInFixedUpdate = 1;

class RigidbodyMonitor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(RigidbodyMonitor, MirelEngine::MonoBehaviour, "Game.Monitors", "RigidbodyMonitor")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Monitor Components/Monitor Rigidbody">)
    static constexpr const char* kMissingBody = "RigidbodyMonitor: no Rigidbody on this object";

    MIREL_FIELD(int32_t, sampleIn) = kSampleInFixedUpdate;
    MIREL_FIELD(Ref<MonitorQuantity>, position) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(Ref<MonitorQuantity>, rotation) = MonitorQuantity::Make(Monitor::kFixedRange, 0.0f, 360.0f);
    MIREL_FIELD(Ref<MonitorQuantity>, velocity) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(Ref<MonitorQuantity>, angularVelocity) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(bool, missingWarned) = false;

    void Awake();
    void Start() { Refresh(); }
    void OnEnable() { Refresh(); }
    void OnDisable() { Refresh(); }
    void Update();
    void FixedUpdate();
    void OnDestroy() { RemoveMonitors(); }
    void OnApplicationQuit() { RemoveMonitors(); }
    void Refresh();
    void Sample();
    void RemoveMonitors();
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Sample)
};

class Rigidbody2DMonitor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(Rigidbody2DMonitor, MirelEngine::MonoBehaviour, "Game.Monitors", "Rigidbody2DMonitor")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Monitor Components/Monitor Rigidbody2D">)
    static constexpr const char* kMissingBody = "Rigidbody2DMonitor: no Rigidbody2D on this object";

    MIREL_FIELD(int32_t, sampleIn) = kSampleInFixedUpdate;
    MIREL_FIELD(Ref<MonitorQuantity>, position) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(Ref<MonitorQuantity>, rotation) = MonitorQuantity::Make(Monitor::kGrowingRange, 0.0f, 360.0f);
    MIREL_FIELD(Ref<MonitorQuantity>, velocity) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(Ref<MonitorQuantity>, angularVelocity) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(bool, missingWarned) = false;

    // A rotation brought into [0, 360).
    static float WrapDegrees(float degrees);
    MIREL_METHOD(WrapDegrees)

    void Awake();
    void Start() { Refresh(); }
    void OnEnable() { Refresh(); }
    void OnDisable() { Refresh(); }
    void Update();
    void FixedUpdate();
    void OnDestroy() { RemoveMonitors(); }
    void OnApplicationQuit() { RemoveMonitors(); }
    void Refresh();
    void Sample();
    // The body's values, as Sample records them.
    void SampleValues(float positionX, float positionY, float degrees, float velocityX, float velocityY,
                      float angular);
    void RemoveMonitors();
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Sample)
};

class TransformMonitor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(TransformMonitor, MirelEngine::MonoBehaviour, "Game.Monitors", "TransformMonitor")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Monitor Components/Monitor Transform">)

    MIREL_FIELD(Ref<MonitorQuantity>, position) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax);
    MIREL_FIELD(Ref<MonitorQuantity>, rotation) = MonitorQuantity::Make(Monitor::kFixedRange, 0.0f, 360.0f);
    // space 0: the local scale; otherwise the overall (lossy) one.
    MIREL_FIELD(Ref<MonitorQuantity>, scale) = MonitorQuantity::Make(Monitor::kViewerRange, kNoMin, kNoMax, 0);

    void Awake();
    void Start() { Refresh(); }
    void OnEnable() { Refresh(); }
    void OnDisable() { Refresh(); }
    void Update();
    void OnDestroy() { RemoveMonitors(); }
    void OnApplicationQuit() { RemoveMonitors(); }
    void Refresh();
    void Sample();
    void RemoveMonitors();
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Sample)
};

} // namespace Game::Monitors
