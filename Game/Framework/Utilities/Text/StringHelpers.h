#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "Platform/ScriptRuntime/Text/ManagedStringBuilder.h"

// The short texts of the framework's log messages and of text read from data.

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

    // The join family: items of any type with a separator between each two. The items are any
    // sequence the class library walks; a null sequence raises NullReferenceException.
    template <class T>
    using ItemAppender = Mirel::ScriptRuntime::Delegate<Ref<System::Text::StringBuilder>(Ref<System::Text::StringBuilder>, T)>;

    template <class T>
    static Text Join(Ref<System::Object> items, Text separator)
    {
        return Join<T>(items, separator, ItemAppender<T>::template Bind<&StringHelpers::AppendItem<T>>());
    }
    template <class T>
    static Text Join(Ref<System::Object> items, Text separator, Ref<ItemAppender<T>> append)
    {
        Ref<System::Text::StringBuilder> builder = Mirel::ScriptRuntime::New<System::Text::StringBuilder>();
        AppendJoin<T>(builder, items, separator, append);
        return builder->ToString();
    }
    template <class T>
    static Ref<System::Text::StringBuilder> AppendJoin(Ref<System::Text::StringBuilder> builder, Ref<System::Object> items,
                                                       Text separator, Ref<ItemAppender<T>> append)
    {
        if (items.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        Ref<System::Collections::IEnumerator> walk = Mirel::ScriptRuntime::GetObjectEnumerator(items);
        if (walk.IsNull())
            Mirel::ScriptRuntime::ThrowNullReference();
        // Disposed however the walk ends.
        struct Disposer
        {
            Ref<System::Collections::IEnumerator>& walk;
            ~Disposer()
            {
                if (auto* disposable = dynamic_cast<System::IDisposable*>(walk.GetObject()))
                    disposable->Dispose();
            }
        } disposer{walk};
        bool first = true;
        while (walk->MoveNext())
        {
            if (!first)
                builder->Append(separator);
            first = false;
            append->Invoke(builder, ItemAs<T>(walk->get_Current()));
        }
        return builder;
    }
    // The item's text form; nothing for null.
    template <class T>
    static Ref<System::Text::StringBuilder> AppendItem(Ref<System::Text::StringBuilder> builder, T item)
    {
        Ref<System::Object> boxed;
        if constexpr (Mirel::ScriptRuntime::IsRef<T>::value)
            boxed = Ref<System::Object>(item.GetObject());
        else
            boxed = Ref<System::Object>(Mirel::ScriptRuntime::BoxResult(item));
        if (!boxed.IsNull())
            builder->Append(boxed->ToString());
        return builder;
    }

    MIREL_STATIC_FIELD_F(Ref<EscapeTable>, escapes, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LineJoiner>, appendLine, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<LineJoiner>, appendQuotedLine, Mirel::ScriptRuntime::kFieldPrivate);

private:
    template <class T>
    static T ItemAs(Ref<System::Object> item)
    {
        if constexpr (Mirel::ScriptRuntime::IsRef<T>::value)
        {
            using Target = typename Mirel::ScriptRuntime::IsRef<T>::Target;
            T cast = Mirel::ScriptRuntime::RefCast<Target>(item);
            if (!item.IsNull() && cast.IsNull())
                Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
            return cast;
        }
        else
        {
            if (item.IsNull() || item->GetRuntimeClass() != Mirel::ScriptRuntime::ResolveClass<T>())
                Mirel::ScriptRuntime::Raise<System::InvalidCastException>();
            return *static_cast<T*>(Mirel::ScriptRuntime::RuntimeApiObjectUnbox(item.Get()));
        }
    }
    static EscapeTable& Escapes();
    static Text Join(Ref<System::Object> texts, Ref<LineJoiner> joiner);
};

} // namespace Tarnwell
