/*
 * Finds marked members of components by reflection, wraps them in entries that can be read, called
 * or drawn, and converts between typed texts and boxed values. A registry looks up the objects of
 * its tags and scans each one; its results go into a dictionary of entries or a set of rejected
 * objects, and both collections last as long as the registry. CommandEntry takes the path back:
 * parameter texts pass through ArgumentParser, the method runs by reflection, and its result is
 * kept as text. GetAll refreshes before it collects, so a caller needs no Refresh of its own.
 */
#include "Game/Utilities/DebugTools/ConsoleCommands.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>
#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::Reflection::BindingFlags;
using System::Reflection::MethodInfo;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return System::String::New(text.c_str());
}

// A null type gives a null class, so the comparisons built on this need no check of their own.
SR::RuntimeClass* ClassOf(const Ref<System::Type>& type)
{
    return type.IsNull() ? nullptr : type->GetRuntimeClassOfType();
}

// A null type counts as not void, so HasValue and HasResult answer true for it.
bool IsVoid(const Ref<System::Type>& type)
{
    return ClassOf(type) == SR::GetCoreClasses().voidClass;
}

bool IsGameObjectType(const Ref<System::Type>& type)
{
    return ClassOf(type) == ME::GameObject::StaticClass();
}

// The search is made with inherit set to false: an attribute counts when it sits on the member
// itself, not when an overridden base method carries it.
template <class A>
Ref<A> FirstAttribute(const Ref<System::Reflection::MemberInfo>& member)
{
    Ref<System::Array> found = member->GetCustomAttributes(System::Type::FromClass(A::StaticClass()), false);
    if (found->GetLength() == 0)
        return nullptr;
    // The array's data is read as a run of object pointers. The cast is unchecked and holds
    // because the query asked for attributes of A's class. Further attributes of the same kind are
    // ignored.
    return Ref<A>(static_cast<A*>(static_cast<System::Object**>(found->GetData())[0]));
}

// Rules (a) and (b) of the scan: declared by the component's own type or allowed when inherited,
// and an active game object or allowed when inactive.
bool Accepted(bool allowInherited, bool allowInactive, const Ref<System::Type>& declaring,
              const Ref<System::Type>& componentType, bool active)
{
    // Both halves must hold. A method declared in a base type fails with allowInherited false even
    // on an active object; one declared in the component's own type still fails on an inactive
    // object with allowInactive false.
    return (declaring.Get() == componentType.Get() || allowInherited) && (active || allowInactive);
}

// CustomDrawer::Draw relies on this check: it chooses its arguments by the parameter count alone
// and unboxes the result as a Rect without testing it.
bool IsDrawerSignature(const Ref<MethodInfo>& method)
{
    SR::RuntimeClass* rect = ME::Rect::StaticClass();
    if (ClassOf(method->get_ReturnType()) != rect)
        return false;
    Ref<System::TypeArrayOf<System::Type>> parameters = method->GetParameterTypes();
    if (parameters->GetLength() == 1)
        return ClassOf((*parameters)[0]) == rect;
    return parameters->GetLength() == 2 && ClassOf((*parameters)[0]) == rect &&
           ClassOf((*parameters)[1]) == SR::GetCoreClasses().boolean;
}

// An attribute on the parameter wins over the default of its type. An attribute that holds null
// gives the text "null", not the type's default.
Ref<System::String> ParameterDefaultText(const Ref<System::Reflection::ParameterInfo>& parameter)
{
    Ref<System::Array> found =
        parameter->GetCustomAttributes(System::Type::FromClass(ME::ParameterDefaultAttribute::StaticClass()), false);
    if (found->GetLength() > 0)
    {
        auto* attribute = static_cast<ME::ParameterDefaultAttribute*>(static_cast<System::Object**>(found->GetData())[0]);
        return ArgumentParser::ValueText(attribute->get_Value());
    }
    return ArgumentParser::DefaultText(parameter->get_ParameterType());
}
} // namespace

// --- ArgumentParser ---------------------------------------------------------------------------

Ref<System::Object> ArgumentParser::Parse(Ref<System::String> text, Ref<System::Type> type)
{
    // With a null type no branch below applies and the text comes back unchanged.
    SR::RuntimeClass* klass = ClassOf(type);
    const SR::CoreClasses& core = SR::GetCoreClasses();
    using System::Globalization::NumberStyles;
    if (klass == core.int32)
    {
        // The Integer style takes a sign and surrounding blanks but no group separators or decimal
        // point, so " -5 " gives -5 while "1.5" raises FormatException.
        int32_t value = SR::ParseInt32(text.Get(), NumberStyles::Integer);
        return SR::RuntimeApiObjectBox(klass, &value);
    }
    if (klass == core.doubleClass)
    {
        // These styles also take exponents and group separators: "1e3" gives 1000.
        double value = SR::ParseDouble(text.Get(), NumberStyles::Float | NumberStyles::AllowThousands);
        return SR::RuntimeApiObjectBox(klass, &value);
    }
    if (klass == ME::GameObject::StaticClass())
        return ME::GameObject::Find(text);
    if (klass != nullptr && klass->isEnum)
    {
        // A null text is looked up as an empty name, so it ends in the same ArgumentException as
        // an unknown one.
        const std::string name = text.IsNull() ? std::string() : text->ToUTF8();
        // Wide enough for an enumeration of any underlying integer size; boxing with klass gives
        // the result the enumeration's own type.
        int64_t value = 0;
        if (!SR::RuntimeApiEnumGetValueOfName(klass, name.c_str(), &value))
            SR::Raise<System::ArgumentException>("Requested value '%s' was not found.", name.c_str());
        return SR::RuntimeApiObjectBox(klass, &value);
    }
    return text;
}

// Gives a new parameter field its first text. For int, double and an enumeration with constants
// the text is one that Parse accepts: "0" becomes 0 and the first constant's name becomes its
// value. The game object text is a hint, which Parse would look up as a name like any other.
Ref<System::String> ArgumentParser::DefaultText(Ref<System::Type> type)
{
    SR::RuntimeClass* klass = ClassOf(type);
    const SR::CoreClasses& core = SR::GetCoreClasses();
    if (klass == core.int32)
        return Text(kIntDefault);
    if (klass == core.doubleClass)
        return Text(kDoubleDefault);
    if (klass == ME::GameObject::StaticClass())
        return Text(kGameObjectDefault);
    if (klass == core.string)
        return Text("");
    if (klass != nullptr && klass->isEnum)
    {
        // The count is tested first because an enumeration without constants has no name at index
        // 0; it gets an empty text.
        const char* first = SR::RuntimeApiEnumGetValueCount(klass) > 0 ? SR::RuntimeApiEnumGetValueName(klass, 0) : "";
        return Text(first);
    }
    return type.IsNull() ? Text(kNullText) : type->get_Name();
}

// The type decides whether the value is cast to a game object, and the cast is unchecked, so the
// type passed must fit the value.
Ref<System::String> ArgumentParser::ToText(Ref<System::Object> value, Ref<System::Type> type)
{
    if (value.IsNull())
        return Text(kNullText);
    if (IsGameObjectType(type))
    {
        Ref<ME::GameObject> gameObject(static_cast<ME::GameObject*>(value.Get()));
        // A reference to a destroyed game object can be non-null, so it is tested for life before
        // its name is read.
        return ME::IsAlive(gameObject) ? gameObject->get_name() : Text(kNullText);
    }
    Ref<System::String> text = value->ToString();
    return text.IsNull() ? Text(kNullText) : text;
}

// Goes by the value's run-time type, not the declared one: a game object returned by a method
// declared to return object still shows its name.
Ref<System::String> ArgumentParser::ValueText(Ref<System::Object> value)
{
    if (value.IsNull())
        return Text(kNullText);
    return ToText(value, value->GetType());
}

Ref<System::String> ArgumentParser::TypeLabel(Ref<System::Type> type)
{
    SR::RuntimeClass* klass = ClassOf(type);
    const SR::CoreClasses& core = SR::GetCoreClasses();
    struct Label
    {
        SR::RuntimeClass* klass;
        const char* text;
    };
    // Core types are shown by their C# keywords, such as "float" for single; a type outside the
    // table falls through to its reflected name.
    const Label labels[] = {
        {core.string, "string"}, {core.int32, "int"},  {core.boolean, "bool"},  {core.doubleClass, "double"},
        {core.voidClass, "void"}, {core.single, "float"}, {core.int64, "long"}, {core.object, "object"},
    };
    for (const Label& label : labels)
    {
        if (klass != nullptr && klass == label.klass)
            return Text(label.text);
    }
    return type.IsNull() ? Text(kNullText) : type->get_Name();
}

// --- Members ----------------------------------------------------------------------------------

bool FieldWatch::HasValue()
{
    return !IsVoid(type);
}

bool PropertyWatch::HasValue()
{
    return !IsVoid(type);
}

// Decides whether Invoke stores a text and whether the console reserves and draws a result row. A
// method that is not void but returns null has a result, shown as "null".
bool CommandEntry::HasResult()
{
    return !IsVoid(returnType);
}

// Parses the texts anew for each call and in parameter order, so slot i fits the method's
// parameter i. A null parameter list gives an empty array. The first text that fails to parse ends
// the conversion with its exception.
Ref<System::TypeArrayOf<System::Object>> CommandEntry::BuildArguments()
{
    const int32_t count = parameters.IsNull() ? 0 : parameters->get_Count();
    Ref<System::TypeArrayOf<System::Object>> arguments = System::TypeArrayOf<System::Object>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<CommandParameter> parameter = parameters->get_Item(i);
        (*arguments)[i] = ArgumentParser::Parse(parameter->text, parameter->type);
    }
    return arguments;
}

void CommandEntry::Invoke(Ref<System::Object> component)
{
    // Parsing comes before the call, so a bad text raises while the method has not yet run, and
    // the previous resultText stays.
    Ref<System::TypeArrayOf<System::Object>> arguments = BuildArguments();
    Ref<System::Object> result = method->Invoke(component, arguments);
    if (HasResult())
        resultText = ArgumentParser::ValueText(result);
}

ME::Rect CustomDrawer::Draw(Ref<System::Object> component, ME::Rect area)
{
    // IsDrawerSignature lets only one or two parameters through, so anything other than two means
    // the rectangle alone.
    const bool withFlag = method->GetParameterTypes()->GetLength() == 2;
    Ref<System::TypeArrayOf<System::Object>> arguments = System::TypeArrayOf<System::Object>::New(withFlag ? 2 : 1);
    (*arguments)[0] = SR::RuntimeApiObjectBox(ME::Rect::StaticClass(), &area);
    if (withFlag)
    {
        bool flag = true;
        (*arguments)[1] = SR::RuntimeApiObjectBox(SR::GetCoreClasses().boolean, &flag);
    }
    Ref<System::Object> result = method->Invoke(component, arguments);
    // Unboxing yields a pointer into the boxed result; the rectangle is copied out while the local
    // reference still holds the box.
    return *static_cast<ME::Rect*>(SR::RuntimeApiObjectUnbox(result.Get()));
}

// --- Registry ---------------------------------------------------------------------------------

CommandRegistry::CommandRegistry(Ref<TagList> tagList)
    : entries(Entries::New())
    , rejected(SR::New<Rejected>())
    , tags(TagList::New())
{
    // Without a list the registry still works: Refresh has no tags to walk and GetAll returns an
    // empty list.
    if (tagList.IsNull())
        return;
    for (int32_t i = 0; i < tagList->get_Count(); ++i)
        tags->Add(tagList->get_Item(i));
}

// Adds and updates but does not prune: an object that no longer turns up under a tag keeps its
// entry. A tag listed twice does no harm, since the second visit finds the first one's entry.
void CommandRegistry::Refresh()
{
    for (int32_t i = 0; i < tags->get_Count(); ++i)
    {
        Ref<System::TypeArrayOf<ME::GameObject>> found = ME::GameObject::FindGameObjectsWithTag(tags->get_Item(i));
        if (found.IsNull())
            continue;
        for (const Ref<ME::GameObject>& gameObject : *found)
            Visit(gameObject);
    }
}

// Scans an object at most once per active state while it has an entry, and never again once it is
// rejected. An inactive object without members lands in neither collection and is scanned on each
// visit.
void CommandRegistry::Visit(Ref<ME::GameObject> gameObject)
{
    Ref<RegistryEntry> entry;
    if (entries->TryGetValue(gameObject, entry))
    {
        // The active state decides which members are accepted, so a change makes the entry stale.
        // It must be removed before the repeated visit, or that visit would find it again and
        // recurse without end.
        if (gameObject->get_activeInHierarchy() != entry->wasActive)
        {
            entries->Remove(gameObject);
            Visit(gameObject);
        }
        return;
    }
    if (rejected->Contains(gameObject))
        return;
    Ref<CommandSource> source = Scan(gameObject);
    const bool active = gameObject->get_activeInHierarchy();
    // Finding no members is final only for an active object. An inactive one may have drawers or
    // members with allowInactive false, which a scan accepts once it is active.
    if (!source.IsNull())
    {
        Ref<RegistryEntry> added = SR::New<RegistryEntry>();
        added->source = source;
        added->wasActive = active;
        entries->Add(gameObject, added);
    }
    else if (active)
        rejected->Add(gameObject);
}

Ref<CommandRegistry::SourceList> CommandRegistry::GetAll()
{
    Refresh();
    Ref<SourceList> all = SourceList::New();
    // The list is new, but the sources in it are the registry's own objects, so a change to a
    // parameter text also shows in later results.
    entries->ForEach([&](const Ref<ME::GameObject>&, const Ref<RegistryEntry>& entry) { all->Add(entry->source); });
    return all;
}

// Works without touching the two collections; caching is left to Visit.
Ref<CommandSource> CommandRegistry::Scan(Ref<ME::GameObject> gameObject)
{
    if (gameObject.IsNull())
        SR::Raise<System::ArgumentNullException>("Value cannot be null.\nParameter name: GameObject%s", kNullObjectText);
    // Read once, so that all components of the object are judged by the same state.
    const bool active = gameObject->get_activeInHierarchy();
    Ref<ME::GameObject::ComponentArray> components =
        gameObject->GetComponents(System::Type::FromClass(ME::Component::StaticClass()));
    Ref<CommandSource::ComponentList> found = CommandSource::ComponentList::New();
    for (const Ref<ME::Component>& component : *components)
    {
        // Slots that are null or hold a destroyed component are passed over before their type is
        // asked for.
        if (!ME::IsAlive(component))
            continue;
        Ref<ComponentCommands> commands = ScanComponent(component, active);
        if (!commands.IsNull())
            found->Add(commands);
    }
    // Null tells Visit that there is nothing to keep.
    if (found->get_Count() == 0)
        return nullptr;
    Ref<CommandSource> source = SR::New<CommandSource>();
    source->gameObject = gameObject;
    source->components = found;
    return source;
}

// Sorts the members of one component into four lists. They come from its run-time type, so members
// of a derived class are found through a reference to the base.
Ref<ComponentCommands> CommandRegistry::ScanComponent(Ref<ME::Component> component, bool active)
{
    Ref<System::Type> type = component->GetType();
    // By the .NET flag values 4 + 8 + 16 + 32 = 60. DeclaredOnly is not among them, so inherited
    // members come back as well and Accepted has to sort them out.
    const auto flags = static_cast<BindingFlags>(kScanFlags);
    Ref<ComponentCommands::FieldWatchList> fields = ComponentCommands::FieldWatchList::New();
    Ref<ComponentCommands::PropertyWatchList> properties = ComponentCommands::PropertyWatchList::New();
    Ref<ComponentCommands::CommandList> commands = ComponentCommands::CommandList::New();
    Ref<ComponentCommands::DrawerList> drawers = ComponentCommands::DrawerList::New();

    for (const Ref<MethodInfo>& method : *type->GetMethods(flags))
    {
        // The command mark is tested first, so a method that also carries the drawer mark counts
        // as a command, even when Accepted then refuses it. Drawers have no flags: they need an
        // active object and a fitting signature, and other methods are passed over silently.
        Ref<ConsoleCommandAttribute> command = FirstAttribute<ConsoleCommandAttribute>(method);
        if (!command.IsNull())
        {
            if (!Accepted(command->allowInherited, command->allowInactive, method->get_DeclaringType(), type, active))
                continue;
            Ref<CommandEntry> entry = SR::New<CommandEntry>();
            entry->method = method;
            entry->attribute = command;
            entry->parameters = CommandEntry::ParameterList::New();
            for (const Ref<System::Reflection::ParameterInfo>& info : *method->GetParameters())
            {
                Ref<CommandParameter> parameter = SR::New<CommandParameter>();
                parameter->name = info->get_Name();
                parameter->type = info->get_ParameterType();
                parameter->text = ParameterDefaultText(info);
                entry->parameters->Add(parameter);
            }
            entry->returnType = method->get_ReturnType();
            // An empty text stands for "not called yet" and is what the console tests before it
            // shows a result.
            entry->resultText = Text("");
            commands->Add(entry);
        }
        else if (active && method->IsDefined(System::Type::FromClass(ConsoleDrawerAttribute::StaticClass()), false) &&
                 IsDrawerSignature(method))
            drawers->Add(SR::New<CustomDrawer>(method));
    }
    for (const Ref<System::Reflection::FieldInfo>& field : *type->GetFields(flags))
    {
        Ref<ConsoleWatchAttribute> watch = FirstAttribute<ConsoleWatchAttribute>(field);
        // The null test must come first, since the flags are read from the attribute.
        if (watch.IsNull() || !Accepted(watch->allowInherited, watch->allowInactive, field->get_DeclaringType(), type, active))
            continue;
        Ref<FieldWatch> entry = SR::New<FieldWatch>();
        entry->field = field;
        entry->attribute = watch;
        entry->type = field->get_FieldType();
        // Left empty until the console first draws the watch; the value is not read during the
        // scan.
        entry->valueText = Text("");
        fields->Add(entry);
    }
    // Properties follow the same rules as fields, and no getter runs here.
    for (const Ref<System::Reflection::PropertyInfo>& property : *type->GetProperties(flags))
    {
        Ref<ConsoleWatchAttribute> watch = FirstAttribute<ConsoleWatchAttribute>(property);
        if (watch.IsNull() ||
            !Accepted(watch->allowInherited, watch->allowInactive, property->get_DeclaringType(), type, active))
            continue;
        Ref<PropertyWatch> entry = SR::New<PropertyWatch>();
        entry->property = property;
        entry->attribute = watch;
        entry->type = property->get_PropertyType();
        entry->valueText = Text("");
        properties->Add(entry);
    }
    // A single member of any kind, even a lone drawer, is enough to keep the component; with none,
    // null makes Scan leave it out.
    if (fields->get_Count() == 0 && properties->get_Count() == 0 && commands->get_Count() == 0 &&
        drawers->get_Count() == 0)
        return nullptr;
    return SR::New<ComponentCommands>(fields, properties, commands, drawers, type, component);
}

} // namespace Game
