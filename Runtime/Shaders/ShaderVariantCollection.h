#pragma once

// Shader variants listed to be compiled before play, and their warm-up.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstdint>
#include <map>
#include <vector>

class GfxDevice;
class Shader;

// A list of shader variants (keywords and pass type) per shader that the graphics settings warm
// up at graphics start-up: each variant is drawn once off screen, so that the device compiles its
// programs before play instead of at their first draw. Stored as "ShaderVariantCollection":
// "m_Shaders", a map from "PPtr<Shader>" (in instance-id order) to "ShaderInfo" with "variants", a
// vector of "ShaderVariant" {"keywords" (the keyword names, separated by spaces), "passType"}.
// Main thread.
class ShaderVariantCollection : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject, 200)

public:
    struct ShaderVariant
    {
        MIREL_DECLARE_SERIALIZE(ShaderVariant)
        // The keywords' length and the pass type.
        static constexpr uint64_t kMinimumStoredSize = 8;

        core::string keywords;
        int32_t passType = 0;
        // The keywords as a set; made when the names are read or set.
        ShaderKeywordSet keywordSet;
    };
    struct ShaderInfo
    {
        MIREL_DECLARE_SERIALIZE(ShaderInfo)
        // The variant count.
        static constexpr uint64_t kMinimumStoredSize = 4;

        std::vector<ShaderVariant> variants;
    };
    using ShaderMap = std::map<PPtr<Shader>, ShaderInfo, ShaderReferenceLess>;

    // Pass types from 12 on name no pass a shader can have, and are never drawn.
    static constexpr int32_t kPassTypeCount = 12;

    explicit ShaderVariantCollection(MemoryLabel label);

    // Appends a variant of the keyword names (separated by spaces) to the shader's list.
    void AddVariant(Shader& shader, const core::string& keywords, int32_t passType);
    const ShaderMap& GetShaders() const { return m_Shaders; }

    // Draws every variant once, off screen, with a triangle of zeroed vertices: in a frame of its
    // own when none is under way, under an orthographic projection, with the keywords and matrices
    // put back afterwards. Once per collection: a second call, or a call on an empty collection,
    // draws nothing and begins no frame. Shader references that do not resolve are skipped.
    void WarmUp();
    bool IsWarmedUp() const { return m_WarmedUp; }

private:
    void DrawVariants(GfxDevice& device, const DynamicVBOChunkHandle& triangle);

    ShaderMap m_Shaders;
    bool m_WarmedUp = false;
};
