#pragma once

// The state one parse shares between the scanner, the grammar's actions and the entry: private to
// this folder (and to the tests and benchmarks that drive the scanner alone). One parse at a time
// owns it, under the lock that ParseShaderSource takes.
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

class StackAllocator;

namespace Corvan
{
// A render-state value on the parser's stack: a constant (propertyId -1) or a property.
struct ParsedValue
{
    float value;
    int32_t propertyId;
};

// One word per token and per grammar symbol: a text in the string arena, a number, a small
// integer, a combiner word, a value or a record the symbol owns.
union ShaderTokenValue
{
    char* text;
    float number;
    int32_t integer;
    uint32_t combiner;
    ParsedValue value;
    ParserColor* color;
    ParserProperty* property;
    ParserSubShader* subShader;
    ParserBasePass* pass;
    ParserGrabPass* grabPass;
};

struct ShaderParseContext
{
    ParserShader* shader = nullptr;
    ShaderErrors* errors = nullptr;
    // The line of every message: 1 when the input is set, counted by the scanner, set by #line.
    int32_t line = 1;
    int32_t renderer = 0;
    // The pass being parsed: its program slots (1 vertex ... 5 domain) and texture stages.
    ParserProgram* programs[ParserPass::kProgramSlotCount] = {};
    std::vector<ParserTextureStage> stages;
    // The Program block and the SubProgram block being parsed; null while skipped or discarded.
    ParserProgram* program = nullptr;
    int32_t programSlot = 0;
    bool programValid = false;
    ParserSubProgram* subProgram = nullptr;
    bool skipSubProgram = false;
    // The keys of one Tags block, later keys winning, before they merge into their owner.
    ShaderTagMap tags;
    // The property being read (its record belongs to the parser's stack).
    ParserProperty* property = nullptr;
    // The four numbers of a property's parenthesised default.
    float vector[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    // Every identifier, string and reference text the scanner hands over lives here until the
    // action that consumes it frees it.
    StackAllocator* strings = nullptr;

    // The scanner and its private copy of the input (two zero bytes appended).
    void* scanner = nullptr;
    char* input = nullptr;
    size_t inputSize = 0;
    // Set by a scanner error or the end of the input: from then on every token is the end.
    bool inputEnded = false;
    // Where an internal scanner failure returns to (NextToken's frame), while a token is scanned.
    std::jmp_buf* scannerFailure = nullptr;
    // A directive's text while it is read.
    core::string directiveText;
};

// The context of the parse running now.
ShaderParseContext& GetShaderParseContext();

// "Parse error: %s" with the message, as an error at the current line.
void ReportParseError(const char* message);
// A message of the parse at the current line.
void AddParseMessage(const char* message, bool warning);

// Texts in the parse's string arena.
char* CopyParseString(const char* text, size_t length);
void FreeParseString(char* text);

// The state stack: the bottom entry is the default state.
ParserState& ParserTopState();
void ParserPushState();
void ParserPopState();

// The scanner over the context's input. SetLexerInput copies the bytes and starts at line 1 in
// the initial condition; false (with a parse error) when the input cannot be taken.
bool SetLexerInput(const char* bytes, size_t length);
// The next token's code, its value in *value; 0 at the end of the input. Texts of identifier,
// string and reference tokens are in the string arena.
int NextToken(ShaderTokenValue* value);
void ReleaseLexerInput();
// Whether the token's value is a text in the string arena.
bool IsTextToken(int token);

// Parses the context's input with the grammar; true when the text was accepted.
bool RunShaderGrammar();

// The token stream of a text alone, under the parse lock and with a parse's string arena: how
// tests and benchmarks see the scanner. A token's text stays valid until the next call.
class ShaderTokenScan
{
public:
    ShaderTokenScan(const char* text, size_t length, ShaderErrors& errors);
    ~ShaderTokenScan();
    ShaderTokenScan(const ShaderTokenScan&) = delete;
    ShaderTokenScan& operator=(const ShaderTokenScan&) = delete;

    int Next(ShaderTokenValue& value);
    int32_t GetLine() const;

private:
    void FreeText();

    StackAllocator* m_Strings = nullptr;
    char* m_Text = nullptr;
};

} // namespace Corvan
