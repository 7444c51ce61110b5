#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"

namespace MirelEngine
{
class Component;
class GameObject;
class Transform;
} // namespace MirelEngine

// The short texts of the framework's log messages and of text read from data: quoting, type names,
// hierarchy paths, object descriptions, an ordinal prefix test and backslash escapes. Static only;
// the operations that read engine objects run on the main thread.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class StringHelpers final : public System::Object
{
    MIREL_CLASS(StringHelpers, System::Object, "Tarnwell", "StringHelpers")

    using Text = Ref<System::String>;
    using EscapeTable = System::Collections::Generic::Dictionary<char16_t, char16_t>;
    using LineJoiner = Mirel::ScriptRuntime::Delegate<Ref<System::String>(Ref<System::String>, Ref<System::String>)>;

    // What Describe gives for a missing object.
    static constexpr const char* kMissingObjectText = "null";

    // The text between two double quotes; a missing text counts as empty.
    static Text Quote(Text text);
    // The quoted text form of the object (a type's full name for a type); null raises
    // NullReferenceException.
    static Text TypeName(Ref<System::Object> value);
    // Each text of the sequence followed by a line feed, in order; "" for an empty sequence.
    static Text JoinLines(Ref<System::Object> texts);
    // The same with each text quoted.
    static Text JoinQuotedLines(Ref<System::Object> texts);
    // The names from the root down to the transform, joined by "/".
    static Text HierarchyPath(Ref<MirelEngine::Transform> transform);
    static Text GameObjectPath(Ref<MirelEngine::GameObject> gameObject);
    // The component's hierarchy path, ".", and its class's name without namespace.
    static Text DescribeObject(Ref<MirelEngine::Component> component);
    // For messages that may be handed anything, null included.
    static Text Describe(Ref<System::Object> value);
    // Unit by unit, without culture or case rules; an empty prefix always matches.
    static bool StartsWith(Text text, Text prefix);
    // Decodes \\, \n and \t; any other backslash stays. A text without escapes comes back as itself.
    static Text Unescape(Text text);

    MIREL_STATIC_FIELD_F(Ref<EscapeTable>, escapes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LineJoiner>, appendLine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LineJoiner>, appendQuotedLine, Mirel::ScriptRuntime::kFieldPrivate);

private:
    static EscapeTable& Escapes();
    static Text Join(Ref<System::Object> texts, Ref<LineJoiner> joiner);
};

} // namespace Tarnwell
