#include "Tools/ContentBuilder/Levels/LevelEffects.h"

#include <cstdint>
#include <string>

namespace Mirel::ContentBuilder::Levels
{
namespace
{
// The scripts the effects name; the template names the rest.
constexpr const char* kScripts[] = {"DestructionTrigger", "VehicleCrashSensor", "VehicleExplosion",
                                    "VehicleDamageMorpher", "ParticleEffectControl", "VehicleControlInput",
                                    "ParticleBurst", "LinkBreakDebris", "WaterSplash", "LevelDriveHold"};

// A quarter turn that points an emitter's cone (its +z) up, and one that points it backwards (-x).
const json kFacingUp = {{"x", -0.7071068}, {"y", 0}, {"z", 0}, {"w", 0.7071068}};
const json kFacingBack = {{"x", 0}, {"y", -0.7071068}, {"z", 0}, {"w", 0.7071068}};
const json kIdentity = {{"x", 0}, {"y", 0}, {"z", 0}, {"w", 1}};

// A particle system's look and motion.
struct Emitter
{
    const char* material;
    uint32_t r, g, b, a;
    double lifetime, speed, size, gravity;
    // A cone of this angle, or a sphere at 0.
    double coneAngle;
    double radius;
    bool looping;
    // Per second, or per world unit moved with overDistance; bursts leave it at 0.
    double rate;
    bool overDistance;
    int burst;
    int maxParticles;
};

constexpr Emitter kSplash = {"SplashParticleMaterial", 225, 240, 255, 235, 1.2, 12.0, 2.2, 1.0, 30, 1.5,
                             false, 0, false, 40, 64};
constexpr Emitter kDebris = {"DebrisParticleMaterial", 110, 80, 50, 255, 1.4, 6.0, 1.0, 1.0, 0, 0.5,
                             false, 0, false, 18, 32};
constexpr Emitter kSparks = {"FireParticleMaterial", 255, 220, 120, 255, 0.35, 6.0, 0.6, 0.5, 50, 0.1,
                             false, 0, false, 10, 16};
constexpr Emitter kExplosion = {"FireParticleMaterial", 255, 150, 40, 255, 0.9, 8.0, 3.0, -0.2, 0, 1.0,
                                false, 0, false, 48, 64};
constexpr Emitter kSmoke = {"SmokeParticleMaterial", 60, 60, 60, 200, 1.6, 2.0, 2.0, -0.3, 20, 0.3,
                            true, 8, false, 0, 32};
// The exhaust's rate is its switch's to set; it starts off.
constexpr Emitter kExhaust = {"SmokeParticleMaterial", 150, 150, 150, 160, 0.8, 1.5, 0.8, -0.1, 15, 0.05,
                              true, 0, false, 0, 32};
// Dust thrown up behind the wheels, per world unit the vehicle moves.
constexpr Emitter kDust = {"DustParticleMaterial", 190, 165, 120, 170, 0.7, 1.2, 1.2, 0.2, 30, 0.3,
                           true, 1.5, true, 0, 48};

json Colour32(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return {{"minMaxState", 0}, {"maxColor", {{"rgba", r | (g << 8) | (b << 16) | (a << 24)}}}};
}

// A seed of the object's own, never 0 (which asks for a new seed at each play): a retry or a
// replay throws the same particles as the drive before it.
uint32_t EmitterSeed(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    return hash != 0 ? hash : 1u;
}

// A particle system with its renderer on the game object `name` (listed with those components
// already), simulated in world space so that its particles stay where they were emitted.
void AddParticleSystem(json& objects, const std::string& name, const Emitter& e, const std::string& assets)
{
    json emission = {{"m_Type", e.overDistance ? 1 : 0}, {"rate", {{"scalar", e.rate}}}};
    if (e.burst > 0)
    {
        emission["m_BurstCount"] = 1;
        emission["cnt0"] = e.burst;
        emission["cntmax0"] = e.burst;
        emission["time0"] = 0;
    }
    json shape = {{"enabled", true}, {"radius", e.radius}};
    if (e.coneAngle > 0)
        shape.update({{"type", 4}, {"angle", e.coneAngle}});
    else
        shape["type"] = 0;
    objects.push_back(
        {{"name", name + "/ParticleSystem"},
         {"class", "ParticleSystem"},
         {"fields",
          {{"m_GameObject", name},
           {"lengthInSec", e.looping ? 1.0 : e.lifetime + 0.1},
           {"randomSeed", EmitterSeed(name)},
           {"looping", e.looping},
           {"playOnAwake", true},
           {"moveWithTransform", false},
           {"InitialModule",
            {{"maxNumParticles", e.maxParticles},
             {"gravityModifier", e.gravity},
             {"startLifetime", {{"scalar", e.lifetime}}},
             {"startSpeed", {{"scalar", e.speed}}},
             {"startSize", {{"scalar", e.size}}},
             {"startColor", Colour32(e.r, e.g, e.b, e.a)}}},
           {"EmissionModule", emission},
           {"ShapeModule", shape}}}});
    objects.push_back({{"name", name + "/ParticleSystemRenderer"},
                       {"class", "ParticleSystemRenderer"},
                       {"fields",
                        {{"m_GameObject", name},
                         {"m_CastShadows", 0},
                         {"m_ReceiveShadows", false},
                         {"m_Materials", {AssetRef(assets, e.material)}}}}});
}

// A game object under father with a transform, the given components after it, and children.
void AddObject(json& objects, const std::string& name, const std::string& father, const json& position,
               const json& rotation, const json& components, const json& children = json::array())
{
    // An explicit array: a braced list of one object would copy that object under some compilers.
    json list = json::array({Component(4, name + "/Transform")});
    for (const json& c : components)
        list.push_back(c);
    const size_t slash = name.find_last_of('/');
    objects.push_back({{"name", name},
                       {"class", "GameObject"},
                       {"fields",
                        {{"m_Name", slash == std::string::npos ? name : name.substr(slash + 1)},
                         {"m_Component", list},
                         {"m_IsActive", true}}}});
    json transform = {{"m_GameObject", name}, {"m_LocalPosition", position}, {"m_LocalRotation", rotation}};
    if (!father.empty())
        transform["m_Father"] = father;
    if (!children.empty())
        transform["m_Children"] = children;
    objects.push_back({{"name", name + "/Transform"}, {"class", "Transform"}, {"fields", transform}});
}

json Script(const std::string& object, const char* script, json fields = json::object())
{
    fields["m_GameObject"] = object;
    fields["m_Script"] = std::string(script) + "Script";
    return {{"name", object + "/" + script}, {"class", "MonoBehaviour"}, {"fields", fields}};
}

// A one-off burst prefab: its emitter on a child turned by `facing`, the burst's report and its
// removal once the particles are gone.
void AddBurstPrefab(json& objects, const std::string& name, const Emitter& e, const json& facing,
                    const std::string& assets)
{
    const std::string emitter = name + "/Emitter";
    AddObject(objects, name, "Prefabs/Transform", {{"x", 0}, {"y", 0}, {"z", 0}}, kIdentity,
              {Component(114, name + "/ParticleBurst"), Component(114, name + "/DelayedSelfDestruct")},
              {emitter + "/Transform"});
    objects.push_back(Script(name, "ParticleBurst"));
    objects.push_back(Script(name, "DelayedSelfDestruct", {{"delay", e.lifetime + 1.0}}));
    AddObject(objects, emitter, name + "/Transform", {{"x", 0}, {"y", 0}, {"z", 0}}, facing,
              {Component(198, emitter + "/ParticleSystem"), Component(199, emitter + "/ParticleSystemRenderer")});
    AddParticleSystem(objects, emitter, e, assets);
}

void AddVehicleEffects(json& objects, const VehicleSpec& v, const std::string& assets)
{
    const std::string root = v.name;
    const std::string body = root + "/Body";
    // The trigger and the explosion sit on the vehicle's root, above its body and wheels: the
    // explosion frees every body below it, and the body's parts find the trigger up the hierarchy.
    json& rootComponents = FindObject(objects, root)->at("fields").at("m_Component");
    rootComponents.push_back(Component(114, root + "/DestructionTrigger"));
    rootComponents.push_back(Component(114, root + "/VehicleExplosion"));
    objects.push_back(Script(root, "DestructionTrigger"));
    objects.push_back(Script(root, "VehicleExplosion",
                             {{"m_AttachPrefab", "Prefabs/WreckSmoke"},
                              {"m_ExplosionPrefab", "Prefabs/ExplosionBurst"},
                              {"m_Drive", body + "/VehicleBody"}}));

    // Bumps, wheel strikes and landings (up to about 4.8) pass below the damage bands, and the
    // car never hits harder. The heavy truck that slams into a bank's face at full speed (about 9)
    // on its way into the gap is wrecked there: it explodes and loses its wheels as it falls.
    const double explodeAt = &v == &kTruck ? 8.0 : 12.0;
    json& bodyComponents = FindObject(objects, body)->at("fields").at("m_Component");
    bodyComponents.push_back(Component(114, body + "/VehicleCrashSensor"));
    bodyComponents.push_back(Component(114, body + "/VehicleDamageMorpher"));
    objects.push_back(Script(body, "VehicleCrashSensor",
                             {{"m_LightDamageThreshold", 5.0},
                              {"m_HeavyDamageThreshold", 12.0},
                              {"m_ExplodeThreshold", explodeAt}}));
    // The explosion tears the wheels off their hinges.
    objects.push_back(Script(body, "VehicleDamageMorpher",
                             {{"lightEffect", "Prefabs/SparkBurst"},
                              {"heavyEffect", "Prefabs/SparkBurst"},
                              {"detachables", {root + "/FrontWheel/VehicleAxle", root + "/RearWheel/VehicleAxle"}}}));

    // Exhaust at the tail, switched by the drive buttons, and dust under the body while it moves.
    const std::string exhaust = body + "/Exhaust";
    const std::string dust = body + "/Dust";
    AddObject(objects, exhaust, body + "/Transform", {{"x", -v.halfLength}, {"y", -v.halfHeight * 0.5}, {"z", 0}},
              kFacingBack,
              {Component(198, exhaust + "/ParticleSystem"), Component(199, exhaust + "/ParticleSystemRenderer"),
               Component(114, exhaust + "/ParticleEffectControl")});
    AddParticleSystem(objects, exhaust, kExhaust, assets);
    objects.push_back(Script(exhaust, "ParticleEffectControl"));
    AddObject(objects, dust, body + "/Transform", {{"x", -v.halfLength * 0.6}, {"y", v.wheelY - 0.4}, {"z", -0.3}},
              kFacingUp,
              {Component(198, dust + "/ParticleSystem"), Component(199, dust + "/ParticleSystemRenderer")});
    AddParticleSystem(objects, dust, kDust, assets);
    json& bodyTransform = FindObject(objects, body + "/Transform")->at("fields");
    bodyTransform["m_Children"] = {exhaust + "/Transform", dust + "/Transform"};
}
} // namespace

void AddLevelEffects(json& objects, const std::string& assets)
{
    for (const char* script : kScripts)
        objects.push_back({{"name", std::string(script) + "Script"},
                           {"class", "MonoScript"},
                           {"fields", {{"m_ClassName", script}, {"m_Namespace", "Game"}, {"m_AssemblyName", "MirelGame.dll"}}}});

    const struct
    {
        const char* name;
        const Emitter& emitter;
        const json& facing;
    } bursts[] = {{kSplashPrefab, kSplash, kFacingUp},
                  {"Prefabs/DebrisBurst", kDebris, kIdentity},
                  {"Prefabs/SparkBurst", kSparks, kFacingUp},
                  {"Prefabs/ExplosionBurst", kExplosion, kIdentity}};
    json& prefabChildren = FindObject(objects, "Prefabs/Transform")->at("fields").at("m_Children");
    for (const auto& burst : bursts)
    {
        AddBurstPrefab(objects, burst.name, burst.emitter, burst.facing, assets);
        prefabChildren.push_back(std::string(burst.name) + "/Transform");
    }
    // The wreck's smoke stays on the body until the vehicle goes.
    AddObject(objects, "Prefabs/WreckSmoke", "Prefabs/Transform", {{"x", 0}, {"y", 0}, {"z", 0}}, kFacingUp,
              {Component(198, "Prefabs/WreckSmoke/ParticleSystem"),
               Component(199, "Prefabs/WreckSmoke/ParticleSystemRenderer")});
    AddParticleSystem(objects, "Prefabs/WreckSmoke", kSmoke, assets);
    prefabChildren.push_back("Prefabs/WreckSmoke/Transform");

    // On the level's root: the debris of breaking links, and the drive buttons' state that the
    // vehicles' exhaust switches read, its forward button held by the level's drive.
    json& levelComponents = FindObject(objects, "Level")->at("fields").at("m_Component");
    levelComponents.push_back(Component(114, "Level/LinkBreakDebris"));
    levelComponents.push_back(Component(114, "Level/VehicleControlInput"));
    levelComponents.push_back(Component(114, "Level/LevelDriveHold"));
    objects.push_back(Script("Level", "LinkBreakDebris", {{"m_DebrisPrefab", "Prefabs/DebrisBurst"}}));
    objects.push_back(Script("Level", "VehicleControlInput", {{"isSingleton", true}}));
    objects.push_back(Script("Level", "LevelDriveHold"));

    AddVehicleEffects(objects, kCar, assets);
    AddVehicleEffects(objects, kTruck, assets);
}

void AddLevelEffectAssets(json& assetObjects)
{
    // Soft round sprites tinted by each particle's colour.
    for (const char* name :
         {"SplashParticleMaterial", "DebrisParticleMaterial", "FireParticleMaterial", "SmokeParticleMaterial",
          "DustParticleMaterial"})
        assetObjects.push_back(
            {{"name", name},
             {"class", "Material"},
             {"fields",
              {{"m_Name", name},
               {"m_Shader", {{"file", "mirel default resources"}, {"name", "Sprites-Default.shader"}}},
               {"m_SavedProperties",
                {{"m_TexEnvs",
                  {{"_MainTex",
                    {{"m_Texture", {{"file", "mirel default resources"}, {"name", "Default-Particle"}}},
                     {"m_Scale", {{"x", 1}, {"y", 1}}},
                     {"m_Offset", {{"x", 0}, {"y", 0}}}}}}},
                 {"m_Colors", {{"_Color", {{"r", 1}, {"g", 1}, {"b", 1}, {"a", 1}}}}}}}}}});
}
} // namespace Mirel::ContentBuilder::Levels
