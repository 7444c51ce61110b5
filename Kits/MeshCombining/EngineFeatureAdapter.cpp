/*
 * Holds the engine-dependent calls that take more than a one-line forward, and the creation of the
 * object that answers them. Functions() is the way in for the static calls: it fills the static
 * field through CreateFunctions when the field is empty and hands out what it holds. Where the
 * engine lacks a feature, the calls degrade instead of failing: missing extra uvs are replaced by
 * a filled array, and writing them is skipped with a warning.
 */
#include "Kits/MeshCombining/EngineFeatureAdapter.h"

#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <algorithm>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

Ref<System::String> EngineFeatureFunctions::VersionText()
{
    return System::String::New("Mesh combining kit 4.0");
}

Ref<EngineFeatureFunctions::ObjectArray> EngineFeatureFunctions::FindAllOfType(Ref<System::Type> type)
{
    return ME::TypedResults::ConvertTo<ME::Object>(ME::Object::FindObjectsOfType(type));
}

bool EngineFeatureFunctions::IsUnreadableInPlay(Ref<ME::Mesh> mesh)
{
    // Outside play mode the answer is false whatever the mesh's own flag says, and the mesh is not
    // touched.
    if (!ME::Application::get_isPlaying())
        return false;
    return !mesh->get_isReadable();
}

Ref<EngineFeatureFunctions::Vector2Array> EngineFeatureFunctions::ReadExtraUvs(Ref<ME::Mesh> mesh, MergeLogLevel level)
{
    // The level acts as a threshold. For a mesh without uvs, Warning (2) gives this line and the
    // warning below, Debug (4) gives all three lines, and Error (1) gives none. This line does not
    // depend on the mesh having uvs.
    if (int32_t(level) >= int32_t(MergeLogLevel::Warning))
        MergeLog::ReportDebug(std::string("This engine has no separate extra uv channel; the first uvs are read"));
    Ref<Vector2Array> uvs = mesh->get_uv();
    if (uvs->GetLength() > 0)
        return uvs;
    const std::string name = MergeUtil::NameOf(Ref<ME::Object>(mesh.Get()));
    if (int32_t(level) >= int32_t(MergeLogLevel::Debug))
        MergeLog::ReportDebug("The mesh " + name + " has no uvs to read as extra uvs");
    if (int32_t(level) >= int32_t(MergeLogLevel::Warning))
        MergeLog::PlainWarning("The mesh " + name + " has no uvs; its extra uvs are filled with the fallback uv");
    // One uv for each vertex, so the length fits the mesh: 24 vertices give 24 copies of the
    // fallback uv. The mesh itself is left as it was.
    Ref<Vector2Array> filled = Vector2Array::New(mesh->get_vertexCount());
    std::fill(filled->begin(), filled->end(), fallbackUv);
    return filled;
}

void EngineFeatureFunctions::WriteExtraUvs(Ref<ME::Mesh>, Ref<Vector2Array>)
{
    MergeLog::PlainWarning("This engine cannot write the extra uv channel; it was left out");
}

Ref<EngineFeatureFunctions::TransformArray> EngineFeatureFunctions::BonesOf(Ref<ME::Renderer> renderer)
{
    if (Ref<ME::SkinnedMeshRenderer> skinned = SR::RefCast<ME::SkinnedMeshRenderer>(renderer); !skinned.IsNull())
        return skinned->get_bones();
    // A plain mesh renderer counts as having one bone, its own transform, so callers can handle
    // both kinds through the same array.
    if (!SR::RefCast<ME::MeshRenderer>(renderer).IsNull())
    {
        Ref<TransformArray> own = TransformArray::New(1);
        (*own)[0] = renderer->get_transform();
        return own;
    }
    MergeLog::PlainError("Bones can be read only from a mesh renderer or a skinned mesh renderer");
    return nullptr;
}

Ref<IEngineFeatureFunctions> EngineFeatureAdapter::CreateFunctions()
{
    Ref<System::Object> made(SR::New<EngineFeatureFunctions>());
    auto* functions = dynamic_cast<IEngineFeatureFunctions*>(made.Get());
    // Follows the managed cast rule: a null object stays null, while an object without the
    // interface raises the cast error.
    if (made.Get() != nullptr && functions == nullptr)
        SR::Raise<System::InvalidCastException>("Specified cast is not valid.");
    return Ref<IEngineFeatureFunctions>(functions);
}

IEngineFeatureFunctions* EngineFeatureAdapter::Functions()
{
    if (functions.IsNull())
        functions = CreateFunctions();
    // The second test catches a creation that gave null, so no null pointer reaches the forwarding
    // calls.
    if (functions.IsNull())
        Mirel::ScriptRuntime::ThrowNullReference();
    return functions.Get();
}

} // namespace Kits::MeshCombining
