/*
 * Turns a path into an array of steps once, then reuses the steps to read or write the value at
 * its end. Build binds each name against the runtime type of the value reached so far, reading as
 * it goes, so what the root holds at that moment decides which members are bound. Read and Write
 * walk the steps from the root again and note in each one the object its member is read from.
 * Write needs those notes to carry a change back up, so the steps are working state shared between
 * calls.
 */
#include "Game/Utilities/Published/MemberPath.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/System/ManagedReflection.h"
#include "Platform/ScriptRuntime/Text/ManagedNumberParsing.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"

#include <cctype>
#include <string>
#include <vector>

namespace Game::Published
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using System::Reflection::BindingFlags;
using System::Reflection::FieldInfo;
using System::Reflection::MemberInfo;
using System::Reflection::PropertyInfo;

namespace
{
constexpr BindingFlags kInstanceMembers = BindingFlags::Instance | BindingFlags::Public | BindingFlags::NonPublic;

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// Works byte by byte. The unsigned cast is needed because toupper is undefined for negative
// values, which the bytes of non-ASCII text can have as plain char.
std::string Upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Empty parts are kept, so there is at least one part even for empty text. "wheels[1]" split at
// "[]" gives "wheels", "1" and an empty part.
std::vector<std::string> SplitAt(const std::string& text, const char* separators)
{
    std::vector<std::string> parts(1);
    for (char c : text)
    {
        if (std::string_view(separators).find(c) != std::string_view::npos)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// Stored names the engine keeps under another property name.
void ApplySpecialNames(Ref<System::Object>& owner, std::string& name)
{
    // Subclasses of Renderer count, while MeshFilter and GameObject must be the exact class. For
    // the active flag the owner changes and the name stays as it is.
    SR::RuntimeClass* klass = owner->GetRuntimeClass();
    if (SR::RuntimeApiClassIsSubclassOf(klass, ME::Renderer::StaticClass(), false) && name == "m_Materials")
        name = "sharedMaterials";
    else if (klass == ME::MeshFilter::StaticClass() && name == "m_Mesh")
        name = "sharedMesh";
    else if (klass == ME::GameObject::StaticClass() && name == MemberPath::kActiveName)
    {
        Ref<ActiveStateProxy> proxy = SR::New<ActiveStateProxy>();
        proxy->gameObject = SR::RefCast<ME::GameObject>(owner);
        owner = Ref<System::Object>(proxy.Get());
    }
}

// For a step with a list position this is the type of the list, not of its element.
Ref<System::Type> DeclaredType(const Ref<MemberInfo>& member)
{
    if (Ref<FieldInfo> field = SR::RefCast<FieldInfo>(Ref<System::Object>(member.Get())); !field.IsNull())
        return field->get_FieldType();
    if (Ref<PropertyInfo> property = SR::RefCast<PropertyInfo>(Ref<System::Object>(member.Get())); !property.IsNull())
        return property->get_PropertyType();
    return nullptr;
}

bool IsProperty(const Ref<MemberInfo>& member)
{
    return !SR::RefCast<PropertyInfo>(Ref<System::Object>(member.Get())).IsNull();
}

bool IsValueType(const Ref<System::Type>& type)
{
    return !type.IsNull() && type->get_IsValueType();
}

// The element accessors of a list: the non-generic interface, else the list's own indexer.
Ref<System::Object> ListElement(const Ref<System::Object>& list, int32_t index)
{
    if (Ref<System::Collections::IList> plain = SR::RefCast<System::Collections::IList>(list); !plain.IsNull())
        return plain->get_Item(index);
    // Reached when the list lacks the non-generic interface: its indexer is looked up by name and
    // called with a boxed position.
    Ref<System::Reflection::MethodInfo> getter =
        list->GetType()->GetMethod(Text("get_Item"), kInstanceMembers);
    if (getter.IsNull())
        SR::ThrowNullReference();
    Ref<System::TypeArrayOf<System::Object>> arguments(System::TypeArrayOf<System::Object>::New(1));
    (*arguments)[0] = SR::Box(index);
    return getter->Invoke(list, arguments);
}

void SetListElement(const Ref<System::Object>& list, int32_t index, const Ref<System::Object>& value)
{
    if (Ref<System::Collections::IList> plain = SR::RefCast<System::Collections::IList>(list); !plain.IsNull())
    {
        plain->set_Item(index, value);
        return;
    }
    Ref<System::Reflection::MethodInfo> setter =
        list->GetType()->GetMethod(Text("set_Item"), kInstanceMembers);
    if (setter.IsNull())
        SR::ThrowNullReference();
    Ref<System::TypeArrayOf<System::Object>> arguments(System::TypeArrayOf<System::Object>::New(2));
    (*arguments)[0] = SR::Box(index);
    (*arguments)[1] = value;
    setter->Invoke(list, arguments);
}
} // namespace

Ref<MemberInfo> MemberPath::FindMember(Ref<System::Object>& owner, const Ref<System::String>& nameText)
{
    if (owner.IsNull() || nameText.IsNull())
        return nullptr;
    try
    {
        std::string name = nameText->ToUTF8();
        ApplySpecialNames(owner, name);
        // Taken after the special names, since the owner may now be the proxy and then its type is
        // the one to search.
        Ref<System::Type> type(owner->GetType());
        const BindingFlags binding = kInstanceMembers | BindingFlags::IgnoreCase;
        if (Ref<PropertyInfo> property = type->GetProperty(Text(name), binding); !property.IsNull())
            return Ref<MemberInfo>(property.Get());
        // "m_IsActive" on the proxy is found here: cut to "IsActive", it matches isActive when
        // case is ignored. Likewise "m_Speed" binds to a property Speed ahead of a field m_Speed,
        // so reads and writes go through the accessors.
        if (name.rfind(kStoredPrefix, 0) == 0)
            if (Ref<PropertyInfo> property = type->GetProperty(Text(name.substr(2)), binding); !property.IsNull())
                return Ref<MemberInfo>(property.Get());
        // Fields are found only by this scan, as the look-ups above ask for properties. The first
        // match wins, and it may be a method, for which ReadValue gives null.
        const std::string wanted = Upper(name);
        Ref<System::TypeArrayOf<MemberInfo>> members = type->GetMembers(kInstanceMembers);
        for (int32_t i = 0; i < members->GetLength(); ++i)
        {
            Ref<System::String> memberName = (*members)[i]->get_Name();
            if (!memberName.IsNull() && Upper(memberName->ToUTF8()) == wanted)
                return (*members)[i];
        }
    }
    catch (const SR::ManagedException&)
    {
    }
    return nullptr;
}

Ref<System::Object> MemberPath::ReadValue(const Ref<System::Object>& owner, const Ref<MemberInfo>& member,
                                          int32_t index)
{
    Ref<System::Object> value;
    if (member.IsNull() || owner.IsNull())
        return nullptr;
    if (Ref<FieldInfo> field = SR::RefCast<FieldInfo>(Ref<System::Object>(member.Get())); !field.IsNull())
        value = field->GetValue(owner);
    else if (Ref<PropertyInfo> property = SR::RefCast<PropertyInfo>(Ref<System::Object>(member.Get())); !property.IsNull())
        value = property->GetValue(owner);
    else
        return nullptr;
    // An index of -1 asks for the member's own value. A null list gives null whatever the index.
    if (value.IsNull() || index == -1)
        return value;
    return ListElement(value, index);
}

void MemberPath::WriteValue(const Ref<System::Object>& owner, const Ref<MemberInfo>& member,
                            const Ref<System::Object>& value, int32_t index)
{
    if (index != -1)
    {
        // Read with -1 to get the list itself, whose element is then replaced in place.
        Ref<System::Object> list = ReadValue(owner, member, -1);
        if (list.IsNull())
            SR::ThrowNullReference();
        SetListElement(list, index, value);
        return;
    }
    if (owner.IsNull())
        SR::ThrowNullReference();
    if (Ref<FieldInfo> field = SR::RefCast<FieldInfo>(Ref<System::Object>(member.Get())); !field.IsNull())
        field->SetValue(owner, value);
    else if (Ref<PropertyInfo> property = SR::RefCast<PropertyInfo>(Ref<System::Object>(member.Get())); !property.IsNull())
        property->SetValue(owner, value);
    else if (member.IsNull())
        SR::ThrowNullReference();
}

Ref<MemberPath> MemberPath::Build(Ref<System::Object> rootObject, Ref<System::String> pathText)
{
    Ref<MemberPath> path = SR::New<MemberPath>();
    path->root = rootObject;
    path->text = pathText;
    std::string cleaned = pathText.IsNull() ? std::string() : pathText->ToUTF8();
    // Removed before the split, because its full stops would count as separators:
    // "items.Array.data[2]" becomes "items[2]", one step instead of three.
    for (size_t at = cleaned.find(kListInfix); at != std::string::npos; at = cleaned.find(kListInfix))
        cleaned.erase(at, std::char_traits<char>::length(kListInfix));
    const std::vector<std::string> parts = SplitAt(cleaned, ".");
    Ref<StepArray> steps(StepArray::New(static_cast<int32_t>(parts.size())));
    for (size_t i = 0; i < parts.size(); ++i)
        (*steps)[static_cast<int32_t>(i)] = SR::New<MemberPathStep>();
    try
    {
        Ref<System::Object> current = rootObject;
        for (size_t i = 0; i < parts.size(); ++i)
        {
            Ref<MemberPathStep> step = (*steps)[static_cast<int32_t>(i)];
            std::string name = parts[i];
            if (name.find('[') != std::string::npos)
            {
                const std::vector<std::string> pieces = SplitAt(name, "[]");
                if (pieces.size() < 2)
                    SR::ThrowIndexOutOfRange();
                name = pieces[0];
                step->index = SR::ParseInt32(Text(pieces[1]).Get(), System::Globalization::NumberStyles::Integer);
            }
            // FindMember may turn current into a proxy, which the read below then uses. Once a
            // value on the way is null, the later steps get no member, and filling that value
            // afterwards does not bind them; the path has to be built again.
            step->member = FindMember(current, Text(name));
            step->valueType = DeclaredType(step->member);
            current = ReadValue(current, step->member, step->index);
        }
    }
    catch (const SR::ManagedException& raised)
    {
        ME::Debug::DebugLogExceptionMessage(raised.GetException());
        return path;
    }
    // Assigned only after the last step, so an error midway, such as a list position that is not a
    // number, leaves no half-built path.
    path->steps = steps;
    return path;
}

Ref<System::Object> MemberPath::Read()
{
    Ref<System::Object> current = root;
    if (current.IsNull() || steps.IsNull())
        return nullptr;
    std::string whole = text.IsNull() ? std::string() : text->ToUTF8();
    // The steps do not keep the proxy made by Build, so the root is swapped again when the whole
    // text is the active flag's name; the bound member belongs to the proxy's type, not to the
    // game object.
    ApplySpecialNames(current, whole);
    for (int32_t i = 0; i < steps->GetLength(); ++i)
    {
        Ref<MemberPathStep> step = (*steps)[i];
        step->parent = current;
        current = ReadValue(current, step->member, step->index);
    }
    return current;
}

void MemberPath::Write(Ref<System::Object> value)
{
    if (steps.IsNull() || steps->GetLength() == 0)
        SR::ThrowIndexOutOfRange();
    Ref<System::Object> current = root;
    std::string whole = text.IsNull() ? std::string() : text->ToUTF8();
    if (!current.IsNull())
        ApplySpecialNames(current, whole);
    const int32_t last = steps->GetLength() - 1;
    for (int32_t i = 0; i < last; ++i)
    {
        Ref<MemberPathStep> step = (*steps)[i];
        step->parent = current;
        current = ReadValue(current, step->member, step->index);
    }
    Ref<MemberPathStep> lastStep = (*steps)[last];
    // Keeps the very object the next line changes. If that is a boxed value type, the loop below
    // passes on this changed box rather than a fresh copy.
    lastStep->parent = current;
    WriteValue(current, lastStep->member, value, lastStep->index);
    // A value read out of a value type is a copy: each changed copy goes back into its owner.
    for (int32_t i = last - 1; i >= 0; --i)
    {
        // Runs from the end towards the root, since an owner must take its value after that value
        // has taken the change beneath it.
        Ref<MemberPathStep> step = (*steps)[i];
        Ref<MemberPathStep> next = (*steps)[i + 1];
        // In "wheels[1].grip" with a struct element and a float grip, the declared type of wheels
        // is the list, so it is grip's value type that sends the changed element back to position
        // 1. A property is written back whatever its type, as a getter may return a copy.
        if (IsProperty(step->member) || IsValueType(step->valueType) || IsValueType(next->valueType))
            WriteValue(step->parent, step->member, next->parent, step->index);
    }
}

} // namespace Game::Published
