#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Math/Rect.h"

// The model behind the debug console window: the attributes that mark members of game components
// for the console, the registry that finds the marked members by reflection on the game objects of
// a set of tags (caching the result per object until its active state changes), and the parser
// that turns the texts typed into parameter fields into values and values back into texts.
// Nothing here draws. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Marks a method as a console command. allowInherited: also when a base of the scanned component's
// type declares it; allowInactive: also while the game object is inactive in the hierarchy.
class ConsoleCommandAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ConsoleCommandAttribute, System::Attribute, "Game", "ConsoleCommandAttribute")
    ConsoleCommandAttribute(bool inherited, bool inactive)
        : allowInherited(inherited)
        , allowInactive(inactive)
    {
    }
    MIREL_FIELD(bool, allowInherited) = false;
    MIREL_FIELD(bool, allowInactive) = false;
};

// The attribute as members carry it: MIREL_METHOD_ATTRIBUTES(Reset, ConsoleCommand<>).
template <bool AllowInherited = true, bool AllowInactive = true>
class ConsoleCommand final : public ConsoleCommandAttribute
{
public:
    ConsoleCommand()
        : ConsoleCommandAttribute(AllowInherited, AllowInactive)
    {
    }
};

// Marks a field or property whose value the console shows; the flags as for commands.
class ConsoleWatchAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ConsoleWatchAttribute, System::Attribute, "Game", "ConsoleWatchAttribute")
    ConsoleWatchAttribute(bool inherited, bool inactive)
        : allowInherited(inherited)
        , allowInactive(inactive)
    {
    }
    MIREL_FIELD(bool, allowInherited) = false;
    MIREL_FIELD(bool, allowInactive) = false;
};

template <bool AllowInherited = true, bool AllowInactive = true>
class ConsoleWatch final : public ConsoleWatchAttribute
{
public:
    ConsoleWatch()
        : ConsoleWatchAttribute(AllowInherited, AllowInactive)
    {
    }
};

// Marks a method that draws its own rows: Rect (Rect) or Rect (Rect, bool).
class ConsoleDrawerAttribute final : public System::Attribute
{
    MIREL_CLASS(ConsoleDrawerAttribute, System::Attribute, "Game", "ConsoleDrawerAttribute")
};

// Converts parameter texts to values and values to texts.
class ArgumentParser final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ArgumentParser, System::Object, "Game", "ArgumentParser")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeAbstract | Mirel::ScriptRuntime::kTypeSealed)

    static constexpr const char* kIntDefault = "0";
    static constexpr const char* kDoubleDefault = "0.0";
    static constexpr const char* kGameObjectDefault = "GameObject name";
    static constexpr const char* kNullText = "null";

    // int32 and double by the number rules (FormatException, OverflowException), a game object by
    // name (null for none), an enumeration by its exact name (ArgumentException for none), any
    // other type the text itself.
    static Ref<System::Object> Parse(Ref<System::String> text, Ref<System::Type> type);
    static Ref<System::String> DefaultText(Ref<System::Type> type);
    // A game object's name, any other value's text form; "null" for null.
    static Ref<System::String> ToText(Ref<System::Object> value, Ref<System::Type> type);
    static Ref<System::String> ValueText(Ref<System::Object> value);
    static Ref<System::String> TypeLabel(Ref<System::Type> type);
    MIREL_METHOD(Parse)
    MIREL_METHOD(DefaultText)
    MIREL_METHOD(ToText)
    MIREL_METHOD(ValueText)
    MIREL_METHOD(TypeLabel)

private:
    ArgumentParser() = delete;
};

class FieldWatch final : public System::Object
{
    MIREL_CLASS(FieldWatch, System::Object, "Game", "FieldWatch")
    MIREL_FIELD(Ref<System::Reflection::FieldInfo>, field);
    MIREL_FIELD(Ref<ConsoleWatchAttribute>, attribute);
    MIREL_FIELD(Ref<System::Type>, type);
    MIREL_FIELD(Ref<System::String>, valueText);
    bool HasValue();
    MIREL_METHOD(HasValue)
};

class PropertyWatch final : public System::Object
{
    MIREL_CLASS(PropertyWatch, System::Object, "Game", "PropertyWatch")
    MIREL_FIELD(Ref<System::Reflection::PropertyInfo>, property);
    MIREL_FIELD(Ref<ConsoleWatchAttribute>, attribute);
    MIREL_FIELD(Ref<System::Type>, type);
    MIREL_FIELD(Ref<System::String>, valueText);
    bool HasValue();
    MIREL_METHOD(HasValue)
};

class CommandParameter final : public System::Object
{
    MIREL_CLASS(CommandParameter, System::Object, "Game", "CommandParameter")
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<System::Type>, type);
    MIREL_FIELD(Ref<System::String>, text);
};

class CommandEntry final : public System::Object
{
    MIREL_CLASS(CommandEntry, System::Object, "Game", "CommandEntry")
    using ParameterList = System::Collections::Generic::List<Ref<CommandParameter>>;
    MIREL_FIELD(Ref<System::Reflection::MethodInfo>, method);
    MIREL_FIELD(Ref<ConsoleCommandAttribute>, attribute);
    MIREL_FIELD(Ref<ParameterList>, parameters);
    MIREL_FIELD(Ref<System::Type>, returnType);
    MIREL_FIELD(Ref<System::String>, resultText);

    bool HasResult();
    Ref<System::TypeArrayOf<System::Object>> BuildArguments();
    // Parses the parameters, calls the method on the component and keeps the result's text. What
    // the parser or the method raises reaches the caller.
    void Invoke(Ref<System::Object> component);
    MIREL_METHOD(HasResult)
    MIREL_METHOD(BuildArguments)
    MIREL_METHOD(Invoke)
};

class CustomDrawer final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CustomDrawer, System::Object, "Game", "CustomDrawer")
    CustomDrawer() {}
    explicit CustomDrawer(Ref<System::Reflection::MethodInfo> drawer)
        : method(drawer)
    {
    }
    MIREL_FIELD(Ref<System::Reflection::MethodInfo>, method);

    // The method on the component with the rectangle (and true, for a drawer of two parameters);
    // the rectangle it returns.
    MirelEngine::Rect Draw(Ref<System::Object> component, MirelEngine::Rect area);
    MIREL_METHOD(Draw)
};

class ComponentCommands final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ComponentCommands, System::Object, "Game", "ComponentCommands")
    using FieldWatchList = System::Collections::Generic::List<Ref<FieldWatch>>;
    using PropertyWatchList = System::Collections::Generic::List<Ref<PropertyWatch>>;
    using CommandList = System::Collections::Generic::List<Ref<CommandEntry>>;
    using DrawerList = System::Collections::Generic::List<Ref<CustomDrawer>>;
    ComponentCommands() {}
    ComponentCommands(Ref<FieldWatchList> fields, Ref<PropertyWatchList> properties, Ref<CommandList> entries,
                      Ref<DrawerList> customDrawers, Ref<System::Type> componentType, Ref<MirelEngine::Component> owner)
        : watchFields(fields)
        , watchProperties(properties)
        , commands(entries)
        , drawers(customDrawers)
        , type(componentType)
        , component(owner)
    {
    }
    MIREL_FIELD(Ref<FieldWatchList>, watchFields);
    MIREL_FIELD(Ref<PropertyWatchList>, watchProperties);
    MIREL_FIELD(Ref<CommandList>, commands);
    MIREL_FIELD(Ref<DrawerList>, drawers);
    MIREL_FIELD(Ref<System::Type>, type);
    MIREL_FIELD(Ref<MirelEngine::Component>, component);
    // Written by the window: where the members ended in the last GUI pass, and the widest watch
    // name drawn so far.
    MIREL_FIELD(float, bottom) = 0.0f;
    MIREL_FIELD(float, labelWidth) = 0.0f;
};

class CommandSource final : public System::Object
{
    MIREL_CLASS(CommandSource, System::Object, "Game", "CommandSource")
    using ComponentList = System::Collections::Generic::List<Ref<ComponentCommands>>;
    MIREL_FIELD(Ref<MirelEngine::GameObject>, gameObject);
    MIREL_FIELD(Ref<ComponentList>, components);
};

class RegistryEntry final : public System::Object
{
    MIREL_CLASS(RegistryEntry, System::Object, "Game", "RegistryEntry")
    MIREL_FIELD(Ref<CommandSource>, source);
    MIREL_FIELD(bool, wasActive) = false;
};

class CommandRegistry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(CommandRegistry, System::Object, "Game", "CommandRegistry")
    using Entries = System::Collections::Generic::Dictionary<Ref<MirelEngine::GameObject>, Ref<RegistryEntry>>;
    using Rejected = System::Collections::Generic::HashSet<Ref<MirelEngine::GameObject>>;
    using TagList = System::Collections::Generic::List<Ref<System::String>>;
    using SourceList = System::Collections::Generic::List<Ref<CommandSource>>;
    static constexpr const char* kNullObjectText = " expected, got null";
    static constexpr int32_t kScanFlags = 60; // instance and static, public and non-public

    CommandRegistry() {}
    // Copies the tag list (null for none).
    explicit CommandRegistry(Ref<TagList> tagList);

    MIREL_FIELD(Ref<Entries>, entries);
    MIREL_FIELD(Ref<Rejected>, rejected);
    MIREL_FIELD(Ref<TagList>, tags);

    void Refresh();
    void Visit(Ref<MirelEngine::GameObject> gameObject);
    Ref<SourceList> GetAll();
    // ArgumentNullException for a null game object; null when no component has a console member.
    Ref<CommandSource> Scan(Ref<MirelEngine::GameObject> gameObject);
    static Ref<ComponentCommands> ScanComponent(Ref<MirelEngine::Component> component, bool activeInHierarchy);
    MIREL_METHOD(Refresh)
    MIREL_METHOD(Visit)
    MIREL_METHOD(GetAll)
    MIREL_METHOD(Scan)
    MIREL_METHOD(ScanComponent)
};

} // namespace Game
