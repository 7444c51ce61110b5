/*
 * Checks the capture tool end to end by its pixels: a capture writes into a temporary folder, the
 * test reads the file back, decodes it to RGB rows counted from the bottom and compares it with
 * the known scene or with an earlier capture. Set-up builds surfaces, quality settings, shader,
 * folder and scene in that order and then opens a frame, because the captures render inside it.
 * Tear-down undoes this and copes with a set-up that stopped halfway. The tool finds its folder
 * through an environment variable, which is state of the whole process and is unset after a test.
 */
#include "Game/Framework/Utilities/Math/RandomWeightTable.h"
#include "Kits/Splines/Tools/TiledScreenshot.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Shaders/Shader.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/QualitySettings.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Material.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Graphics/Renderer.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector3.h"
#include "Tests/Game/Presentation/CameraEffectGLESScene.h"
#include "Tests/Runtime/Filters/Mesh/VertexFormatScope.h"
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The tiled screenshot tool on the real OpenGL ES device, headless: a camera drawing a red quad
// over a blue background into the test's surfaces, made the screen, captured at twice the screen
// size and read back from the written files.
namespace
{
namespace ME = MirelEngine;
namespace SR = Mirel::ScriptRuntime;
using Kits::Splines::TiledScreenshot;
using SR::Ref;

// Screen size in pixels. At scale 2 the picture is 64 x 48, so its TGA holds 18 + 64 * 48 * 3 =
// 9234 bytes.
constexpr int32_t kWidth = 32;
constexpr int32_t kHeight = 24;
constexpr const char* kFolderVariable = "MIREL_TILED_SHOT_GLES_FOLDER";

// Culling is off, so the quad shows whichever way its triangles wind. Both API variants name
// program 0, and the program list below has a single entry.
constexpr const char* kUnlitShader =
    "Shader \"Test/ShotUnlit\" { Properties { _Color (\"Color\", Color) = (1, 1, 1, 1) } SubShader { Pass {"
    " Cull Off"
    " Program \"vp\" { SubProgram \"gles\" { GpuProgramIndex 0 } SubProgram \"gles3\" { GpuProgramIndex 0 } }"
    " Program \"fp\" { SubProgram \"gles\" { GpuProgramIndex 0 } SubProgram \"gles3\" { GpuProgramIndex 0 } }"
    " } } Fallback Off }";
// One source holds both stages, picked by the VERTEX and FRAGMENT defines. The fragment stage
// writes _Color with no lighting, so the quad's inside has one known colour. The uniform must keep
// the name of the shader property that BuildScene sets.
const char* const kUnlitPrograms = R"([{"type": 5, "code": [
    "#ifdef VERTEX", "attribute vec4 _glesVertex;", "uniform highp mat4 glstate_matrix_mvp;",
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }", "#endif",
    "#ifdef FRAGMENT", "precision mediump float;", "uniform lowp vec4 _Color;",
    "void main() { gl_FragColor = _Color; }", "#endif"],
    "parameterGroups": [{"name": "$Globals"}]}])";

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.data(), text.size()));
}

// RGB bytes of a picture, rows from the bottom.
struct Picture
{
    // Both sides stay 0 when decoding fails, so the size check in ExpectQuadPicture stops before a
    // pixel is read.
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;

    // There is no range check: callers compare the size first. In a picture 64 wide, pixel (32,
    // 24) starts at byte (24 * 64 + 32) * 3 = 4704.
    const uint8_t* At(int32_t x, int32_t y) const { return &rgb[(size_t(y) * width + x) * 3]; }
    // Only red and blue are compared, with room for rounding and JPEG loss. An even blend of quad
    // and background, about (128, 0, 128), counts as neither colour.
    bool IsRed(int32_t x, int32_t y) const { return At(x, y)[0] > 200 && At(x, y)[2] < 60; }
    bool IsBlue(int32_t x, int32_t y) const { return At(x, y)[2] > 200 && At(x, y)[0] < 60; }
};

// A file that cannot be opened gives an empty vector, because the stream iterator is then at its
// end from the start.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The TGA's pixels, or an empty picture when its header does not give a 24-bit picture of the
// file's length.
Picture DecodeTga(const std::vector<uint8_t>& file)
{
    // The length test comes first so that the header bytes up to index 17 exist. Type 2 is
    // uncompressed true colour, and descriptor 0 means no alpha bits and a first row at the
    // bottom.
    Picture picture;
    if (file.size() < 18 || file[2] != 2 || file[16] != 24 || file[17] != 0)
        return picture;
    // The sides are 16-bit values with the low byte first: 64 is stored as the bytes 64, 0.
    const int32_t w = file[12] | file[13] << 8, h = file[14] | file[15] << 8;
    // The length must match exactly, so a file with an extra block before or after the pixels is
    // refused too.
    if (file.size() != 18 + size_t(w) * h * 3)
        return picture;
    picture.width = w;
    picture.height = h;
    picture.rgb.resize(size_t(w) * h * 3);
    // TGA stores blue, green, red: channel 0 reads offset 2 and channel 2 reads offset 0. The rows
    // already run from the bottom and need no flip.
    for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int c = 0; c < 3; ++c)
            picture.rgb[i * 3 + c] = file[18 + i * 3 + (2 - c)];
    return picture;
}

Picture DecodeJpeg(const std::vector<uint8_t>& file)
{
    Picture picture;
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    // The error manager goes in before the decompressor is created, since libjpeg reports failures
    // of that call through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    // libjpeg reads straight from this buffer, so the vector must live until the decompressor is
    // destroyed.
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
    {
        // Reading the header fills in the default output format, so the colour space is set after
        // it and before decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        // The output size is valid only once decompression has started.
        picture.width = int32_t(info.output_width);
        picture.height = int32_t(info.output_height);
        picture.rgb.resize(size_t(picture.width) * picture.height * 3);
        // The file's rows run from the top.
        while (info.output_scanline < info.output_height)
        {
            // Scanline 0 goes to the last row of the buffer: for 64 x 48 that is byte 47 * 64 * 3
            // = 9024. The result then has the same row order as DecodeTga.
            JSAMPROW row = picture.rgb.data() +
                           size_t(picture.height - 1 - int32_t(info.output_scanline)) * picture.width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return picture;
}

class TiledScreenshotGLES : public HeadlessGLESScene
{
protected:
    // TearDownTestSuite stops these three in reverse order.
    static void SetUpTestSuite()
    {
        StartSceneSuite();
        StartScreen(kWidth, kHeight);
        camera_effect_gles::StartSuite();
    }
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
        // Without a started scene, set-up ends with no failure; the tests and TearDown look at
        // m_Device before they use it.
        if (!StartScene(3, kWidth, kHeight, kSurfaceViewport))
            return;
        ASSERT_TRUE(m_Scene.Start(*m_Device));
        // The test's surfaces are the screen the tool reads back.
        m_Device->SetBackBufferColorDepthSurface(m_Color, m_Depth);
        // This may be null. It is read before the manager is replaced, so that TearDown can put
        // back exactly what was there.
        m_SavedQuality = GetQualitySettingsIfLoaded();
        auto& quality = Produce<QualitySettings>();
        quality.ResetToDefaults();
        SetGlobalManager(kManagerQualitySettings, &quality);
        // The shader must exist before BuildScene, which wraps it in the quad's material.
        m_Unlit = camera_effect_gles::BuildShaderFromText(*m_Device, kUnlitShader, kUnlitPrograms);
        ASSERT_NE(m_Unlit, nullptr);
        // mkdtemp writes the unique name over the six X characters, so the pattern has to be a
        // writable array.
        char pattern[] = "/tmp/tiledshotglesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The last argument replaces a value already present in the environment.
        setenv(kFolderVariable, (m_Folder + "/").c_str(), 1);
        BuildScene();
        m_Device->BeginFrame();
    }
    void TearDown() override
    {
        // The references are dropped before the objects behind them are destroyed below.
        m_Shot = nullptr;
        m_Camera = nullptr;
        // Set-up may have stopped before BeginFrame, so the frame is ended only if one is open.
        if (m_Device != nullptr && m_Device->IsInsideFrame())
            m_Device->EndFrame();
        unsetenv(kFolderVariable);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
        // Ids are looked up instead of keeping pointers: an object that is already gone is not
        // found and is skipped.
        for (int32_t id : m_Objects)
            if (::Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectHighLevel(object);
        // Settings and surfaces are replaced only after the scene has started, so they are put
        // back only when there is a device.
        if (m_Device != nullptr)
        {
            SetGlobalManager(kManagerQualitySettings, m_SavedQuality);
            m_Device->SetBackBufferColorDepthSurface(nullptr, nullptr);
            m_Scene.Stop(*m_Device);
        }
        // The shader goes after the loop above has destroyed the material that uses it.
        if (m_Unlit != nullptr)
            DestroySingleObject(m_Unlit);
        StopScene();
    }

    // Records the object for TearDown and hands the same reference back, so it can wrap a creation
    // expression. Components are not recorded, only the objects they sit on, the mesh and the
    // material.
    template <class T>
    Ref<T> Keep(Ref<T> object)
    {
        m_Objects.push_back(object->EngineObjectGetInstanceID());
        return object;
    }

    // A perspective camera at (0, 0, -5) looking along +z at a red quad of 2 x 2 about the origin.
    void BuildScene()
    {
        Ref<ME::GameObject> holder = Keep(Ref<ME::GameObject>(SR::New<ME::GameObject>(Text("Camera"))));
        m_Camera = holder->AddComponent<ME::Camera>();
        m_Camera->set_clearFlags(ME::CameraClearFlags::SolidColor);
        m_Camera->set_backgroundColor(ME::Color{0, 0, 1, 1});
        // With 60 degrees as the vertical angle, the view at distance 5 is 2.89 units high on
        // either side of the centre. The quad's half side of 1 then covers about 8.3 of the
        // picture's 24 rows above and below the middle.
        m_Camera->set_fieldOfView(60.0f);
        holder->get_transform()->set_position(ME::Vector3{0, 0, -5});

        Ref<ME::Mesh> mesh = Keep(Ref<ME::Mesh>(SR::New<ME::Mesh>()));
        Ref<ME::Mesh::VertexArray> positions = ME::Mesh::VertexArray::New(4);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int32_t i = 0; i < 4; ++i)
            (*positions)[i] = ME::Vector3{corners[i][0], corners[i][1], 0};
        Ref<ME::Mesh::IndexArray> triangles = ME::Mesh::IndexArray::New(6);
        // The two triangles share the diagonal from corner 0 to corner 2 and together cover the
        // square.
        const int32_t order[6] = {0, 2, 1, 0, 3, 2};
        for (int32_t i = 0; i < 6; ++i)
            (*triangles)[i] = order[i];
        mesh->set_vertices(positions);
        mesh->set_triangles(triangles);
        Ref<ME::Material> red = Keep(Ref<ME::Material>(
            SR::New<ME::Material>(Ref<ME::Shader>::FromObject(ObjectToScriptingObject(m_Unlit)))));
        red->SetColor(Text("_Color"), ME::Color{1, 0, 0, 1});
        Ref<ME::GameObject> quad = Keep(Ref<ME::GameObject>(SR::New<ME::GameObject>(Text("Quad"))));
        quad->AddComponent<ME::MeshFilter>()->set_sharedMesh(mesh);
        quad->AddComponent<ME::MeshRenderer>()->set_sharedMaterial(red);

        Ref<ME::GameObject> tool = Keep(Ref<ME::GameObject>(SR::New<ME::GameObject>(Text("Shot"))));
        m_Shot = tool->AddComponent<TiledScreenshot>();
        m_Shot->targetCamera = m_Camera;
        m_Shot->scale = 2;
        m_Shot->samples = 8;
        m_Shot->folderVariable = Text(kFolderVariable);
    }

    // The one file of the extension the capture wrote.
    std::vector<uint8_t> Written(const std::string& extension) const
    {
        std::vector<uint8_t> bytes;
        int32_t found = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            if (entry.path().extension() == extension)
            {
                bytes = ReadFile(entry.path());
                ++found;
            }
        // The check does not end the test. With no match the result is empty; with several it is
        // the last one visited, so a test that captures the same format twice must empty the
        // folder in between.
        EXPECT_EQ(found, 1) << extension;
        return bytes;
    }

    // The picture shows the quad in the middle and the background at the corners; every row
    // through the quad rises to red once and falls once, so the interleaved tiles leave no comb
    // at its edges.
    static void ExpectQuadPicture(const Picture& picture, int32_t tolerance, bool rows = true)
    {
        // A failed size check leaves only this helper, before a pixel outside the picture could be
        // read; the calling test goes on.
        ASSERT_EQ(picture.width, 2 * kWidth);
        ASSERT_EQ(picture.height, 2 * kHeight);
        EXPECT_TRUE(picture.IsRed(kWidth, kHeight));
        EXPECT_TRUE(picture.IsBlue(0, 0));
        EXPECT_TRUE(picture.IsBlue(2 * kWidth - 1, 2 * kHeight - 1));
        // Rows 20 to 28 lie well inside the quad. The flag in the condition skips the loop
        // altogether for pictures that are not compared row by row.
        for (int32_t y = kHeight - 4; rows && y <= kHeight + 4; ++y)
        {
            SCOPED_TRACE("row " + std::to_string(y));
            // Red may fall by at most the tolerance up to column 32 and rise by at most that after
            // it. With tolerance 1, 254 after 255 passes, while a comb such as 0, 255, 0 fails at
            // its first drop.
            for (int32_t x = 1; x <= kWidth; ++x)
                EXPECT_GE(picture.At(x, y)[0] + tolerance, picture.At(x - 1, y)[0]) << x;
            for (int32_t x = kWidth + 1; x < 2 * kWidth; ++x)
                EXPECT_LE(picture.At(x, y)[0], picture.At(x - 1, y)[0] + tolerance) << x;
        }
    }

    // Declared first, so it is constructed before the other members here and destroyed after them.
    VertexFormatScope m_VertexFormats;
    camera_effect_gles::Scene m_Scene;
    Shader* m_Unlit = nullptr;
    QualitySettings* m_SavedQuality = nullptr;
    std::vector<int32_t> m_Objects;
    std::string m_Folder;
    Ref<ME::Camera> m_Camera;
    Ref<TiledScreenshot> m_Shot;
};

// Both captures can share one folder because their extensions differ, which leaves Written one
// match for each.
TEST_F(TiledScreenshotGLES, TwiceTheScreenIsWrittenAsTgaAndAsJpeg)
{
    if (m_Device == nullptr)
        return;
    ASSERT_NE(TiledScreenshot::jpegEncoder, nullptr);
    // A known mode is set first so that the check at the end can tell whether it was put back.
    ME::QualitySettings::set_anisotropicFiltering(ME::AnisotropicFiltering(0));
    // A copy from before the captures. Its m02 and m12 are the entries that a sideways or upward
    // shift of the view window changes.
    const ME::Matrix4x4 projection = m_Camera->get_projectionMatrix();

    m_Shot->CaptureTga();
    // The fixture asked for 8 samples, yet the capture must leave a count of 4.
    EXPECT_EQ(m_Shot->sampleCount, 4);
    const std::vector<uint8_t> tga = Written(".tga");
    ASSERT_EQ(tga.size(), 18u + 3u * (2 * kWidth) * (2 * kHeight));
    const Picture fromTga = DecodeTga(tga);
    ExpectQuadPicture(fromTga, 1);

    m_Shot->CaptureJpeg();
    // JPEG is lossy and can ripple beside sharp edges, so the row comparison is off, which leaves
    // the tolerance unused. Size, centre and corners are still checked.
    ExpectQuadPicture(DecodeJpeg(Written(".jpg")), 0, false);

    // Both captures put the projection and the anisotropic mode back.
    EXPECT_EQ(int32_t(ME::QualitySettings::get_anisotropicFiltering()), 0);
    EXPECT_FLOAT_EQ(m_Camera->get_projectionMatrix().m02, projection.m02);
    EXPECT_FLOAT_EQ(m_Camera->get_projectionMatrix().m12, projection.m12);
}

// A still aperture (radius 0) draws every aperture point alike: the weight table's normalised
// shares then give the plain picture back.
TEST_F(TiledScreenshotGLES, DepthOfFieldWeighsItsAperturePointsByTheNormalisedTable)
{
    if (m_Device == nullptr)
        return;
    m_Shot->useJpeg = false;
    m_Shot->CaptureTga();
    const Picture plain = DecodeTga(Written(".tga"));
    // The first TGA must go, or Written would find two. The folder comes back under the same path,
    // so the environment variable still holds.
    std::filesystem::remove_all(m_Folder);
    std::filesystem::create_directory(m_Folder);

    m_Shot->depthOfField = true;
    m_Shot->dofSamples = 3;
    m_Shot->aperture = 0.0f;
    m_Shot->CaptureTga();
    // The capture makes the weight table, so it is looked at only afterwards. It is 32 x 32
    // although the screen is 32 x 24, and has one layer for each of the 3 aperture points.
    ASSERT_FALSE(m_Shot->dofWeights.IsNull());
    EXPECT_EQ(m_Shot->dofWeights->width, 32);
    EXPECT_EQ(m_Shot->dofWeights->height, 32);
    EXPECT_EQ(m_Shot->dofWeights->layers, 3);
    const Picture blurred = DecodeTga(Written(".tga"));
    // Equal lengths let one index walk both pictures.
    ASSERT_EQ(blurred.rgb.size(), plain.rgb.size());
    int32_t off = 0;
    // Counts the bytes that differ by more than 2: 255 against 253 passes, 255 against 252 counts.
    // The casts keep the difference signed.
    for (size_t i = 0; i < plain.rgb.size(); ++i)
        off += std::abs(int32_t(plain.rgb[i]) - int32_t(blurred.rgb[i])) > 2 ? 1 : 0;
    EXPECT_EQ(off, 0);
}

// A folder that cannot be written: the I/O error leaves the capture, and the jittered projection
// and the anisotropic mode are put back all the same.
TEST_F(TiledScreenshotGLES, AnUnwritableFolderRaisesAndStillRestoresTheSettings)
{
    if (m_Device == nullptr)
        return;
    ME::QualitySettings::set_anisotropicFiltering(ME::AnisotropicFiltering(0));
    const ME::Matrix4x4 projection = m_Camera->get_projectionMatrix();
    // The subfolder is never created, so opening the output file fails. m_Folder itself is
    // unchanged and TearDown still removes it.
    setenv(kFolderVariable, (m_Folder + "/missing/").c_str(), 1);
    // The second format runs on the component that has just thrown, so it also shows that a failed
    // capture does not block the next one.
    for (const bool jpeg : {false, true})
    {
        SCOPED_TRACE(jpeg ? "jpeg" : "tga");
        m_Shot->useJpeg = jpeg;
        EXPECT_THROW(jpeg ? m_Shot->CaptureJpeg() : m_Shot->CaptureTga(), SR::ManagedException);
        EXPECT_EQ(int32_t(ME::QualitySettings::get_anisotropicFiltering()), 0);
        EXPECT_FLOAT_EQ(m_Camera->get_projectionMatrix().m02, projection.m02);
        EXPECT_FLOAT_EQ(m_Camera->get_projectionMatrix().m12, projection.m12);
    }
}
} // namespace
