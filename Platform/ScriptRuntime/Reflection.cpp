// The reflection type object System.Type and the static methods of System.Enum.
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedHeapInternal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace Mirel::ScriptRuntime
{

namespace
{
// The range test relies on the type codes from kTypeBoolean through kTypeR8 being consecutive; the
// native-sized integers are tested by their own codes.
bool IsPrimitiveCode(int32_t code)
{
    return (code >= kTypeBoolean && code <= kTypeR8) || code == kTypeI || code == kTypeU;
}

// True while a type parameter is still unfilled somewhere in the type. A generic parameter and a
// generic definition are open in themselves; an array is as open as its element type.
bool HasOpenParameters(const RuntimeClass* klass)
{
    if (klass->genericParameterOwner != nullptr || klass->isGenericDefinition)
        return true;
    if (klass->elementClass != nullptr)
        return HasOpenParameters(klass->elementClass);
    // The recursion finds open parameters at any depth: in a map from strings to List<T>, the
    // second argument is open because its own argument is T.
    for (const RuntimeClass* argument : klass->genericArguments)
    {
        if (HasOpenParameters(argument))
            return true;
    }
    return false;
}

// The order matters: array layers come off first, then a generic parameter gives way to its owner,
// and last the declaring classes are climbed. For an array of N.Outer+Inner the result is Outer,
// whose namespace N then answers get_Namespace for the array.
const RuntimeClass* Outermost(const RuntimeClass* klass)
{
    while (klass->elementClass != nullptr)
        klass = klass->elementClass;
    if (klass->genericParameterOwner != nullptr)
        klass = klass->genericParameterOwner;
    while (klass->declaringClass != nullptr)
        klass = klass->declaringClass;
    return klass;
}

// "Game.dll" becomes "Game". A class without an image or an image name gives an empty string, and
// a name that is just ".dll" is kept whole.
std::string AssemblyDisplayName(const RuntimeClass* klass)
{
    std::string name = klass->image && klass->image->name ? klass->image->name : "";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        name.resize(name.size() - 4);
    return name;
}

// Rank 1 gives "[]" and rank 3 gives "[,,]". The rank must be at least 1: with 0 the cast would
// turn -1 into an enormous comma count.
std::string RankSuffix(int32_t rank)
{
    return "[" + std::string(static_cast<size_t>(rank - 1), ',') + "]";
}

enum class NameForm
{
    Full, // "N.Outer+Inner", generic arguments as "[[N.Arg, assembly]]"
    Display, // "N.Outer+Inner", generic arguments as "[N.Arg]"
};

// Appends to out rather than returning a string, so the recursion over elements, declaring classes
// and arguments builds one name from left to right.
void AppendName(std::string& out, const RuntimeClass* klass, NameForm form)
{
    // The element's name is written before the suffix, so a one-dimensional array of
    // two-dimensional arrays of N.Item reads "N.Item[,][]".
    if (klass->elementClass != nullptr)
    {
        AppendName(out, klass->elementClass, form);
        out += RankSuffix(klass->rank);
        return;
    }
    if (klass->genericParameterOwner != nullptr)
    {
        out += klass->name;
        return;
    }
    // The recursion climbs to the outermost class before writing anything, so the namespace
    // appears once, at the front, and each nested level adds "+" and its own name.
    if (klass->declaringClass != nullptr)
    {
        AppendName(out, klass->declaringClass, NameForm::Display);
        out += "+";
    }
    else if (klass->nameSpace[0] != '\0')
    {
        out += klass->nameSpace;
        out += ".";
    }
    out += klass->name;
    // A definition's full name stops at its arity ("List`1"); its display form names its parameters.
    const std::vector<RuntimeClass*>& arguments =
        klass->isGenericDefinition && form == NameForm::Display ? klass->genericParameters : klass->genericArguments;
    if (arguments.empty())
        return;
    out += "[";
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        if (i > 0)
            out += ",";
        const RuntimeClass* argument = arguments[i];
        // The full form gives "N.Box`1[[N.Item, Game]]", the display form "N.Box`1[N.Item]". The
        // inner brackets keep the comma before an assembly name apart from the comma between two
        // arguments.
        if (form == NameForm::Full)
        {
            out += "[";
            AppendName(out, argument, NameForm::Full);
            out += ", ";
            out += AssemblyDisplayName(argument);
            out += "]";
        }
        else
            AppendName(out, argument, NameForm::Display);
    }
    out += "]";
}

Ref<System::String> MakeString(const std::string& text)
{
    return System::String::New(text.c_str(), text.size());
}

// Lets a null type through as a null class, which IsSubclassOf and IsAssignableFrom answer with
// false instead of an exception.
RuntimeClass* ClassOf(const Ref<System::Type>& type)
{
    return type.IsNull() ? nullptr : type->GetRuntimeClassOfType();
}

// The shared entry check of the enumeration methods: it raises for null or for a type that is no
// enumeration, so the runtime's enumeration calls after it receive an enumeration class.
RuntimeClass* CheckedEnumClass(const Ref<System::Type>& type)
{
    if (type.IsNull())
        Raise<System::ArgumentNullException>("Argument cannot be null.\nParameter name: enumType");
    RuntimeClass* klass = type->GetRuntimeClassOfType();
    if (!klass->isEnum)
        Raise<System::ArgumentException>("Type provided must be an Enum.\nParameter name: enumType");
    return klass;
}

// The value of a boxed enumeration of that class or of a boxed integer.
int64_t EnumValueOf(RuntimeClass* enumClass, const Ref<System::Object>& value)
{
    if (value.IsNull())
        Raise<System::ArgumentNullException>("Argument cannot be null.\nParameter name: value");
    RuntimeClass* klass = value.GetObject()->GetRuntimeClass();
    void* data = RuntimeApiObjectUnbox(value.GetObject());
    if (klass == enumClass)
        return RuntimeApiEnumReadValue(enumClass, data);
    // An integer of any width is accepted, not just the enumeration's underlying type. A boxed
    // value of a different enumeration is refused, even if both have the same underlying type.
    if (!klass->isValueType || klass->isEnum || !IsIntegerTypeCode(klass->byValType.code))
        Raise<System::ArgumentException>("The value passed in must be an enum base or an underlying type for an "
                                         "enum, such as an Int32.\nParameter name: value");
    return ReadIntegerOfTypeCode(klass->byValType.code, data);
}

Ref<System::Object> BoxEnumValue(RuntimeClass* enumClass, int64_t value)
{
    // Little-endian: the low bytes of the 64-bit value are the value in the underlying width.
    return Ref<System::Object>(RuntimeApiObjectBox(enumClass, &value));
}

// Returns null for a value without a declared name. The type is checked before the value, so when
// both are wrong the exception names enumType.
Ref<System::String> EnumGetName(Ref<System::Type> enumType, Ref<System::Object> value)
{
    RuntimeClass* klass = CheckedEnumClass(enumType);
    const char* name = RuntimeApiEnumGetNameOfValue(klass, EnumValueOf(klass, value));
    return name ? System::String::New(name) : nullptr;
}

Ref<System::TypeArrayOf<System::String>> EnumGetNames(Ref<System::Type> enumType)
{
    RuntimeClass* klass = CheckedEnumClass(enumType);
    const int32_t count = RuntimeApiEnumGetValueCount(klass);
    // The array is made before the strings, so each new name is stored in it at once and stays
    // reachable while the next one is allocated.
    Ref<System::TypeArrayOf<System::String>> names = System::TypeArrayOf<System::String>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*names)[i] = System::String::New(RuntimeApiEnumGetValueName(klass, i));
    return names;
}

// A string is looked up as a name, without the trimming EnumParse does; anything else goes through
// EnumValueOf. A null value skips the string branch and raises ArgumentNullException there.
bool EnumIsDefined(Ref<System::Type> enumType, Ref<System::Object> value)
{
    RuntimeClass* klass = CheckedEnumClass(enumType);
    if (!value.IsNull() && value.GetObject()->GetRuntimeClass() == System::String::StaticClass())
        return RuntimeApiEnumGetValueOfName(klass, static_cast<System::String*>(value.GetObject())->ToUTF8().c_str(),
                                            nullptr);
    return RuntimeApiEnumGetNameOfValue(klass, EnumValueOf(klass, value)) != nullptr;
}

// A declared name (surrounding blanks ignored) or a decimal integer.
Ref<System::Object> EnumParse(Ref<System::Type> enumType, Ref<System::String> text)
{
    RuntimeClass* klass = CheckedEnumClass(enumType);
    if (text.IsNull())
        Raise<System::ArgumentNullException>("Argument cannot be null.\nParameter name: value");
    std::string value = text->ToUTF8();
    // For " Red\t" first is 1 and last is 3, so three characters from index 1 remain. Text made of
    // blanks alone finds no first character and becomes empty.
    const size_t first = value.find_first_not_of(" \t");
    const size_t last = value.find_last_not_of(" \t");
    value = first == std::string::npos ? std::string() : value.substr(first, last - first + 1);
    int64_t result = 0;
    if (RuntimeApiEnumGetValueOfName(klass, value.c_str(), &result))
        return BoxEnumValue(klass, result);
    // Empty text must not reach strtoll: it would stop at the terminator without setting errno,
    // and the test below would accept it as 0.
    if (!value.empty())
    {
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // otherwise reject a good number. The test on end refuses trailing characters, as in
        // "12x".
        errno = 0;
        char* end = nullptr;
        const long long number = std::strtoll(value.c_str(), &end, 10);
        if (errno == 0 && end != nullptr && *end == '\0')
            return BoxEnumValue(klass, number);
    }
    Raise<System::ArgumentException>("Requested value '%s' was not found.", value.c_str());
}
} // namespace

// Binds the functions above to the names script code calls them by; a renamed string here changes
// the script interface, not just this file.
void RegisterEnumMethods(RuntimeClass* enumClass)
{
    ClassBuilder builder(enumClass, false);
    builder.Method<&EnumGetName>("GetName");
    builder.Method<&EnumGetNames>("GetNames");
    builder.Method<&EnumIsDefined>("IsDefined");
    builder.Method<&EnumParse>("Parse");
}

} // namespace Mirel::ScriptRuntime

namespace System
{
using namespace Mirel::ScriptRuntime;

Type* Object::GetType() const
{
    return Type::FromClass(m_Class);
}

// The default text of an object is its type's display name, not anything about its contents.
Ref<String> Object::ToString()
{
    return GetType()->ToString();
}

// A null class is passed straight on. get_BaseType, GetElementType and the lookup in GetType can
// each hand one over, so their null results depend on how the runtime call answers.
Type* Type::FromClass(RuntimeClass* klass)
{
    return static_cast<Type*>(RuntimeApiClassGetTypeObject(klass));
}

// Recurses through the array layers and adds one suffix per layer. A nested class gives its own
// name alone, without namespace or declaring classes.
Ref<String> Type::get_Name()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    if (klass->elementClass != nullptr)
    {
        Ref<String> element = FromClass(klass->elementClass)->get_Name();
        return MakeString(element->ToUTF8() + RankSuffix(klass->rank));
    }
    return String::New(klass->name);
}

Ref<String> Type::get_FullName()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    // A generic definition counts as open but still has a full name, so it is let through. A bare
    // parameter T or an array of List<T> gives null.
    if (HasOpenParameters(klass) && !klass->isGenericDefinition)
        return nullptr;
    std::string name;
    AppendName(name, klass, NameForm::Full);
    return MakeString(name);
}

Ref<String> Type::get_Namespace()
{
    return String::New(Outermost(GetRuntimeClassOfType())->nameSpace);
}

// "N.Item" from Game.dll gives "N.Item, Game", a form GetType(String) can take apart again. A type
// without a full name has no qualified name either.
Ref<String> Type::get_AssemblyQualifiedName()
{
    Ref<String> fullName = get_FullName();
    if (fullName.IsNull())
        return nullptr;
    return MakeString(fullName->ToUTF8() + ", " + AssemblyDisplayName(GetRuntimeClassOfType()));
}

// Works for open types too, where get_FullName returns null: a definition reads "N.Box`1[T]".
Ref<String> Type::ToString()
{
    std::string name;
    AppendName(name, GetRuntimeClassOfType(), NameForm::Display);
    return MakeString(name);
}

// An interface answers null without its parent being consulted.
Ref<Type> Type::get_BaseType()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    return klass->isInterface ? nullptr : FromClass(klass->parent);
}

bool Type::get_IsValueType()
{
    return GetRuntimeClassOfType()->isValueType;
}
bool Type::get_IsEnum()
{
    return GetRuntimeClassOfType()->isEnum;
}
bool Type::get_IsArray()
{
    return GetRuntimeClassOfType()->elementClass != nullptr;
}
// Whatever is not a value type, an interface or a generic parameter counts as a class; arrays are
// not excluded.
bool Type::get_IsClass()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    return !klass->isValueType && !klass->isInterface && klass->genericParameterOwner == nullptr;
}
bool Type::get_IsInterface()
{
    return GetRuntimeClassOfType()->isInterface;
}
bool Type::get_IsAbstract()
{
    return (GetRuntimeClassOfType()->flags & kTypeAbstract) != 0;
}
bool Type::get_IsSealed()
{
    return (GetRuntimeClassOfType()->flags & kTypeSealed) != 0;
}
bool Type::get_IsPrimitive()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    // An enumeration holds an integer but must not count as primitive, so it is ruled out before
    // the type code is tested.
    return klass->isValueType && !klass->isEnum && IsPrimitiveCode(klass->byValType.code);
}
bool Type::get_IsGenericType()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    // Both halves are needed: a constructed type is known by its link to a definition, a
    // definition by its own flag.
    return klass->genericDefinition != nullptr || klass->isGenericDefinition;
}
bool Type::get_IsGenericTypeDefinition()
{
    return GetRuntimeClassOfType()->isGenericDefinition;
}
bool Type::get_IsGenericParameter()
{
    return GetRuntimeClassOfType()->genericParameterOwner != nullptr;
}

int32_t Type::GetArrayRank()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    if (klass->elementClass == nullptr)
        Raise<ArgumentException>("Type must be an array type.");
    return klass->rank;
}

// Unlike GetArrayRank, this does not raise for a type that is no array; the null element class
// goes on to FromClass.
Ref<Type> Type::GetElementType()
{
    return FromClass(GetRuntimeClassOfType()->elementClass);
}

Ref<TypeArrayOf<Type>> Type::GetGenericArguments()
{
    // Collected natively first, because the managed array needs its length when it is created.
    std::vector<RuntimeClass*> arguments;
    RuntimeApiClassGetGenericArguments(GetRuntimeClassOfType(), arguments);
    Ref<TypeArrayOf<Type>> types = TypeArrayOf<Type>::New(static_cast<int32_t>(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i)
        (*types)[static_cast<int32_t>(i)] = FromClass(arguments[i]);
    return types;
}

Ref<Type> Type::GetGenericTypeDefinition()
{
    RuntimeClass* definition = RuntimeApiClassGetGenericDefinition(GetRuntimeClassOfType());
    if (definition == nullptr)
        Raise<InvalidOperationException>("Operation is not valid due to the current state of the object.");
    return FromClass(definition);
}

Ref<Type> Type::GetEnumUnderlyingType()
{
    RuntimeClass* klass = GetRuntimeClassOfType();
    if (!klass->isEnum)
        Raise<ArgumentException>("Type provided must be an Enum.\nParameter name: enumType");
    return FromClass(klass->enumBase);
}

Ref<TypeArrayOf<String>> Type::GetEnumNames()
{
    // The check that this type is an enumeration happens inside EnumGetNames.
    return EnumGetNames(this);
}

bool Type::IsSubclassOf(Ref<Type> other)
{
    RuntimeClass* base = ClassOf(other);
    RuntimeClass* klass = GetRuntimeClassOfType();
    // A type is not its own subclass, so equality is ruled out here before the runtime is asked.
    return base != nullptr && base != klass && RuntimeApiClassIsSubclassOf(klass, base, false);
}

bool Type::IsAssignableFrom(Ref<Type> other)
{
    RuntimeClass* from = ClassOf(other);
    // The argument's class comes first and this type second: the question is whether a value of
    // the other type fits here. Swapping them would answer the reverse.
    return from != nullptr && RuntimeApiClassIsSubclassOf(from, GetRuntimeClassOfType(), true);
}

bool Type::IsInstanceOfType(Ref<Object> object)
{
    // Null is an instance of no type, and it must be ruled out before the object's class is read.
    return !object.IsNull() && RuntimeApiClassIsSubclassOf(object.GetObject()->GetRuntimeClass(), GetRuntimeClassOfType(), true);
}

namespace
{
RuntimeClass* CheckedAttributeClass(const Ref<Type>& attributeType)
{
    if (attributeType.IsNull())
        Raise<ArgumentNullException>("Value cannot be null.\nParameter name: attributeType");
    return ClassOf(attributeType);
}
} // namespace

// Works in two passes: it gathers the matching records, then creates the instances, since the
// array's length must be known first. No match gives an empty array, not null.
Ref<Array> Type::GetCustomAttributes(Ref<Type> attributeType, bool inherit)
{
    RuntimeClass* attributeClass = CheckedAttributeClass(attributeType);
    std::vector<const AttributeRecord*> found;
    // Without inherit the walk ends after this type. With it, this type's attributes come first
    // and its ancestors' follow; repeats are not filtered, so an attribute present on both a class
    // and its base appears twice.
    for (const RuntimeClass* klass = GetRuntimeClassOfType(); klass != nullptr; klass = inherit ? klass->parent : nullptr)
    {
        for (const AttributeRecord& attribute : klass->attributes)
        {
            // Asking for a base attribute class also finds attributes derived from it. The
            // pointers kept here lead into the class's own records, which must stay in place until
            // the last instance is created.
            if (RuntimeApiClassIsSubclassOf(attribute.klass(), attributeClass, false))
                found.push_back(&attribute);
        }
    }
    Array* result = RuntimeApiArrayNew(attributeClass, int32_t(found.size()));
    // Each instance is stored as soon as it is made: the array keeps the earlier ones reachable
    // while the later ones allocate.
    auto* elements = static_cast<Object**>(result->GetData());
    for (size_t i = 0; i < found.size(); ++i)
        elements[i] = found[i]->create();
    return result;
}

namespace
{
// Returns a view into the caller's characters, so the string behind it must outlive the result.
std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}
} // namespace

// Takes "N.Outer+Inner, Assembly" apart and looks the class up in that one assembly. A null name
// raises; malformed or unsupported names and assemblies that do not open give null.
Ref<Type> Type::GetType(Ref<String> typeName)
{
    if (typeName.IsNull())
        Raise<ArgumentNullException>("Argument cannot be null.\nParameter name: typeName");
    // The views below point into this string, so it must live to the end of the method. The
    // explicit count of 5 in the search set includes the zero character, which would otherwise cut
    // the names short when they are passed on as C strings.
    const std::string text = typeName->ToUTF8();
    // Generic arguments, arrays, pointers and by-reference forms are not resolved by name here.
    if (text.find_first_of(std::string_view("[]*&\0", 5)) != std::string::npos)
        return nullptr;
    const std::string_view all(text);
    const size_t comma = all.find(',');
    // Without a comma the position is npos, and the substring is the whole text.
    const std::string_view typePart = TrimBlanks(all.substr(0, comma));
    std::string_view assemblyPart;
    if (comma != std::string_view::npos)
    {
        assemblyPart = all.substr(comma + 1);
        // Anything after a second comma is ignored: "N.Item, Game, Extra" gives "Game". A comma
        // with no assembly name behind it is refused, because an empty assembly part means the
        // core library below.
        assemblyPart = TrimBlanks(assemblyPart.substr(0, assemblyPart.find(',')));
        if (assemblyPart.empty())
            return nullptr;
    }
    if (typePart.empty())
        return nullptr;

    AssemblyImage* image = nullptr;
    // A name without an assembly is looked up in the core library alone; other assemblies are not
    // searched.
    if (assemblyPart.empty())
        image = RuntimeApiGetCoreImage();
    else
    {
        // Puts back the extension that AssemblyDisplayName removes.
        const std::string fileName = std::string(assemblyPart) + ".dll";
        image = RuntimeApiOpenAssembly(RuntimeApiGetDomain(), fileName.c_str());
    }
    if (image == nullptr)
        return nullptr;

    // "N.Outer+Inner": the namespace ends at the outermost class's last dot; nested classes are
    // looked up as "Outer/Inner".
    const std::string_view outer = typePart.substr(0, typePart.find('+'));
    // For "N.Sub.Outer+Inner" outer is "N.Sub.Outer" and the last dot is at 5, giving namespace
    // "N.Sub" and name "Outer/Inner". The index also fits typePart, since outer is its beginning.
    const size_t dot = outer.rfind('.');
    const std::string nameSpace = dot == std::string_view::npos ? std::string() : std::string(outer.substr(0, dot));
    std::string name(dot == std::string_view::npos ? typePart : typePart.substr(dot + 1));
    for (char& c : name)
    {
        if (c == '+')
            c = '/';
    }
    // Refuses names with an empty end: "N." leaves nothing, "+Inner" starts with a slash and
    // "Outer+" ends with one.
    if (name.empty() || name.front() == '/' || name.back() == '/')
        return nullptr;
    return FromClass(RuntimeApiFindClass(image, nameSpace.c_str(), name.c_str()));
}

// Walks the classes as GetCustomAttributes does, but stops at the first match and creates no
// attribute instances.
bool Type::IsDefined(Ref<Type> attributeType, bool inherit)
{
    RuntimeClass* attributeClass = CheckedAttributeClass(attributeType);
    for (const RuntimeClass* klass = GetRuntimeClassOfType(); klass != nullptr; klass = inherit ? klass->parent : nullptr)
    {
        if (RuntimeApiClassHasAttribute(klass, attributeClass))
            return true;
    }
    return false;
}

} // namespace System
