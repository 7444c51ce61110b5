/*
 * Offers two independent ways through XML text. Read builds a tree: it cuts the text at '<' and
 * '>', passes opening tags to ParseTag and from there to ParseAttributes, and moves a current node
 * down at an opener and up at a closer, so damaged input still yields a tree. Walk builds nothing:
 * it reports each piece to a callback as it meets it, keeps a stack of open names and stops with
 * false at the first structural error. Neither keeps state between calls.
 */
#include "Kits/Splines/Import/DavoXmlReader.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"

#include <vector>

namespace Kits::Splines
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<System::String> Text(std::string_view text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}
} // namespace

// Tag, children and attributes exist from the start, so the reader can add to them and HasTag or
// Attribute can run on a fresh node. The parent stays null, which is how Read recognises the root.
DavoXmlNode::DavoXmlNode()
{
    tag = Text("");
    children = NodeList::New();
    attributes = AttributeList::New();
}

bool DavoXmlNode::HasTag(std::string_view name) const
{
    return !tag.IsNull() && tag->ToUTF8() == name;
}

// Names are compared exactly, case included. A null result means the attribute is absent; one
// written as a="" gives an empty string instead.
Ref<System::String> DavoXmlNode::Attribute(std::string_view name) const
{
    for (int32_t i = 0; i < attributes->Count(); ++i)
    {
        const DavoXmlAttribute& a = *(*attributes)[i];
        if (a.name->ToUTF8() == name)
            return a.value;
    }
    return Ref<System::String>();
}

Ref<DavoXmlNode> DavoXmlReader::Read(std::string_view input)
{
    Ref<DavoXmlNode> root(SR::New<DavoXmlNode>());
    if (input.size() > kMaxBytes)
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kTooLarge)));
        return root;
    }
    // Line breaks and tabs count as blanks, so attributes split across lines are still found.
    std::string text(input);
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    // current is the innermost open node, and depth counts the steps from it up to the root, so
    // the two must change together.
    Ref<DavoXmlNode> current = root;
    int32_t depth = 0;
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t lt = text.find('<', pos);
        if (lt == std::string::npos)
            break;
        const size_t start = lt + 1;
        const size_t gt = text.find('>', start);
        if (gt == std::string::npos)
            break;
        pos = gt;
        std::string_view tagText(text.data() + start, gt - start);
        // Besides skipping "<>", this guards the front() and back() calls below, which need at
        // least one character.
        if (tagText.empty())
            continue;
        if (tagText.front() == '/')
        {
            // A closer with nothing open is ignored.
            if (!current->parent.IsNull())
            {
                // The closer's name is not compared with the open node: whatever it says, it
                // closes one level.
                current = current->parent;
                --depth;
            }
            continue;
        }
        bool descend = true;
        if (tagText.back() == '/')
        {
            // The slash goes before parsing, so "br/" is named "br". Such a node gets no children,
            // and the next tag becomes its sibling.
            tagText.remove_suffix(1);
            descend = false;
        }
        Ref<DavoXmlNode> node = ParseTag(tagText);
        node->parent = current;
        current->children->Add(node);
        // Past the depth limit the rest stays flat (siblings) instead of nesting further.
        if (descend && depth < kMaxDepth)
        {
            current = node;
            ++depth;
        }
    }
    return root;
}

// The name ends at the first blank, which suffices because Read has already turned tabs and line
// breaks into blanks. A caller passing its own text must do the same.
Ref<DavoXmlNode> DavoXmlReader::ParseTag(std::string_view tagText)
{
    Ref<DavoXmlNode> node(SR::New<DavoXmlNode>());
    const size_t sp = tagText.find(' ');
    if (sp == std::string_view::npos)
    {
        node->tag = Text(tagText);
        return node;
    }
    node->tag = Text(tagText.substr(0, sp));
    // The blank at sp is passed on deliberately: ParseAttributes finds the start of a name by the
    // blank before it and would miss the first attribute without it.
    return ParseAttributes(tagText.substr(sp), node);
}

Ref<DavoXmlNode> DavoXmlReader::ParseAttributes(std::string_view text, const Ref<DavoXmlNode>& node)
{
    size_t pos = 0;
    for (;;)
    {
        // Each pair is found from its middle. In ' x="1" y="2"' the first '="' is at 2 and the
        // blank before it at 0, so the name is "x"; the value runs from 4 to the quote at 5. A
        // word without a value is passed over, and a value may contain blanks.
        const size_t eq = text.find("=\"", pos);
        if (eq == std::string_view::npos)
            break;
        const size_t sp = text.rfind(' ', eq);
        if (sp == std::string_view::npos)
            break;
        const size_t valueStart = eq + 2;
        const size_t q = text.find('"', valueStart);
        // A value without its closing quote ends the scan; the pairs added so far stay on the
        // node.
        if (q == std::string_view::npos)
            break;
        // Resuming at the closing quote keeps the end of a value such as a="b=" from being taken
        // for another '="'.
        pos = q;
        Ref<DavoXmlAttribute> attribute(SR::New<DavoXmlAttribute>());
        attribute->name = Text(text.substr(sp + 1, eq - sp - 1));
        attribute->value = Text(text.substr(valueStart, q - valueStart));
        node->attributes->Add(attribute);
    }
    return node;
}

namespace
{
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The '>' closing a tag that starts at from, skipping quoted attribute values.
size_t TagEnd(std::string_view text, size_t from)
{
    // Holds the quote character that opened the current value, or 0 outside one. Only the same
    // character closes it, so in a="it's > 1" neither the apostrophe nor the '>' counts. A quote
    // left open runs to the end and gives npos, which makes Walk fail.
    char quote = 0;
    for (size_t i = from; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i;
    }
    return std::string_view::npos;
}

std::string_view ElementName(std::string_view tag)
{
    size_t end = 0;
    // Stopping at '/' makes "br/" yield "br". A tag that starts with a blank yields an empty name,
    // which Walk rejects.
    while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '/' && tag[end] != '>')
        ++end;
    return tag.substr(0, end);
}
} // namespace

bool DavoXmlReader::Walk(std::string_view text, const Visitor& visit)
{
    if (text.size() > kMaxBytes)
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(Text(kTooLarge)));
        return false;
    }
    // The open elements: a closer must match the last, and none may be left at the end.
    std::vector<std::string_view> open;
    size_t pos = 0;
    while (pos < text.size())
    {
        const size_t lt = text.find('<', pos);
        const std::string_view between = text.substr(pos, lt == std::string_view::npos ? text.size() - pos : lt - pos);
        // Trimming serves the test alone; the visitor receives the text with its blanks. Text
        // after the last tag is reported too, before the loop ends.
        if (!Trimmed(between).empty())
            visit(DavoXmlNodeKind::Text, between);
        if (lt == std::string_view::npos)
            break;
        const std::string_view rest = text.substr(lt);
        // A delimited node: its kind, opener and closer.
        struct Delimited
        {
            DavoXmlNodeKind kind;
            std::string_view open, close;
        };
        // These openers must be tried before the general "<!" branch below, which would otherwise
        // take comments and CDATA for a document type declaration.
        static constexpr Delimited kDelimited[] = {
            {DavoXmlNodeKind::Comment, "<!--", "-->"},
            {DavoXmlNodeKind::CData, "<![CDATA[", "]]>"},
            {DavoXmlNodeKind::Declaration, "<?", "?>"},
        };
        bool handled = false;
        for (const Delimited& d : kDelimited)
        {
            if (rest.substr(0, d.open.size()) != d.open)
                continue;
            // The search starts behind the opener, so the dashes of "<!-->" cannot serve as its
            // closer as well.
            const size_t close = text.find(d.close, lt + d.open.size());
            if (close == std::string_view::npos)
                return false;
            const std::string_view inner = text.substr(lt + d.open.size(), close - lt - d.open.size());
            if (d.kind != DavoXmlNodeKind::Declaration)
                visit(d.kind, inner);
            // Of the processing instructions only the XML declaration is a node; its value is
            // what follows the name.
            else if (ElementName(inner) == "xml")
                visit(d.kind, Trimmed(inner.substr(3)));
            pos = close + d.close.size();
            handled = true;
            break;
        }
        if (handled)
            continue;
        if (rest.substr(0, 2) == "<!")
        {
            // A document type declaration is skipped unread, its internal subset too.
            const size_t bracket = text.find('[', lt);
            // A '[' counts if it comes before the first '>'; a later one belongs to other markup.
            // In "<!DOCTYPE a [<!ELEMENT a ANY>]>" the first '>' lies inside the subset, so the
            // end is sought at "]>" and moved on to its '>'.
            const size_t gt = text.find('>', lt);
            if (gt == std::string_view::npos)
                return false;
            size_t end = gt;
            if (bracket != std::string_view::npos && bracket < gt)
            {
                end = text.find("]>", bracket);
                if (end == std::string_view::npos)
                    return false;
                ++end;
            }
            pos = end + 1;
            continue;
        }
        const size_t gt = TagEnd(text, lt + 1);
        if (gt == std::string_view::npos)
            return false;
        std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        pos = gt + 1;
        if (!tag.empty() && tag.front() == '/')
        {
            const std::string_view name = Trimmed(tag.substr(1));
            // With "<a><b></a>" the last open name is "b", so Walk stops here after reporting both
            // starts.
            if (open.empty() || open.back() != name)
                return false;
            open.pop_back();
            visit(DavoXmlNodeKind::ElementEnd, name);
            continue;
        }
        const std::string_view name = ElementName(tag);
        if (name.empty())
            return false;
        visit(DavoXmlNodeKind::ElementStart, name);
        // An empty element reports its end at once and is never pushed, so no closer is expected
        // for it.
        if (!tag.empty() && tag.back() == '/')
            visit(DavoXmlNodeKind::ElementEnd, name);
        else
            open.push_back(name);
    }
    // An empty document passes, with nothing visited.
    return open.empty();
}

} // namespace Kits::Splines
