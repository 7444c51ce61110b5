/*
 * Turns an object into XML and back by walking the runtime's field records instead of code written
 * for each class. Both directions take their fields from PublicFields and their kinds from
 * FieldCode, so FieldText and ReadField must handle the same kinds for a value to survive the
 * round trip. Values are read and written directly in the object's memory at the field's offset.
 * Reading checks the text before it makes the object and reports failures as exceptions;
 * LogReadFailure separately logs an exception handed to it.
 */
#include "Game/Framework/Utilities/Text/XmlText.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::String;

namespace
{
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-16\"?>";
constexpr const char* kNamespaces =
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";

// The public instance fields of the class and its bases, bases first, each in declaration order.
std::vector<const SR::FieldRecord*> PublicFields(SR::RuntimeClass* klass)
{
    std::vector<SR::RuntimeClass*> chain;
    // The walk goes from the class up to its topmost base; inserting at the front reverses it.
    for (SR::RuntimeClass* c = klass; c != nullptr; c = c->parent)
        chain.insert(chain.begin(), c);
    std::vector<const SR::FieldRecord*> fields;
    for (SR::RuntimeClass* c : chain)
    {
        for (const SR::FieldRecord* field : c->fields)
        {
            // At adds the offset to the object's address, so a negative one cannot be used. Access
            // is a value within the masked bits rather than a flag of its own, hence the
            // comparison after masking.
            if (field->offset >= 0 && (field->flags & SR::kFieldStatic) == 0 &&
                (field->flags & SR::kFieldAccessMask) == SR::kFieldPublic)
                fields.push_back(field);
        }
    }
    return fields;
}

// A missing type and a by-reference one both become kTypeEnd, which has no case in FieldText or
// ReadField, so such fields are passed over in both directions.
int32_t FieldCode(const SR::FieldRecord* field)
{
    const SR::RuntimeType* type = field->GetType();
    return type == nullptr || type->byRef ? SR::kTypeEnd : type->code;
}

// Reinterprets the memory at the offset without any check, so V must match the kind FieldCode
// gave. The result is a reference, which lets ReadField assign in place.
template <class V>
V& At(System::Object* object, const SR::FieldRecord* field)
{
    return *reinterpret_cast<V*>(reinterpret_cast<char*>(object) + field->offset);
}

// std::to_chars ignores the locale and writes the shortest form that reads back as the same value,
// so a float of 0.1 gives 0.1. No kind used here needs 64 characters, so the error code is not
// looked at.
template <class V>
std::string NumberText(V value)
{
    char buffer[64];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, written.ptr);
}

// One pass over the source, so the ampersands it adds are not escaped again. Working on bytes is
// enough: every byte of a multi-byte UTF-8 character is 0x80 or above and matches none of the
// cases.
void EscapeInto(std::string& out, const std::string& text)
{
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c; break;
        }
    }
}

// The element's text, or false for a field kind the serializer does not keep.
bool FieldText(System::Object* object, const SR::FieldRecord* field, std::string& out, bool& present)
{
    present = true;
    switch (FieldCode(field))
    {
    case SR::kTypeBoolean: out = At<bool>(object, field) ? "true" : "false"; return true;
    case SR::kTypeI4: out = NumberText(At<int32_t>(object, field)); return true;
    case SR::kTypeI8: out = NumberText(At<int64_t>(object, field)); return true;
    case SR::kTypeR4: out = NumberText(At<float>(object, field)); return true;
    case SR::kTypeR8: out = NumberText(At<double>(object, field)); return true;
    case SR::kTypeString:
    {
        const Ref<String>& text = At<Ref<String>>(object, field);
        // A null string is a supported kind without a value, so the method still returns true. An
        // empty string counts as present.
        present = !text.IsNull();
        if (present)
            out = text->ToUTF8();
        return true;
    }
    default: return false;
    }
}

// Never returns, which lets callers go on without a branch for the failed case.
[[noreturn]] void Refuse(const std::string& why)
{
    SR::Raise<System::InvalidOperationException>("There is an error in the XML document: %s", why.c_str());
}

template <class V>
V ParseNumber(const char* text, const char* field)
{
    V value{};
    const size_t length = std::strlen(text);
    const std::from_chars_result read = std::from_chars(text, text + length, value);
    // The whole text has to be the number: an empty text, "12 ", "+12" and a value too large for V
    // are all refused.
    if (read.ec != std::errc() || read.ptr != text + length)
        Refuse(std::string("the value of ") + field + " is not a number");
    return value;
}

void ReadField(System::Object* object, const SR::FieldRecord* field, const char* text)
{
    switch (FieldCode(field))
    {
    case SR::kTypeBoolean:
        // Both the words and the digits 1 and 0 are read, in lower case only; FieldText writes the
        // words.
        if (std::strcmp(text, "true") == 0 || std::strcmp(text, "1") == 0)
            At<bool>(object, field) = true;
        else if (std::strcmp(text, "false") == 0 || std::strcmp(text, "0") == 0)
            At<bool>(object, field) = false;
        else
            Refuse(std::string("the value of ") + field->name + " is not a boolean");
        break;
    case SR::kTypeI4: At<int32_t>(object, field) = ParseNumber<int32_t>(text, field->name); break;
    case SR::kTypeI8: At<int64_t>(object, field) = ParseNumber<int64_t>(text, field->name); break;
    case SR::kTypeR4: At<float>(object, field) = ParseNumber<float>(text, field->name); break;
    case SR::kTypeR8: At<double>(object, field) = ParseNumber<double>(text, field->name); break;
    case SR::kTypeString: At<Ref<String>>(object, field) = String::New(text); break;
    // An element for a kind that is not kept changes nothing, and the field stays as the
    // constructor left it.
    default: break;
    }
}
} // namespace

// The root element carries the class's name, and each kept field becomes a child on its own line.
// A public int32 field named points holding 5 gives an element points with the text 5.
Ref<String> XmlText::WriteObject(Ref<System::Object> value)
{
    System::Object* object = value.operator->();
    SR::RuntimeClass* klass = object->GetRuntimeClass();
    std::string xml = kDeclaration;
    xml += "\n<";
    xml += klass->name;
    xml += kNamespaces;
    xml += ">";
    for (const SR::FieldRecord* field : PublicFields(klass))
    {
        std::string text;
        bool present = false;
        // A null string is left out rather than written as an empty element, because ReadObject
        // would turn an empty element into an empty string.
        if (!FieldText(object, field, text, present) || !present)
            continue;
        xml += "\n  <";
        xml += field->name;
        xml += ">";
        EscapeInto(xml, text);
        xml += "</";
        xml += field->name;
        xml += ">";
    }
    xml += "\n</";
    xml += klass->name;
    xml += ">";
    return String::New(xml.c_str(), xml.size());
}

Ref<System::Object> XmlText::ReadObject(Ref<String> text, SR::RuntimeClass* klass)
{
    if (text.IsNull())
        SR::Raise<System::ArgumentNullException>();
    // Length is tested before the conversion and the parse, so an oversized text costs neither.
    if (text->GetLength() > kMaxTextLength)
        Refuse("the text is longer than " + std::to_string(kMaxTextLength) + " units");
    const std::string utf8 = text->ToUTF8();
    // A document type could declare entities; none is accepted, before any parsing.
    if (utf8.find("<!DOCTYPE") != std::string::npos || utf8.find("<!ENTITY") != std::string::npos)
        Refuse("a document type is not accepted");
    tinyxml2::XMLDocument document;
    if (document.Parse(utf8.c_str(), utf8.size()) != tinyxml2::XML_SUCCESS)
        Refuse(document.ErrorStr() != nullptr ? document.ErrorStr() : "malformed");
    const tinyxml2::XMLElement* root = document.RootElement();
    // The null tests come before the names are compared, and everything below relies on klass
    // being set. The comparison is case sensitive.
    if (root == nullptr || klass == nullptr || std::strcmp(root->Name(), klass->name) != 0)
        Refuse(std::string("the root element is not ") + (klass != nullptr ? klass->name : "known"));
    Ref<System::Object> made = Ref<System::Object>(SR::RuntimeApiObjectNew(klass));
    if (made.IsNull())
        Refuse(std::string("no object of ") + klass->name + " can be made");
    System::Object* failure = nullptr;
    // RuntimeApiObjectNew and the constructor are separate steps. An exception from the
    // constructor comes back through failure and is raised again here, before any field is filled.
    SR::RuntimeApiObjectRunDefaultConstructor(made.Get(), &failure);
    if (failure != nullptr)
        SR::RuntimeApiRaiseException(static_cast<System::Exception*>(failure));
    const std::vector<const SR::FieldRecord*> fields = PublicFields(klass);
    // The elements drive the filling, so their order does not matter. An unknown name is ignored,
    // a repeated one overwrites the earlier value, and a field without an element keeps what the
    // constructor gave it.
    for (const tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
    {
        for (const SR::FieldRecord* field : fields)
        {
            if (std::strcmp(field->name, element->Name()) == 0)
            {
                // GetText gives null for an element without text. The empty string used instead is
                // stored in a string field but refused for a number or a boolean.
                const char* value = element->GetText();
                ReadField(made.Get(), field, value != nullptr ? value : "");
                break;
            }
        }
    }
    return made;
}

void XmlText::LogReadFailure(System::Exception* failure)
{
    // Two separate log entries: the fixed text first, then the exception object itself.
    MirelEngine::Debug::DebugLogErrorMessage(String::New(kReadFailedText));
    MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(failure));
}

} // namespace Tarnwell
