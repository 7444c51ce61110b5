/*
 * Gives drawing suites the classes they need and a plain white texture to draw with.
 * StartDrawingSuite joins the common classes with the suite's own and hands the list to
 * StartSceneSuite, which does the registering.
 */
#include "Tests/Runtime/GfxDevice/GLES/GLESSceneSupport.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/Managers/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Image/TextureFormat.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"

// Apart from the scene support itself: only the suites that draw with these classes link them.

void HeadlessGLESScene::StartDrawingSuite(std::initializer_list<ImplementedClass> own, ClassID registered)
{
    // The class registry keeps the list it was given for the rest of the program.
    static std::vector<ImplementedClass> s_Classes;
    // Filled only while the marker class is unregistered. A later suite in the same program must
    // leave the vector alone, because the registry still uses its storage and a refill would
    // overwrite or move the elements.
    if (FindClassRecord(registered) == nullptr)
    {
        s_Classes = {
            Abstract<Object>(),
            Abstract<GameManager>(),
            Abstract<GlobalGameManager>(),
            Concrete<EditorExtension>(),
            Abstract<NamedObject>(),
            Concrete<Component>(),
            Concrete<TextAsset>(),
            ConcreteWithMode<Shader>(),
            Concrete<ScriptMapper>(),
            Concrete<Mirel::Material>(&Mirel::Material::InitializeClass, &Mirel::Material::CleanupClass),
            Abstract<Texture>(&Texture::InitializeClass, &Texture::CleanupClass),
            Concrete<Texture2D>(),
        };
        s_Classes.insert(s_Classes.end(), own.begin(), own.end());
    }
    StartSceneSuite(s_Classes.data(), s_Classes.size(), registered);
}

Texture2D& HeadlessGLESScene::MakeWhiteTexture()
{
    auto& texture = Produce<Texture2D>();
    EXPECT_TRUE(texture.Resize(2, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    const ColorRGBA32 white[4] = {{255, 255, 255, 255},
                                  {255, 255, 255, 255},
                                  {255, 255, 255, 255},
                                  {255, 255, 255, 255}};
    texture.SetPixels32(0, white, 4);
    // SetPixels32 changes the texture's pixels in memory; Apply sends them on to the GPU, where
    // the draws sample them.
    texture.Apply();
    return texture;
}
