#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <vector>

// Small text helpers on plain character texts and the engine string: comparisons, number and hex
// conversions, formatting, joining, trimming and splitting. Stateless; any thread.

// Comparison. The case-insensitive forms fold only 'A' to 'Z'; every other byte compares exactly.
bool BeginsWith(const char* text, const char* prefix);
bool EndsWith(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
bool EndsWithCaseInsensitive(const char* text, size_t textLength, const char* suffix, size_t suffixLength);
// The difference of the first differing bytes (taken unsigned); 0 when equal.
int StrCmp(const char* a, const char* b);
int CompareCaseInsensitive(const char* a, const char* b);

// Conversion.
int64_t StringToInt(const char* text);
core::string IntToString(int value);
// An optional sign, digits, and optionally '.' and digits; no spaces, no exponent. consumed (may be
// null) receives how many characters were read, including a '.' that no digit follows.
float SimpleStringToFloat(const char* text, int* consumed = nullptr);
// Reads 2 * count characters, high nibble first.
void HexStringToBytes(const char* text, size_t count, void* bytes);
// 2 * count lowercase digits.
core::string BytesToHexString(const void* bytes, size_t count);
// Writes 2 * count digits to out; no terminator.
void BytesToHexString(const void* bytes, size_t count, char* out);

// Building strings. Formatted output longer than kFormatStringMaxLength characters is cut.
constexpr size_t kFormatStringMaxLength = 10239;
core::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
core::string VFormatString(const char* format, va_list args);

// a + separator + b when both are non-empty, else a + b.
core::string Join(const core::string& a, const char* separator, const core::string& b);
core::string Concat(const char* a, const char* b);
core::string Concat(const core::string& a, const char* b);

// The text without leading and trailing characters from the set; empty when all are in it.
core::string Trim(const core::string& text, const char* characters);

// Appends the non-empty pieces between separators to pieces. With maxPieces n >= 2 the rest of
// the text after n - 1 pieces becomes the last piece; 1 appends the whole text; 0 or less: no limit.
void Split(const core::string& text, char separator, std::vector<core::string>& pieces, int maxPieces = 0);
