/*
 * Builds message texts from strings, scene objects and sequences, and decodes backslash escapes.
 * Describe accepts any object and hands it to the method for the first form that fits: null,
 * string sequence, component, game object, then anything else. Both line joins run through one
 * loop in Join and differ only in the delegate that adds a line. Those delegates and the escape
 * table are created on first use and kept in static fields without a lock.
 */
#include "Game/Framework/Utilities/Text/StringHelpers.h"

#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::String;

namespace
{
StringHelpers::Text Literal(const char* text)
{
    return String::New(text);
}

// A null part joins as nothing, which is why the third may be left out and why Quote turns a null
// text into two bare quotes.
StringHelpers::Text Concat(const StringHelpers::Text& a, const StringHelpers::Text& b,
                           const StringHelpers::Text& c = nullptr)
{
    return String::Concat(a, b, c);
}

// Arrays and the core library's single-argument collections of strings.
bool IsTextSequence(const System::Object* value)
{
    const SR::RuntimeClass* klass = value->GetRuntimeClass();
    SR::RuntimeClass* text = String::StaticClass();
    // An array is decided by its element type alone, so an array of numbers is turned down here
    // without reaching the generic test.
    if (klass->elementClass != nullptr)
        return klass->elementClass == text;
    // A dictionary from string to string has two type arguments and fails the count. The last
    // condition keeps out generic classes over String that cannot be walked.
    return klass->genericDefinition != nullptr && klass->genericArguments.size() == 1 &&
           klass->genericArguments[0] == text && SR::IsEnumerableObject(value);
}

// One step of the loop in Join: takes the text so far and returns a new, longer one. It has to
// keep the LineJoiner signature to be bound as a delegate.
StringHelpers::Text AppendLine(StringHelpers::Text joined, StringHelpers::Text text)
{
    return Concat(joined, text, Literal("\n"));
}

StringHelpers::Text AppendQuotedLine(StringHelpers::Text joined, StringHelpers::Text text)
{
    return Concat(joined, StringHelpers::Quote(text), Literal("\n"));
}
} // namespace

StringHelpers::Text StringHelpers::Quote(Text text)
{
    return Concat(Literal("\""), text, Literal("\""));
}

StringHelpers::Text StringHelpers::TypeName(Ref<System::Object> value)
{
    return Quote(value->ToString());
}

StringHelpers::Text StringHelpers::JoinLines(Ref<System::Object> texts)
{
    // Bound once and kept, so later calls reuse the same delegate.
    if (appendLine.IsNull())
        appendLine = LineJoiner::Bind<&AppendLine>();
    return Join(texts, appendLine);
}

StringHelpers::Text StringHelpers::JoinQuotedLines(Ref<System::Object> texts)
{
    if (appendQuotedLine.IsNull())
        appendQuotedLine = LineJoiner::Bind<&AppendQuotedLine>();
    return Join(texts, appendQuotedLine);
}

// Raises NullReferenceException for a null sequence and InvalidCastException for an object that
// cannot be walked or an item that is not a string.
StringHelpers::Text StringHelpers::Join(Ref<System::Object> texts, Ref<LineJoiner> joiner)
{
    if (texts.IsNull())
        SR::ThrowNullReference();
    Ref<System::Collections::IEnumerator> walk = SR::GetObjectEnumerator(texts);
    if (walk.IsNull())
        SR::Raise<System::InvalidCastException>("%s is not a sequence of texts.", texts->ToString()->ToUTF8().c_str());
    Text joined = String::Empty();
    while (walk->MoveNext())
    {
        Ref<System::Object> item = walk->get_Current();
        Text text = SR::RefCast<String>(item);
        // The cast gives null both for a null item and for one of another type. Only the second is
        // an error; a null item goes on and becomes an empty line, or an empty pair of quotes in
        // the quoted form.
        if (!item.IsNull() && text.IsNull())
            SR::Raise<System::InvalidCastException>();
        joined = joiner->Invoke(joined, text);
    }
    return joined;
}

StringHelpers::Text StringHelpers::HierarchyPath(Ref<MirelEngine::Transform> transform)
{
    Text path = transform->get_name();
    // The walk runs from the transform to its root, so each parent's name is put in front of the
    // path so far.
    for (Ref<MirelEngine::Transform> parent = transform->get_parent(); !(parent == nullptr);
         parent = parent->get_parent())
        path = Concat(parent->get_name(), Literal("/"), path);
    return path;
}

StringHelpers::Text StringHelpers::GameObjectPath(Ref<MirelEngine::GameObject> gameObject)
{
    return HierarchyPath(gameObject->get_transform());
}

// A component of class Door on Handle, a child of House, gives House/Handle.Door. The class is the
// object's runtime class, not the type of the reference passed in.
StringHelpers::Text StringHelpers::DescribeObject(Ref<MirelEngine::Component> component)
{
    Text path = HierarchyPath(component->get_transform());
    return Concat(path, Literal("."), Literal(component.GetObject()->GetRuntimeClass()->name));
}

StringHelpers::Text StringHelpers::Describe(Ref<System::Object> value)
{
    // Has to come first, because IsTextSequence reads the object's class.
    if (value.IsNull())
        return Literal(kMissingObjectText);
    if (IsTextSequence(value.GetObject()))
        return JoinQuotedLines(value);
    if (Ref<MirelEngine::Component> component = SR::RefCast<MirelEngine::Component>(value); !component.IsNull())
        return DescribeObject(component);
    if (Ref<MirelEngine::GameObject> gameObject = SR::RefCast<MirelEngine::GameObject>(value); !gameObject.IsNull())
        return GameObjectPath(gameObject);
    // Takes whatever is left, so a more specific form has to be tested above this line.
    return TypeName(value);
}

bool StringHelpers::StartsWith(Text text, Text prefix)
{
    const int32_t length = prefix->GetLength();
    // Keeps the loop inside the text: "ab" against the prefix "abc" ends here, before any unit is
    // compared.
    if (text->GetLength() < length)
        return false;
    const char16_t* a = text->GetChars();
    const char16_t* b = prefix->GetChars();
    for (int32_t i = 0; i < length; ++i)
    {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

StringHelpers::EscapeTable& StringHelpers::Escapes()
{
    if (escapes.IsNull())
    {
        // Each key is the unit after a backslash, each value the single unit that replaces the
        // pair. The field is set only when the table is full.
        Ref<EscapeTable> table = EscapeTable::New();
        table->Add(u'\\', u'\\');
        table->Add(u'n', u'\n');
        table->Add(u't', u'\t');
        escapes = table;
    }
    return *escapes;
}

// Copies the stretches between known escapes and puts the decoded unit in place of each pair. For
// the four units a, backslash, t, b the backslash is at 1: one unit is copied, a tab is added,
// copied becomes 3, and the tail adds b. A null text gives null.
StringHelpers::Text StringHelpers::Unescape(Text text)
{
    if (text.IsNull())
        return nullptr;
    int32_t backslash = text->IndexOf(u'\\');
    if (backslash < 0)
        return text;
    EscapeTable& table = Escapes();
    const int32_t length = text->GetLength();
    const char16_t* units = text->GetChars();
    Ref<System::Text::StringBuilder> built;
    int32_t copied = 0;
    while (backslash >= 0)
    {
        char16_t decoded = 0;
        // A backslash at the very end, or before a unit not in the table, leaves copied where it
        // was, so it goes out unchanged with the next stretch.
        if (backslash + 1 < length && table.TryGetValue(units[backslash + 1], decoded))
        {
            // Made only at the first known escape. Decoding never lengthens the text, so its full
            // length is enough capacity.
            if (built.IsNull())
                built = SR::New<System::Text::StringBuilder>(length);
            built->Append(text, copied, backslash - copied);
            built->Append(decoded);
            copied = backslash + 2;
            // The search resumes behind both units, so the second half of a decoded pair cannot
            // start another escape: backslash, backslash, n gives a backslash and the letter n,
            // not a line feed.
            backslash = copied < length ? text->IndexOf(u'\\', copied) : -1;
        }
        else
            backslash = backslash + 1 < length ? text->IndexOf(u'\\', backslash + 1) : -1;
    }
    // Backslashes were found but none began a known escape, so the text itself is returned.
    if (built.IsNull())
        return text;
    // The rest after the last escape; its length is 0 when the text ends with one.
    built->Append(text, copied, length - copied);
    return built->ToString();
}

} // namespace Tarnwell
