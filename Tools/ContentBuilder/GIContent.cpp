// The content builder's realtime GI: the baker's input from a scene's objects, its output onto them.
#include "Tools/ContentBuilder/GIContent.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentError.h"
#include "Tools/ContentBuilder/Meshes/MeshContent.h"
#include "Tools/GIBaker/GIBaker.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Puts the source's path in front of the message. It never returns, so callers can use what they
// have just tested without an else branch or a return value for the failing case.
[[noreturn]] void FailGI(const FileSource& file, const std::string& message)
{
    Fail(file.source->path + ": 'realtimeGI': " + message);
}

// The folder below the data folder that the player reads a build scene's GI files from: that of
// the build settings' scene N for the file "levelN" (the player's name for it); empty for a file
// that is no build scene.
std::string BuildSceneGIFolder(const FileSource& file, const std::vector<std::unique_ptr<FileSource>>& files)
{
    const std::string& name = file.source->dataName;
    // Allows one to nine digits after "level": at least one so that there is a number to read, at
    // most nine so that std::stoul cannot overflow even where unsigned long has 32 bits.
    if (name.size() < 6 || name.size() > 14 || name.compare(0, 5, "level") != 0 ||
        name.find_first_not_of("0123456789", 5) != std::string::npos)
        return {};
    const size_t index = std::stoul(name.substr(5));
    // Writing the number out again refuses leading zeros: "level07" reads as 7, which gives
    // "level7", so it is no build scene, while "level0" passes.
    if (name != "level" + std::to_string(index))
        return {};
    for (const std::unique_ptr<FileSource>& other : files)
        for (const ObjectSource& source : other->objects)
        {
            if (source.classID != BuildSettings::kClassID || source.fields == nullptr || !source.fields->is_object() ||
                !source.fields->contains("scenes"))
                continue;
            const ContentJson& scenes = source.fields->at("scenes");
            // Build settings whose list is too short, or holds no string at this index, are passed
            // over and the search goes on. The returned characters are copied into the std::string
            // before the temporary that holds them is gone.
            if (scenes.is_array() && index < scenes.size() && scenes[index].is_string())
                return GetSceneGIFolder(-1, core::string(scenes[index].get<std::string>().c_str())).c_str();
        }
    return {};
}

// Looks an object up by name and fails the build unless it is of the class or one derived from it;
// `what` is the wording for the message. The reference points into the file's object list, so it
// holds only while that list is not resized.
const ObjectSource& NamedSource(const FileSource& file, const std::string& name, ClassID classID, const char* what)
{
    const auto found = file.objectsByName.find(name);
    if (found == file.objectsByName.end() || !IsDerivedFrom(file.objects[found->second].classID, classID))
        FailGI(file, "'" + name + "' is not " + what + " of the file");
    return file.objects[found->second];
}

// The game object a component's fields name (by name, in the same file), or empty.
std::string GameObjectOf(const ObjectSource& source)
{
    if (source.fields == nullptr || !source.fields->contains("m_GameObject") ||
        !(*source.fields)["m_GameObject"].is_string())
        return "";
    return (*source.fields)["m_GameObject"].get<std::string>();
}

// The component of that class on the game object, or null.
const ObjectSource* ComponentOn(const FileSource& file, const std::string& gameObject, ClassID classID)
{
    // The first match in file order wins. An empty name would match components that name no game
    // object, so callers must refuse an empty name themselves, as RendererInput does.
    for (const ObjectSource& source : file.objects)
        if (IsDerivedFrom(source.classID, classID) && GameObjectOf(source) == gameObject)
            return &source;
    return nullptr;
}

uint32_t ReadCount(const FileSource& file, const ContentJson& gi, const char* key, uint32_t fallback)
{
    if (!gi.contains(key))
        return fallback;
    // The unsigned test refuses negative numbers and fractions. The range is tested on the 64-bit
    // value, before narrowing: 4294967297 would otherwise wrap to 1 and pass.
    if (!gi[key].is_number_unsigned() || gi[key].get<uint64_t>() == 0 || gi[key].get<uint64_t>() > 1u << 20)
        FailGI(file, std::string("'") + key + "' must be a whole number from 1 to 1048576");
    return uint32_t(gi[key].get<uint64_t>());
}

// The `realtimeGI` block with its keys checked, so that a misspelt key stops the build instead of
// leaving a default in force. The caller must have made sure that the file has the block, since
// the pointer is dereferenced at once.
const ContentJson& GIOf(const FileSource& file)
{
    const ContentJson& gi = *file.realtimeGI;
    for (const auto& entry : gi.items())
    {
        const std::string& key = entry.key();
        if (key != "folder" && key != "texelsPerUnit" && key != "transferRays" && key != "probeRays" && key != "seed" &&
            key != "renderers" && key != "lightProbes")
            FailGI(file, "unknown key '" + key +
                             "' (known keys: folder, texelsPerUnit, transferRays, probeRays, seed, renderers, "
                             "lightProbes)");
    }
    // Later code indexes "renderers" on a const JSON object, which is undefined for a missing key,
    // so its presence is settled here for both public functions.
    if (!gi.contains("renderers") || !gi["renderers"].is_array())
        FailGI(file, "'renderers' must list the file's realtime-GI renderers");
    return gi;
}

// The object a field of the source names: by name in the same file, or {"file", "name"}; or null.
const ObjectSource* Referenced(const FileSource& file, const std::vector<std::unique_ptr<FileSource>>& files,
                               const ObjectSource& source, const char* field, const FileSource** ownerOut)
{
    if (source.fields == nullptr || !source.fields->contains(field))
        return nullptr;
    const ContentJson& reference = (*source.fields)[field];
    const FileSource* owner = &file;
    std::string name;
    if (reference.is_string())
        name = reference.get<std::string>();
    else if (reference.is_object() && reference.contains("file") && reference["file"].is_string() &&
             reference.contains("name") && reference["name"].is_string())
    {
        owner = FindFileSource(files, reference["file"].get<std::string>());
        name = reference["name"].get<std::string>();
    }
    // A named file that is not part of the build ends the lookup here. `ownerOut` is written only
    // past this point, so a caller may read it only when an object came back.
    if (owner == nullptr)
        return nullptr;
    *ownerOut = owner;
    const auto found = owner->objectsByName.find(name);
    return found == owner->objectsByName.end() ? nullptr : &owner->objects[found->second];
}

// The geometry of the filter's mesh, whichever file of the build describes it, applied to a mesh of
// the bake's own (the built one keeps its geometry for the writer only); null without one.
Mesh* MeshOf(const FileSource& file, const std::vector<std::unique_ptr<FileSource>>& files, const ObjectSource& filter)
{
    // Set whenever `mesh` is not null. The geometry is applied with the owner's path, not this
    // file's, because the mesh may be described in another content file.
    const FileSource* owner = nullptr;
    const ObjectSource* mesh = Referenced(file, files, filter, "m_Mesh", &owner);
    if (mesh == nullptr || mesh->classID != Mesh::kClassID || mesh->geometry == nullptr)
        return nullptr;
    // The caller owns the returned mesh and has to destroy it with DestroySingleObject.
    Mesh* copy = static_cast<Mesh*>(ProduceObject(Mesh::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    try
    {
        ApplyMeshGeometry(*copy, *mesh->geometry, owner->source->path,
                          owner->source->path + ": object '" + mesh->name + "': field 'geometry'");
    }
    catch (...)
    {
        // The mesh is held by a plain pointer, so it has to be destroyed by hand before the error
        // travels on.
        DestroySingleObject(copy);
        throw;
    }
    return copy;
}

// The parent of a transform, by its "m_Father" in the same file; null at the root.
const ObjectSource* ParentOf(const FileSource& file, const ObjectSource& transform)
{
    if (transform.fields == nullptr || !transform.fields->contains("m_Father") ||
        !(*transform.fields)["m_Father"].is_string())
        return nullptr;
    // Only a plain Transform of the same file counts as a parent. A transform that names itself is
    // treated as a root, which keeps the walk in RendererInput from staying on it.
    const auto found = file.objectsByName.find((*transform.fields)["m_Father"].get<std::string>());
    if (found == file.objectsByName.end() || file.objects[found->second].classID != Transform::kClassID ||
        &file.objects[found->second] == &transform)
        return nullptr;
    return &file.objects[found->second];
}

// A transform's local values as its fields give them (the class defaults where they do not).
float Component(const ContentJson& value, const char* axis, float fallback)
{
    // The fallback works axis by axis, so a partly written vector is valid: a scale given as {"x":
    // 2} with fallback (1, 1, 1) becomes (2, 1, 1).
    return value.contains(axis) && value[axis].is_number() ? value[axis].get<float>() : fallback;
}

Vector3f StoredVector(const ObjectSource& transform, const char* field, const Vector3f& fallback)
{
    if (transform.fields == nullptr || !transform.fields->contains(field) || !(*transform.fields)[field].is_object())
        return fallback;
    const ContentJson& value = (*transform.fields)[field];
    return Vector3f(Component(value, "x", fallback.x), Component(value, "y", fallback.y),
                    Component(value, "z", fallback.z));
}

Quaternionf StoredRotation(const ObjectSource& transform)
{
    // Without a stored rotation the identity is used; in a partly written one, a missing w counts
    // as 1 and the other missing parts as 0.
    if (transform.fields == nullptr || !transform.fields->contains("m_LocalRotation") ||
        !(*transform.fields)["m_LocalRotation"].is_object())
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const ContentJson& value = (*transform.fields)["m_LocalRotation"];
    return Quaternionf(Component(value, "x", 0.0f), Component(value, "y", 0.0f), Component(value, "z", 0.0f),
                       Component(value, "w", 1.0f));
}

// The renderer's mesh in world space, through its game object's mesh filter and transform chain.
GIBakeRenderer RendererInput(const FileSource& file, const std::vector<std::unique_ptr<FileSource>>& files,
                             const ObjectSource& renderer)
{
    const std::string gameObject = GameObjectOf(renderer);
    const ObjectSource* filter = ComponentOn(file, gameObject, MeshFilter::kClassID);
    const ObjectSource* transform = ComponentOn(file, gameObject, Transform::kClassID);
    // The empty name is tested too, because ComponentOn may have matched it with components that
    // belong to no game object.
    if (gameObject.empty() || filter == nullptr || transform == nullptr)
        FailGI(file,
               "renderer '" + renderer.name + "' needs a game object of the file with a mesh filter and a transform");
    Mesh* mesh = MeshOf(file, files, *filter);
    if (mesh == nullptr)
        FailGI(file, "renderer '" + renderer.name + "' has no mesh geometry of the build's content");
    const uint32_t count = mesh->GetVertexCount();
    std::vector<Vector3f> positions(count), normals(count);
    // Two floats for each vertex, so vertex v has its pair at v * 2 and v * 2 + 1. The product is
    // taken in size_t to keep it from wrapping in 32 bits.
    std::vector<float> uv1(size_t(count) * 2);
    mesh->GetVertices(positions.data());
    mesh->GetNormals(normals.data());
    mesh->GetUV(1, uv1.data(), 2);
    dynamic_array<uint32_t> triangles(kMemTempAlloc);
    mesh->GetTriangles(triangles);
    // Read before the mesh is destroyed but judged after, so that the failure below leaves no mesh
    // behind.
    const bool hasUV1 = (mesh->GetAvailableChannels() & kShaderChannelTexCoord1Mask) != 0;
    DestroySingleObject(mesh);
    if (!hasUV1)
        FailGI(file, "the mesh of renderer '" + renderer.name + "' has no second UV set");

    GIBakeRenderer input;
    // The renderer's object must already have been created, since the bake input carries its
    // instance id.
    input.instanceID = renderer.object->GetInstanceID();
    for (uint32_t v = 0; v < count; ++v)
    {
        Vector3f p = positions[v];
        Vector3f n = normals[v];
        // Goes from the object's own transform up to the root, applying scale, then rotation, then
        // position at each level. Without rotation, a vertex at x = 1 under a child with scale 2
        // and position 3 gives 5, and a parent with scale 2 and position 10 makes that 20.
        for (const ObjectSource* level = transform; level != nullptr; level = ParentOf(file, *level))
        {
            const Vector3f position = StoredVector(*level, "m_LocalPosition", Vector3f(0.0f, 0.0f, 0.0f));
            const Vector3f s = StoredVector(*level, "m_LocalScale", Vector3f(1.0f, 1.0f, 1.0f));
            const Quaternionf rotation = StoredRotation(*level);
            p = RotateVectorByQuat(rotation, Vector3f(p.x * s.x, p.y * s.y, p.z * s.z)) + position;
            // Normals are divided by the scale, so that they stay perpendicular to a surface
            // stretched unevenly, and take no position because they are directions. With scale (2,
            // 1, 1), the direction (1, 1, 0) becomes (0.5, 1, 0).
            n = RotateVectorByQuat(rotation, Vector3f(n.x / s.x, n.y / s.y, n.z / s.z));
        }
        // Once is enough, after the last level: the steps above are linear, so the length carried
        // between them does not change the final direction.
        n = Normalize(n);
        input.vertices.push_back({{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv1[size_t(v) * 2], uv1[size_t(v) * 2 + 1]}});
    }
    input.indices.assign(triangles.begin(), triangles.end());
    return input;
}

// Turns pairs of hex digits into bytes in the order they are written: "0a1f" sets byte 0 to 0x0a
// and byte 1 to 0x1f. Digits past the 32nd and an odd last digit are not read, and bytes without a
// pair keep what the constructor gave them.
Hash128 ParseHash(const std::string& text)
{
    Hash128 hash;
    uint8_t* bytes = reinterpret_cast<uint8_t*>(hash.u64);
    for (size_t i = 0; i < 16 && i * 2 + 1 < text.size(); ++i)
        bytes[i] = uint8_t(std::stoul(text.substr(i * 2, 2), nullptr, 16));
    return hash;
}

} // namespace

// Gives the indices of the objects that BakeFileGI writes results into: the listed renderers in
// their order, then the lightmap settings. The result is empty for a file without realtime GI. It
// also checks the shape of each renderer entry, and BakeFileGI relies on that.
std::vector<size_t> GIBakedObjects(const FileSource& file)
{
    std::vector<size_t> objects;
    if (file.realtimeGI == nullptr)
        return objects;
    const ContentJson& gi = GIOf(file);
    for (const ContentJson& entry : gi["renderers"])
    {
        if (!entry.is_object() || !entry.contains("renderer") || !entry["renderer"].is_string())
            FailGI(file, "each of 'renderers' is {\"renderer\": <mesh renderer's name>, \"system\": <number>}");
        const ObjectSource& renderer =
            NamedSource(file, entry["renderer"].get<std::string>(), MeshRenderer::kClassID, "a mesh renderer");
        const size_t index = file.objectsByName.at(renderer.name);
        // Each object goes into its file once.
        if (std::find(objects.begin(), objects.end(), index) != objects.end())
            FailGI(file, "renderer '" + renderer.name + "' is listed twice");
        objects.push_back(index);
    }
    // The list's size stands for "not found", as no index can equal it.
    size_t settings = file.objects.size();
    for (size_t i = 0; i < file.objects.size(); ++i)
        if (file.objects[i].classID == LightmapSettings::kClassID)
            settings = i;
    if (settings == file.objects.size())
        FailGI(file, "the scene needs its 'LightmapSettings' to hold the mapping");
    objects.push_back(settings);
    return objects;
}

// Gathers the bake's input from the content JSON, runs the baker, then writes the results onto the
// live objects and adds the data files to the build. The objects must exist by now, and the
// renderer entries must have passed GIBakedObjects. Nothing is changed in the objects or the build
// until the bake has succeeded.
void BakeFileGI(FileSource& file, const std::vector<std::unique_ptr<FileSource>>& files, BuiltContent& built)
{
    if (file.realtimeGI == nullptr)
        return;
    const ContentJson& gi = GIOf(file);
    // The folder is later joined to the output folder, so an absolute path or one with ".." is
    // refused. The test looks for two dots anywhere, so a name such as "a..b" is refused as well.
    if (!gi.contains("folder") || !gi["folder"].is_string() || gi["folder"].get<std::string>().empty() ||
        gi["folder"].get<std::string>().find("..") != std::string::npos || gi["folder"].get<std::string>()[0] == '/')
        FailGI(file, "'folder' must be a relative folder below the output");
    const std::string sceneFolder = BuildSceneGIFolder(file, files);
    // A scene that is in the build settings has no free choice of folder; a file for which
    // BuildSceneGIFolder gives nothing may use whichever relative folder it names.
    if (!sceneFolder.empty() && gi["folder"].get<std::string>() != sceneFolder)
        FailGI(file, "'folder' must be '" + sceneFolder + "', where the player looks for the scene's GI files");
    GIBakeScene scene;
    if (gi.contains("texelsPerUnit"))
    {
        if (!gi["texelsPerUnit"].is_number() || !(gi["texelsPerUnit"].get<double>() > 0.0))
            FailGI(file, "'texelsPerUnit' must be a positive number");
        scene.settings.texelsPerUnit = gi["texelsPerUnit"].get<float>();
    }
    // Each count keeps the baker's own default when its key is absent.
    scene.settings.transferRays = ReadCount(file, gi, "transferRays", scene.settings.transferRays);
    scene.settings.probeRays = ReadCount(file, gi, "probeRays", scene.settings.probeRays);
    // The seed goes through the same range check as the ray counts, so 0 is refused; without the
    // key it is 1.
    scene.settings.seed = ReadCount(file, gi, "seed", 1);

    // Filled in step with scene.renderers, so that one index means the same renderer in both lists
    // when the results are handed out.
    std::vector<Renderer*> renderers;
    for (const ContentJson& entry : gi["renderers"])
    {
        // The entry's name is read without testing its shape, which GIBakedObjects has done.
        const ObjectSource& source =
            NamedSource(file, entry["renderer"].get<std::string>(), MeshRenderer::kClassID, "a mesh renderer");
        GIBakeRenderer input = RendererInput(file, files, source);
        // Without the key, the renderer keeps the system value that GIBakeRenderer starts with.
        if (entry.contains("system"))
        {
            if (!entry["system"].is_number_unsigned() || entry["system"].get<uint64_t>() > 0xFFFF)
                FailGI(file, "'system' must be a whole number from 0 to 65535");
            input.system = int32_t(entry["system"].get<uint64_t>());
        }
        scene.renderers.push_back(std::move(input));
        renderers.push_back(static_cast<Renderer*>(source.object));
    }
    if (gi.contains("lightProbes"))
    {
        if (!gi["lightProbes"].is_string())
            FailGI(file, "'lightProbes' names a 'LightProbes' object of the file");
        const ObjectSource& probes =
            NamedSource(file, gi["lightProbes"].get<std::string>(), LightProbes::kClassID, "a light-probe asset");
        // A probe asset without groups adds nothing to the bake. A group is passed on even if it
        // has no hash or positions, and a position that is not three numbers is left out.
        if (probes.probeGroups != nullptr && probes.probeGroups->is_array())
            for (const ContentJson& group : *probes.probeGroups)
            {
                GIBakeProbeGroup input;
                if (group.contains("hash") && group["hash"].is_string())
                    input.hash = ParseHash(group["hash"].get<std::string>());
                if (group.contains("positions") && group["positions"].is_array())
                    for (const ContentJson& p : group["positions"])
                        if (p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() && p[2].is_number())
                            input.positions.push_back({p[0].get<float>(), p[1].get<float>(), p[2].get<float>()});
                scene.probeGroups.push_back(std::move(input));
            }
    }

    GIBakeResult result;
    std::string error;
    if (!BakeGI(scene, result, error))
        FailGI(file, error);
    // Results are matched to renderers by position, in the order in which the inputs were added.
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        const GIBakedRenderer& baked = result.renderers[r];
        renderers[r]->SetLightmapIndexChecked(baked.lightmapIndexDynamic, 1);
        const float st[4] = {baked.lightmapTilingOffsetDynamic.x, baked.lightmapTilingOffsetDynamic.y,
                             baked.lightmapTilingOffsetDynamic.z, baked.lightmapTilingOffsetDynamic.w};
        renderers[r]->SetLightmapScaleOffset(st, 1);
    }
    // The mapping goes into the live settings object, next to the lightmap values just set on the
    // renderers, so the objects have to be stored after this step to carry the bake.
    for (const ObjectSource& source : file.objects)
        if (source.classID == LightmapSettings::kClassID)
            static_cast<LightmapSettings*>(source.object)->GetEnlightenSceneMapping() = result.mapping;
    const std::string folder = gi["folder"].get<std::string>();
    // The bytes are moved out, so `result` must not be read for them afterwards. The folder
    // becomes part of the data name: folder "a/b" and file "c" give "a/b/c", and the slash is what
    // makes WriteBuiltContent create the sub-folders.
    for (auto& [name, bytes] : result.files)
        built.giFiles.push_back({folder + "/" + name, std::move(bytes)});
}
