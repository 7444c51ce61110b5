#pragma once

// The two-letter code of a system-language number of the scripting API (0 "af" ... 39 "vi");
// the empty text for 40 and above (among them 42, an unknown language) and for negative numbers.
const char* SystemLanguageToCode(int language);

// The system-language number of a language tag ("en", "pt-BR", "zh-Hant"): an exact match in the
// scripting API's tag table first, then the first tag in table order with the same first two
// letters; 42 (unknown) for null, for a tag shorter than two letters and for no match.
int SystemLanguageFromTag(const char* tag);
