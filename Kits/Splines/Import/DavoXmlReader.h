#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The kit's small XML reader for its shape files, SVG and map data: elements and double-quoted
// attributes only (no text, entities, CDATA or namespaces), read into a tree under an unnamed
// root. It does not validate; it bounds what it reads: input above kMaxBytes is refused, excess
// closing tags and empty tags are skipped, and nesting stops deepening at kMaxDepth. Walk visits
// the nodes in document order instead, text, CDATA, comments and the declaration included (no
// DTD is read, no entity expanded). Main thread.
namespace Kits::Splines
{
using Mirel::ScriptRuntime::Ref;

class DavoXmlAttribute : public System::Object
{
    MIREL_CLASS(DavoXmlAttribute, System::Object, "Kits.Splines", "DavoXmlAttribute")

    // As found in the text: no unescaping, no trimming.
    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<System::String>, value);
};

class DavoXmlNode : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(DavoXmlNode, System::Object, "Kits.Splines", "DavoXmlNode")
    using NodeList = System::Collections::Generic::List<Ref<DavoXmlNode>>;
    using AttributeList = System::Collections::Generic::List<Ref<DavoXmlAttribute>>;

    DavoXmlNode();

    // Empty until the reader names the node; the root stays unnamed.
    MIREL_FIELD(Ref<System::String>, tag);
    MIREL_FIELD(Ref<DavoXmlNode>, parent);
    MIREL_FIELD(Ref<NodeList>, children);
    MIREL_FIELD(Ref<AttributeList>, attributes);

    bool HasTag(std::string_view name) const;
    // The value of the first attribute of that name, or null.
    Ref<System::String> Attribute(std::string_view name) const;
};

enum class DavoXmlNodeKind
{
    ElementStart,
    ElementEnd,
    Text,
    CData,
    Comment,
    Declaration,
};

struct DavoXmlReader
{
    // Element start and end get the name, the others their text as written (text between tags
    // that is only white space is skipped); an empty element gives a start and an end.
    using Visitor = std::function<void(DavoXmlNodeKind kind, std::string_view value)>;
    static constexpr size_t kMaxBytes = size_t(16) * 1024 * 1024;
    static constexpr int32_t kMaxDepth = 256;
    static constexpr const char* kTooLarge = "XML input larger than 16 MB refused";

    // Never null: an unnamed root whose children are the top-level elements. Input above
    // kMaxBytes gives an empty root and a logged error.
    static Ref<DavoXmlNode> Read(std::string_view text);
    // A node from the text between '<' and '>' of an opening tag.
    static Ref<DavoXmlNode> ParseTag(std::string_view tagText);
    // Appends the name="value" pairs found in text.
    static Ref<DavoXmlNode> ParseAttributes(std::string_view text, const Ref<DavoXmlNode>& node);
    // False, with nothing visited, for input above kMaxBytes; false after the nodes before it for
    // markup or elements left open, a closer that does not match the open element, or a nameless tag.
    static bool Walk(std::string_view text, const Visitor& visit);
};

} // namespace Kits::Splines
