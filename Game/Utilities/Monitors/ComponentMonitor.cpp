/*
 * Numeric fields of a component are turned into monitor curves by following paths of field names
 * through reflection. Refresh brings the monitor and its channels in line with the entries, and
 * takes them down when the component is inactive or its target is gone. While the application
 * plays, Update calls Sample, which walks each path with MonitorMemberCatalogue::Read and adds the
 * number at its end to the entry's channel. Sample needs the monitor and channels that Refresh
 * creates. The catalogue behind Read and GetLabels is built once per type and shared by all
 * monitors.
 */
#include "Game/Utilities/Monitors/ComponentMonitor.h"

#include "Game/Utilities/Monitors/MonitorComponents.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace Game::Monitors
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::Reflection::BindingFlags;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// Instance, public and non-public, the type's own.
constexpr BindingFlags kOwnFields =
    BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic | BindingFlags::DeclaredOnly;

// Null means the type is no leaf. The names serve as label text, and the four types match those
// AsSample can convert.
const char* LeafName(SR::RuntimeClass* klass)
{
    if (klass == SR::ResolveClass<float>())
        return "float";
    if (klass == SR::ResolveClass<double>())
        return "double";
    if (klass == SR::ResolveClass<int32_t>())
        return "int";
    if (klass == SR::ResolveClass<bool>())
        return "bool";
    return nullptr;
}

// Strings, arrays, delegates, enumerations and the other primitives hold nothing to sample.
bool PassesTypeFilter(const Ref<System::Type>& type)
{
    // Leaves are tested first because they are primitives too, and the next check would refuse
    // them. A float passes here and a 64-bit integer does not; a struct or class passes as a step
    // towards a deeper field.
    SR::RuntimeClass* klass = type->GetRuntimeClassOfType();
    if (LeafName(klass) != nullptr)
        return true;
    if (type->get_IsPrimitive() || type->get_IsEnum() || type->get_IsArray())
        return false;
    if (klass == SR::ResolveClass<Ref<System::String>>())
        return false;
    return !SR::RuntimeApiClassIsSubclassOf(klass, System::Delegate::StaticClass(), false);
}

struct Member
{
    std::string name;
    std::string label;
    // Null for a rotation's angles, which are computed rather than read from a field; eulerAxis is
    // then 0 to 2.
    const SR::FieldRecord* field = nullptr;
    // 0, 1, 2: an Euler angle of a rotation.
    int32_t eulerAxis = -1;
};

using MemberSet = std::vector<Member>;

// Filled on demand, for the process: field records live as long as their classes.
std::unordered_map<SR::RuntimeClass*, MemberSet>& Catalogue()
{
    static std::unordered_map<SR::RuntimeClass*, MemberSet> catalogue;
    return catalogue;
}

// The returned reference stays valid as the catalogue grows, because unordered_map does not move
// its elements when it rehashes.
const MemberSet& MembersOf(const Ref<System::Type>& type)
{
    SR::RuntimeClass* klass = type->GetRuntimeClassOfType();
    auto found = Catalogue().find(klass);
    if (found != Catalogue().end())
        return found->second;
    MemberSet members;
    if (klass == SR::ResolveClass<ME::Quaternion>())
    {
        for (int32_t axis = 0; axis < 3; ++axis)
        {
            // Axis 1 gives the name "y" and the label "y: float".
            const std::string name(1, static_cast<char>('x' + axis));
            members.push_back({name, name + MonitorMemberCatalogue::kLabelSeparator + "float", nullptr, axis});
        }
    }
    else
    {
        Ref<System::TypeArrayOf<System::Reflection::FieldInfo>> fields = type->GetFields(kOwnFields);
        for (int32_t i = 0; i < fields->GetLength(); ++i)
        {
            Ref<System::Reflection::FieldInfo> field = (*fields)[i];
            Ref<System::Type> fieldType = field->get_FieldType();
            if (fieldType.IsNull() || !PassesTypeFilter(fieldType))
                continue;
            const char* leaf = LeafName(fieldType->GetRuntimeClassOfType());
            const std::string name = field->get_Name()->ToUTF8();
            // The bare name is what a path step is matched against; the label, such as "speed:
            // float", is for display.
            members.push_back({name,
                               name + MonitorMemberCatalogue::kLabelSeparator +
                                   (leaf != nullptr ? std::string(leaf) : fieldType->get_Name()->ToUTF8()),
                               field->GetRecord(), -1});
        }
    }
    return Catalogue().emplace(klass, std::move(members)).first->second;
}

// The value must not be null. The sample is left untouched when the type is none of the four.
// Large integers are rounded: 16,777,217 becomes 16,777,216, as a float holds 24 significant bits.
bool AsSample(const Ref<System::Object>& value, float& sample)
{
    SR::RuntimeClass* klass = value->GetRuntimeClass();
    if (klass == SR::ResolveClass<float>())
        sample = SR::Unbox<float>(value);
    else if (klass == SR::ResolveClass<double>())
        sample = static_cast<float>(SR::Unbox<double>(value));
    else if (klass == SR::ResolveClass<int32_t>())
        sample = static_cast<float>(SR::Unbox<int32_t>(value));
    else if (klass == SR::ResolveClass<bool>())
        sample = SR::Unbox<bool>(value) ? 1.0f : 0.0f;
    else
        return false;
    return true;
}

// Compares identity, not content: two entries with equal paths are different entries. A null list
// holds nothing.
bool ListHolds(const Ref<ComponentMonitor::EntryList>& list, MonitorEntry* entry)
{
    for (int32_t i = 0; !list.IsNull() && i < list->Count(); ++i)
        if ((*list)[i].Get() == entry)
            return true;
    return false;
}
} // namespace

Ref<System::String> MonitorEntry::ToText()
{
    if (path.IsNull())
        return System::String::Empty();
    return System::String::Join(Text(kSeparator), path);
}

Ref<MonitorMemberCatalogue::LabelArray> MonitorMemberCatalogue::GetLabels(Ref<System::Type> type)
{
    if (type.IsNull())
        SR::ThrowArgumentNullParameter("type");
    const MemberSet& members = MembersOf(type);
    Ref<LabelArray> labels(LabelArray::New(static_cast<int32_t>(members.size())));
    for (size_t i = 0; i < members.size(); ++i)
        (*labels)[static_cast<int32_t>(i)] = Text(members[i].label);
    return labels;
}

Ref<System::Object> MonitorMemberCatalogue::Read(Ref<System::Object> value, Ref<System::String> name)
{
    if (value.IsNull() || name.IsNull())
        return nullptr;
    const std::string wanted = name->ToUTF8();
    // Looks up the value's runtime type, not the declared type of the field it came from. As the
    // catalogue lists a type's own fields, a field inherited from a base class is not found here.
    for (const Member& member : MembersOf(Ref<System::Type>(value->GetType())))
    {
        if (member.name != wanted)
            continue;
        if (member.eulerAxis >= 0)
        {
            const ME::Vector3 angles = SR::Unbox<ME::Quaternion>(value).QuaternionGetEulerAngles();
            const float axes[] = {angles.x, angles.y, angles.z};
            return SR::Box(axes[member.eulerAxis]);
        }
        return System::Reflection::FieldInfo::FromRecord(member.field)->GetValue(value);
    }
    return nullptr;
}

void ComponentMonitor::Awake()
{
    if (MonitorRemovesItself())
        ME::Object::ObjectDestroyOneArg(Ref<ME::Object>(this));
}

void ComponentMonitor::Refresh()
{
    // OnDisable also comes through here: the component is then no longer active and enabled, so
    // the monitor is removed.
    const bool live = get_isActiveAndEnabled() && ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get()));
    if (!live)
    {
        RemoveMonitor();
        return;
    }
    if (monitor.IsNull())
    {
        monitor = SR::New<Monitor>(Ref<System::String>(target->GetType()->get_Name()));
        monitor->gameObject = get_gameObject();
    }
    monitor->name = target->GetType()->get_Name();
    monitor->rangeMode = rangeMode;
    monitor->min = min;
    monitor->max = max;
    for (int32_t i = 0; !entries.IsNull() && i < entries->Count(); ++i)
    {
        Ref<MonitorEntry> entry = (*entries)[i];
        if (entry.IsNull())
            continue;
        if (entry->channel.IsNull())
            entry->channel = SR::New<MonitorChannel>(monitor, entry->ToText());
        entry->channel->colour = entry->colour;
    }
    // Channels of entries dropped since the last refresh are removed. With A and B applied and B
    // and C listed now, C has just gained a channel, B keeps its own and A loses its.
    for (int32_t i = 0; !applied.IsNull() && i < applied->Count(); ++i)
    {
        Ref<MonitorEntry> old = (*applied)[i];
        if (!old.IsNull() && !ListHolds(entries, old.Get()) && !old->channel.IsNull())
        {
            old->channel->Remove();
            old->channel = nullptr;
        }
    }
    // A separate list is needed: if applied shared the entries list, an entry taken out of one
    // would vanish from both, and its channel could not be found for removal.
    applied = EntryList::New();
    for (int32_t i = 0; !entries.IsNull() && i < entries->Count(); ++i)
        applied->Add((*entries)[i]);
}

void ComponentMonitor::RemoveMonitor()
{
    // Both lists are walked, since an entry dropped after the last refresh is found only in
    // applied. An entry in both is handled once, because its channel is null by the second visit.
    // Clearing the channel also makes the next Refresh create one for the new monitor.
    for (const Ref<EntryList>& list : {entries, applied})
        for (int32_t i = 0; !list.IsNull() && i < list->Count(); ++i)
            if (!(*list)[i].IsNull() && !(*list)[i]->channel.IsNull())
            {
                (*list)[i]->channel->Remove();
                (*list)[i]->channel = nullptr;
            }
    if (!monitor.IsNull())
        MonitorRegistry::Unregister(monitor);
    monitor = nullptr;
}

void ComponentMonitor::Update()
{
    if (ME::Application::get_isPlaying())
        Sample();
}

bool ComponentMonitor::ReadEntry(const Ref<MonitorEntry>& entry, float& sample)
{
    if (entry.IsNull() || entry->path.IsNull())
        return false;
    // For the path "body", "speed" the value goes from the target to its body and then to that
    // object's speed. A null on the way ends the walk. An empty path leaves the target itself,
    // which AsSample refuses.
    Ref<System::Object> value(target.Get());
    for (int32_t i = 0; i < entry->path->GetLength() && !value.IsNull(); ++i)
        value = MonitorMemberCatalogue::Read(value, (*entry->path)[i]);
    return !value.IsNull() && AsSample(value, sample);
}

void ComponentMonitor::Sample()
{
    if (monitor.IsNull() || !ME::EngineObjectIsAlive(Ref<ME::Object>(target.Get())))
        return;
    // Refresh writes this pair into the monitor, so copying it back first keeps a range changed
    // there from being undone by the next Refresh.
    min = monitor->min;
    max = monitor->max;
    for (int32_t i = 0; !entries.IsNull() && i < entries->Count(); ++i)
    {
        Ref<MonitorEntry> entry = (*entries)[i];
        float sample = 0.0f;
        // An entry added since the last Refresh has no channel yet and is passed over until then.
        if (!entry.IsNull() && !entry->channel.IsNull() && ReadEntry(entry, sample))
            entry->channel->Add(sample);
    }
}

} // namespace Game::Monitors
