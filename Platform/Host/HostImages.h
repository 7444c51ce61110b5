#pragma once

#include "Platform/Host/HostApplication.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Images of the application bundle on Linux: PNG files decoded with libpng, the bundle's
// resources ("<bundle>/<name>.<type>") and its asset catalog of named images
// ("<bundle>/Assets/<name>.png"), the image and activity-indicator views, and showing an image as
// the window's picture before anything is rendered (a launch image). Main thread.
namespace Mirel::Host
{

// RGBA8 pixels, rows from the top.
struct Image
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Limits of a PNG the reader accepts: its bytes, each side, and the decoded pixels.
constexpr size_t kMaxPngBytes = 32u << 20;
constexpr uint32_t kMaxPngSide = 8192;
constexpr uint64_t kMaxPngPixels = 16u << 20;

// Decodes any PNG colour type and depth to RGBA8. False, with the reason and the image left empty,
// for bytes that are not a whole PNG within the limits.
bool DecodePng(const uint8_t* bytes, size_t size, Image& image, std::string& error);
// Reads and decodes a file of at most kMaxPngBytes.
bool ReadPngFile(const std::string& path, Image& image, std::string& error);

// A resource or asset name is one file name: no '/', no '\\', no "..", not empty.
bool IsValidBundleResourceName(const std::string& name);
// "<bundle>/<name>.<type>" when it is a regular file; empty otherwise.
std::string PathForBundleResource(const std::string& name, const std::string& type);
// The bundle resource decoded (null when it is missing or cannot be decoded; a damaged file is reported).
std::shared_ptr<const Image> LoadBundleImage(const std::string& name, const std::string& type);
// The asset catalog's image of that name (null when there is none).
std::shared_ptr<const Image> ImageNamed(const std::string& name);

// A view that shows an image, filling its bounds.
class ImageView : public View
{
public:
    std::shared_ptr<const Image> image;
};

// The system's spinning indicator: a style (0 large white, 1 white, 2 grey) and whether it turns.
class ActivityIndicatorView : public View
{
public:
    explicit ActivityIndicatorView(int32_t style) : m_Style(style) {}
    int32_t Style() const { return m_Style; }
    void StartAnimating() { m_Animating = true; }
    void StopAnimating() { m_Animating = false; }
    bool IsAnimating() const { return m_Animating; }

private:
    int32_t m_Style;
    bool m_Animating = false;
};

// Shows the image as the window's picture through the context (made current for the call) into
// the layer's presented image, as a frame of the renderer would be. False without a backend, a
// context or an image.
bool PresentImage(GLContext* context, Layer* layer, const Image& image);

} // namespace Mirel::Host
