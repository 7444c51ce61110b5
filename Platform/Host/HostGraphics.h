#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// The platform's drawing objects in place of the phone's GL ES context and its layer: rendering
// contexts over EGL (in an SDL window when there is a display, on Mesa's surfaceless platform
// otherwise) and the drawable layer that a screen renderbuffer takes its storage from.
// Main thread only.
namespace Mirel::Host
{

// OpenGL ES API generations a context can be made for.
enum GLContextAPI : int32_t
{
    kGLContextAPIES2 = 2,
    kGLContextAPIES3 = 3,
};

// A rendering context. Contexts made with a share parent share its textures and renderbuffers
// (never framebuffers, which stay with the context that made them).
class GLContext;

// Null when the platform has no graphics or cannot make a context of that API.
GLContext* CreateGLContext(int32_t api, GLContext* shareParent);
void DestroyGLContext(GLContext* context);
int32_t GetGLContextAPI(const GLContext* context);
GLContext* GetGLContextShareParent(const GLContext* context);

// Makes the context current (null: none). False when the platform refused.
bool SetCurrentGLContext(GLContext* context);
GLContext* GetCurrentGLContext();

// The drawable layer of a view: what the screen sees. Its pixel size follows the view's size
// times its scale; the storage of the screen renderbuffer comes from it, and presenting shows
// that renderbuffer's image (in the window; headless, kept as read-back pixels when the host was
// started to read frames back).
class Layer
{
public:
    uint32_t PixelWidth() const { return m_PixelWidth; }
    uint32_t PixelHeight() const { return m_PixelHeight; }
    void SetPixelSize(uint32_t width, uint32_t height)
    {
        m_PixelWidth = width;
        m_PixelHeight = height;
    }

    bool opaque = false;
    bool retainedBacking = false;

    // The last presented image, RGBA8 rows from the bottom up (empty unless frames are read back),
    // its size, and how many presents there were.
    const std::vector<uint8_t>& PresentedPixels() const { return m_Presented; }
    uint32_t PresentedWidth() const { return m_PresentedWidth; }
    uint32_t PresentedHeight() const { return m_PresentedHeight; }
    uint64_t PresentCount() const { return m_PresentCount; }

private:
    friend bool PresentRenderbuffer(GLContext*, Layer*, uint32_t);
    friend bool RenderbufferStorageFromDrawable(GLContext*, Layer*);
    friend bool PresentImage(GLContext*, Layer*, const struct Image&);
    uint32_t m_PixelWidth = 0;
    uint32_t m_PixelHeight = 0;
    uint32_t m_StorageWidth = 0;
    uint32_t m_StorageHeight = 0;
    std::vector<uint8_t> m_Presented;
    uint32_t m_PresentedWidth = 0;
    uint32_t m_PresentedHeight = 0;
    uint64_t m_PresentCount = 0;
};

// Gives the bound GL_RENDERBUFFER RGBA8 storage of the layer's pixel size (null layer: detaches,
// leaving no storage). The context must be current.
bool RenderbufferStorageFromDrawable(GLContext* context, Layer* layer);

// Shows the image of the given colour renderbuffer: blitted into the window and swapped, or read
// back into the layer when headless and frames are read back. The GL framebuffer bindings are left as they were.
bool PresentRenderbuffer(GLContext* context, Layer* layer, uint32_t renderbuffer);

// An OpenGL ES or extension entry point by name (null when there is none).
void* GetGLProcAddress(const char* name);

// The extension string of the current context names the extension (whole-word match).
bool CurrentContextHasGLExtension(const char* name);

} // namespace Mirel::Host
