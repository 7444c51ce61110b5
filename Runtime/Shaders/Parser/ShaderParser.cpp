/*
 * Turns shader text into an owned parse tree, or hands out its tokens one at a time, over a
 * scanner and grammar that share one process-wide context. ParseShaderSource fills the context,
 * pushes a default state, runs the grammar and then strips the context down again, so that only
 * the tree is left. ShaderTokenScan holds the same lock from construction to destruction, so a
 * thread that has one alive must not call ParseShaderSource or create a second one.
 */
#include "Runtime/Shaders/Parser/ShaderParser.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StackAllocator.h"
#include "Runtime/Shaders/Parser/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderGlobals.h"

#include <cstring>
#include <mutex>

namespace Corvan
{
namespace
{
// The scanner's and the grammar's state is process-wide, so one parse runs at a time.
std::mutex s_ParseLock;
ShaderParseContext s_Context;

// Texts live here from the scanner to the action that consumes them; most go before the next
// token comes, so one block holds a whole parse.
constexpr size_t kStringArenaBlockSize = 0x8000;

ShaderParserStack& StateStack()
{
    return GetShaderParserStack();
}

// Runs before the grammar, to start with nothing pending, and after it, because a parse that stops
// midway can leave records that no tree node owns yet. The pointers are nulled so that a repeated
// call frees nothing twice.
void ClearPendingRecords(ShaderParseContext& context)
{
    for (ParserProgram*& program : context.programs)
    {
        DestroyParserProgram(program);
        program = nullptr;
    }
    DestroyParserProgram(context.program);
    context.program = nullptr;
    DestroyParserSubProgram(context.subProgram);
    context.subProgram = nullptr;
    context.property = nullptr;
    context.stages.clear();
    context.tags.clear();
    context.skipSubProgram = false;
    context.programSlot = 0;
}
} // namespace

ShaderParseContext& GetShaderParseContext()
{
    return s_Context;
}

void AddParseMessage(const char* message, bool warning)
{
    if (s_Context.errors != nullptr)
        s_Context.errors->Add(message, s_Context.line, warning);
}

void ReportParseError(const char* message)
{
    AddParseMessage(FormatToString("Parse error: %s", message).c_str(), false);
}

// The copy comes from the arena while one is set and from the heap otherwise. FreeParseString
// makes the same test, so a text has to be freed before the arena is set or cleared.
char* CopyParseString(const char* text, size_t length)
{
    char* copy = s_Context.strings != nullptr ? static_cast<char*>(s_Context.strings->Allocate(length + 1, 1))
                                              : static_cast<char*>(MIREL_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void FreeParseString(char* text)
{
    if (text == nullptr)
        return;
    if (s_Context.strings != nullptr)
        s_Context.strings->Deallocate(text);
    else
        MIREL_FREE(kMemShader, text);
}

ParserState& ParserTopState()
{
    return *static_cast<ParserState*>(StateStack().Top());
}

// Copying the top lets a block inherit what encloses it, and popping drops the block's own
// changes.
void ParserPushState()
{
    ShaderParserStack& stack = StateStack();
    ParserState* top = static_cast<ParserState*>(stack.Top());
    ParserState* state = MIREL_NEW(ParserState, kMemShader);
    if (top != nullptr)
        *state = *top;
    else
        InitDefaultParserState(*state);
    stack.Push(state);
}

void ParserPopState()
{
    ParserState* state = static_cast<ParserState*>(StateStack().Pop());
    MIREL_DELETE(state, kMemShader);
}

ShaderTokenScan::ShaderTokenScan(const char* text, size_t length, ShaderErrors& errors)
{
    s_ParseLock.lock();
    s_Context.errors = &errors;
    m_Strings = MIREL_NEW(StackAllocator, kMemShader, kStringArenaBlockSize, kMemShader, "ALLOC_TEMP_STRINGS");
    s_Context.strings = m_Strings;
    SetLexerInput(text, length);
}

ShaderTokenScan::~ShaderTokenScan()
{
    // The last text goes back while the context still names its arena; the lock goes last, since
    // the steps before it touch shared state.
    FreeText();
    ReleaseLexerInput();
    s_Context.strings = nullptr;
    s_Context.errors = nullptr;
    MIREL_DELETE(m_Strings, kMemShader);
    s_ParseLock.unlock();
}

int ShaderTokenScan::Next(ShaderTokenValue& value)
{
    // The text of the previous token dies here, so a caller that wants to keep it copies it first.
    FreeText();
    const int token = NextToken(&value);
    if (IsTextToken(token))
        m_Text = value.text;
    return token;
}

int32_t ShaderTokenScan::GetLine() const
{
    return s_Context.line;
}

void ShaderTokenScan::FreeText()
{
    FreeParseString(m_Text);
    m_Text = nullptr;
}

} // namespace Corvan

Corvan::ParserShader* ParseShaderSource(const char* text, size_t length, int32_t renderer, ShaderErrors& errors)
{
    using namespace Corvan;
    std::lock_guard<std::mutex> lock(s_ParseLock);
    ShaderParseContext& context = s_Context;

    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        length -= 3;
    }
    context.errors = &errors;
    context.renderer = renderer;
    context.line = 1;
    context.shader = MIREL_NEW(ParserShader, kMemShader);
    ClearPendingRecords(context);

    ShaderParserStack& stack = GetShaderParserStack();
    // Unwinding stops at this mark, however deep the grammar was when it ended.
    const size_t stackBase = stack.Size();
    ParserState* defaultState = MIREL_NEW(ParserState, kMemShader);
    InitDefaultParserState(*defaultState);
    stack.Push(defaultState);

    StackAllocator strings(kStringArenaBlockSize, kMemShader, "ALLOC_TEMP_STRINGS");
    context.strings = &strings;

    bool accepted = false;
    if (SetLexerInput(text, length))
        accepted = RunShaderGrammar();
    ReleaseLexerInput();

    ClearPendingRecords(context);
    // The arena is a local of this call, so the shared pointer must not outlive it.
    context.strings = nullptr;
    while (stack.Size() > stackBase)
        ParserPopState();

    ParserShader* shader = context.shader;
    context.shader = nullptr;
    context.errors = nullptr;
    // A rejected parse may have filled part of the tree, which is freed whole.
    if (!accepted)
    {
        DestroyParserShader(shader);
        return nullptr;
    }
    return shader;
}
