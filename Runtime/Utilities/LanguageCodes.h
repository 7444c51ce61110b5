#pragma once

// The two-letter code of a system-language number of the scripting API (0 "af" ... 39 "vi");
// the empty text for 40 and above (among them 42, an unknown language) and for negative numbers.
const char* SystemLanguageToCode(int language);
