#pragma once

#include <string>
#include <string_view>

// A compiled program arrives as one text holding every stage, each stage's code inside
// "#ifdef <STAGE>" ... "#endif". The GLSL build pulls the stages out one after the other, feeding
// each call's remainder into the next; what is left is the code all stages share. The text
// handling is exact to the byte: the stored shaders depend on it.

// The bodies of every "#ifdef <name>" block of the source, in order (from the whitespace after the
// name up to the matching "#endif", nested "#if"s counted). A name followed by anything but
// whitespace is a longer name. When remainder is given it receives the source without those
// blocks (each block's closer and the one character after it dropped); a block never closed ends
// the extraction and stays in the remainder. The result and the remainder together never exceed
// the source.
std::string ExtractShaderBlock(std::string_view name, std::string_view source, std::string* remainder);
