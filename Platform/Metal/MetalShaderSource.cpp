// The shader dialect's section reader.
#include "Platform/Metal/MetalShaderSource.h"

namespace MirelMetal
{
namespace
{
// Newline is left out because callers split on it first. Carriage return counts as space, so lines
// ending in CR LF read the same as those ending in LF.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The next word of `text` (moved past it), empty at the end.
std::string_view NextWord(std::string_view& text)
{
    // Trimming first means an empty result can only mean that no words are left.
    text = Trim(text);
    size_t end = 0;
    while (end < text.size() && !IsSpace(text[end]))
        ++end;
    std::string_view word = text.substr(0, end);
    text.remove_prefix(end);
    return word;
}

bool IsIdentifier(std::string_view name)
{
    if (name.empty())
        return false;
    for (size_t i = 0; i < name.size(); ++i)
    {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        // A digit is refused only in first place: "a1" passes, "1a" does not.
        if (!letter && !(digit && i > 0))
            return false;
    }
    return true;
}

// True when the line is a section pragma ("#pragma function ..."); `rest` gets what follows.
bool IsSectionPragma(std::string_view line, std::string_view& rest)
{
    line = Trim(line);
    if (line.empty() || line.front() != '#')
        return false;
    line.remove_prefix(1);
    if (NextWord(line) != "pragma")
        return false;
    if (NextWord(line) != "function")
        return false;
    rest = line;
    return true;
}

bool HasCode(std::string_view body)
{
    // Blank lines and line comments do not count; a block comment does (the compiler judges it).
    while (!body.empty())
    {
        const size_t end = body.find('\n');
        // Without a newline `end` is npos, and substr then takes all that remains.
        std::string_view line = Trim(body.substr(0, end));
        if (!line.empty() && line.substr(0, 2) != "//")
            return true;
        if (end == std::string_view::npos)
            break;
        body.remove_prefix(end + 1);
    }
    return false;
}

std::string LineError(uint32_t line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}
} // namespace

const char* ShaderStageName(ShaderStage stage)
{
    return stage == ShaderStage::kVertex ? "vertex" : "fragment";
}

namespace
{
bool ReadSections(std::string_view source, std::vector<ShaderSection>* sections, std::string* error)
{
    if (source.size() > kMaxShaderSourceBytes)
    {
        *error = "shader source of " + std::to_string(source.size()) + " bytes is over the limit of " +
                 std::to_string(kMaxShaderSourceBytes);
        return false;
    }
    if (source.find('\0') != std::string_view::npos)
    {
        *error = "shader source holds a NUL byte";
        return false;
    }
    uint32_t lineNumber = 1;
    size_t position = 0;
    size_t bodyStart = 0;
    auto closeSection = [&](size_t end) -> bool {
        if (sections->empty())
            return true;
        ShaderSection& last = sections->back();
        last.body = source.substr(bodyStart, end - bodyStart);
        if (!HasCode(last.body))
        {
            *error = "section '" + last.function + "' has no code";
            return false;
        }
        return true;
    };
    // After a final newline `position` equals the size. That pass sees an empty line, finds no
    // newline and leaves the loop.
    while (position <= source.size())
    {
        const size_t end = source.find('\n', position);
        const size_t lineEnd = end == std::string_view::npos ? source.size() : end;
        const std::string_view line = source.substr(position, lineEnd - position);
        std::string_view rest;
        if (IsSectionPragma(line, rest))
        {
            if (!closeSection(position))
                return false;
            if (sections->size() == kMaxShaderSections)
            {
                *error = LineError(lineNumber, "more than " + std::to_string(kMaxShaderSections) + " sections");
                return false;
            }
            const std::string_view name = NextWord(rest);
            const std::string_view stage = NextWord(rest);
            if (name.empty())
            {
                *error = LineError(lineNumber, "section pragma without a function name");
                return false;
            }
            if (name.size() > kMaxShaderFunctionName || !IsIdentifier(name))
            {
                *error = LineError(lineNumber, "section name '" + std::string(name.substr(0, kMaxShaderFunctionName)) +
                                                   "' is not an identifier of at most " +
                                                   std::to_string(kMaxShaderFunctionName) + " characters");
                return false;
            }
            ShaderSection section;
            section.function = std::string(name);
            if (stage == "vertex")
                section.stage = ShaderStage::kVertex;
            else if (stage == "fragment")
                section.stage = ShaderStage::kFragment;
            else
            {
                *error = LineError(lineNumber, "section '" + section.function + "' has an unknown stage '" +
                                                   std::string(stage.substr(0, 32)) + "'");
                return false;
            }
            if (!NextWord(rest).empty())
            {
                *error = LineError(lineNumber, "section '" + section.function + "' has words after its stage");
                return false;
            }
            // Only names are compared, so a vertex and a fragment section cannot share one.
            for (const ShaderSection& other : *sections)
            {
                if (other.function == section.function)
                {
                    *error = LineError(lineNumber, "section '" + section.function + "' is named twice");
                    return false;
                }
            }
            section.firstLine = lineNumber + 1;
            sections->push_back(std::move(section));
            bodyStart = end == std::string_view::npos ? source.size() : end + 1;
        }
        else if (sections->empty())
        {
            // Only blank lines and line comments may precede the first section; a block comment
            // there is an error.
            const std::string_view text = Trim(line);
            if (!text.empty() && text.substr(0, 2) != "//")
            {
                *error = LineError(lineNumber, "text before the first section");
                return false;
            }
        }
        if (end == std::string_view::npos)
            break;
        position = end + 1;
        ++lineNumber;
    }
    if (sections->empty())
    {
        *error = "shader source has no section (\"#pragma function <name> <stage>\")";
        return false;
    }
    return closeSection(source.size());
}
} // namespace

bool ReadShaderSource(std::string_view source, std::vector<ShaderSection>* sections, std::string* error)
{
    // ReadSections takes an empty list to mean that no section has been seen, so old entries must
    // go first.
    sections->clear();
    if (ReadSections(source, sections, error))
        return true;
    sections->clear();
    return false;
}

std::string ShaderSectionText(const ShaderSection& section)
{
    std::string text = "#version 450\n#line " + std::to_string(section.firstLine) + "\n";
    text.append(section.body);
    text.push_back('\n');
    return text;
}
} // namespace MirelMetal
