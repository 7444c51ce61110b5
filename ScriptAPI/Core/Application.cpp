#include "ScriptAPI/Core/Application.h"

#include "Platform/ScriptRuntime/CoreClasses.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Object.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace MirelEngine
{
namespace
{
using Mirel::ScriptRuntime::GetCoreClasses;
using Mirel::ScriptRuntime::RuntimeClass;

// The fixed literals of the script-literal forms.
constexpr char16_t kNullLiteral[] = u"null";
constexpr char16_t kArgumentSeparator[] = u",";
constexpr char16_t kListOpening[] = u"new Array(";
constexpr char16_t kListClosing[] = u")";
// The char '"' on its own: a quoted, escaped double quote.
constexpr char16_t kDoubleQuoteCharLiteral[] = u"\"\\\"\"";

// Lists nest; a list that holds itself ends here instead of exhausting the stack.
constexpr int kMaxListDepth = 64;

void AppendUTF8(std::u16string& out, const char* text)
{
    const System::String* string = System::String::New(text);
    out.append(string->GetChars(), size_t(string->GetLength()));
}

void AppendString(std::u16string& out, const System::String* string)
{
    if (string != nullptr)
        out.append(string->GetChars(), size_t(string->GetLength()));
}

// A string wrapped in double quotes after the four substitutions (backslash, double quote, line
// feed and carriage return escaped) and the three removals (NUL, U+2028, U+2029), in that order.
// Each substitution touches one kind of unit and adds none that a later step changes, so one pass
// over the units gives the same text as the seven replaces one after another.
void AppendQuoted(std::u16string& out, const char16_t* units, size_t count)
{
    out.push_back(u'"');
    for (size_t i = 0; i < count; ++i)
    {
        const char16_t unit = units[i];
        switch (unit)
        {
        case u'\\':
            out.append(u"\\\\");
            break;
        case u'"':
            out.append(u"\\\"");
            break;
        case u'\n':
            out.append(u"\\n");
            break;
        case u'\r':
            out.append(u"\\r");
            break;
        case u'\0':
        case u'\u2028':
        case u'\u2029':
            break;
        default:
            out.push_back(unit);
        }
    }
    out.push_back(u'"');
}

// The invariant culture's text of a float (the general form with 7 significant digits) or a
// double (15), as the class library formats them: "2.5", "1E-05", "Infinity", "NaN".
template <class Float>
void AppendInvariant(std::u16string& out, Float value, int precision)
{
    if (std::isnan(value))
    {
        out.append(u"NaN");
        return;
    }
    if (std::isinf(value))
    {
        out.append(value > 0 ? u"Infinity" : u"-Infinity");
        return;
    }
    char buffer[64];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, precision);
    for (const char* c = buffer; c != result.ptr; ++c)
        out.push_back(*c == 'e' ? u'E' : char16_t(*c));
}

template <class Integer>
void AppendInteger(std::u16string& out, Integer value)
{
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    for (const char* c = buffer; c != result.ptr; ++c)
        out.push_back(char16_t(*c));
}

template <class T>
T UnboxedAs(System::Object* boxed)
{
    T value;
    std::memcpy(&value, Mirel::ScriptRuntime::RuntimeApiObjectUnbox(boxed), sizeof(T));
    return value;
}

bool IsEngineObject(const RuntimeClass* klass)
{
    return Object::StaticClass() != nullptr &&
           Mirel::ScriptRuntime::RuntimeApiClassIsSubclassOf(klass, Object::StaticClass(), false);
}

// The full name of a class, as the default text form of an object gives it.
void AppendClassName(std::u16string& out, const RuntimeClass* klass)
{
    const char* nameSpace = Mirel::ScriptRuntime::RuntimeApiClassGetNamespace(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
    {
        AppendUTF8(out, nameSpace);
        out.push_back(u'.');
    }
    AppendUTF8(out, Mirel::ScriptRuntime::RuntimeApiClassGetName(klass));
}

// The object's parameterless ToString as its class or a base declares it, or null.
const Mirel::ScriptRuntime::MethodRecord* FindToString(const System::Object* object)
{
    for (const RuntimeClass* klass = object->GetRuntimeClass(); klass != nullptr;
         klass = Mirel::ScriptRuntime::RuntimeApiClassGetParent(klass))
    {
        if (Mirel::ScriptRuntime::MethodRecord* method =
                Mirel::ScriptRuntime::RuntimeApiClassGetMethodFromName(klass, "ToString", 0))
            return Mirel::ScriptRuntime::RuntimeApiObjectGetVirtualMethod(object, method);
    }
    return nullptr;
}

// The value's text form (its ToString): primitives and enumerations as the class library writes
// them, engine objects by their native text, other objects through their own ToString, else the
// class's full name.
void AppendTextForm(std::u16string& out, System::Object* value)
{
    const Mirel::ScriptRuntime::CoreClasses& core = GetCoreClasses();
    RuntimeClass* klass = value->GetRuntimeClass();
    if (klass == core.boolean)
        out.append(UnboxedAs<uint8_t>(value) != 0 ? u"True" : u"False");
    else if (klass == core.sbyte)
        AppendInteger(out, UnboxedAs<int8_t>(value));
    else if (klass == core.int64)
        AppendInteger(out, UnboxedAs<int64_t>(value));
    else if (klass == core.uint64)
        AppendInteger(out, UnboxedAs<uint64_t>(value));
    else if (klass == core.intPtr)
        AppendInteger(out, reinterpret_cast<intptr_t>(UnboxedAs<void*>(value)));
    else if (Mirel::ScriptRuntime::RuntimeApiClassIsEnum(klass))
    {
        const int64_t number =
            Mirel::ScriptRuntime::RuntimeApiEnumReadValue(klass, Mirel::ScriptRuntime::RuntimeApiObjectUnbox(value));
        if (const char* name = Mirel::ScriptRuntime::RuntimeApiEnumGetNameOfValue(klass, number))
            AppendUTF8(out, name);
        else
            AppendInteger(out, number);
    }
    else if (IsEngineObject(klass))
        AppendString(out, static_cast<Object*>(value)->ToString().Get());
    else if (const Mirel::ScriptRuntime::MethodRecord* toString =
                 Mirel::ScriptRuntime::RuntimeApiClassIsValueType(klass) ? nullptr : FindToString(value))
    {
        System::Object* text = Mirel::ScriptRuntime::RuntimeApiInvokeMethod(toString, value, nullptr, nullptr);
        if (text != nullptr && text->GetRuntimeClass() == core.string)
            AppendString(out, static_cast<System::String*>(text));
    }
    else
        AppendClassName(out, klass);
}

void AppendLiteral(std::u16string& out, System::Object* value, int depth);

void AppendListOpening(std::u16string& out, int depth)
{
    if (depth >= kMaxListDepth)
        Mirel::ScriptRuntime::Raise<System::InvalidOperationException>("The external call's arguments nest too deeply.");
    out.append(kListOpening);
}

// The elements of a one-dimensional array, boxed one by one when they are values.
void AppendArray(std::u16string& out, System::Array* array, int depth)
{
    RuntimeClass* elementClass = Mirel::ScriptRuntime::RuntimeApiClassGetElementClass(array->GetRuntimeClass());
    const bool values = Mirel::ScriptRuntime::RuntimeApiClassIsValueType(elementClass);
    const int32_t elementSize = Mirel::ScriptRuntime::RuntimeApiArrayClassGetElementSize(array->GetRuntimeClass());
    AppendListOpening(out, depth);
    for (int32_t i = 0; i < array->GetLength(); ++i)
    {
        if (i > 0)
            out.append(kArgumentSeparator);
        const char* element = static_cast<const char*>(array->GetData()) + size_t(i) * size_t(elementSize);
        System::Object* item;
        if (values)
            item = Mirel::ScriptRuntime::RuntimeApiObjectBox(elementClass, element);
        else
            std::memcpy(&item, element, sizeof(item));
        AppendLiteral(out, item, depth + 1);
    }
    out.append(kListClosing);
}

void AppendList(std::u16string& out, System::Collections::IList& list, int depth)
{
    AppendListOpening(out, depth);
    const int32_t count = list.get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            out.append(kArgumentSeparator);
        AppendLiteral(out, list.get_Item(i).GetObject(), depth + 1);
    }
    out.append(kListClosing);
}

void AppendLiteral(std::u16string& out, System::Object* value, int depth)
{
    if (value == nullptr)
    {
        out.append(kNullLiteral);
        return;
    }
    const Mirel::ScriptRuntime::CoreClasses& core = GetCoreClasses();
    RuntimeClass* klass = value->GetRuntimeClass();
    if (klass == core.string)
    {
        const auto* string = static_cast<const System::String*>(value);
        AppendQuoted(out, string->GetChars(), size_t(string->GetLength()));
    }
    else if (klass == core.int32)
        AppendInteger(out, UnboxedAs<int32_t>(value));
    else if (klass == core.int16)
        AppendInteger(out, UnboxedAs<int16_t>(value));
    else if (klass == core.uint32)
        AppendInteger(out, UnboxedAs<uint32_t>(value));
    else if (klass == core.uint16)
        AppendInteger(out, UnboxedAs<uint16_t>(value));
    else if (klass == core.byte)
        AppendInteger(out, UnboxedAs<uint8_t>(value));
    else if (klass == core.single)
        AppendInvariant(out, UnboxedAs<float>(value), 7);
    else if (klass == core.doubleClass)
        AppendInvariant(out, UnboxedAs<double>(value), 15);
    else if (klass == core.charClass)
    {
        const char16_t unit = UnboxedAs<char16_t>(value);
        if (unit == u'"')
            out.append(kDoubleQuoteCharLiteral);
        else
        {
            out.push_back(u'"');
            out.push_back(unit);
            out.push_back(u'"');
        }
    }
    else if (Mirel::ScriptRuntime::RuntimeApiClassGetArrayRank(klass) == 1)
        AppendArray(out, static_cast<System::Array*>(value), depth);
    else if (auto* list = dynamic_cast<System::Collections::IList*>(value))
        AppendList(out, *list, depth);
    else
    {
        // The literal of the text form: a quoted, escaped string.
        std::u16string text;
        AppendTextForm(text, value);
        AppendQuoted(out, text.data(), text.size());
    }
}

System::String* ToManaged(const std::u16string& text)
{
    return System::String::NewUTF16(text.data(), int32_t(text.size()));
}
} // namespace

void Application::ApplicationExternalCall(Ref<System::String> functionName,
                                          Ref<Mirel::ScriptRuntime::ManagedArray<Ref<System::Object>>> args)
{
    std::u16string text;
    AppendString(text, functionName.Get());
    text.push_back(u'(');
    const int32_t count = args->GetLength();
    for (int32_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text.append(kArgumentSeparator);
        AppendLiteral(text, (*args)[i].GetObject(), 0);
    }
    text.append(u");");
    s_InternalExternalCall(ToManaged(text));
}

void Application::ApplicationExternalEval(Ref<System::String> script)
{
    // A null script raises NullReferenceException, as its length is read.
    System::String* text = script.operator->();
    const int32_t length = text->GetLength();
    if (length > 0 && text->GetChars()[length - 1] != u';')
    {
        std::u16string withSemicolon(text->GetChars(), size_t(length));
        withSemicolon.push_back(u';');
        text = ToManaged(withSemicolon);
    }
    s_InternalExternalCall(text);
}

Ref<System::String> Application::ApplicationObjectToLiteral(Ref<System::Object> value)
{
    std::u16string text;
    AppendLiteral(text, value.GetObject(), 0);
    return ToManaged(text);
}

} // namespace MirelEngine
