#pragma once

// The font as older data stores it: versions 1 to 3, with the grid fields of version 3 and below.
// Its tree and bytes feed the converting read in the tests and the fuzz target.
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Text/Font.h"

#include <cstdint>
#include <utility>
#include <vector>

class OldFont : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(OldFont, NamedObject, 128)

public:
    explicit OldFont(MemoryLabel label) : NamedObject(label) {}
    int32_t version = 3;
    float lineSpacing = 16.0f;
    PPtr<Texture> texture;
    TextRenderingPrivate::KerningMap kerning;
    bool gridFont = false;
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    float pixelScale = 0.1f;
    float fontSize = 0.0f;
};
