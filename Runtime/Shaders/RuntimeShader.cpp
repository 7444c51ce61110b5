#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Utilities/StringUtility.h"

#include <climits>
#include <cstring>

namespace
{
constexpr int32_t kLightingPathBits = 0b1101;
constexpr int32_t kAlwaysOnlyMask = 0b00101;

bool TagHasValue(const ShaderTagMap& tags, int32_t tag, int32_t value)
{
    const auto it = tags.find(tag);
    return it != tags.end() && it->second == value;
}

void LogUndefinedQueue(const char* name)
{
    core::string message = "Undefined Queue: '";
    message += name;
    message += "'";
    LogMessage(message.c_str(), 0, "", 0, kLogError, 0, 0, 0);
}

// The queue tag's value as a queue, or fallback (with the message) when it names none.
int32_t QueueFromTags(const ShaderTagMap& tags, int32_t fallback)
{
    const auto it = tags.find(kShaderTagQueue);
    if (it == tags.end())
        return fallback;
    const char* name = ShaderTagIDToName(it->second);
    int32_t queue = fallback;
    if (!ParseRenderQueue(name, queue))
    {
        LogUndefinedQueue(name);
        return fallback;
    }
    return queue;
}

bool IsLightingLightMode(int32_t lightMode)
{
    switch (lightMode)
    {
    case kShaderLightModeVertex:
    case kShaderLightModeVertexLM:
    case kShaderLightModeVertexLMRGBM:
    case kShaderLightModeForwardBase:
    case kShaderLightModeForwardAdd:
    case kShaderLightModePrepassBase:
    case kShaderLightModePrepassFinal:
    case kShaderLightModeDeferred:
        return true;
    default:
        return false;
    }
}

int32_t RenderPathOf(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kShaderLightModeCount ? kShaderLightModeRenderPaths[lightMode]
                                                               : kShaderRenderPathNone;
}

void PrintUnsupported(const char* format, const char* a, const char* b = nullptr)
{
    LogPrintf("WARNING: Shader ");
    LogPrintf(format, a, b);
}

int CompareBytes(const core::string& a, const core::string& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const int c = n != 0 ? std::memcmp(a.data(), b.data(), n) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}
} // namespace

namespace Corvan
{
// --- Pass ---

Pass::Pass(int32_t kind) : m_Kind(kind)
{
}

void Pass::Release()
{
    if (--m_ReferenceCount == 0)
    {
        Pass* self = this;
        MIREL_DELETE(self, kMemShader);
    }
}

void Pass::ComputeLightMode()
{
    ComputeShaderLightMode(tags, state.lightMode, requiresSoftVegetation);
}

bool Pass::IsSupported() const
{
    if (m_Kind == kGrab)
    {
        const GraphicsCapabilities& caps = GetGraphicsCaps();
        return caps.supportsRenderTextures && caps.npotSupportRT > kNPOTNone;
    }
    if (state.GetProgram(kShaderStageVertex) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no vertex shader\n", GetCurrentShaderName().c_str(), name.c_str());
        return false;
    }
    if (state.GetProgram(kShaderStageFragment) == nullptr)
    {
        PrintUnsupported("Unsupported: '%s' - Pass '%s' has no fragment shader\n", GetCurrentShaderName().c_str(), name.c_str());
        return false;
    }
    return state.IsSupported();
}

// --- SubShader ---

SubShader::SubShader(const SubShader& other)
    : tags(other.tags), lod(other.lod), castsShadows(other.castsShadows), shadowCasterPass(other.shadowCasterPass),
      m_Passes(other.m_Passes), m_PassCount(other.m_PassCount)
{
    for (Pass* pass : m_Passes)
        pass->AddReference();
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

void SubShader::AddPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_PassCount = int32_t(m_Passes.size());
}

void SubShader::RemovePassAt(size_t index)
{
    m_Passes[index]->Release();
    m_Passes.erase(m_Passes.begin() + std::ptrdiff_t(index));
    --m_PassCount;
}

void SubShader::ComputeFlags()
{
    renderPathMask = 0;
    forwardAddShadows = false;
    usesLightingPasses = false;
    bool sawAlways = false;
    for (Pass* pass : m_Passes)
    {
        const int32_t lightMode = pass->state.lightMode;
        if (IsLightingLightMode(lightMode))
        {
            renderPathMask |= 1 << RenderPathOf(lightMode);
            usesLightingPasses = usesLightingPasses || (renderPathMask & kLightingPathBits) != 0;
        }
        if (lightMode == kShaderLightModeAlways)
            sawAlways = true;
        if (lightMode == kShaderLightModeForwardAdd)
        {
            hasForwardAddPass = true;
            bool shadows = pass->HasTag(kShaderTagShadowSupport);
            for (int32_t stage = 0; stage < PassState::kStageCount && !shadows; ++stage)
            {
                const Program* program = pass->state.GetProgram(stage);
                shadows = program != nullptr && program->UsesShadowKeywords();
            }
            forwardAddShadows = forwardAddShadows || shadows;
        }
    }
    // Passes that draw whatever the path, and nothing else: the vertex-lit and forward paths.
    if (renderPathMask == 0 && sawAlways)
        renderPathMask = kAlwaysOnlyMask;
    shadowCasterPass = FindShadowCasterPass();
    if (TagHasValue(tags, kShaderTagForceNoShadowCasting, kShaderTagTrue))
        castsShadows = false;
    queue = QueueFromTags(tags, -1);
}

int32_t SubShader::FindShadowCasterPass() const
{
    // The tag's text, not the light mode: a caster pass may carry other light-mode words.
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        const auto it = m_Passes[i]->tags.find(kShaderTagLightMode);
        if (it != m_Passes[i]->tags.end() && CompareCaseInsensitive(ShaderTagIDToName(it->second), "SHADOWCASTER") == 0)
            return int32_t(i);
    }
    return -1;
}

bool SubShader::RemoveUnsupportedPasses()
{
    bool removed = false;
    int32_t pathBits = 0;
    size_t i = 0;
    while (i < m_Passes.size())
    {
        Pass* pass = m_Passes[i];
        pass->ComputeLightMode();
        if (pass->IsSupported())
        {
            ++i;
            continue;
        }
        // Vertex-lit passes have no other pass to stand in for them: the sub-shader goes whole.
        const auto lightModeTag = pass->tags.find(kShaderTagLightMode);
        if (lightModeTag == pass->tags.end() || lightModeTag->second == kShaderTagVertex ||
            lightModeTag->second == kShaderTagVertexLM || lightModeTag->second == kShaderTagVertexLMRGBM)
            return false;
        pathBits |= 1 << RenderPathOf(pass->state.lightMode);
        RemovePassAt(i);
        removed = true;
    }
    // A render path missing one of its passes cannot draw with the others.
    if (pathBits != 0)
    {
        i = 0;
        while (i < m_Passes.size())
        {
            if ((pathBits & (1 << RenderPathOf(m_Passes[i]->state.lightMode))) != 0)
                RemovePassAt(i);
            else
                ++i;
        }
    }
    if (shadowCasterPass >= 0 && removed)
        shadowCasterPass = FindShadowCasterPass();
    if (!m_Passes.empty())
        return true;
    PrintUnsupported("Unsupported: '%s' - All passes removed\n", GetCurrentShaderName().c_str());
    return false;
}

void SubShader::FindPassesByName(const char* passName, std::vector<Pass*>& out) const
{
    for (Pass* pass : m_Passes)
    {
        if (std::strcmp(pass->name.c_str(), passName) == 0)
        {
            pass->AddReference();
            out.push_back(pass);
        }
    }
}

// --- RuntimeShader ---

RuntimeShader::RuntimeShader() = default;

RuntimeShader::~RuntimeShader()
{
    SetDefaultProperties(nullptr);
    for (SubShader* subShader : m_SubShaders)
        MIREL_DELETE(subShader, kMemShader);
}

void RuntimeShader::SetDefaultProperties(ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        sheet->AddRef();
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    m_DefaultProperties = sheet;
}

void RuntimeShader::SelectActiveSubShader()
{
    m_UsesLightingPasses = false;
    for (SubShader* subShader : m_SubShaders)
    {
        subShader->ComputeFlags();
        m_UsesLightingPasses = m_UsesLightingPasses || subShader->usesLightingPasses;
    }

    const int32_t lod = m_MaximumLOD == -1 ? GetGlobalMaximumLOD() : m_MaximumLOD;
    m_ActiveSubShader = -1;
    for (int32_t path = 0; path < kRenderPathCount; ++path)
    {
        m_RenderPathSubShaders[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            const SubShader& subShader = *m_SubShaders[i];
            if (subShader.GetPassCount() < 1 || subShader.lod > lod)
                continue;
            if (m_ActiveSubShader < 0)
                m_ActiveSubShader = int32_t(i);
            if ((subShader.renderPathMask & (1 << path)) != 0)
            {
                m_RenderPathSubShaders[path] = int32_t(i);
                break;
            }
        }
    }
    // A richer path served only by a later sub-shader than a simpler one is not offered: the
    // earlier sub-shader is the better one for the shader.
    for (int32_t path = 2; path < kRenderPathCount; ++path)
    {
        if (m_RenderPathSubShaders[path] == -1)
            continue;
        for (int32_t earlier = 0; earlier < path; ++earlier)
        {
            if (m_RenderPathSubShaders[earlier] != -1 && m_RenderPathSubShaders[earlier] < m_RenderPathSubShaders[path])
            {
                m_RenderPathSubShaders[path] = -1;
                break;
            }
        }
    }
    if (m_ActiveSubShader < 0)
        m_ActiveSubShader = 0;

    m_Queue = 2000;
    m_IgnoreProjector = false;
    m_BatchingMode = 0;
    if (m_SubShaders.empty())
        return;
    const SubShader& active = GetActiveSubShader();
    m_Queue = QueueFromTags(active.tags, 2000);
    m_IgnoreProjector = TagHasValue(active.tags, kShaderTagIgnoreProjector, kShaderTagTrue);
    static const int32_t kDisableBatching = ShaderTagNameToID("DisableBatching");
    static const int32_t kLodFading = ShaderTagNameToID("LodFading");
    const auto batching = active.tags.find(kDisableBatching);
    if (batching != active.tags.end())
    {
        if (batching->second == kShaderTagTrue)
            m_BatchingMode = 1;
        else if (batching->second == kLodFading)
            m_BatchingMode = 2;
    }
}

void RuntimeShader::SetMaximumLOD(int32_t lod)
{
    if (lod == m_MaximumLOD)
        return;
    m_MaximumLOD = lod;
    SelectActiveSubShader();
}

int32_t RuntimeShader::GetTag(int32_t tag, bool activeOnly) const
{
    if (activeOnly)
    {
        if (m_SubShaders.empty())
            return -1;
        const SubShader& active = GetActiveSubShader();
        const auto it = active.tags.find(tag);
        return it != active.tags.end() ? it->second : -1;
    }
    for (const SubShader* subShader : m_SubShaders)
    {
        const auto it = subShader->tags.find(tag);
        if (it != subShader->tags.end())
            return it->second;
    }
    return -1;
}

int32_t RuntimeShader::GetSubShaderQueue(int32_t index) const
{
    const int32_t queue = m_SubShaders[size_t(index)]->queue;
    return queue != -1 ? queue : m_Queue;
}

const core::string* RuntimeShader::FindDependency(const char* name) const
{
    for (const auto& [dependency, shaderName] : dependencies)
    {
        if (std::strcmp(dependency.c_str(), name) == 0)
            return &shaderName;
    }
    return nullptr;
}

void RuntimeShader::ResolveFallback(std::vector<int32_t>& shaderDependencies, bool baked)
{
    if (fallbackName.empty())
        return;
    Shader* fallback = FindShaderForDependency(fallbackName, shaderDependencies, baked);
    if (fallback == nullptr)
    {
        LogPrintf("Shader '%s': fallback shader '%s' not found\n", GetCurrentShaderName().c_str(), fallbackName.c_str());
        return;
    }
    const RuntimeShader* tree = fallback->GetRuntimeShader();
    if (tree == nullptr)
    {
        LogPrintf("Shader '%s': failed to set fallback shader '%s'\n", GetCurrentShaderName().c_str(), fallbackName.c_str());
        return;
    }
    m_SubShaders.reserve(m_SubShaders.size() + tree->m_SubShaders.size());
    for (const SubShader* subShader : tree->m_SubShaders)
        m_SubShaders.push_back(MIREL_NEW(SubShader, kMemShader, *subShader));
}

void RuntimeShader::ResolveDependencies(std::vector<int32_t>& shaderDependencies, bool baked)
{
    for (const auto& [dependency, shaderName] : dependencies)
    {
        if (FindShaderForDependency(shaderName, shaderDependencies, baked) == nullptr)
            LogPrintf("Shader '%s': dependency '%s' shader '%s' not found\n", GetCurrentShaderName().c_str(), dependency.c_str(),
                      shaderName.c_str());
    }
    RemoveUnsupportedSubShaders();
    for (SubShader* subShader : m_SubShaders)
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->state.CollectStateProperties(m_DefaultProperties, m_StatePropertyIds);
}

void RuntimeShader::RemoveUnsupportedSubShaders()
{
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (m_SubShaders[i]->RemoveUnsupportedPasses())
            continue;
        MIREL_DELETE(m_SubShaders[i], kMemShader);
        m_SubShaders.erase(m_SubShaders.begin() + std::ptrdiff_t(i));
    }
}

void RuntimeShader::PrepareStateObjects(int32_t key, const ShaderPropertySheet* material,
                                        const ShaderPropertySheet* global)
{
    for (SubShader* subShader : m_SubShaders)
        for (int32_t i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->state.PrepareStateObjects(key, material, global);
}

} // namespace Corvan

// --- ShaderErrors ---

bool ShaderErrors::Order::operator()(const ShaderError& a, const ShaderError& b) const
{
    if (a.warning != b.warning)
        return !a.warning;
    if (const int c = CompareBytes(a.file, b.file); c != 0)
        return c < 0;
    if (a.line != b.line)
        return a.line < b.line;
    if (a.platform != b.platform)
        return a.platform < b.platform;
    return CompareBytes(a.message, b.message) < 0;
}

void ShaderErrors::Add(const char* message, int32_t line, bool warning)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    m_Errors.insert(std::move(error));
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}
