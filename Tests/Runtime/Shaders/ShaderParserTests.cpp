/*
 * Runs small shader texts through the parser and the token scanner and compares the resulting
 * tree, messages, tokens and line numbers with expected values. Most parser tests hand a text to
 * Parse, which fills a Parsed with the tree and its messages; Has and FirstPass then look into it,
 * and Parsed frees the tree when it goes out of scope. The scanner tests go through Scan, which
 * turns the text into comparable Token values without building a tree. Keyword, tag and property
 * names registered by one parse stay registered for later ones, which matters where allocations
 * are counted.
 */
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Parser/ShaderParseContext.h"
#include "Runtime/Shaders/Parser/ShaderParser.h"
#include "ShaderParserGrammar.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Corvan;

// Owns the tree of one parse. The destructor also runs after a failed parse, when the tree is
// null. Pass it by reference: a copy would hold the same pointer, and both destructors would free
// it.
struct Parsed
{
    ParserShader* tree = nullptr;
    ShaderErrors errors;
    ~Parsed() { DestroyParserShader(tree); }

    // Matches the whole message text and the line, at any position in the list. Other messages do
    // not make it fail, so a test that wants no extra ones must check the list itself.
    bool Has(const std::string& message, int32_t line) const
    {
        for (const ShaderError& e : errors.GetErrors())
            if (message == e.message.c_str() && e.line == line)
                return true;
        return false;
    }
    // Gives one "message @line" entry per error, for the failure output of the assertions.
    std::string All() const
    {
        std::string all;
        for (const ShaderError& e : errors.GetErrors())
            all += std::string(e.message.c_str()) + " @" + std::to_string(e.line) + "\n";
        return all;
    }
};

// Overwrites the tree pointer without freeing what it held, so each Parsed takes one call. The 0
// is the renderer that named sub-programs are matched against; a test that needs another one calls
// ParseShaderSource directly.
void Parse(Parsed& p, const std::string& text)
{
    p.tree = ParseShaderSource(text.data(), text.size(), 0, p.errors);
}

// A shader around one pass's commands.
std::string InPass(const std::string& commands)
{
    return "Shader \"T\" { SubShader { Pass { " + commands + " } } }";
}

// Needs a tree that is not null, so callers check that first. A tree without a sub-shader or pass
// makes at() throw. The cast is unchecked: the first pass must be an ordinary one, not a grab or
// use pass.
const ParserPass& FirstPass(const Parsed& p)
{
    return *static_cast<const ParserPass*>(p.tree->subShaders.at(0)->passes.at(0));
}

TEST(ShaderParser, LineDirectiveSetsTheLineOfTheNextError)
{
    Parsed p;
    Parse(p, "Shader \"T\" {\n#line 120\n@ }");
    EXPECT_EQ(p.tree, nullptr);
    EXPECT_TRUE(p.Has("Parse error: syntax error", 120)) << p.All();
}

TEST(ShaderParser, ScannerErrorsFailTheParse)
{
    struct Case { const char* text; const char* message; };
    // In each case the shader itself is complete before the faulty part, and the parse still gives
    // no tree. Block comments nest, so in the first case the single closing mark ends only the
    // inner comment and the outer one runs to the end of the text.
    const Case cases[] = {
        {"Shader \"T\" { } /* open /* nested */", "Parse error: Block comment not closed (EOF in comment)"},
        {"Shader \"T\" { }\n#warning", "Parse error: #warning not terminated"},
        {"Shader \"T\" { }\n#error   \n", "Parse error: #error not terminated"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Parsed p;
        Parse(p, c.text);
        EXPECT_EQ(p.tree, nullptr);
        // Only the message text is compared here, not the line it carries.
        bool found = false;
        for (const ShaderError& e : p.errors.GetErrors())
            found |= std::string(e.message.c_str()) == c.message;
        EXPECT_TRUE(found) << p.All();
    }
}

// A #error with a text is only recorded, as a #warning is, and the tree is still built; it is the
// directive without a text that fails a parse.
TEST(ShaderParser, DirectivesAndCommentsKeepTheParseGoing)
{
    Parsed p;
    Parse(p, "/* a /* b */ c */ Shader \"T\" { // x\n#warning look here\n#error bad\nFallback \"F\" }");
    ASSERT_NE(p.tree, nullptr) << p.All();
    EXPECT_EQ(std::string(p.tree->fallbackName.c_str()), "F");
    EXPECT_TRUE(p.Has("look here", 2)) << p.All();
    EXPECT_TRUE(p.Has("bad", 2)) << p.All();
}

TEST(ShaderParser, ColorMaskAndCombineSourcesScanByCondition)
{
    struct Case { const char* commands; bool parses; int32_t mask; uint32_t colorCombiner; };
    // The top byte of the combiner follows the scale: 01 when none is written, 02 with Double. A
    // ColorMask takes either channel letters or a lone 0, so 15 is refused although it is the
    // value a pass has when no mask is given.
    const Case cases[] = {
        {"ColorMask RGB", true, 14, ParserTextureStage::kDefaultColorCombiner},
        {"ColorMask 0", true, 0, ParserTextureStage::kDefaultColorCombiner},
        {"ColorMask RGBX", false, 0, 0},
        {"ColorMask 15", false, 0, 0},
        // One space: one token (Previous Alpha, 4); two: Previous, then the name Alpha.
        {"SetTexture [_MainTex] { Combine Previous Alpha }", true, 15, 0x01040000u},
        {"SetTexture [_MainTex] { Combine Previous  Alpha }", false, 0, 0},
        {"SetTexture [_MainTex] { Combine Texture * Primary Double }", true, 15, 0x02010103u},
        {"SetTexture [_MainTex] { Combine Texture * Primary + One - Previous }", true, 15, 0x0101A308u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.commands);
        Parsed p;
        Parse(p, InPass(c.commands));
        // Stops the test on a mismatch, so the lines below never follow a null tree. Cases that
        // are expected to fail leave the loop next, and their mask and combiner values go unused.
        ASSERT_EQ(p.tree != nullptr, c.parses) << p.All();
        if (!c.parses)
            continue;
        EXPECT_EQ(FirstPass(p).state.block.colorMask.value, float(c.mask));
        // The ColorMask cases create no texture stage, so their combiner value is not compared.
        if (!FirstPass(p).textureStages.empty())
        {
            EXPECT_EQ(FirstPass(p).textureStages[0].colorCombiner, c.colorCombiner);
        }
    }
}

TEST(ShaderParser, ProgramTypesAndChannelBindings)
{
    Parsed p;
    Parse(p, InPass("Program \"xp\" { SubProgram { \"a\" } }"));
    ASSERT_NE(p.tree, nullptr) << p.All();
    EXPECT_TRUE(p.Has("Shader program had errors", 1)) << p.All();
    // A program of an unknown type is reported but does not fail the parse, and it does not land
    // in slot 1, the one for "vp".
    EXPECT_EQ(FirstPass(p).programs[1], nullptr);

    Parsed twice;
    Parse(twice, InPass("Program \"vp\" { SubProgram { \"a\" } }\nProgram \"vp\" { SubProgram { \"b\" } SubProgram { \"c\" } }"));
    ASSERT_NE(twice.tree, nullptr) << twice.All();
    EXPECT_TRUE(twice.Has("Shader program of type 'vp' already exists", 2)) << twice.All();
    ASSERT_NE(FirstPass(twice).programs[1], nullptr);
    // The second "vp" block replaces the first despite the message: two sub-programs means that b
    // and c were kept and a was dropped.
    EXPECT_EQ(FirstPass(twice).programs[1]->subPrograms.size(), 2u);

    Parsed bind;
    Parse(bind, InPass("BindChannels { Bind \"normal\", Color Bind \"tangent\", TexCoord5 }"));
    ASSERT_NE(bind.tree, nullptr) << bind.All();
    EXPECT_TRUE(bind.Has("Invalid channel binding (1 to 1)", 0)) << bind.All();
    // The source array is indexed by target and holds the source, with -1 for an unbound target.
    // Tangent to TexCoord5 is source 7 at target 9, so bit 9 is set in the target mask and bit 7
    // in the source mask. The refused pair, normal to Color, leaves no bit in either.
    const ParserChannels& channels = FirstPass(bind).state.block.channels;
    EXPECT_EQ(channels.source[1], -1);
    EXPECT_EQ(channels.source[9], 7);
    EXPECT_EQ(channels.targetMask, 1u << 9);
    EXPECT_EQ(channels.sourceMask, 1u << 7);
}

TEST(ShaderParser, NestingPastTheStackLimitIsMemoryExhausted)
{
    std::string text = "Shader \"T\" { ";
    for (int i = 0; i < 4000; ++i)
        text += "Category { ";
    Parsed p;
    Parse(p, text);
    EXPECT_EQ(p.tree, nullptr);
    EXPECT_TRUE(p.Has("Parse error: memory exhausted", 1)) << p.All();
}

// A tag set by the sub-shader wins over the same tag in its pass, so Queue stays Geometry. Within
// one pass the later value wins, so LightMode is B. The pass's tags do not travel up: the
// sub-shader still has one.
TEST(ShaderParser, PassTagsKeepTheSubShadersValues)
{
    Parsed p;
    Parse(p, "Shader \"T\" { SubShader { Tags { \"Queue\" = \"Geometry\" } "
             "Pass { Tags { \"Queue\" = \"Transparent\" \"LightMode\" = \"A\" \"LightMode\" = \"B\" } } } }");
    ASSERT_NE(p.tree, nullptr) << p.All();
    const ShaderTagMap& tags = FirstPass(p).state.tags;
    EXPECT_EQ(tags.at(ShaderTagNameToID("Queue")), ShaderTagNameToID("Geometry"));
    EXPECT_EQ(tags.at(ShaderTagNameToID("LightMode")), ShaderTagNameToID("B"));
    EXPECT_EQ(p.tree->subShaders[0]->tags.size(), 1u);
}

TEST(ShaderParser, EdgeCases)
{
    struct Case { const char* text; bool parses; };
    // Several results come from how words are scanned. After ZTest Off, SetTexture reads as a
    // plain name until a command such as Blend follows. After a 2D property, Color reads as a name
    // up to the next closing brace, so a Color property there fails while a Float one parses.
    // Keywords ignore case, a stray character after ColorMaterial is skipped, and so is a UTF-8
    // byte order mark at the start.
    const Case cases[] = {
        {"Shader \"T\" { SubShader { } }", false},
        {"Shader \"T\" { SubShader { Pass { } Cull Off } }", false},
        {"shader \"T\" { SUBSHADER { pass { zwrite off ZWRITE On ZWrite Off } } }", true},
        {"Shader \"T\" { SubShader { Pass { ZTest Off SetTexture [_A] } } }", false},
        {"Shader \"T\" { SubShader { Pass { ZTest Off Blend Off SetTexture [_A] } } }", true},
        {"Shader \"T\" { Properties { _A (\"a\", 2D) = \"white\" _B (\"b\", Color) = (1,1,1,1) } }", false},
        {"Shader \"T\" { Properties { _A (\"a\", 2D) = \"white\" _B (\"b\", Float) = 1 } }", true},
        {"Shader \"T\" { SubShader { Pass { ColorMaterial x! Emission } } }", true},
        {"Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { SetTexture 0 [_A] 2D Bind \"vertex\" Vertex } } } } }", false},
        {"\xEF\xBB\xBFShader \"T\" { }", true},
        {"Shader \"T\" { Fallback Off }", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Parsed p;
        Parse(p, c.text);
        EXPECT_EQ(p.tree != nullptr, c.parses) << p.All();
    }
}

TEST(ShaderParser, StatesPropertiesAndFallbacks)
{
    Parsed p;
    Parse(p, "Shader \"T\" { Properties { [HDR][Toggle(FOO)] _V (\"v\", Float) = (1, 2, 3) _R (\"r\", Range(0, 2)) = 1.5 }\n"
             "SubShader { Blend SrcAlpha OneMinusSrcAlpha Pass { Name \"base\" Offset 1, [_U] } Pass { Blend Off Stencil { Ref 3 Comp Less } } }\n"
             "Fallback \"F\", 2 }");
    ASSERT_NE(p.tree, nullptr) << p.All();
    ASSERT_EQ(p.tree->properties.size(), 2u);
    const ParserProperty& v = p.tree->properties[0];
    // The default decides the kind: the property is declared Float, but a value in parentheses
    // makes it a vector. With three numbers given, the fourth component becomes 1. HDR turns into
    // a flag, which leaves Toggle(FOO) as the only attribute.
    EXPECT_EQ(v.kind, ParserProperty::kVector);
    EXPECT_EQ(v.flags, uint32_t(ParserProperty::kHDR));
    ASSERT_EQ(v.attributes.size(), 1u);
    EXPECT_EQ(std::string(v.attributes[0].c_str()), "Toggle(FOO)");
    EXPECT_EQ(v.defaultValue[3], 1.0f);
    EXPECT_EQ(p.tree->properties[1].kind, ParserProperty::kRange);
    // Slot 2 of a range property's defaults holds the upper limit, here the 2 of Range(0, 2).
    EXPECT_EQ(p.tree->properties[1].defaultValue[2], 2.0f);

    const ParserPass& first = FirstPass(p);
    // Pass names are stored in capitals, whatever case the text uses.
    EXPECT_EQ(std::string(first.state.name.c_str()), "BASE");
    // The blend is written once, in the sub-shader. The pass inherits it, and a single pair of
    // factors also sets the alpha factors.
    EXPECT_EQ(first.state.block.sourceBlendAlpha.value, 5.0f);
    EXPECT_EQ(first.state.block.destinationBlendAlpha.value, 10.0f);
    EXPECT_EQ(first.state.block.offsetUnits.propertyId, GetPropertyID("_U"));
    const ParserPass& second = *static_cast<const ParserPass*>(p.tree->subShaders[0]->passes[1]);
    // Blend Off in the pass overrides the inherited factors with 1 and 0.
    EXPECT_EQ(second.state.block.sourceBlend.value, 1.0f);
    EXPECT_EQ(second.state.block.destinationBlendAlpha.value, 0.0f);
    EXPECT_EQ(second.state.block.stencilReference.value, 3.0f);
    EXPECT_EQ(second.state.block.stencil[0].comparison.value, 2.0f);
    // No command here sets the depth test, so 4 is the value a pass starts with.
    EXPECT_EQ(second.state.block.depthTest.value, 4.0f);
    EXPECT_EQ(std::string(p.tree->fallbackName.c_str()), "F");
}
// Every way a parse can stop midway, with records on the parser's stack, in the pending program
// slots, in a sub-program and in the state stack: each leaves the shader memory as it found it.
TEST(ShaderParser, FailedParsesFreeEverythingTheyBuilt)
{
    const char* const texts[] = {
        "Shader \"T\" { Properties { [A] _P (\"p\", 2D) = \"white\" { TexGen SphereMap",
        "Shader \"T\" { SubShader { Pass { Color (1, [_C], 0) Tags { \"A\" = \"B\" } }",
        "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram \"x\" { Keywords { \"K\" } \"code\" Vector 0 [_V] ",
        "Shader \"T\" { SubShader { Pass { Program \"vp\" { SubProgram { \"a\" } } Program \"fp\" { SubProgram { @",
        "Shader \"T\" { Category { SubShader { Pass { SetTexture [_A] { ConstantColor (1,1,1,1) Combine Texture * ",
        "Shader \"T\" { GrabPass { Name \"g\" } } /* open",
        "Shader \"T\" { SubShader { GrabPass { Name \"g\" Tags { \"A\" = \"B\" } } UsePass \"a/B\" Pass { } Cull",
    };
    BaseAllocator* shaderMemory = GetMemoryManager().GetAllocator(kMemShader);
    ASSERT_NE(shaderMemory, nullptr);
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        // The first parse registers the names; the second must give back all it takes.
        Parsed warm;
        Parse(warm, text);
        // The warm parse is still alive here, so whatever it holds is in both counts. The second
        // parse must be destroyed before the count is compared, which is why it sits in its own
        // block.
        const uint32_t before = shaderMemory->GetAllocationCount();
        {
            Parsed p;
            Parse(p, text);
            EXPECT_EQ(p.tree, nullptr) << p.All();
        }
        EXPECT_EQ(shaderMemory->GetAllocationCount(), before);
    }
}
// A token as the tests write it: the code, then its text, number or integer value.
struct Token
{
    // Single characters such as a brace or comma are their own code. Text stays empty and number
    // stays 0 for tokens that carry no value, because the comparison covers all three fields.
    int code;
    std::string text;
    float number = 0.0f;
};

// Lists the codes whose value is an integer. A code that carries one but is not listed keeps
// number 0, so its value would not show up in a comparison.
bool IsValued(int code)
{
    const int valued[] = {TOK_COLORMASK, TOK_CULLMODE, TOK_BLENDFACTOR, TOK_BLENDOPERATION, TOK_DIMENSION,
                          TOK_COMBINESOURCE, TOK_TEXGENMODE, TOK_CHANNEL, TOK_COMPARE, TOK_COLORMASKVALUE,
                          TOK_COLORMATERIALMODE, TOK_FOGMODE, TOK_STENCILOP};
    for (int v : valued)
        if (v == code)
            return true;
    return false;
}

// Stops at the first code that is zero or negative, or after 64 tokens, so a scan that fails to
// advance cannot loop forever. Messages go to a local list and are dropped.
std::vector<Token> Scan(const std::string& text, int32_t* line = nullptr)
{
    ShaderErrors errors;
    ShaderTokenScan scan(text.data(), text.size(), errors);
    std::vector<Token> tokens;
    // One value object serves all the calls, so only the field that belongs to the current code is
    // copied into the token.
    ShaderTokenValue value;
    for (int code = scan.Next(value); code > 0 && tokens.size() < 64; code = scan.Next(value))
    {
        Token token{code, ""};
        if (code == TOK_ID || code == TOK_STRING || code == TOK_PROPREF)
            token.text = value.text;
        else if (code == TOK_NUMBER)
            token.number = value.number;
        else if (IsValued(code))
            token.number = float(value.integer);
        tokens.push_back(token);
    }
    // Read after the loop, so it is the line where scanning stopped, not that of a particular
    // token.
    if (line != nullptr)
        *line = scan.GetLine();
    return tokens;
}

// Numbers are compared exactly, which works because the expected ones, such as 1.5, -0.5 and small
// integers, have exact float values.
bool operator==(const Token& a, const Token& b)
{
    return a.code == b.code && a.text == b.text && a.number == b.number;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Token.
void PrintTo(const Token& t, std::ostream* os)
{
    *os << "{" << t.code << " '" << t.text << "' " << t.number << "}";
}

// The same word can give different tokens depending on what came before. Pass inside a Stencil
// block is a stencil token and becomes the ordinary one after the closing brace. After Bind and
// its comma, the first Color is a channel and the second is the keyword.
TEST(ShaderLexer, TokensByRuleAndCondition)
{
    struct Case { const char* text; std::vector<Token> tokens; };
    // Numbers have no exponent, so 1.5e3 splits into 1.5 and the name e3. A minus joins the number
    // only when it touches it, while a plus remains a separate token. Strings have no escapes: a
    // backslash is kept, and the quote after it ends the string. Brackets holding a-b fall apart
    // into five tokens instead of one property reference.
    const Case cases[] = {
        {"zwrite ZWRITE ZWrite", {{TOK_ZWRITE, ""}, {TOK_ZWRITE, ""}, {TOK_ZWRITE, ""}}},
        {"Passes", {{TOK_ID, "Passes"}}},
        {"1.5e3", {{TOK_NUMBER, "", 1.5f}, {TOK_ID, "e3"}}},
        {"-.5 - 1 +2", {{TOK_NUMBER, "", -0.5f}, {'-', ""}, {TOK_NUMBER, "", 1.0f}, {'+', ""}, {TOK_NUMBER, "", 2.0f}}},
        {"[a b.c]", {{TOK_PROPREF, "a b.c"}}},
        {"[a-b]", {{'[', ""}, {TOK_ID, "a"}, {'-', ""}, {TOK_ID, "b"}, {']', ""}}},
        {"[Enum(One,1,Two,2]", {{TOK_PROPREF, "Enum(One,1,Two,2"}}},
        {"\"a\\\"b", {{TOK_STRING, "a\\"}, {TOK_ID, "b"}}},
        {"#warnings #lines", {{TOK_ID, "#warnings"}, {TOK_ID, "#lines"}}},
        {"SetTexture Previous Alpha", {{TOK_SETTEXTURE, ""}, {TOK_COMBINESOURCE, "", 4.0f}}},
        {"SetTexture Previous\tAlpha", {{TOK_SETTEXTURE, ""}, {TOK_COMBINESOURCE, "", 0.0f}, {TOK_ID, "Alpha"}}},
        {"ZTest Off SetTexture", {{TOK_ZTEST, ""}, {TOK_OFF, ""}, {TOK_ID, "SetTexture"}}},
        {"ZTest Off Blend SetTexture", {{TOK_ZTEST, ""}, {TOK_OFF, ""}, {TOK_BLEND, ""}, {TOK_SETTEXTURE, ""}}},
        {"Bind \"n\", Color Color", {{TOK_BIND, ""}, {TOK_STRING, "n"}, {',', ""}, {TOK_CHANNEL, "", 1.0f}, {TOK_COLOR, ""}}},
        {"Stencil { Pass Zero } Pass", {{TOK_STENCIL, ""}, {'{', ""}, {TOK_STENCILPASS, ""}, {TOK_STENCILOP, "", 1.0f}, {'}', ""}, {TOK_PASS, ""}}},
        {"ColorMaterial //x\n AmbientAndDiffuse", {{TOK_COLORMATERIAL, ""}, {TOK_COLORMATERIALMODE, "", 2.0f}}},
        {"2D Float Color }Color", {{TOK_DIMENSION, "", 2.0f}, {TOK_FLOAT, ""}, {TOK_ID, "Color"}, {'}', ""}, {TOK_COLOR, ""}}},
        {"TexGen", {{TOK_ID, "TexGen"}}},
        {"/* a /* b */ c */x", {{TOK_ID, "x"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Scan(c.text), c.tokens);
    }
}

TEST(ShaderLexer, LinesCountEveryBreakAndTheDirective)
{
    struct Case { const char* text; int32_t line; };
    const Case cases[] = {
        {"a\r\nb\n\rc\rd\ne", 5},
        {"\"x\ny\ny\"", 3},
        {"#line 120\nx", 120},
        {"#line 1 2 0x", 120},
        {"#line x", 0},
        {"/*\n\r\r*/x", 4},
        {"#warning a\nx", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t line = 0;
        Scan(c.text, &line);
        EXPECT_EQ(line, c.line);
    }
}
// Named blocks are kept when they name the parse's renderer (here 2, whose word is "d3d11");
// unnamed ones are always kept, and a dropped block's items build nothing.
TEST(ShaderParser, NamedSubProgramsFollowTheRenderer)
{
    const std::string text = InPass("Program \"vp\" { SubProgram \"d3d11\" { \"a\" } SubProgram \"gles3\" { \"b\" Vector 0 [_V] } "
                                    "SubProgram { \"c\" } }");
    Parsed p;
    p.tree = ParseShaderSource(text.data(), text.size(), 2, p.errors);
    ASSERT_NE(p.tree, nullptr) << p.All();
    const ParserProgram* program = FirstPass(p).programs[1];
    ASSERT_NE(program, nullptr);
    // The kept blocks close up: with the gles3 block dropped, c follows a directly at index 1.
    ASSERT_EQ(program->subPrograms.size(), 2u);
    EXPECT_EQ(std::string(program->subPrograms[0]->code.begin(), program->subPrograms[0]->code.end()), "a");
    EXPECT_EQ(std::string(program->subPrograms[1]->code.begin(), program->subPrograms[1]->code.end()), "c");
}
// The scanner and the state stack are process-wide: parses from several threads take turns and
// each gets its own text's tree and messages.
TEST(ShaderParser, ParsesFromSeveralThreadsTakeTurns)
{
    constexpr int kThreads = 4;
    constexpr int kParses = 40;
    int wrong[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([t, &wrong] {
            const std::string name = "T" + std::to_string(t);
            const std::string text = "Shader \"" + name + "\" {\n" + std::string(size_t(t), '\n') +
                                     "SubShader { Pass { LOD " + std::to_string(t) + " Program \"zp\" { } } } }";
            for (int i = 0; i < kParses; ++i)
            {
                Parsed p;
                Parse(p, text);
                // The null check comes first so that the later terms can follow the tree.
                // Requiring exactly one message also catches any that belong to another thread's
                // parse.
                const bool right = p.tree != nullptr && name == p.tree->name.c_str() &&
                                   FirstPass(p).state.lod == t && p.Has("Shader program had errors", 2 + t) &&
                                   p.errors.GetErrors().size() == 1;
                // Each thread writes only its own slot, and the slots are read after all threads
                // are joined, so no lock is needed.
                wrong[t] += right ? 0 : 1;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(wrong[t], 0) << t;
}
// One shader that uses every kind of block: each lands in its record with the values written.
TEST(ShaderParser, BlocksLandInTheirRecords)
{
    Parsed p;
    Parse(p, "Shader \"T\" { SubShader { LOD 300 Pass {\n"
             "Fog { Mode Linear Color (1, 0, 0) Density 0.5 Range 2, [_End] }\n"
             "Material { Diffuse [_Diffuse] Shininess 0.25 } Lighting On SeparateSpecular On\n"
             "AlphaTest Greater 0.5 BlendOp Sub, Max Cull Front AlphaToMask On GpuProgramID 7\n"
             "Program \"fp\" { SubProgram \"opengl\" { Keywords { \"FOG_EXP\" \"NEW_ONE\" } Vector 0 [_G] 3\n"
             "ConstBuffer \"CB\" 48 Matrix 1 [_M] ScalarInt 2 [_I] BindCB \"CB\" 3 SetBuffer 4 [_B] GpuProgramIndex 9\n"
             "SetTexture 2 [_T] Cube 5 SetTexture [_U] 2D \"code\" } } }\n"
             "GrabPass { Name \"grab\" \"_Grabbed\" } UsePass \"Other/BASE\" }\n"
             "Dependency \"Base\" = \"Other\" CustomEditor \"Ed\" Fallback Off }");
    ASSERT_NE(p.tree, nullptr) << p.All();
    EXPECT_EQ(p.tree->subShaders[0]->lod, 300);
    ASSERT_EQ(p.tree->subShaders[0]->passes.size(), 3u);
    const ParserRenderState& b = FirstPass(p).state.block;
    EXPECT_EQ(b.fogMode.value, 1.0f);
    // A colour written as numbers has no property, marked by -1, and its alpha becomes 1 when only
    // three components are given.
    EXPECT_EQ(b.fogColor.propertyId, -1);
    EXPECT_EQ(b.fogColor.a.value, 1.0f);
    EXPECT_EQ(b.fogDensity.value, 0.5f);
    EXPECT_EQ(b.fogStart.value, 2.0f);
    EXPECT_EQ(b.fogEnd.propertyId, GetPropertyID("_End"));
    EXPECT_EQ(b.materialDiffuse.propertyId, GetPropertyID("_Diffuse"));
    EXPECT_EQ(b.materialShininess.value, 0.25f);
    EXPECT_EQ(b.lighting.value, 1.0f);
    EXPECT_EQ(b.alphaTestFunction.value, 5.0f);
    EXPECT_EQ(b.alphaTestReference.value, 0.5f);
    EXPECT_EQ(b.blendOperation.value, 1.0f);
    EXPECT_EQ(b.blendOperationAlpha.value, 4.0f);
    EXPECT_EQ(b.cull.value, 1.0f);
    EXPECT_EQ(b.gpuProgramId, 7);
    // The LOD is written in the sub-shader, and the pass inherits it.
    EXPECT_EQ(FirstPass(p).state.lod, 300);

    const ParserProgram* program = FirstPass(p).programs[2];
    ASSERT_NE(program, nullptr);
    ASSERT_EQ(program->subPrograms.size(), 1u);
    const ParserSubProgram& sub = *program->subPrograms[0];
    EXPECT_TRUE(sub.keywords.IsEnabled(kShaderKeywordFogExp));
    // Looking the name up again returns the index the parser registered, so the test does not
    // depend on which index that is.
    EXPECT_TRUE(sub.keywords.IsEnabled(GetOrCreateShaderKeyword("NEW_ONE")));
    EXPECT_EQ(sub.keywords.Count(), 2);
    ASSERT_EQ(sub.vectorParams.size(), 1u);
    // Parameters written before ConstBuffer belong to the sub-program itself; the matrix and the
    // integer scalar after it go into that buffer, the scalar among its vector parameters.
    EXPECT_EQ(sub.vectorParams[0].columns, 3);
    ASSERT_EQ(sub.constantBuffers.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].size, 48);
    ASSERT_EQ(sub.constantBuffers[0].matrixParams.size(), 1u);
    ASSERT_EQ(sub.constantBuffers[0].vectorParams.size(), 1u);
    EXPECT_EQ(sub.constantBuffers[0].vectorParams[0].type, 1);
    EXPECT_EQ(sub.constantBufferBindings.at(0).index, 3);
    EXPECT_EQ(std::string(sub.bufferBindings.at(0).name.c_str()), "_B");
    EXPECT_EQ(sub.gpuProgramIndex, 9);
    ASSERT_EQ(sub.textureParams.size(), 2u);
    EXPECT_EQ(sub.textureParams[0].index, 2);
    EXPECT_EQ(sub.textureParams[0].samplerIndex, 5);
    EXPECT_EQ(sub.textureParams[0].dimension, 4);
    // Without a number, a texture takes its position in the list, here 1, and uses it for the
    // sampler too. It does not count on from the explicit 2 and 5 of the texture before it.
    EXPECT_EQ(sub.textureParams[1].index, 1);
    EXPECT_EQ(sub.textureParams[1].samplerIndex, 1);
    EXPECT_EQ(std::string(sub.code.begin(), sub.code.end()), "code");

    const auto* grab = static_cast<const ParserGrabPass*>(p.tree->subShaders[0]->passes[1]);
    // The cast above is unchecked, so the kind has to be confirmed before the grab pass's own
    // fields are read.
    ASSERT_EQ(grab->kind, ParserBasePass::kGrabPass);
    EXPECT_EQ(std::string(grab->name.c_str()), "GRAB");
    EXPECT_EQ(std::string(grab->textureName.c_str()), "_Grabbed");
    const auto* use = static_cast<const ParserUsePass*>(p.tree->subShaders[0]->passes[2]);
    ASSERT_EQ(use->kind, ParserBasePass::kUsePass);
    // Unlike a pass's own name, the name a UsePass refers to is kept as written, with Other in
    // mixed case.
    EXPECT_EQ(std::string(use->name.c_str()), "Other/BASE");
    ASSERT_EQ(p.tree->dependencies.size(), 1u);
    EXPECT_EQ(std::string(p.tree->dependencies[0].second.c_str()), "Other");
    EXPECT_EQ(std::string(p.tree->customEditorName.c_str()), "Ed");
    EXPECT_TRUE(p.tree->fallbackOff);
    EXPECT_TRUE(p.tree->fallbackName.empty());
}
// The fixed-function leftovers warn and still build: the removed combiners act as add or
// multiply-add, and only the lightmap matrix sets a stage's matrix flag.
TEST(ShaderParser, FixedFunctionWarningsStillBuild)
{
    struct Case { const char* text; const char* warning; uint32_t colorCombiner; bool hasMatrix; };
    // The two Matrix cases contain no Combine, so their combiner is what a stage has without one.
    // In the last case Quad puts 04 in the top byte.
    const Case cases[] = {
        {"Combine Texture +- Primary", "Support for SetTexture combiner +- has been removed", 0x01010203u, false},
        {"Combine Texture Dot3 Primary", "Support for SetTexture combiner dot3 has been removed", 0x01010203u, false},
        {"Combine Texture Dot3rgba Primary", "Support for SetTexture combiner dot3rgba has been removed", 0x01010203u, false},
        {"Combine Texture * Primary + - Constant", "Support for SetTexture combiner *+- has been removed", 0x0101A302u, false},
        {"Combine Texture * Primary - Constant", "Support for SetTexture combiner *- has been removed", 0x0101A302u, false},
        {"Matrix [_Other]", "Fixed function texture matrix '_Other' used; they don't do anything now", 0x01010000u, false},
        {"Matrix [mirel_LightmapMatrix]", nullptr, 0x01010000u, true},
        {"Combine Texture Lerp(Constant Alpha) Previous Quad", nullptr, 0x04018600u, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Parsed p;
        Parse(p, InPass(std::string("SetTexture [_A] { ") + c.text + " }"));
        ASSERT_NE(p.tree, nullptr) << p.All();
        const ParserTextureStage& stage = FirstPass(p).textureStages.at(0);
        EXPECT_EQ(stage.colorCombiner, c.colorCombiner);
        EXPECT_EQ(stage.hasMatrix, c.hasMatrix);
        if (c.warning != nullptr)
        {
            EXPECT_TRUE(p.Has(c.warning, 1)) << p.All();
        }
        else
        {
            // A case without a warning must leave the message list empty, not merely free of one
            // particular text.
            EXPECT_TRUE(p.errors.GetErrors().empty()) << p.All();
        }
    }

    Parsed option;
    Parse(option, "Shader \"T\" { Properties { _A (\"a\", Cube) = \"\" { TexGen CubeNormal Matrix [_X] LightmapMode } } }");
    ASSERT_NE(option.tree, nullptr) << option.All();
    EXPECT_EQ(option.tree->properties.at(0).textureDimension, 4);
    EXPECT_TRUE(option.Has("Fixed function TexGen used; it doesn't do anything now", 1)) << option.All();
    EXPECT_TRUE(option.Has("Fixed function texture matrix '_X' used; they don't do anything now", 1)) << option.All();
}
} // namespace
