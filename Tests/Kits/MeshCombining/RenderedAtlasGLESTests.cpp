/*
 * Builds atlases and merged meshes on an actual OpenGL ES device and judges them by the pixels
 * read back. The fixture starts a scene for each test, notes which objects exist already, and
 * lists what the test makes by instance id, so that teardown can destroy it while the device still
 * runs. One test packs the same two sources in both packing modes and compares the atlases pixel
 * by pixel. The other draws twenty textured quads through a camera, bakes and merges them, draws
 * again and compares the two frames. Both return at once when m_Device is null.
 */
#include "Kits/MeshCombining/Atlas/MaterialAtlasBuilder.h"
#include "Kits/MeshCombining/Components/AtlasBuilderComponent.h"
#include "Kits/MeshCombining/Components/MeshMergeComponents.h"
#include "Kits/MeshCombining/MergeUtil.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/Parser/ShaderBuilder.h"
#include "Runtime/Shaders/Parser/ShaderParseTree.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/RenderTexture.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"
#include "Tools/ContentBuilder/ShaderBaker.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// The rendered atlas pass on the real OpenGL ES device, headless: the atlas copy shader from the
// content sources, the builder's camera drawing the sets and the atlas read back, compared with
// the rect packer's atlas of the same sources.
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using namespace Kits::MeshCombining;
using camera_effect_gles::Scene;

// SetUp returns early when the scene does not start, so a test has to check m_Device before it
// uses anything else. TearDown tests m_Device and m_Copy for null and therefore copes with a
// fixture that was only partly set up.
class RenderedAtlasGLES : public HeadlessGLESScene
{
protected:
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartScreen(Scene::kWidth, Scene::kHeight);
        camera_effect_gles::StartSuite();
    }
    // Stops in the reverse order of SetUpTestSuite, so that what was started last, on top of the
    // rest, goes first.
    static void TearDownTestSuite()
    {
        camera_effect_gles::StopSuite();
        ReleaseScreenManager();
        StopSceneSuite();
    }
    void StartSceneManagers() override { m_Scene.StartManagers(); }
    void StopSceneManagers() override { m_Scene.StopManagers(); }
    void SetUp() override
    {
        if (!StartScene(3, Scene::kWidth, Scene::kHeight, kSurfaceViewport))
            return;
        ASSERT_TRUE(m_Scene.Start(*m_Device));
        // Taken before the test makes anything, and in ascending id order, because TearDown runs a
        // binary search over the copy in m_Existing.
        dynamic_array<InstanceID> existing(kMemTempAlloc);
        Object::FindAllObjectIDsOfType(Object::kClassID, existing, true);
        m_Existing.assign(existing.begin(), existing.end());
        m_Copy = camera_effect_gles::BuildContentShader(*m_Device, "Atlas-Copy");
        ASSERT_NE(m_Copy, nullptr);
        GetScriptMapperManager()->AddShader(*m_Copy, "Hidden/AtlasCopy");
    }
    void TearDown() override
    {
        // Game objects go with their components, which a later frame would otherwise still draw,
        // and the meshes the merges made go while the device that holds their buffers runs.
        for (int32_t id : m_Made)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        // Meshes made inside a merge never pass through Keep, so they are found by difference: a
        // mesh that is neither persistent nor listed in m_Existing came into being during this
        // test.
        dynamic_array<Object*> meshes(kMemTempAlloc);
        Object::FindObjectsOfType(::Mesh::kClassID, meshes, false);
        std::vector<int32_t> madeMeshes;
        for (Object* mesh : meshes)
            if (!mesh->IsPersistent() && !std::binary_search(m_Existing.begin(), m_Existing.end(), mesh->GetInstanceID()))
                madeMeshes.push_back(mesh->GetInstanceID());
        // Each id is looked up again just before its mesh is destroyed, so one that has gone in
        // the meantime is skipped rather than reached through a stale pointer.
        for (int32_t id : madeMeshes)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        if (m_Device != nullptr)
            m_Scene.Stop(*m_Device);
        if (m_Copy != nullptr)
            DestroySingleObject(m_Copy);
        StopScene();
    }

    template <class T>
    Ref<T> Keep(Ref<T> object)
    {
        // Only the id is stored, so an object destroyed before TearDown is simply not found there.
        // The object must not be null, as it is dereferenced here; it is handed back so that a
        // call can wrap the expression that creates it.
        m_Made.push_back(object->EngineObjectGetInstanceID());
        return object;
    }
    // A texture of w × h whose pixel (x, y) has its own colour; the bottom-left one is pure red.
    Ref<ME::Texture2D> Pattern(int32_t w, int32_t h, float blue)
    {
        Ref<ME::Texture2D> texture = Keep(Ref<ME::Texture2D>(SR::New<ME::Texture2D>(w, h, ME::TextureFormat::ARGB32, false)));
        Ref<ME::Texture2D::ColorArray> pixels = ME::Texture2D::ColorArray::New(w * h);
        // The remainders stay below 256, so red and green are whole 255ths, which an eight-bit
        // channel holds exactly: x = 300 gives 49/255. The two divisors differ, so columns and
        // rows do not repeat in step.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                (*pixels)[y * w + x] = ME::Color{float(x % 251) / 255, float(y % 241) / 255, blue, 1};
        (*pixels)[0] = ME::Color{1, 0, 0, 1};
        texture->SetPixels(pixels);
        texture->Apply();
        // Point filtering keeps neighbouring pixels from blending when the texture is drawn, which
        // an exact comparison depends on. The frame test switches its textures to bilinear.
        texture->set_filterMode(ME::FilterMode::Point);
        return texture;
    }

    // A quad of one unit at the position, uvs over the unit square.
    Ref<ME::Mesh> Quad()
    {
        Ref<ME::Mesh> mesh = Keep(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
        Ref<ME::Mesh::VertexArray> positions = ME::Mesh::VertexArray::New(4);
        Ref<ME::Mesh::Vector2Array> uvs = ME::Mesh::Vector2Array::New(4);
        const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (int32_t i = 0; i < 4; ++i)
        {
            (*positions)[i] = ME::Vector3{corners[i][0], corners[i][1], 0};
            (*uvs)[i] = ME::Vector2{corners[i][0], corners[i][1]};
        }
        Ref<ME::Mesh::IndexArray> triangles = ME::Mesh::IndexArray::New(6);
        // Both triangles share the diagonal from corner 0 to corner 2 and run clockwise as seen
        // from negative z, which is where Frame puts its camera.
        const int32_t order[6] = {0, 2, 1, 0, 3, 2};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        mesh->set_vertices(positions);
        mesh->set_uv(uvs);
        mesh->set_triangles(triangles);
        return mesh;
    }
    // The frame of an orthographic camera looking along +z at the quads, as RGBA bytes.
    std::vector<uint8_t> Frame(int32_t width, int32_t height)
    {
        Ref<ME::GameObject> holder(SR::New<ME::GameObject>(System::String::New("Camera")));
        Ref<ME::Camera> camera = holder->AddComponent<ME::Camera>();
        Ref<ME::RenderTexture> target = Keep(Ref<ME::RenderTexture>(SR::New<ME::RenderTexture>(width, height, 24)));
        camera->set_orthographic(true);
        // The orthographic size is half the visible height, so one unit covers 16 pixels. A frame
        // of 160 × 128 has size 4 and aspect 1.25 and shows 10 × 8 units; with the camera centred
        // at (5, 4), the view's bottom-left corner is the world origin.
        camera->set_orthographicSize(float(height) / 32.0f);
        camera->set_aspect(float(width) / float(height));
        camera->set_targetTexture(target);
        camera->set_clearFlags(ME::CameraClearFlags::SolidColor);
        camera->set_backgroundColor(ME::Color{0, 0, 0, 1});
        holder->get_transform()->set_position(ME::Vector3{float(width) / 32.0f, float(height) / 32.0f, -10});
        camera->Render();
        Ref<ME::Texture2D> read = Keep(Ref<ME::Texture2D>(SR::New<ME::Texture2D>(width, height, ME::TextureFormat::ARGB32, false)));
        // ReadPixels takes from the active render texture, so the target is made active for the
        // read and released right after it.
        ME::RenderTexture::set_active(target);
        read->ReadPixels(ME::RectCtor(0, 0, float(width), float(height)), 0, 0, false);
        ME::RenderTexture::set_active(nullptr);
        // The target is detached and the camera's object destroyed at once, so the first frame's
        // camera is not around when the second frame is drawn. The holder is therefore not listed
        // in m_Made.
        camera->set_targetTexture(nullptr);
        ME::Object::DestroyImmediate(Ref<ME::Object>(holder.Get()), false);
        std::vector<uint8_t> bytes;
        const Ref<ME::Texture2D::ColorArray> pixels = read->GetPixels();
        // Four bytes per pixel in the order red, green, blue, alpha; the comparison relies on this
        // stride. Rounding to nearest recovers the byte that the float came from.
        for (int32_t i = 0; i < pixels->GetLength(); ++i)
            for (float c : {(*pixels)[i].r, (*pixels)[i].g, (*pixels)[i].b, (*pixels)[i].a})
                bytes.push_back(uint8_t(std::lround(c * 255)));
        return bytes;
    }

    // Being a member, it is constructed before SetUp runs and destroyed after TearDown, so it
    // spans the whole test.
    VertexFormatScope m_VertexFormats;
    Scene m_Scene;
    Shader* m_Copy = nullptr;
    // Instance ids of what the test made, in order of creation; TearDown destroys them in that
    // order.
    std::vector<int32_t> m_Made;
    // The objects alive when the test began, in id order.
    std::vector<int32_t> m_Existing;
};

TEST_F(RenderedAtlasGLES, TheDrawnAtlasMatchesTheCopiedOneTileByTileTheRightWayUp)
{
    if (m_Device == nullptr)
        return;
    Ref<ME::Shader> shader = Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_Copy));
    Ref<MaterialAtlasBuilder::GameObjectList> objects(MaterialAtlasBuilder::GameObjectList::New());
    // One triangle inside the unit square of uvs.
    Ref<ME::Mesh> mesh = Keep(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
    Ref<ME::Mesh::VertexArray> positions = ME::Mesh::VertexArray::New(3);
    Ref<ME::Mesh::Vector2Array> uvs = ME::Mesh::Vector2Array::New(3);
    Ref<ME::Mesh::IndexArray> triangle = ME::Mesh::IndexArray::New(3);
    // The uvs are (0, 0), (0.5, 0.5) and (1, 0), so no source needs more than one repeat of its
    // texture.
    for (int32_t i = 0; i < 3; ++i)
    {
        (*positions)[i] = ME::Vector3{float(i), float(i % 2), 0};
        (*uvs)[i] = ME::Vector2{0.5f * float(i), 0.5f * float(i % 2)};
        (*triangle)[i] = i;
    }
    mesh->set_vertices(positions);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangle);
    // The blue channel is 0.25 for the first source and 0.75 for the second, so two tiles that
    // changed places would show up in the comparison.
    for (int32_t k = 0; k < 2; ++k)
    {
        Ref<ME::Material> material = Keep(Ref<ME::Material>(SR::New<ME::Material>(shader)));
        material->SetTexture(System::String::New("_MainTex"), Ref<ME::Texture>(Pattern(1024, 1024, 0.25f + 0.5f * k).Get()));
        Ref<ME::GameObject> object(SR::New<ME::GameObject>(System::String::New("Source")));
        m_Made.push_back(object->EngineObjectGetInstanceID());
        object->AddComponent<ME::MeshFilter>()->set_sharedMesh(mesh);
        object->AddComponent<ME::MeshRenderer>()->set_sharedMaterial(material);
        objects->Add(object);
    }
    Ref<ME::Texture2D> atlases[2];
    Ref<AtlasBuildResult> results[2];
    // Round 0 copies the pixels with the rect packer and round 1 draws them; objects, padding and
    // size limit are the same, so the mode is the only difference.
    for (int32_t m = 0; m < 2; ++m)
    {
        Ref<MaterialAtlasBuilder> builder(SR::New<MaterialAtlasBuilder>());
        builder->packingMode = m == 0 ? AtlasPackingMode::RectPacker : AtlasPackingMode::RenderedRectPacker;
        builder->paddingPixels = 0;
        builder->atlasDimensionLimit = 4096;
        results[m] = SR::New<AtlasBuildResult>();
        ASSERT_TRUE(builder->BuildAtlases(nullptr, results[m], Keep(Ref<ME::Material>(SR::New<ME::Material>(shader))),
                                          objects, nullptr, nullptr));
        atlases[m] = (*results[m]->atlasTextures)[0];
        ASSERT_FALSE(atlases[m].IsNull());
        Keep(atlases[m]);
    }
    // Without padding, two sources of 1024 × 1024 side by side fill exactly 2048 × 1024, well
    // within the limit of 4096.
    ASSERT_EQ(atlases[1]->get_width(), 2048);
    ASSERT_EQ(atlases[1]->get_height(), 1024);
    ASSERT_EQ(atlases[0]->get_width(), 2048);
    Ref<ME::Texture2D::ColorArray> copied = atlases[0]->GetPixels();
    Ref<ME::Texture2D::ColorArray> drawn = atlases[1]->GetPixels();
    int32_t off = 0;
    for (int32_t i = 0; i < copied->GetLength(); ++i)
    {
        const ME::Color a = (*copied)[i];
        const ME::Color b = (*drawn)[i];
        // Each colour channel may be off by two 255ths, which leaves room for rounding in the draw
        // and the read-back. Alpha is not compared.
        const bool same = std::fabs(a.r - b.r) <= 2.0f / 255 && std::fabs(a.g - b.g) <= 2.0f / 255 &&
                          std::fabs(a.b - b.b) <= 2.0f / 255;
        // The counter goes up for each mismatch, but only the first five are printed, so a
        // completely wrong atlas does not flood the log. The index unfolds by rows of 2048: 2050
        // is pixel (2, 1).
        if (!same && off++ < 5)
            ADD_FAILURE() << "pixel " << i % 2048 << ", " << i / 2048 << ": " << a.r << " " << a.g << " " << a.b
                          << " drawn " << b.r << " " << b.g << " " << b.b;
    }
    EXPECT_EQ(off, 0);
    // Each source's red corner is at its rectangle's bottom-left in the drawn atlas.
    results[1]->materialRects->ForEach([&](const Ref<ME::Material>&, const ME::Rect& rect) {
        // The rectangles are fractions of the atlas, so an x minimum of 0.5 becomes pixel 1024. A
        // tile drawn upside down would have its source's top row here, where column 0 has no red
        // and green is 59/255, and both checks would fail.
        const ME::Color corner = atlases[1]->GetPixel(int32_t(rect.m_XMin * 2048), int32_t(rect.m_YMin * 1024));
        EXPECT_GT(corner.r, 0.95f);
        EXPECT_LT(corner.g, 0.05f);
    });
}

TEST_F(RenderedAtlasGLES, TwentyObjectsLookTheSameAfterTheirBakeAndMerge)
{
    if (m_Device == nullptr)
        return;
    constexpr int32_t kWidth = 160;
    constexpr int32_t kHeight = 128;
    Ref<ME::Shader> shader = Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_Copy));
    Ref<ME::GameObject> builderObject(SR::New<ME::GameObject>(System::String::New("Atlas")));
    m_Made.push_back(builderObject->EngineObjectGetInstanceID());
    Ref<AtlasBuilderComponent> builder = builderObject->AddComponent<AtlasBuilderComponent>();
    builder->atlasResult = ME::ScriptableObject::CreateInstance<AtlasResultAsset>();
    Keep(builder->atlasResult);
    builder->targetMaterial = Keep(Ref<ME::Material>(SR::New<ME::Material>(shader)));
    Ref<ME::GameObject> mergedObject(SR::New<ME::GameObject>(System::String::New("Merged")));
    mergedObject->get_transform()->set_parent(builderObject->get_transform());
    Ref<SingleMeshMergeComponent> merging = mergedObject->AddComponent<SingleMeshMergeComponent>();
    Ref<ME::Mesh> quad = Quad();
    Ref<MeshMergeComponentBase::GameObjectArray> sources = MeshMergeComponentBase::GameObjectArray::New(20);
    // Five columns and four rows, two units apart, which leaves a gap of one unit between quads: k
    // = 7 sits at (4.5, 2.5). Each quad has its own material and texture, while the mesh is
    // shared.
    for (int32_t k = 0; k < 20; ++k)
    {
        Ref<ME::Material> material = Keep(Ref<ME::Material>(SR::New<ME::Material>(shader)));
        // Filtered and clamped as the atlas is: its padding repeats each source's edge.
        Ref<ME::Texture2D> texture = Pattern(8, 8, float(k) / 20);
        texture->set_filterMode(ME::FilterMode::Bilinear);
        texture->set_wrapMode(ME::TextureWrapMode::Clamp);
        material->SetTexture(System::String::New("_MainTex"), Ref<ME::Texture>(texture.Get()));
        Ref<ME::GameObject> object(SR::New<ME::GameObject>(System::String::New("Source")));
        m_Made.push_back(object->EngineObjectGetInstanceID());
        object->get_transform()->set_position(ME::Vector3{0.5f + 2.0f * float(k % 5), 0.5f + 2.0f * float(k / 5), 0});
        object->AddComponent<ME::MeshFilter>()->set_sharedMesh(quad);
        object->AddComponent<ME::MeshRenderer>()->set_sharedMaterial(material);
        // The same object goes to the builder, which bakes its texture, and into the array that is
        // merged later.
        builder->GetSourceObjects()->Add(object);
        (*sources)[k] = object;
    }
    // The reference frame has to be drawn here, while the sources still show themselves with their
    // own materials.
    const std::vector<uint8_t> before = Frame(kWidth, kHeight);
    // The bake comes first because the merge moves uvs into the rectangles it produces, and the
    // mesh must be written before the second frame is drawn.
    ASSERT_FALSE(builder->BakeAtlases().IsNull());
    ASSERT_TRUE(merging->AddAndRemove(sources, nullptr, true));
    merging->WriteMesh(nullptr);
    // The merge creates its output object itself, so it is added to the list by hand once it
    // exists.
    m_Made.push_back(merging->merger->get_outputObject()->EngineObjectGetInstanceID());
    const std::vector<uint8_t> after = Frame(kWidth, kHeight);
    // The loop below indexes both frames by the size of the first, so unequal sizes have to end
    // the test here.
    ASSERT_EQ(before.size(), after.size());
    int32_t differing = 0;
    int32_t lit = 0;
    std::string where;
    for (size_t p = 0; p < before.size(); p += 4)
    {
        bool differs = false;
        // Only red, green and blue count, and each may differ by up to 24 of 255, since filtering
        // inside an atlas does not give bit-identical results.
        for (size_t c = 0; c < 3; ++c)
            differs = differs || std::abs(int32_t(before[p + c]) - int32_t(after[p + c])) > 24;
        // At most eight positions are collected for the message. Byte 2564 belongs to pixel 641,
        // which is column 1 of row 4.
        if (differs && differing < 8)
            where += " (" + std::to_string((p / 4) % kWidth) + ", " + std::to_string((p / 4) / kWidth) + ")";
        differing += differs ? 1 : 0;
        // A pixel is lit if it is not pure black like the background. Twenty quads of 16 × 16
        // pixels make 5120, exactly the quarter of the frame demanded below, so a single missing
        // quad fails the test.
        lit += before[p] + before[p + 1] + before[p + 2] > 0 ? 1 : 0;
    }
    // The quads cover a good part of the frame, and the merged mesh draws them as they were.
    EXPECT_GE(lit, kWidth * kHeight / 4);
    // The allowance is 0.0002 × 20480 = 4.096, cut to four pixels.
    EXPECT_LE(differing, int32_t(0.0002 * kWidth * kHeight)) << differing << " of " << kWidth * kHeight << where;
}

} // namespace
