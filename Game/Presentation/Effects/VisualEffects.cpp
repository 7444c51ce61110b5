/*
 * Small independent effects: a line whose texture scrolls, a camera-facing quad that plays a
 * sprite sheet with light and sound, randomised animation and bobbing, a pulsing sphere, and
 * vertex colours taken from tagged volumes. They share no state. Components found in Awake or
 * Start are tested again before the frame code uses them, so a missing part switches off its own
 * share of an effect. PulseMarker moves when Tick is called, and the vertex colouring runs once
 * per request.
 */
#include "Game/Presentation/Effects/VisualEffects.h"

#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Graphics/Camera.h"
#include "ScriptAPI/Graphics/Mesh.h"
#include "ScriptAPI/Graphics/MeshFilter.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Graphics/Shader.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Physics/Collider.h"

#include <string>
#include <vector>

#include <cmath>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

namespace
{
Ref<System::String> Text(const char* text)
{
    return Ref<System::String>(System::String::New(text));
}

constexpr const char* kMainTexture = "_MainTex";
} // namespace

// --- TextureScroller ---

ME::Vector2 TextureScroller::ScrollOffset(float realtime, float speed)
{
    // Keeps the fraction alone, so the offset does not grow with the running time: 10 s at 0.25
    // gives 2.5 and an offset of 0.5, and a negative speed also ends in the range from 0 to 1.
    const float position = realtime * speed;
    return ME::Vector2{position - std::floor(position), 0.0f};
}

void TextureScroller::Start()
{
    m_Renderer = GetComponent<ME::LineRenderer>();
    m_EndPoint = get_transform()->Find(Text(kEndPointName));
    UpdateTiling();
}

void TextureScroller::Update()
{
    if (!IsAlive(m_Renderer.Get()))
        return;
    Ref<ME::Material> shown = m_Renderer->get_material();
    if (IsAlive(shown.Get()))
        shown->SetTextureOffset(Text(kMainTexture), ScrollOffset(ME::Time::get_realtimeSinceStartup(), m_ScrollSpeed));
}

void TextureScroller::SetEndPoints(ME::Vector3 a, ME::Vector3 b)
{
    a.z += kEndPointLift;
    b.z += kEndPointLift;
    if (IsAlive(m_Renderer.Get()))
    {
        m_Renderer->SetPosition(0, a);
        m_Renderer->SetPosition(1, b);
    }
    // This object moves before its end point: m_EndPoint is a child and is carried along, so its
    // world position has to be set last.
    get_transform()->set_position(a);
    if (IsAlive(m_EndPoint.Get()))
        m_EndPoint->set_position(b);
    UpdateTiling();
}

void TextureScroller::UpdateTiling()
{
    if (!IsAlive(m_Renderer.Get()) || !IsAlive(m_EndPoint.Get()))
        return;
    Ref<ME::Material> shown = m_Renderer->get_material();
    if (!IsAlive(shown.Get()))
        return;
    const float distance = ME::Vector3MagnitudeStatic(
        ME::Vector3Subtract(get_transform()->get_position(), m_EndPoint->get_position()));
    const ME::Vector2 current = shown->get_primaryTextureScale();
    // Half a repeat per texture length of distance: 8 units with a length of 2 give a scale of 2.
    // m_TextureLength must not be 0; the y scale stays as it was.
    shown->set_primaryTextureScale(ME::Vector2{distance * 0.5f / m_TextureLength, current.y});
}

// --- LightEffect ---

LightEffect::Tile LightEffect::SheetTile(float frame, int32_t columns, int32_t rows)
{
    // Cells run left to right from the top row, while texture v runs upwards, hence the
    // subtraction from 1. With 4 columns and 2 rows, frame 5.7 is column 1, row 1, at offset
    // (0.25, 0).
    const ME::Vector2 size{1.0f / float(columns), 1.0f / float(rows)};
    const float column = std::floor(std::fmod(frame, float(columns)));
    const float row = std::floor(frame / float(columns));
    return Tile{ME::Vector2{column * size.x, 1.0f - size.y - row * size.y}, size};
}

void LightEffect::Awake()
{
    BuildQuad();
    // The camera tagged as the main one.
    Ref<ME::Camera> camera = ME::Camera::get_main();
    if (IsAlive(camera.Get()))
        m_Camera = camera->get_transform();
    m_AudioSource = GetComponent(Text(kAudioComponent));
    if (m_AddLight)
    {
        m_Light = SR::RefCast<ME::Light>(get_gameObject()->AddComponent(SR::TypeOf<ME::Light>()));
        if (IsAlive(m_Light.Get()))
        {
            m_Light->set_color(m_LightColor);
            m_Light->set_range(m_LightRange);
        }
    }
    // Stays hidden until AdvanceFrame has placed a cell; otherwise the whole sheet could show for
    // a moment.
    if (IsAlive(m_MeshRenderer.Get()))
        m_MeshRenderer->set_enabled(false);
}

void LightEffect::BuildQuad()
{
    Ref<ME::GameObject> object = get_gameObject();
    Ref<ME::MeshFilter> filter = SR::RefCast<ME::MeshFilter>(object->AddComponent(SR::TypeOf<ME::MeshFilter>()));
    m_MeshRenderer = SR::RefCast<ME::MeshRenderer>(object->AddComponent(SR::TypeOf<ME::MeshRenderer>()));
    Ref<ME::Mesh> mesh(SR::New<ME::Mesh>());
    m_Mesh = mesh;
    Ref<ME::Mesh::VertexArray> vertices(ME::Mesh::VertexArray::New(4));
    Ref<ME::Mesh::Vector2Array> uv(ME::Mesh::Vector2Array::New(4));
    const float corners[4][2] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
    const float uvs[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        (*vertices)[i] = ME::Vector3{corners[i][0], corners[i][1], 0.0f};
        (*uv)[i] = ME::Vector2{uvs[i][0], uvs[i][1]};
    }
    // Wound to face -z, the side LookAt turns towards the camera.
    Ref<ME::Mesh::IndexArray> triangles(ME::Mesh::IndexArray::New(6));
    const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t i = 0; i < 6; ++i)
        (*triangles)[i] = indices[i];
    mesh->set_vertices(vertices);
    mesh->set_uv(uv);
    mesh->set_triangles(triangles);
    mesh->RecalculateNormals();
    filter->set_sharedMesh(mesh);
    m_MeshRenderer->set_shadowCastingMode(ME::Rendering::ShadowCastingMode::Off);
    m_MeshRenderer->set_receiveShadows(false);
    m_MeshRenderer->set_material(material);
}

void LightEffect::OnDestroy()
{
    // At once: the effect's own object is going, and nothing else holds the quad.
    if (IsAlive(m_Mesh.Get()))
        ME::Object::DestroyImmediate(Ref<ME::Object>(m_Mesh.Get()), true);
}

// Moves the start of the frame count to now and takes back the growth AdvanceFrame has added to
// the scale. The roll drawn here stays fixed until the next restart.
void LightEffect::Restart()
{
    m_StartTime = ME::Time::get_time();
    get_transform()->set_localScale(scale);
    m_Roll = m_RandomRoll ? ME::Random::Range(-180.0f, 180.0f) : 0.0f;
}

void LightEffect::FaceCamera()
{
    Ref<ME::Transform> own = get_transform();
    if (IsAlive(m_Camera.Get()))
    {
        const ME::Vector3 camera = m_Camera->get_position();
        const ME::Vector3 at = own->get_position();
        switch (m_FacingMode)
        {
        case 0:
            own->TransformLookAtDefaultUp(ME::Vector3Subtract(camera, at));
            break;
        case 1:
            // Aiming at a point on its own height lets the quad turn around the vertical without
            // tilting.
            own->TransformLookAtDefaultUp(ME::Vector3{camera.x, at.y, camera.z});
            break;
        case 2:
            own->TransformLookAtDefaultUp(ME::Vector3{at.x, camera.y, camera.z});
            break;
        default:
            break;
        }
    }
    // The look-at sets the whole rotation, so the roll is written after it. Without a camera, or
    // with another mode, just the roll is set.
    ME::Vector3 angles = own->get_localEulerAngles();
    angles.z = m_Roll;
    own->set_localEulerAngles(angles);
}

void LightEffect::Update()
{
    FaceCamera();
    const bool lit = IsAlive(m_Light.Get());
    AdvanceFrame(lit);
    // The light fades whether the sheet plays or has finished.
    if (lit && m_LightFadePerSecond != 0.0f)
        m_Light->set_intensity(m_Light->get_intensity() - m_LightFadePerSecond * ME::Time::get_deltaTime());
}

void LightEffect::AdvanceFrame(bool lit)
{
    const float t = (ME::Time::get_time() - m_StartTime) * float(m_FramesPerSecond);
    // m_Finished latches the end, so the object can wait, hidden, over several frames until sound
    // and light are done too. Without m_DestroyAtEnd the end is not latched here and the sheet
    // repeats.
    if (m_Finished || (t > float(m_FrameCount) && m_DestroyAtEnd))
    {
        m_Finished = true;
        if (IsAlive(m_MeshRenderer.Get()))
            m_MeshRenderer->set_enabled(false);
        // A missing sound or light counts as done, so it cannot hold the object back. An intensity
        // below 0 passes as well, since the fade may step over 0.
        Ref<ME::AudioSource> sound = SR::RefCast<ME::AudioSource>(m_AudioSource);
        const bool soundDone = !IsAlive(sound.Get()) || !sound->get_isPlaying();
        const bool lightDone = !lit || m_Light->get_intensity() <= 0.0f;
        if (soundDone && lightDone)
            ME::Object::Destroy(Ref<ME::Object>(get_gameObject().Get()), 0.0f);
        return;
    }
    const int32_t cells = m_Columns * m_Rows;
    if (cells <= 0 || !IsAlive(m_MeshRenderer.Get()))
        return;
    float f = std::fmod(t, float(cells));
    if (f == float(m_FrameCount))
    {
        m_StartTime = ME::Time::get_time();
        f = 0.0f;
    }
    const Tile tile = SheetTile(f, m_Columns, m_Rows);
    Ref<ME::Material> shown = m_MeshRenderer->get_material();
    if (IsAlive(shown.Get()))
    {
        shown->SetTextureOffset(Text(kMainTexture), tile.offset);
        shown->set_primaryTextureScale(tile.scale);
    }
    // Growth is added, not multiplied: 2 per second over 0.5 s takes a scale of 1 to 2 on each
    // axis.
    const float growth = m_GrowthPerSecond * ME::Time::get_deltaTime();
    Ref<ME::Transform> own = get_transform();
    own->set_localScale(ME::Vector3Add(own->get_localScale(), ME::Vector3{growth, growth, growth}));
    m_MeshRenderer->set_enabled(true);
}

// --- RandomAnimationSpeed ---

void RandomAnimationSpeed::Start()
{
    Ref<ME::Animation> animation = GetComponent<ME::Animation>();
    if (!IsAlive(animation.Get()))
        return;
    const int32_t count = animation->GetStateCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<ME::AnimationState> state = animation->GetStateAtIndex(i);
        // A separate draw per state, so even the clips of one object can run at different rates.
        if (!state.IsNull())
            state->set_speed(ME::Random::Range(m_SpeedRange.x, m_SpeedRange.y));
    }
}

// --- RandomAnimatorState ---

ME::Vector3 RandomAnimatorState::BobOffset(ME::Vector3 phase, ME::Vector3 amplitude)
{
    constexpr float kRadians = 3.14159265358979f / 180.0f;
    return ME::Vector3{std::sin(phase.x * kRadians) * amplitude.x, std::sin(phase.y * kRadians) * amplitude.y,
                       std::sin(phase.z * kRadians) * amplitude.z};
}

// For a step of 0 or more this comes out as phase + step and is not wrapped at 360: 350 with a
// step of 20 gives 370, which the sine in BobOffset takes like 10.
float RandomAnimatorState::AdvancePhase(float phase, float step)
{
    const float target = phase + step;
    // The shortest signed turn from phase to target, in [-180, 180].
    float delta = std::fmod(target - phase, 360.0f);
    if (delta < 0.0f)
        delta += 360.0f;
    if (delta > 180.0f)
        delta -= 360.0f;
    if (-step < delta && delta < step)
        return target;
    const float towards = phase + delta;
    if (std::fabs(towards - phase) <= step)
        return towards;
    return phase + (towards >= phase ? step : -step);
}

void RandomAnimatorState::Start()
{
    m_Animator = GetComponent<ME::Animator>();
    m_Phase = ME::Vector3{float(ME::Random::Range(0, 360)), float(ME::Random::Range(0, 360)),
                          float(ME::Random::Range(0, 360))};
    // Taken from the random phase so that the first Update finds a difference of 0 and the object
    // does not jump.
    m_LastOffset = BobOffset(m_Phase, m_BobAmplitude);
}

void RandomAnimatorState::Update()
{
    if (!IsAlive(m_Animator.Get()))
        return;
    ME::AnimatorStateInfo state = m_Animator->GetCurrentAnimatorStateInfo(0);
    // m_Armed allows one draw per visit to the tagged state: leaving it arms, the first frame back
    // in it picks an index and disarms. Otherwise a new index would be drawn in each frame of the
    // state.
    if (!state.IsTag(Text(kStateTag)))
    {
        m_Armed = true;
    }
    else if (m_Armed)
    {
        m_Animator->SetInteger(Text(kIndexParameter), ME::Random::Range(0, m_MaxIndex + 1));
        m_Armed = false;
    }
    Ref<ME::Transform> transform = get_transform();
    const ME::Vector3 offset = BobOffset(m_Phase, m_BobAmplitude);
    // Adding the change in offset instead of setting a fixed position keeps movement from other
    // sources.
    transform->set_position(transform->get_position() + (offset - m_LastOffset));
    m_LastOffset = offset;
    const float frame = ME::Time::get_deltaTime();
    m_Phase = ME::Vector3{AdvancePhase(m_Phase.x, m_BobSpeed.x * frame), AdvancePhase(m_Phase.y, m_BobSpeed.y * frame),
                          AdvancePhase(m_Phase.z, m_BobSpeed.z * frame)};
}

// --- PulseMarker ---

PulseMarker::PulseMarker(Ref<ME::Transform> parent)
{
    sphere = ME::GameObject::CreatePrimitive(ME::PrimitiveType::Sphere);
    sphere->get_transform()->SetParent(parent, true);
    Ref<ME::Renderer> renderer = sphere->GetComponent<ME::Renderer>();
    if (IsAlive(renderer.Get()))
    {
        Ref<ME::Material> shown = renderer->get_material();
        shown->set_shader(ME::Shader::Find(Text(kShaderName)));
        shown->SetColor(Text("_Color"), color);
    }
    sphere->SetActive(false);
    countdown = delay;
}

void PulseMarker::Show(int32_t shownValue)
{
    sphere->SetActive(true);
    sphere->get_transform()->set_localScale(ME::Vector3{0.1f, 0.1f, 0.1f});
    value = shownValue;
}

// A value of 0 means waiting: a reset request restarts the delay, otherwise the time runs down and
// Show(0) is called. With another value the countdown is skipped and the sphere just pulses until
// Reset.
void PulseMarker::Tick(bool resetRequested)
{
    if (value == 0)
    {
        if (resetRequested)
            Reset();
        else
        {
            countdown -= ME::Time::get_deltaTime();
            if (countdown <= 0.0f)
                Show(0);
        }
    }
    if (IsAlive(sphere.Get()) && sphere->get_activeSelf())
    {
        Ref<ME::Transform> transform = sphere->get_transform();
        const ME::Vector3 size = transform->get_localScale();
        // The size grows 0.05 per call, independent of frame time, and starts over at 0.1 once it
        // has passed 2. The axes are equal, so x stands for them.
        transform->set_localScale(size.x > 2.0f ? ME::Vector3{0.1f, 0.1f, 0.1f}
                                                : ME::Vector3Add(size, ME::Vector3{0.05f, 0.05f, 0.05f}));
    }
}

void PulseMarker::Reset()
{
    if (IsAlive(sphere.Get()) && sphere->get_activeSelf())
    {
        sphere->SetActive(false);
        value = 0;
    }
    countdown = delay;
}

// --- MeshVertexColoring ---

void MeshVertexColoring::Update()
{
    if (!m_Apply)
        return;
    Apply();
    m_Apply = false;
}

// Returns how often a vertex lies in a volume, so a vertex in two overlapping volumes counts
// twice. Without a live mesh nothing is changed and the result is 0.
int32_t MeshVertexColoring::Apply()
{
    Ref<ME::MeshFilter> filter = GetComponent<ME::MeshFilter>();
    Ref<ME::Mesh> mesh = IsAlive(filter.Get()) ? filter->get_sharedMesh() : nullptr;
    if (!IsAlive(mesh.Get()))
        return 0;
    Ref<ME::Mesh::VertexArray> vertices = mesh->get_vertices();
    const int32_t vertexCount = vertices.IsNull() ? 0 : vertices->GetLength();
    Ref<ME::Mesh::ColorArray> colors(ME::Mesh::ColorArray::New(vertexCount));
    auto volumes = ME::GameObject::FindGameObjectsWithTag(Text(kVolumeTag));
    const int32_t subMeshes = mesh->get_subMeshCount();
    ME::Debug::DebugLogMessage(
        Ref<System::Object>(Text(("MeshVertexColoring: sub-meshes " + std::to_string(subMeshes)).c_str())));
    // Which vertices the odd and the even sub-meshes use; indices outside the vertices are ignored.
    std::vector<uint8_t> odd(size_t(vertexCount), 0), even(size_t(vertexCount), 0);
    for (int32_t sub = 0; sub < subMeshes; ++sub)
    {
        Ref<ME::Mesh::IndexArray> indices = mesh->GetIndices(sub);
        for (int32_t i = 0, count = indices.IsNull() ? 0 : indices->GetLength(); i < count; ++i)
        {
            const int32_t index = (*indices)[i];
            if (index >= 0 && index < vertexCount)
                (sub % 2 == 1 ? odd : even)[size_t(index)] = 1;
        }
    }
    Ref<ME::Transform> own = get_transform();
    int32_t inside = 0;
    for (int32_t v = 0; v < vertexCount; ++v)
    {
        // A vertex that no sub-mesh uses and no volume changes stays transparent black. One used
        // by odd and even sub-meshes gets the even colour, because that is written last.
        ME::Color color{0.0f, 0.0f, 0.0f, 0.0f};
        if (odd[size_t(v)])
            color = m_ColorOddOutside;
        if (even[size_t(v)])
            color = m_ColorEvenOutside;
        // Vertices are in the object's own space and collider bounds in world space, so the point
        // is converted before the test.
        const ME::Vector3 world = own->TransformPoint((*vertices)[v]);
        for (int32_t k = 0, count = volumes.IsNull() ? 0 : volumes->GetLength(); k < count; ++k)
        {
            Ref<ME::Collider> volume = (*volumes)[k]->GetComponent<ME::Collider>();
            // The test uses the axis-aligned bounding box, so points near the corners of a round
            // or rotated collider count as inside too.
            if (!IsAlive(volume.Get()) || !volume->get_bounds().BoundsContains(world))
                continue;
            if (odd[size_t(v)])
                color = m_ColorOddInside;
            if (even[size_t(v)])
                color = m_ColorEvenInside;
            ++inside;
        }
        (*colors)[v] = color;
    }
    mesh->set_colors(colors);
    ME::Debug::DebugLogMessage(
        Ref<System::Object>(Text(("MeshVertexColoring: vertices inside " + std::to_string(inside)).c_str())));
    return inside;
}

} // namespace Game
