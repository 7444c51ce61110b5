#include "Kits/Splines/Import/DavoXmlReader.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/Core/Debug.h"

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
        if (tagText.empty())
            continue;
        if (tagText.front() == '/')
        {
            // A closer with nothing open is ignored.
            if (!current->parent.IsNull())
            {
                current = current->parent;
                --depth;
            }
            continue;
        }
        bool descend = true;
        if (tagText.back() == '/')
        {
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
    return ParseAttributes(tagText.substr(sp), node);
}

Ref<DavoXmlNode> DavoXmlReader::ParseAttributes(std::string_view text, const Ref<DavoXmlNode>& node)
{
    size_t pos = 0;
    for (;;)
    {
        const size_t eq = text.find("=\"", pos);
        if (eq == std::string_view::npos)
            break;
        const size_t sp = text.rfind(' ', eq);
        if (sp == std::string_view::npos)
            break;
        const size_t valueStart = eq + 2;
        const size_t q = text.find('"', valueStart);
        if (q == std::string_view::npos)
            break;
        pos = q;
        Ref<DavoXmlAttribute> attribute(SR::New<DavoXmlAttribute>());
        attribute->name = Text(text.substr(sp + 1, eq - sp - 1));
        attribute->value = Text(text.substr(valueStart, q - valueStart));
        node->attributes->Add(attribute);
    }
    return node;
}

} // namespace Kits::Splines
