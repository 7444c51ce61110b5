/*
 * Answers questions about one scene object or mesh: which renderer, mesh and materials it has, how
 * far its uvs reach, whether its sub-meshes overlap and what box it fills. Component lookups go
 * through Found, which turns a component that is not alive into a null Ref, so the methods can
 * test with IsNull alone. ResolveRenderer serves both HideRenderer and RendererWorldBounds, and
 * MeasureUvRect does the work of UvsLeaveUnitSquare. Failures mostly come back as null or false,
 * some with a log line, but ResolveMaterials can also raise.
 */
#include "Kits/MeshCombining/MergeUtil.h"

#include "Kits/MeshCombining/MergeLog.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/SkinnedMeshRenderer.h"

#include <algorithm>

namespace Kits::MeshCombining
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;

namespace
{
bool Alive(const Ref<ME::Object>& object) { return ME::IsAlive(object); }

template <class T>
Ref<T> Found(const Ref<ME::GameObject>& object)
{
    Ref<T> component = object->GetComponent<T>();
    // A reference can be non-null and yet not alive, so liveness is tested once here. The object
    // itself is not checked and must be alive.
    return Alive(Ref<ME::Object>(component.Get())) ? component : Ref<T>();
}

bool IsExactly(const Ref<ME::Renderer>& renderer, SR::RuntimeClass* klass)
{
    return SR::RuntimeApiObjectGetClass(renderer.Get()) == klass;
}
} // namespace

std::string MergeUtil::NameOf(const Ref<ME::Object>& object)
{
    // An object that is not alive gives "null", while a live one without a text form gives an
    // empty string, so log lines can be built without checks.
    if (!Alive(object))
        return "null";
    Ref<System::String> text = object->ToString();
    return text.IsNull() ? std::string() : text->ToUTF8();
}

Ref<ME::Texture2D> MergeUtil::DuplicateTexture(const Ref<ME::Texture2D>& source)
{
    Ref<ME::Texture2D> copy(SR::New<ME::Texture2D>(source->get_width(), source->get_height(), ME::TextureFormat::ARGB32, true));
    copy->SetPixels(source->GetPixels());
    return copy;
}

// An empty b gives true, and repeats in b need only one match in a. Unlike AllDistinct, this does
// not use engine equality.
bool MergeUtil::ContainsEvery(const Ref<ObjectArray>& a, const Ref<ObjectArray>& b)
{
    for (const Ref<ME::Object>& wanted : *b)
        if (std::none_of(a->begin(), a->end(), [&](const Ref<ME::Object>& held) { return held.Get() == wanted.Get(); }))
            return false;
    return true;
}

Ref<MergeUtil::MaterialArray> MergeUtil::ResolveMaterials(const Ref<ME::GameObject>& object)
{
    if (!Alive(Ref<ME::Object>(object.Get())))
        return nullptr;
    Ref<MaterialArray> materials;
    Ref<ME::Mesh> mesh;
    if (Ref<ME::MeshRenderer> renderer = Found<ME::MeshRenderer>(object); !renderer.IsNull())
    {
        materials = renderer->get_sharedMaterials();
        Ref<ME::MeshFilter> filter = Found<ME::MeshFilter>(object);
        // A mesh renderer without a filter raises instead of returning null, so callers must
        // expect an exception here besides the logged failures.
        if (filter.IsNull())
            SR::Raise<System::Exception>("The object %s has a mesh renderer but no mesh filter",
                                         NameOf(Ref<ME::Object>(object.Get())).c_str());
        mesh = filter->get_sharedMesh();
    }
    // Runs second and overwrites both values, so an object with both kinds of renderer gives the
    // skinned one's materials and mesh.
    if (Ref<ME::SkinnedMeshRenderer> skinned = Found<ME::SkinnedMeshRenderer>(object); !skinned.IsNull())
    {
        materials = skinned->get_sharedMaterials();
        mesh = skinned->get_sharedMesh();
    }
    const std::string name = NameOf(Ref<ME::Object>(object.Get()));
    if (materials.IsNull())
    {
        MergeLog::PlainError("The object " + name + " has no renderer, so no materials to merge");
        return nullptr;
    }
    if (!Alive(Ref<ME::Object>(mesh.Get())))
    {
        MergeLog::PlainError("The object " + name + " has materials but no mesh");
        return nullptr;
    }
    // Fewer materials than sub-meshes pass through unchanged. With 2 sub-meshes and 3 materials, a
    // new array of 2 takes the first two in order, so index i still pairs a material with its
    // sub-mesh.
    const int32_t submeshes = mesh->get_subMeshCount();
    if (submeshes >= materials->GetLength())
        return materials;
    MergeLog::PlainWarning("The object " + name + " has " + std::to_string(submeshes) + " sub-meshes but " +
                           std::to_string(materials->GetLength()) + " materials; the extra materials are left out");
    Ref<MaterialArray> kept = MaterialArray::New(submeshes);
    std::copy(materials->begin(), materials->begin() + submeshes, kept->begin());
    return kept;
}

Ref<ME::Mesh> MergeUtil::ResolveMesh(const Ref<ME::GameObject>& object)
{
    if (!Alive(Ref<ME::Object>(object.Get())))
        return nullptr;
    if (Ref<ME::MeshFilter> filter = Found<ME::MeshFilter>(object); !filter.IsNull())
        return filter->get_sharedMesh();
    if (Ref<ME::SkinnedMeshRenderer> skinned = Found<ME::SkinnedMeshRenderer>(object); !skinned.IsNull())
        return skinned->get_sharedMesh();
    MergeLog::PlainError("The object " + NameOf(Ref<ME::Object>(object.Get())) + " has neither a mesh filter nor a skinned mesh renderer");
    return nullptr;
}

Ref<ME::Renderer> MergeUtil::ResolveRenderer(const Ref<ME::GameObject>& object)
{
    if (!Alive(Ref<ME::Object>(object.Get())))
        return nullptr;
    if (Ref<ME::MeshRenderer> renderer = Found<ME::MeshRenderer>(object); !renderer.IsNull())
        return Ref<ME::Renderer>(renderer.Get());
    if (Ref<ME::SkinnedMeshRenderer> skinned = Found<ME::SkinnedMeshRenderer>(object); !skinned.IsNull())
        return Ref<ME::Renderer>(skinned.Get());
    return nullptr;
}

void MergeUtil::HideRenderer(const Ref<ME::GameObject>& object)
{
    Ref<ME::Renderer> renderer = ResolveRenderer(object);
    if (!renderer.IsNull())
        renderer->set_enabled(false);
}

bool MergeUtil::UvsLeaveUnitSquare(const Ref<ME::Mesh>& mesh, ME::Rect& bounds)
{
    MeshUvAnalysis analysis{};
    return MeasureUvRect(mesh, bounds, analysis, -1);
}

bool MergeUtil::MeasureUvRect(const Ref<ME::Mesh>& mesh, ME::Rect& bounds, MeshUvAnalysis& analysis, int32_t submesh)
{
    if (!Alive(Ref<ME::Object>(mesh.Get())))
    {
        analysis.uvsOutsideUnitSquare = false;
        return false;
    }
    Ref<ME::Mesh::Vector2Array> uv = mesh->get_uv();
    Ref<ME::Mesh::IndexArray> indices;
    if (submesh >= 0 && submesh < mesh->get_subMeshCount())
        indices = mesh->GetTriangles(submesh);
    // The indices are null for a sub-mesh out of range, and the second test catches that before
    // their length is read. With nothing to measure, the caller's rectangle stays and is copied
    // into uvRect, so it must be initialised.
    if (uv->GetLength() == 0 || submesh >= mesh->get_subMeshCount() || (submesh >= 0 && indices->GetLength() == 0))
    {
        analysis.uvsOutsideUnitSquare = false;
        analysis.uvRect = bounds;
        return false;
    }
    // The whole mesh is sampled vertex by vertex. A sub-mesh is sampled through its indices, so
    // vertices it does not use cannot widen the box, and repeated ones are merely read again.
    const int32_t samples = submesh < 0 ? uv->GetLength() : indices->GetLength();
    auto sample = [&](int32_t i) { return (*uv)[submesh < 0 ? i : (*indices)[i]]; };
    ME::Vector2 low = sample(0);
    ME::Vector2 high = low;
    for (int32_t i = 1; i < samples; ++i)
    {
        const ME::Vector2 p = sample(i);
        low = ME::Vector2{std::min(low.x, p.x), std::min(low.y, p.y)};
        high = ME::Vector2{std::max(high.x, p.x), std::max(high.y, p.y)};
    }
    bounds = ME::RectCtor(low.x, low.y, high.x - low.x, high.y - low.y);
    // The edges 0 and 1 count as inside. Uvs spanning x 0.25 to 1.5 and y 0 to 0.5 give the
    // rectangle (0.25, 0, 1.25, 0.5) and true; a span of 0.2 to 0.6 on both axes is widened to the
    // full square below.
    if (low.y < 0.0f || high.y > 1.0f || high.x > 1.0f || low.x < 0.0f)
    {
        analysis.uvRect = bounds;
        analysis.uvsOutsideUnitSquare = true;
        return true;
    }
    bounds = ME::RectCtor(0.0f, 0.0f, 1.0f, 1.0f);
    analysis.uvRect = bounds;
    analysis.uvsOutsideUnitSquare = false;
    return false;
}

void MergeUtil::PaintTexture(const Ref<ME::Texture2D>& texture, const ME::Color& colour)
{
    Ref<ME::Texture2D::ColorArray> pixels = texture->GetPixels();
    std::fill(pixels->begin(), pixels->end(), colour);
    texture->SetPixels(pixels);
    texture->Apply();
}

Ref<ME::Texture2D> MergeUtil::ResampleBilinear(const Ref<ME::Texture2D>& source, int32_t width, int32_t height)
{
    const int32_t format = int32_t(source->get_format());
    if (format != 1 && format != 3 && format != 4 && format != 5 && format != 10 && format != 14)
    {
        MergeLog::PlainError("Cannot resample a texture of format " + std::to_string(format));
        return nullptr;
    }
    Ref<ME::Texture2D> result(SR::New<ME::Texture2D>(width, height, ME::TextureFormat::ARGB32, true));
    // Coordinates start at 0 and stop short of 1: a width of 4 reads at 0, 0.25, 0.5 and 0.75. A
    // zero width or height skips the inner step, so nothing is divided by zero.
    for (int32_t x = 0; x < width; ++x)
        for (int32_t y = 0; y < height; ++y)
            result->SetPixel(x, y, source->GetPixelBilinear(float(x) / float(width), float(y) / float(height)));
    result->Apply();
    return result;
}

bool MergeUtil::AllDistinct(const Ref<ObjectArray>& objects)
{
    for (int32_t i = 0; i < objects->GetLength(); ++i)
        for (int32_t j = i + 1; j < objects->GetLength(); ++j)
            if (ME::EngineObjectEquals((*objects)[i], (*objects)[j]))
                return false;
    return true;
}

void MergeUtil::SubmeshTriangle::Load(const Ref<IndexArray>& list, int32_t offset, int32_t submesh)
{
    // The corner array is made once and reused, so the sharing test can reload its two triangles
    // over and over without allocating.
    if (corners.IsNull())
        corners = IndexArray::New(3);
    for (int32_t c = 0; c < 3; ++c)
        (*corners)[c] = (*list)[offset + c];
    submeshIndex = submesh;
    // Sorting drops winding and starting corner: 7, 2, 5 and 5, 7, 2 both become 2, 5, 7, which
    // lets IsSameTriangle compare position by position.
    std::sort(corners->begin(), corners->end());
}

bool MergeUtil::IsSameTriangle(const Ref<SubmeshTriangle>& a, const Ref<SubmeshTriangle>& b)
{
    return a->submeshIndex != b->submeshIndex && std::equal(a->corners->begin(), a->corners->end(), b->corners->begin());
}

// Compares vertex indices, not positions, so two vertices at the same spot with different indices
// do not count as shared.
bool MergeUtil::SharesVertex(const Ref<SubmeshTriangle>& a, const Ref<SubmeshTriangle>& b)
{
    if (a->submeshIndex == b->submeshIndex)
        return false;
    for (int32_t i : *a->corners)
        for (int32_t j : *b->corners)
            if (i == j)
                return true;
    return false;
}

int32_t MergeUtil::ClassifySubmeshSharing(const Ref<ME::Mesh>& mesh, MeshUvAnalysis& analysis)
{
    const int32_t count = mesh->get_subMeshCount();
    using IndexLists = Mirel::ScriptRuntime::ManagedArray<Ref<ME::Mesh::IndexArray>>;
    Ref<IndexLists> lists(IndexLists::New(count));
    for (int32_t s = 0; s < count; ++s)
        (*lists)[s] = mesh->GetTriangles(s);
    Ref<SubmeshTriangle> first(SR::New<SubmeshTriangle>());
    Ref<SubmeshTriangle> second(SR::New<SubmeshTriangle>());
    bool sharedTriangles = false;
    bool sharedVertices = false;
    for (int32_t i = 0; i < count; ++i)
    {
        if ((*lists)[i]->GetLength() == 0)
            continue;
        // Starting past i meets each pair of sub-meshes once. The triangle counts multiply, so
        // 1,000 triangles against 1,000 can take a million comparisons.
        for (int32_t j = i + 1; j < count; ++j)
            for (int32_t t1 = 0; t1 + 2 < (*lists)[i]->GetLength(); t1 += 3)
            {
                first->Load((*lists)[i], t1, i);
                for (int32_t t2 = 0; t2 + 2 < (*lists)[j]->GetLength(); t2 += 3)
                {
                    second->Load((*lists)[j], t2, j);
                    if (IsSameTriangle(first, second))
                    {
                        sharedTriangles = true;
                        break;
                    }
                    if (SharesVertex(first, second))
                    {
                        sharedVertices = true;
                        break;
                    }
                }
            }
    }
    // A shared triangle implies shared vertices, so it sets both flags. The uv fields of the
    // analysis are left alone.
    analysis.submeshesShareVertices = sharedTriangles || sharedVertices;
    analysis.submeshesShareTriangles = sharedTriangles;
    return sharedTriangles ? 2 : sharedVertices ? 1 : 0;
}

bool MergeUtil::RendererWorldBounds(const Ref<ME::GameObject>& object, ME::Bounds& bounds)
{
    // Reset first, so a failing return leaves value-initialised bounds rather than the caller's
    // old ones.
    bounds = ME::Bounds{};
    if (!Alive(Ref<ME::Object>(object.Get())))
    {
        MergeLog::PlainError("No object to measure the bounds of");
        return false;
    }
    Ref<ME::Renderer> renderer = ResolveRenderer(object);
    if (renderer.IsNull())
    {
        MergeLog::PlainError("The object " + NameOf(Ref<ME::Object>(object.Get())) + " has no renderer to measure");
        return false;
    }
    // A mesh renderer must be of exactly that class, while the skinned kind is tested by a cast;
    // other renderers end in the error below.
    if (IsExactly(renderer, ME::MeshRenderer::StaticClass()) ||
        !SR::RefCast<ME::SkinnedMeshRenderer>(renderer).IsNull())
    {
        bounds = renderer->get_bounds();
        return true;
    }
    MergeLog::PlainError("The renderer of " + NameOf(Ref<ME::Object>(object.Get())) + " is of a kind that cannot be measured");
    return false;
}

void MergeUtil::DestroyByMode(const Ref<ME::Object>& object)
{
    if (ME::Application::get_isPlaying())
        ME::Object::Destroy(object, 0.0f);
    else
        ME::Object::DestroyImmediate(object, false);
}

} // namespace Kits::MeshCombining
