// The Metal device's dialect derived from a GLSL program of the OpenGL ES 2 level: line by line,
// with the conditionals resolved for the record's keywords, the top-level declarations rewritten
// and the identifiers of the old texture functions and outputs renamed.
#include "Runtime/GfxDevice/ShaderSourceBlocks.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include "Runtime/Core/Diagnostics/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace
{
struct AttributeLocation
{
    const char* name;
    int32_t location;
};
// The shader channels the Metal device's vertex declarations put at each attribute index.
constexpr AttributeLocation kAttributes[] = {
    {"_glesVertex", 0},         {"_glesNormal", 1},         {"_glesColor", 2},          {"_glesMultiTexCoord0", 3},
    {"_glesMultiTexCoord1", 4}, {"_glesMultiTexCoord2", 5}, {"_glesMultiTexCoord3", 6}, {"_glesTANGENT", 7},
};

// std140 placement of the uniform types a block can take.
struct UniformType
{
    // `columns` is the component count of a vector as well as the column count of a matrix;
    // `align` and `size` are in bytes. A vec3 aligns to 16 but fills only 12, so a float declared
    // after it lands in the 4 bytes left over.
    const char* name;
    const char* valueType;
    int32_t columns;
    int32_t align;
    int32_t size;
    bool matrix;
};
// A type missing here, such as mat3 or bool, makes Declaration fail, so no offset is ever made up
// for it.
constexpr UniformType kUniformTypes[] = {
    {"float", "float", 1, 4, 4, false},  {"vec2", "float", 2, 8, 8, false},   {"vec3", "float", 3, 16, 12, false},
    {"vec4", "float", 4, 16, 16, false}, {"int", "int", 1, 4, 4, false},      {"ivec2", "int", 2, 8, 8, false},
    {"ivec3", "int", 3, 16, 12, false},  {"ivec4", "int", 4, 16, 16, false},  {"mat4", "float", 4, 16, 64, true},
};

struct SamplerType
{
    const char* name;
    int32_t dimension;
};
constexpr SamplerType kSamplerTypes[] = {
    {"sampler2D", 2}, {"sampler2DShadow", 2}, {"sampler3D", 3}, {"samplerCube", 4}};

// Rename applies these to whole identifiers, and an empty replacement removes the word. The 2D, 3D
// and cube lookups can share the name "texture" because newer GLSL overloads it on the sampler's
// type.
constexpr std::pair<const char*, const char*> kRenames[] = {
    {"texture2D", "texture"},          {"textureCube", "texture"},          {"texture3D", "texture"},
    {"texture2DProj", "textureProj"},  {"texture2DLod", "textureLod"},      {"texture2DLodEXT", "textureLod"},
    {"textureCubeLod", "textureLod"},  {"textureCubeLodEXT", "textureLod"}, {"texture2DProjLodEXT", "textureProjLod"},
    {"texture2DGradEXT", "textureGrad"}, {"shadow2DEXT", "texture"},        {"shadow2DProjEXT", "textureProj"},
    {"gl_FragColor", "frag_data"},     {"gl_FragDepthEXT", "gl_FragDepth"}, {"highp", ""},
    {"mediump", ""},                   {"lowp", ""},
};

bool IsIdentifierStart(char c)
{
    // The cast matters: std::isalpha is undefined for a negative char, which a non-ASCII byte can
    // be.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Also drops '\r', so that with CRLF line ends a declaration still has ';' as its last character
// when Translate checks for it.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Comments become spaces; line breaks stay, so that lines keep their numbers.
std::string StripComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text.compare(i, 2, "//") == 0)
        {
            // The scan stops on the '\n', which is written back below; the outer loop's ++i then
            // steps past it.
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                out += '\n';
        }
        else if (text.compare(i, 2, "/*") == 0)
        {
            const size_t end = text.find("*/", i + 2);
            // A block comment that is never closed runs to the end of the text.
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            for (; i < stop; ++i)
                out += text[i] == '\n' ? '\n' : ' ';
            // `i` is now one past the comment and the outer loop adds one more, so without this
            // step the character after the closing mark would be lost.
            --i;
        }
        else
            out += text[i];
    }
    return out;
}

// Translates one stage. Translate has to run first, and once: it sorts the source into uniforms,
// other declarations and body text, and collects the resources. Section, Parameters, Resources and
// BlockSize then only read what it gathered. Any construct it can't place ends in FailHere, which
// throws, so there is never a half-translated stage to use.
class StageTranslator
{
public:
    StageTranslator(bool vertex, const std::set<std::string>& keywords, std::string where)
        : m_Vertex(vertex), m_Defined(keywords), m_Where(std::move(where))
    {
    }

    [[noreturn]] void FailHere(const std::string& message) const
    {
        Fail(m_Where + ": " + (m_Vertex ? "vertex" : "fragment") + " stage: " + message);
    }

    void Translate(const std::string& source, std::map<std::string, int32_t>& varyings);
    std::string Section() const;
    ContentJson Parameters() const;
    ContentJson Resources() const { return m_Resources; }
    // Rounds the block up to a multiple of 16 bytes: 20 becomes 32, and 32 stays 32.
    int32_t BlockSize() const { return (m_BlockSize + 15) & ~15; }

private:
    bool Evaluate(const std::string& expression) const;
    void Preprocessor(const std::string& line);
    // A line counts only when every conditional around it is in a live branch, so a true #if
    // inside a false one stays dead.
    bool Active() const
    {
        for (const Conditional& conditional : m_Conditionals)
            if (!conditional.active)
                return false;
        return true;
    }
    void Declaration(const std::string& statement, std::map<std::string, int32_t>& varyings);
    std::string Rename(const std::string& line) const;

    // One open #if. `active` tells whether the current branch is live, `taken` whether this or an
    // earlier branch has been; `taken` is what keeps a later #elif or #else out.
    struct Conditional
    {
        bool active;
        bool taken;
    };
    // One member of the stage's uniform block. `layout` points into the constant kUniformTypes
    // table and so stays valid; `offset` is in bytes from the start of the block.
    struct Uniform
    {
        std::string type;
        std::string name;
        const UniformType* layout;
        int32_t offset;
    };

    bool m_Vertex;
    // Starts as a copy of the record's keywords and changes with #define and #undef, so a name
    // defined in one stage doesn't reach the other.
    std::set<std::string> m_Defined;
    std::string m_Where;
    std::vector<Conditional> m_Conditionals;
    // Rewritten attributes, varyings and samplers. They are kept apart from the body so that
    // Section can put them in front of it, after the uniform block.
    std::string m_Declarations;
    std::string m_Body;
    std::vector<Uniform> m_Uniforms;
    // Bytes used so far, without the final rounding that BlockSize adds.
    int32_t m_BlockSize = 0;
    ContentJson m_Resources = ContentJson::array();
    int32_t m_Samplers = 0;
    bool m_WritesColour = false;
};

// #if expressions: defined(NAME), defined NAME, names (1 when defined), integers, !, &&, ||, ().
bool StageTranslator::Evaluate(const std::string& expression) const
{
    size_t at = 0;
    const auto skip = [&]() {
        while (at < expression.size() && std::isspace(static_cast<unsigned char>(expression[at])))
            ++at;
    };
    const auto name = [&]() {
        skip();
        const size_t start = at;
        while (at < expression.size() && IsIdentifierChar(expression[at]))
            ++at;
        if (start == at)
            FailHere("the conditional '" + expression + "' cannot be resolved");
        return expression.substr(start, at - start);
    };
    // Declared ahead of its definition because the grammar is recursive: a primary may hold a
    // parenthesised "or" expression, which is made of "and" expressions, which are made of
    // primaries.
    std::function<bool()> orExpression;
    // Nesting is bounded, so that no line runs the evaluation out of stack.
    int32_t nesting = 0;
    const std::function<bool()> primary = [&]() -> bool {
        skip();
        // The destructor lowers the count on every way out of the primary, so only primaries still
        // open are counted. Each '!' and each '(' adds a level: 64 pass and the 65th is refused.
        struct Nesting
        {
            int32_t& depth;
            ~Nesting() { --depth; }
        } guard{++nesting};
        if (guard.depth > 64)
            FailHere("the conditional '" + expression.substr(0, 64) + "...' nests too deeply");
        if (at < expression.size() && expression[at] == '!')
        {
            ++at;
            return !primary();
        }
        if (at < expression.size() && expression[at] == '(')
        {
            ++at;
            const bool value = orExpression();
            skip();
            if (at >= expression.size() || expression[at] != ')')
                FailHere("the conditional '" + expression + "' cannot be resolved");
            ++at;
            return value;
        }
        const std::string word = name();
        if (word == "defined")
        {
            skip();
            const bool parenthesised = at < expression.size() && expression[at] == '(';
            if (parenthesised)
                ++at;
            const bool value = m_Defined.count(name()) != 0;
            skip();
            if (parenthesised && (at >= expression.size() || expression[at++] != ')'))
                FailHere("the conditional '" + expression + "' cannot be resolved");
            return value;
        }
        if (std::isdigit(static_cast<unsigned char>(word[0])))
        {
            if (word.find_first_not_of("0123456789") != std::string::npos)
                FailHere("the conditional '" + expression + "' cannot be resolved");
            // A number is true when it has any digit but zero: "10" is true, "00" is false.
            // Looking at the digits avoids a conversion that a long number could overflow.
            return word.find_first_not_of('0') != std::string::npos;
        }
        return m_Defined.count(word) != 0;
    };
    const auto andExpression = [&]() {
        bool value = primary();
        for (skip(); expression.compare(at, 2, "&&") == 0; skip())
        {
            at += 2;
            // primary() stands on the left so that it runs even when `value` is already false. It
            // also moves `at` past the operand; were it skipped, the operand would be left over as
            // unread text.
            value = primary() && value;
        }
        return value;
    };
    orExpression = [&]() {
        bool value = andExpression();
        for (skip(); expression.compare(at, 2, "||") == 0; skip())
        {
            at += 2;
            // The same order as for "&&": the right operand has to be read even when the result is
            // already true.
            value = andExpression() || value;
        }
        return value;
    };
    const bool value = orExpression();
    skip();
    // Anything left over is an error, so an operator outside this grammar, such as "==" or ">", is
    // refused rather than ignored.
    if (at != expression.size())
        FailHere("the conditional '" + expression + "' cannot be resolved");
    return value;
}

void StageTranslator::Preprocessor(const std::string& line)
{
    const std::string directive = Trim(line.substr(1));
    // '(' ends the word too, so "#if(A)" reads as "if" with "(A)" as its expression.
    const size_t end = directive.find_first_of(" \t(");
    const std::string word = directive.substr(0, end);
    const std::string rest = end == std::string::npos ? std::string() : Trim(directive.substr(end));
    if (word == "if" || word == "ifdef" || word == "ifndef")
    {
        bool value = false;
        // An expression in a dead region is not evaluated, so one that Evaluate can't resolve does
        // no harm there. The entry is still pushed, to pair with its #endif.
        if (Active())
            value = word == "if" ? Evaluate(rest) : (m_Defined.count(rest) != 0) == (word == "ifdef");
        m_Conditionals.push_back({value, value});
    }
    else if (word == "elif" || word == "else")
    {
        if (m_Conditionals.empty())
            FailHere("#" + word + " without #if");
        Conditional& top = m_Conditionals.back();
        m_Conditionals.pop_back();
        // A later branch is live only if none before it was taken and the enclosing conditionals
        // are live. Evaluate comes last, so the expression of an #elif that can't be reached is
        // not parsed. With A and B both defined, "#if A / #elif B / #else" keeps only the first
        // branch.
        const bool value = !top.taken && Active() && (word == "else" || Evaluate(rest));
        m_Conditionals.push_back({value, top.taken || value});
    }
    else if (word == "endif")
    {
        if (m_Conditionals.empty())
            FailHere("#endif without #if");
        m_Conditionals.pop_back();
    }
    else if (!Active() || word == "version" || word == "extension")
        return;
    else if (word == "define" || word == "undef")
    {
        const std::vector<std::string> words = Words(rest);
        if (words.empty())
            FailHere("#" + word + " without a name");
        // A function-like macro is recorded by its bare name: "SCALE(x)" is stored as "SCALE".
        if (word == "define")
            m_Defined.insert(words[0].substr(0, words[0].find('(')));
        else
            m_Defined.erase(words[0]);
        // The directive also stays in the body, since the code after it may use the macro; its
        // replacement text is renamed like any other code.
        m_Body += Rename(line) + "\n";
    }
    else
        m_Body += line + "\n";
}

std::string StageTranslator::Rename(const std::string& line) const
{
    if (line.find("gl_FragData") != std::string::npos)
        FailHere("gl_FragData has no single output to become");
    std::string out;
    for (size_t i = 0; i < line.size();)
    {
        // Copies whatever can't start an identifier: punctuation, digits, letters inside a number
        // such as the 'e' of "1e5", and names after a '.', so that a field called "texture2D"
        // would keep its name.
        if (!IsIdentifierStart(line[i]) || (i > 0 && (IsIdentifierChar(line[i - 1]) || line[i - 1] == '.')))
        {
            out += line[i++];
            continue;
        }
        size_t end = i;
        while (end < line.size() && IsIdentifierChar(line[end]))
            ++end;
        const std::string identifier = line.substr(i, end - i);
        std::string replaced = identifier;
        for (const auto& rename : kRenames)
            if (identifier == rename.first)
                replaced = rename.second;
        out += replaced;
        i = end;
    }
    return out;
}

// Takes one top-level statement without its ';'. Precision qualifiers are dropped before the words
// are counted, so "uniform highp vec4 a" and "uniform vec4 a" read the same.
void StageTranslator::Declaration(const std::string& statement, std::map<std::string, int32_t>& varyings)
{
    std::vector<std::string> words;
    for (const std::string& word : Words(statement))
        if (word != "highp" && word != "mediump" && word != "lowp")
            words.push_back(word);
    if (words.empty())
        return;
    const std::string& kind = words[0];
    if (kind == "precision")
        return;
    if (words.size() < 3)
        FailHere("the declaration '" + statement + "' is not a type and names");
    const std::string& type = words[1];
    std::vector<std::string> names;
    std::string joined;
    // The names are joined without spaces and then split at the commas, so "a, b", "a ,b" and
    // "a,b" all give "a" and "b".
    for (size_t i = 2; i < words.size(); ++i)
        joined += words[i];
    // "<=" lets an empty name after a trailing comma through to the check below, which refuses it.
    for (size_t start = 0; start <= joined.size();)
    {
        const size_t comma = std::min(joined.find(',', start), joined.size());
        names.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    for (const std::string& name : names)
    {
        if (name.empty() || !IsIdentifierStart(name[0]) ||
            std::find_if_not(name.begin(), name.end(), IsIdentifierChar) != name.end())
            FailHere("the declaration '" + statement + "' names an array or no plain name");
        if (kind == "attribute")
        {
            if (!m_Vertex)
                FailHere("an attribute in the fragment stage");
            int32_t location = -1;
            for (const AttributeLocation& attribute : kAttributes)
                if (name == attribute.name)
                    location = attribute.location;
            if (location < 0)
                FailHere("the attribute '" + name + "' is no shader channel");
            m_Declarations += "layout(location = " + std::to_string(location) + ") in " + type + " " + name + ";\n";
        }
        else if (kind == "varying")
        {
            // The stages are matched by name: the first to declare a varying gives it the next
            // free number, and the other finds it in the shared map. If the vertex stage declares
            // "uv" then "tint", they get 0 and 1, and the fragment stage gets the same numbers in
            // whatever order it declares them.
            const auto found = varyings.find(name);
            const int32_t location = found != varyings.end() ? found->second : int32_t(varyings.size());
            varyings.emplace(name, location);
            m_Declarations += "layout(location = " + std::to_string(location) + ") " + (m_Vertex ? "out " : "in ") +
                              type + " " + name + ";\n";
        }
        else if (kind == "uniform")
        {
            const SamplerType* sampler = nullptr;
            for (const SamplerType& candidate : kSamplerTypes)
                if (type == candidate.name)
                    sampler = &candidate;
            if (sampler != nullptr)
            {
                // Texture and sampler share one index, counted from 0 in each stage. The stages
                // can't collide, because the vertex stage uses set 1 and the fragment stage set 2.
                const int32_t binding = m_Samplers++;
                m_Declarations += "layout(set = " + std::to_string(m_Vertex ? 1 : 2) +
                                  ", binding = " + std::to_string(binding) + ") uniform " + type + " " + name + ";\n";
                m_Resources.push_back({{"name", name},
                                       {"kind", "texture"},
                                       {"index", binding},
                                       {"dimension", sampler->dimension},
                                       {"sampler", binding}});
                continue;
            }
            const UniformType* layout = nullptr;
            for (const UniformType& candidate : kUniformTypes)
                if (type == candidate.name)
                    layout = &candidate;
            if (layout == nullptr)
                FailHere("the uniform '" + name + "' has the type '" + type + "', which no block value takes");
            // Rounds the end of the block up to the type's alignment. A vec3, two floats and a
            // mat4 land at 0, 12, 16 and 32 and leave a size of 96. Section writes the members in
            // this same order, so these offsets match the std140 layout of the emitted block.
            const int32_t offset = (m_BlockSize + layout->align - 1) / layout->align * layout->align;
            m_Uniforms.push_back({type, name, layout, offset});
            m_BlockSize = offset + layout->size;
        }
        else
            FailHere("'" + kind + "' declares nothing the translation knows");
    }
}

void StageTranslator::Translate(const std::string& source, std::map<std::string, int32_t>& varyings)
{
    // Comments go first, so that a brace, '#' or keyword inside one can't be taken for code.
    std::istringstream lines(StripComments(source));
    int32_t depth = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const std::string trimmed = Trim(line);
        if (!trimmed.empty() && trimmed[0] == '#')
        {
            Preprocessor(trimmed);
            continue;
        }
        // Dead lines are dropped before their braces are counted, so two branches that each open
        // the same function don't upset `depth`.
        if (!Active())
            continue;
        const std::vector<std::string> words = Words(trimmed);
        // Only lines outside all braces can be declarations. Further words of a line are left to
        // Declaration, which refuses a kind it doesn't know.
        const bool declaration = depth == 0 && !words.empty() &&
                                 (words[0] == "attribute" || words[0] == "varying" || words[0] == "uniform" ||
                                  words[0] == "precision");
        if (declaration)
        {
            if (trimmed.back() != ';' || trimmed.find_first_of("{}") != std::string::npos)
                FailHere("the declaration '" + trimmed + "' does not end on its line");
            // One line may hold several statements, as in "uniform vec4 a; uniform vec4 b;". The
            // check above guarantees a ';' at the end, so the find always succeeds.
            for (size_t start = 0; start < trimmed.size();)
            {
                const size_t semicolon = trimmed.find(';', start);
                Declaration(trimmed.substr(start, semicolon - start), varyings);
                start = semicolon + 1;
            }
            continue;
        }
        for (char c : trimmed)
            depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        const std::string renamed = Rename(line);
        // Tested after renaming, when gl_FragColor has already become frag_data. Section declares
        // the colour output only if it is used, so a stage that writes depth alone gets none.
        m_WritesColour = m_WritesColour || renamed.find("frag_data") != std::string::npos;
        m_Body += renamed + "\n";
    }
    if (!m_Conditionals.empty())
        FailHere("an #if is not closed");
    // A stage left with no code, for instance because its conditionals removed it all, stops here.
    if (m_Body.find("main") == std::string::npos)
        FailHere("there is no main function");
}

// The order matters: GLSL needs a name declared before its use, so the uniform block, the other
// declarations and the output all come ahead of the body. The block has set 0 in both stages, with
// binding 0 for the vertex stage and 1 for the fragment stage.
std::string StageTranslator::Section() const
{
    std::string text = std::string("#pragma function xlatMtlMain ") + (m_Vertex ? "vertex" : "fragment") + "\n";
    if (!m_Uniforms.empty())
    {
        text += std::string("layout(set = 0, binding = ") + (m_Vertex ? "0" : "1") + ", std140) uniform " +
                (m_Vertex ? "VGlobals" : "FGlobals") + " {\n";
        for (const Uniform& uniform : m_Uniforms)
            text += "    " + uniform.type + " " + uniform.name + ";\n";
        text += "};\n";
    }
    text += m_Declarations;
    if (!m_Vertex && m_WritesColour)
        text += "layout(location = 0) out vec4 frag_data;\n";
    return text + m_Body;
}

ContentJson StageTranslator::Parameters() const
{
    ContentJson groups = ContentJson::array();
    // The "$Globals" group is present even when empty and comes first; the stage's real block, if
    // it has uniforms, is the second group.
    groups.push_back({{"name", "$Globals"}});
    if (m_Uniforms.empty())
        return groups;
    ContentJson parameters = ContentJson::array();
    // "index" is the byte offset in the block, and "rows" is 4 for a matrix and 1 for everything
    // else.
    for (const Uniform& uniform : m_Uniforms)
        parameters.push_back({{"name", uniform.name},
                              {"type", uniform.layout->valueType},
                              {"rows", uniform.layout->matrix ? 4 : 1},
                              {"columns", uniform.layout->columns},
                              {"matrix", uniform.layout->matrix},
                              {"index", uniform.offset}});
    groups.push_back({{"name", m_Vertex ? "VGlobals" : "FGlobals"}, {"size", BlockSize()}, {"parameters", parameters}});
    return groups;
}
bool IsGLSLProgram(const ContentJson& record)
{
    return record.is_object() && record.contains("type") && record["type"].is_number_integer() &&
           record["type"].get<int64_t>() == 5;
}
} // namespace

// Returns exactly two records, the vertex stage and then the fragment stage, an order
// AppendMetalRecords relies on. Throws ContentError when the record is of another type, has a
// #version line or holds something StageTranslator refuses.
std::vector<ContentJson> TranslateGLSLRecordToMetal(const ContentJson& record, const std::string& where)
{
    if (!IsGLSLProgram(record))
        Fail(where + ": only a GLSL program (type 5) translates to the Metal dialect");
    std::string code;
    if (record.contains("code") && record["code"].is_string())
        code = record["code"].get<std::string>();
    else if (record.contains("code") && record["code"].is_array())
        for (const ContentJson& line : record["code"])
            code += (line.is_string() ? line.get<std::string>() : std::string()) + "\n";
    if (code.find("#version") != std::string::npos)
        Fail(where + ": only an OpenGL ES 2 level source (no #version) translates to the Metal dialect");
    std::set<std::string> keywords;
    if (record.contains("keywords") && record["keywords"].is_array())
        for (const ContentJson& keyword : record["keywords"])
            if (keyword.is_string())
                keywords.insert(keyword.get<std::string>());

    std::string shared;
    const std::string vertexSource = ExtractShaderBlock("VERTEX", code, &shared);
    const std::string fragmentSource = ExtractShaderBlock("FRAGMENT", code, nullptr);
    std::string common;
    // The text handed back by the vertex extraction is searched for the fragment block in turn;
    // what that leaves in `common` is put in front of both stages.
    ExtractShaderBlock("FRAGMENT", shared, &common);

    // One map for both stages: this is what makes a vertex output and the fragment input of the
    // same name share a location.
    std::map<std::string, int32_t> varyings;
    StageTranslator vertex(true, keywords, where);
    vertex.Translate(common + vertexSource, varyings);
    StageTranslator fragment(false, keywords, where);
    fragment.Translate(common + fragmentSource, varyings);

    std::vector<ContentJson> records;
    for (const StageTranslator* stage : {&vertex, &fragment})
    {
        ContentJson out = ContentJson::object();
        out["type"] = stage == &vertex ? 23 : 24;
        if (record.contains("keywords"))
            out["keywords"] = record["keywords"];
        out["code"] = stage->Section();
        if (record.contains("sourceChannels"))
            out["sourceChannels"] = record["sourceChannels"];
        if (record.contains("bindings"))
            out["bindings"] = record["bindings"];
        out["parameterGroups"] = stage->Parameters();
        if (!stage->Resources().empty())
            out["resources"] = stage->Resources();
        records.push_back(std::move(out));
    }
    return records;
}

// The new records go behind the existing ones, so indices already in use stay valid. With three
// records, of which 0 and 2 are translated, the pairs start at 3 and 5 and the result holds seven.
// `metalIndices` maps each GLSL index to its vertex record; the fragment record is the next one.
// It must not be null when there is a program to translate. Input that is not an array comes back
// unchanged.
ContentJson AppendMetalRecords(const ContentJson& records, const std::string& where,
                               std::map<int32_t, int32_t>* metalIndices)
{
    ContentJson all = records;
    if (!records.is_array())
        return all;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const ContentJson& record = records[i];
        if (!IsGLSLProgram(record))
            continue;
        std::string code;
        if (record.contains("code") && record["code"].is_array())
            for (const ContentJson& line : record["code"])
                code += line.is_string() ? line.get<std::string>() + "\n" : std::string();
        else if (record.contains("code") && record["code"].is_string())
            code = record["code"].get<std::string>();
        // The OpenGL ES 3 level sources are the same programs again.
        if (code.find("#version") != std::string::npos)
            continue;
        try
        {
            // Translation comes before the map entry, so a program that throws leaves neither an
            // entry nor a record behind, and the others go on.
            std::vector<ContentJson> metal = TranslateGLSLRecordToMetal(record, where + ": program " + std::to_string(i));
            (*metalIndices)[int32_t(i)] = int32_t(all.size());
            all.push_back(std::move(metal[0]));
            all.push_back(std::move(metal[1]));
        }
        catch (const ContentError& e)
        {
            LogPrintf("%s (left out of the Metal programs)\n", e.message.c_str());
        }
    }
    return all;
}

// Adds "metal" entries to the shader text. In each Program "vp" or "fp" block it looks for
// SubPrograms whose index has a Metal counterpart and inserts the new ones before the block's
// closing brace. With 0 mapped to 3, a "vp" block naming program 0 gains GpuProgramIndex 3 and an
// "fp" block gains 4.
std::string AddMetalSubPrograms(const std::string& text, const std::map<int32_t, int32_t>& metalIndices)
{
    // The leading group keeps this from matching the tail of "SubProgram".
    static const std::regex kProgram(R"re((^|[^A-Za-z_])Program\s*"(vp|fp)"\s*\{)re");
    static const std::regex kSubProgram(R"re(SubProgram\s*"[^"]*"\s*\{\s*GpuProgramIndex\s+([0-9]+)\s*\})re");
    std::string out;
    size_t copied = 0;
    for (std::sregex_iterator match(text.begin(), text.end(), kProgram), end; match != end; ++match)
    {
        // The pattern ends with the brace, so the last matched character is the block's '{'.
        // Counting from there gives depth 1 at once and 0 at the brace that closes the block.
        const size_t open = size_t(match->position(0) + match->length(0)) - 1;
        if (open < copied)
            continue;
        int32_t depth = 0;
        size_t close = open;
        for (; close < text.size(); ++close)
        {
            depth += text[close] == '{' ? 1 : text[close] == '}' ? -1 : 0;
            if (depth == 0)
                break;
        }
        // A block that never closes ends the search; the text from `copied` on is then appended as
        // it stands.
        if (close >= text.size())
            break;
        const bool vertex = (*match)[2] == "vp";
        const std::string block = text.substr(open, close - open);
        std::string added;
        std::set<int32_t> seen;
        for (std::sregex_iterator sub(block.begin(), block.end(), kSubProgram); sub != std::sregex_iterator(); ++sub)
        {
            const std::string digits = (*sub)[1];
            // Nine digits always fit an int32_t, while a longer number could make std::stoi throw.
            if (digits.size() > 9)
                continue;
            const int32_t index = std::stoi(digits);
            const auto found = metalIndices.find(index);
            // `seen` gives each program one Metal entry per block, however many SubPrograms name
            // it.
            if (found == metalIndices.end() || !seen.insert(index).second)
                continue;
            added += "SubProgram \"metal\" { GpuProgramIndex " + std::to_string(found->second + (vertex ? 0 : 1)) + " } ";
        }
        out.append(text, copied, close - copied);
        out += added;
        // The closing brace is not copied yet; it goes out with the next stretch of text, after
        // the added entries.
        copied = close;
    }
    out.append(text, copied, std::string::npos);
    return out;
}
