#pragma once

#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"

#include <cstddef>
#include <cstdint>

// The shader language's entry: text in, parse tree and messages out.
//
//   ShaderErrors errors;
//   Corvan::ParserShader* tree = ParseShaderSource(text.data(), text.size(), renderer, errors);
//   if (tree == nullptr) ...  // errors holds "Parse error: ..." with its line
//   Corvan::DestroyParserShader(tree);
//
// Any thread; parses are serialised by one lock, since the scanner, the state stack and the
// current shader name are process-wide.

// Parses length bytes of text (a leading UTF-8 byte-order mark is skipped) into a new tree, or
// null when the text does not parse; then nothing of the parse survives. Every message, errors
// that do not stop the parse and warnings included, goes to errors with its line. renderer decides
// which named SubProgram blocks are kept (SubProgramMatchesRenderer).
Corvan::ParserShader* ParseShaderSource(const char* text, size_t length, int32_t renderer, ShaderErrors& errors);

