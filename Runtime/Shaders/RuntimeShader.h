#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

// A shader's run-time tree: its sub-shaders and their passes.

class Shader;
class ShaderPropertySheet;

// A loaded shader at run time: sub-shaders in declaration order (fallback copies after the
// shader's own), each with its passes. The shader asset owns the tree; passes are shared between
// sub-shaders through a plain count (fallback copies and use-passes), stage programs through their
// atomic one. Built and changed on the thread that parses or processes the shader.
//
//   Corvan::RuntimeShader* tree = MIREL_NEW(Corvan::RuntimeShader, kMemShader);
//   Corvan::SubShader* sub = MIREL_NEW(Corvan::SubShader, kMemShader);
//   sub->AddPass(MIREL_NEW(Corvan::Pass, kMemShader, Corvan::Pass::kNormal));
//   tree->AddSubShader(sub);
//   tree->ResolveFallback(dependencies, false);
//   tree->ResolveDependencies(dependencies, false);
//   tree->SelectActiveSubShader();
namespace Corvan
{
class Pass
{
public:
    enum Kind : int32_t
    {
        kNormal = 0,
        kGrab = 2,
    };

    explicit Pass(int32_t kind);
    // Through Release only, once no sub-shader holds the pass.
    ~Pass() = default;
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    void AddReference() { ++m_ReferenceCount; }
    // Destroys the pass with the last reference.
    void Release();
    int32_t GetReferenceCount() const { return m_ReferenceCount; }

    void ComputeLightMode();
    bool IsSupported() const;
    // Normal passes apply their state and answer the vertex program's channels; grab passes grab.
    const ShaderChannelBindings* Apply(int32_t key, const ShaderPropertySheet* material,
                                       const ShaderPassContext& context, Shader* shader);
    int32_t ComputePropertiesHash(const ShaderKeywordSet& keywords, const ShaderPropertySheet* material,
                                  const ShaderPropertySheet* global, Shader* shader);

    int32_t GetKind() const { return m_Kind; }
    bool HasTag(int32_t tag) const { return tags.find(tag) != tags.end(); }

    PassState state;
    core::string name;
    bool requiresSoftVegetation = false;
    // A disabled pass is passed over where variants are drawn ahead of play; nothing in the
    // shader source sets it yet.
    bool disabled = false;
    ShaderTagMap tags;
    // -1: the default "_GrabTexture".
    int32_t grabTextureName = -1;
    // Ascending, no duplicates.
    std::vector<int32_t> programPropertyIds;

private:
    int32_t m_Kind;
    int32_t m_ReferenceCount = 1;
};

class SubShader
{
public:
    SubShader() = default;
    // Shares the passes, takes tags, LOD, shadow casting and the caster index; flags and queue
    // start cleared.
    SubShader(const SubShader& other);
    SubShader& operator=(const SubShader&) = delete;
    ~SubShader();

    // Takes the pass's reference.
    void AddPass(Pass* pass);
    void ComputeFlags();
    // False when the sub-shader cannot run at all and must go.
    bool RemoveUnsupportedPasses();
    int32_t FindShadowCasterPass() const;
    // Appends, with one more reference each, the passes of that exact name.
    void FindPassesByName(const char* name, std::vector<Pass*>& out) const;

    Pass* GetPass(int32_t index) const { return m_Passes[size_t(index)]; }
    int32_t GetPassCount() const { return m_PassCount; }

    ShaderTagMap tags;
    int32_t lod = 0;
    int32_t renderPathMask = 0;
    bool hasForwardAddPass = false;
    bool forwardAddShadows = false;
    bool usesLightingPasses = false;
    bool castsShadows = true;
    int32_t shadowCasterPass = -1;
    int32_t queue = -1;

private:
    void RemovePassAt(size_t index);

    std::vector<Pass*> m_Passes;
    int32_t m_PassCount = 0;
};

class RuntimeShader
{
public:
    static constexpr int32_t kRenderPathCount = 5;
    using DependencyList = std::vector<std::pair<core::string, core::string>>;

    RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;
    ~RuntimeShader();

    void AddSubShader(SubShader* subShader) { m_SubShaders.push_back(subShader); }
    void SelectActiveSubShader();
    void SetMaximumLOD(int32_t lod);
    int32_t GetTag(int32_t tag, bool activeOnly) const;
    int32_t GetSubShaderQueue(int32_t index) const;
    // The shader name of the first dependency of that exact name, null when none.
    const core::string* FindDependency(const char* name) const;
    // dependencies and baked belong to the owning shader.
    void ResolveFallback(std::vector<int32_t>& dependencies, bool baked);
    void ResolveDependencies(std::vector<int32_t>& dependencies, bool baked);
    void RemoveUnsupportedSubShaders();
    void PrepareStateObjects(int32_t key, const ShaderPropertySheet* material, const ShaderPropertySheet* global);
    // Takes one reference; the previous sheet is released.
    void SetDefaultProperties(ShaderPropertySheet* sheet);

    const std::vector<SubShader*>& GetSubShaders() const { return m_SubShaders; }
    SubShader& GetSubShader(int32_t index) const { return *m_SubShaders[size_t(index)]; }
    int32_t GetSubShaderCount() const { return int32_t(m_SubShaders.size()); }
    SubShader& GetActiveSubShader() const { return *m_SubShaders[size_t(m_ActiveSubShader)]; }
    int32_t GetActiveSubShaderIndex() const { return m_ActiveSubShader; }
    int32_t GetRenderPathSubShader(int32_t path) const { return m_RenderPathSubShaders[path]; }
    int32_t GetQueue() const { return m_Queue; }
    int32_t GetMaximumLOD() const { return m_MaximumLOD; }
    bool GetIgnoreProjector() const { return m_IgnoreProjector; }
    int32_t GetBatchingMode() const { return m_BatchingMode; }
    bool UsesLightingPasses() const { return m_UsesLightingPasses; }
    // The sky draws this shader over the generated sphere whatever its pass count. Nothing in the
    // shader source sets it yet; code that builds trees does.
    bool GetProceduralSkybox() const { return m_ProceduralSkybox; }
    void SetProceduralSkybox(bool procedural) { m_ProceduralSkybox = procedural; }
    const std::vector<int32_t>& GetStatePropertyIds() const { return m_StatePropertyIds; }
    ShaderPropertySheet* GetDefaultProperties() const { return m_DefaultProperties; }

    core::string auxiliaryName;
    core::string fallbackName;
    DependencyList dependencies;

private:
    std::vector<SubShader*> m_SubShaders;
    int32_t m_RenderPathSubShaders[kRenderPathCount] = {-1, -1, -1, -1, -1};
    int32_t m_ActiveSubShader = 0;
    int32_t m_Queue = 2000;
    int32_t m_MaximumLOD = -1;
    bool m_IgnoreProjector = false;
    int32_t m_BatchingMode = 0;
    bool m_UsesLightingPasses = false;
    bool m_ProceduralSkybox = false;
    std::vector<int32_t> m_StatePropertyIds;
    ShaderPropertySheet* m_DefaultProperties = nullptr;
};

} // namespace Corvan

// A message of a shader's parse or build.
struct ShaderError
{
    core::string message;
    core::string details;
    core::string file;
    int32_t platform = -1;
    int32_t line = 0;
    bool warning = false;
};

// The messages of one parse: errors before warnings, then by file, line, platform and message; a
// message equal to one present in those five is kept once.
class ShaderErrors
{
public:
    struct Order
    {
        bool operator()(const ShaderError& a, const ShaderError& b) const;
    };
    using Set = std::set<ShaderError, Order>;

    void Add(const char* message, int32_t line, bool warning);
    void Clear() { m_Errors.clear(); }
    bool HasErrors() const;
    const Set& GetErrors() const { return m_Errors; }

private:
    Set m_Errors;
};
