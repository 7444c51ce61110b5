#pragma once

#include "Game/Utilities/Monitors/Monitor.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Component.h"

#include <cstdint>
#include <limits>

// The monitor of any numeric field path of a component: each entry names a chain of fields from
// the target, read by reflection every frame; a float, double, int or bool at its end becomes a
// sample of the entry's curve. A step that finds nothing gives that entry no sample. The member
// catalogue lists, per type, the fields a path may take. Main thread.
namespace Game::Monitors
{
using Mirel::ScriptRuntime::Ref;

class MonitorEntry final : public System::Object
{
    MIREL_CLASS(MonitorEntry, System::Object, "Game.Monitors", "MonitorEntry")
    MIREL_CLASS_ATTRIBUTE(System::SerializableAttribute)
    using NameArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    static constexpr const char* kSeparator = ".";

    MIREL_FIELD(Ref<NameArray>, path);
    MIREL_FIELD(MirelEngine::Color, colour) = MirelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f};
    MIREL_FIELD_F(Ref<MonitorChannel>, channel, Mirel::ScriptRuntime::kFieldPrivate);

    // The path joined with the separator.
    Ref<System::String> ToText();
    MIREL_METHOD(ToText)
};

// The fields a monitored path may take, per type: the type's own instance fields whose type is a
// leaf (single, double, int, bool) or passes the type filter, each labelled "name: type". A
// rotation offers its three Euler angles in degrees instead.
class MonitorMemberCatalogue final : public System::Object
{
    MIREL_CLASS(MonitorMemberCatalogue, System::Object, "Game.Monitors", "MonitorMemberCatalogue")
    using LabelArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;
    static constexpr const char* kLabelSeparator = ": ";

    static Ref<LabelArray> GetLabels(Ref<System::Type> type);
    // The member's value on the value, boxed; none when the value's type lists no such member.
    static Ref<System::Object> Read(Ref<System::Object> value, Ref<System::String> name);
    MIREL_METHOD(GetLabels)
    MIREL_METHOD(Read)
};

class ComponentMonitor final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(ComponentMonitor, MirelEngine::MonoBehaviour, "Game.Monitors", "ComponentMonitor")
    MIREL_CLASS_ATTRIBUTE(MirelEngine::ComponentMenu<"Monitor Components/Monitor Component">)
    using EntryList = System::Collections::Generic::List<Ref<MonitorEntry>>;

    MIREL_FIELD(Ref<MirelEngine::Component>, target);
    MIREL_FIELD(Ref<EntryList>, entries) = EntryList::New();
    MIREL_FIELD(int32_t, rangeMode) = Monitor::kViewerRange;
    MIREL_FIELD(float, min) = std::numeric_limits<float>::infinity();
    MIREL_FIELD(float, max) = -std::numeric_limits<float>::infinity();
    MIREL_FIELD_F(Ref<Monitor>, monitor, Mirel::ScriptRuntime::kFieldPrivate);
    // The entries as the last refresh applied them.
    MIREL_FIELD_F(Ref<EntryList>, applied, Mirel::ScriptRuntime::kFieldPrivate);

    void Awake();
    void Start() { Refresh(); }
    void OnEnable() { Refresh(); }
    void OnDisable() { Refresh(); }
    void Update();
    void OnDestroy() { RemoveMonitor(); }
    void OnApplicationQuit() { RemoveMonitor(); }
    void Refresh();
    void Sample();
    void RemoveMonitor();
    // The entry's value at the end of its path as a sample; false when there is none.
    bool ReadEntry(const Ref<MonitorEntry>& entry, float& sample);
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Sample)
};

} // namespace Game::Monitors
