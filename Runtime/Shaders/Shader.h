#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Misc/TextAsset.h"

#include <cstdint>
#include <vector>

// The shader asset: its text, its compiled sub-programs and its run-time tree.

namespace Corvan
{
class Pass;
class RuntimeShader;
}

// A shader asset: the shader-language text (the text asset's script), the compiled sub-programs of
// all its variants (stored LZ4-compressed, kept decompressed until the parse) and the shaders it
// needs, built into one run-time tree. A shader that cannot run uses the default tree, the built-in
// error shader's, so broken materials stay visible. Shaders find their fallbacks and dependencies
// by name, or in their own list when baked. Read and prepared on the loading thread; parsed and
// used on the main thread.
//
//   Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
//   shader->SetScriptAndParse(text);  // false: unsupported, on the default tree
class Shader : public TextAsset
{
    MIREL_DECLARE_OBJECT_CLASS(Shader, TextAsset, 48)

public:
    // Mode 1 (the loading thread) leaves the sub-shader selection to the parse after loading.
    explicit Shader(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Shader() override;

    void CleanupBeforeDestroy() override;
    void InitializeAfterLoad(int awakeMode) override;
    void PrepareAfterLoadThreaded() override;
    // The name declared in the source.
    const char* GetName() const override;

    using TextAsset::SetScriptText;
    bool SetScriptText(const core::string& text) override { return SetScriptAndParse(text); }
    const core::string& GetScriptClassName() const override { return GetParsedName(); }

    // Stores the text and parses it; true when the shader runs on its own tree.
    bool SetScriptAndParse(const core::string& text);
    const core::string& GetParsedName() const { return m_ParsedName; }

    // Parses when marked or when there is no tree yet, then selects the active sub-shader.
    void ParseIfNeeded();
    // Builds the tree from the text and the compiled programs (which it frees); on failure the
    // shader uses the default tree.
    void Parse();
    // Selects the active sub-shader and caches the shadow caster pass.
    void SelectActiveSubShader();

    // Its own tree, the default tree or none.
    Corvan::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // Takes the tree; the previous one is destroyed unless it is the default. Drops the cached
    // shadow caster pass.
    void SetRuntimeShader(Corvan::RuntimeShader* tree);
    // False while on the default tree.
    bool IsSupported() const;
    int32_t GetActiveSubShaderIndex() const;

    Corvan::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    int32_t GetShadowCasterPassIndex() const { return m_ShadowCasterPassIndex; }
    // The first pass whose LIGHTMODE is "SHADOWCASTER" (any case), over all sub-shaders in order.
    static Corvan::Pass* FindShadowCasterPass(const Corvan::RuntimeShader* tree, int32_t& passIndex);
    // Sub-shader n's shadow caster pass: none when it casts none, the shader's cached one when it
    // has none of its own.
    Corvan::Pass* GetShadowCasterPassOfSubShader(int32_t subShader, int32_t& passIndex) const;
    // The first sub-shader whose tag has that value; -1.
    int32_t FindSubShaderWithTag(int32_t tag, int32_t value) const;
    // The shader named by the source's Dependency of that name.
    Shader* FindDependencyShader(const char* name);

    // The compiled sub-programs: a u32 count, count {offset, length} pairs, the records. Empty
    // once parsed.
    const std::vector<uint8_t>& GetSubProgramBlob() const { return m_SubProgramBlob; }
    std::vector<uint8_t>& GetSubProgramBlob() { return m_SubProgramBlob; }
    // Entry index of the blob; false when the blob is empty, the index is out of range or the
    // entry does not lie inside the blob.
    bool GetSubProgramData(uint32_t index, const uint8_t*& data, uint32_t& length) const;

    const std::vector<int32_t>& GetDependencies() const { return m_Dependencies; }
    std::vector<int32_t>& GetDependencies() { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }
    bool NeedsParse() const { return m_NeedsParse; }

    void SetMaximumLOD(int32_t lod);
    int32_t GetMaximumLOD() const;
    // Batching mode 1 always, mode 2 while LOD-fading.
    bool IsBatchingDisabled(float lodFade) const;
    // The tree's batching mode; 0 without a tree.
    int32_t GetBatchingMode() const;

    // A keyword of the global pass context on or off (the scripts' Shader.EnableKeyword).
    static void EnableGlobalKeyword(const char* name);
    static void DisableGlobalKeyword(const char* name);

    // The built-in error shader (loaded on first call; its tree becomes the default tree), none
    // when the built-in resources lack it.
    static Shader* GetErrorShader();
    static Corvan::RuntimeShader* GetDefaultRuntimeShader();
    // Pass application reports shaders to repair: their ids (0 for none) are queued.
    static void MarkNeedsErrorShader(Shader* shader);
    static void MarkNeedsVariantPurge(Shader* shader);
    static const std::vector<int32_t>& GetNeedsErrorShaderQueue();
    static const std::vector<int32_t>& GetNeedsVariantPurgeQueue();
    static void ClearRepairQueues();
    // Once per frame and after each camera: purges unsupported variants, puts shaders with nothing
    // left on the default tree, flushes changed materials.
    static void ProcessPendingShaderChanges();
    // Destroys the default tree; shaders still on it are left with none.
    static void DeleteDefaultShader();
    // Module shutdown: the default tree and the current shader name go.
    static void ShutdownShaders();

private:
    void DestroyOwnTree();
    void DropShadowCasterPass();
    // The repair of a broken shader: its tree goes, the default tree takes its place.
    void PutOnDefaultTree();
    template <class TransferFunction>
    void TransferSubProgramBlob(TransferFunction& transfer, uint32_t& decompressedSize);
    void DecompressSubProgramBlob(const std::vector<uint8_t>& stored, uint32_t decompressedSize);

    Corvan::RuntimeShader* m_RuntimeShader = nullptr;
    Corvan::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    core::string m_ParsedName;
    std::vector<uint8_t> m_SubProgramBlob;
    std::vector<int32_t> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParse = false;
    // The stored programs could not be decompressed: the shader runs on the default tree.
    bool m_SubProgramsLost = false;
};

// What shaders ask of the materials when trees change, filled in by the material module; a hook
// nobody filled is skipped. Main thread.
struct ShaderChangeHooks
{
    // Rebuilds what the materials whose properties changed derive from them; without loadShaders a
    // material whose shader is not loaded keeps its change for a later flush.
    void (*flushChangedMaterials)(bool loadShaders) = nullptr;
    // Forgets the immediate-draw state (a pass's channel bindings) when it came from this shader.
    void (*releaseImmediateDrawState)(const Shader& shader) = nullptr;
};
ShaderChangeHooks& GetShaderChangeHooks();

// The engine's internal clear shader from the built-in resources; none when they lack it.
Shader* GetInternalClearShader();

// The shader of that name: baked, the first of `dependencies` whose parsed name is the name (or its
// current form for an old built-in name); otherwise the shader name map's, then added to
// `dependencies`. The shader found is parsed; a shader being parsed is not found. None when
// nothing matches.
Shader* FindShaderForDependency(const core::string& name, std::vector<int32_t>& dependencies, bool baked);
