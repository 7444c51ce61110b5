/*
 * Turns PNG bytes into RGBA8 images, finds image files in the bundle by checked names, and shows
 * an image through the backend. Loading runs from LoadBundleImage or ImageNamed through
 * ReadPngFile to DecodePng, which sets up libpng and leaves the decoding to DecodeRows. libpng
 * reports an error by a long jump, with its text carried in a PngFailure; the loaders turn a
 * failed read into a report and a null pointer. PresentImage stands apart: it uploads the pixels
 * to a temporary texture and then restores the bindings it changed.
 */
#include "Platform/Host/HostImages.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Platform/Host/HostBackend.h"
#include "Platform/Host/HostGLES.h"
#include "Platform/Host/ReportHandler.h"

#include <png.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace Mirel::Host
{
namespace
{

// A read cursor over bytes it does not own. The position stays at or below the size, so size -
// position cannot wrap around.
struct PngSource
{
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

struct PngFailure
{
    char message[256] = "not a PNG";
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // Compares with what is left, since position + count could overflow. With 90 of 100 bytes
    // read, a request for 12 ends the decoding here: png_error does not return.
    if (count > source->size - source->position)
        png_error(png, "the PNG ends early");
    std::memcpy(out, source->bytes + source->position, count);
    source->position += count;
}

void OnPngError(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    // Copied into the caller's struct so that the text outlasts the jump; it is cut at 255
    // characters.
    std::snprintf(failure->message, sizeof(failure->message), "%s", message != nullptr ? message : "PNG error");
    // libpng does not allow an error handler to return. During decoding the jump lands at the
    // setjmp in DecodeRows.
    png_longjmp(png, 1);
}

// Passing an empty handler keeps libpng from using its default one, which prints warnings to
// stderr.
void OnPngWarning(png_structp, png_const_charp) {}

bool IsRegularFile(const std::string& path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string BundleRoot()
{
    const char* bundle = GetBundlePath();
    return bundle != nullptr ? bundle : ".";
}

// Decodes into rows that the caller owns; kept apart from DecodePng so that no object with a
// destructor lives in the frame that libpng's error return jumps into.
bool DecodeRows(png_structp png, png_infop info, PngSource& source, Image& image, std::vector<png_bytep>& rows,
                PngFailure& failure)
{
    // Gives 0 on the first pass and nonzero when OnPngError jumps back. The pixels and rows belong
    // to callers further up, so their destructors still run after a jump.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_read_fn(png, &source, &ReadFromMemory);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    // Ancillary chunks (text, profiles) are bounded too, so that a file cannot make the reader
    // allocate past its own size.
    png_set_chunk_cache_max(png, 128);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    // The side limit alone would let through 8192 x 8192 = 67,108,864 pixels; the area limit of
    // 16,777,216 stops at 8192 x 2048 or 4096 x 4096. The product is taken in 64 bits so that it
    // cannot wrap.
    if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide ||
        static_cast<uint64_t>(width) * height > kMaxPngPixels)
    {
        std::snprintf(failure.message, sizeof(failure.message), "PNG of %ux%u pixels is too large",
                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        return false;
    }
    // From here the transforms bring each colour type to four 8-bit channels: a 4-bit grey image,
    // for example, is widened to 8 bits, turned into RGB and given an alpha byte.
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    // Turns a transparent colour or the palette's alpha entries into an alpha channel; otherwise
    // those pixels would come out opaque.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    // Applies just to pixels without alpha, which become opaque; an existing alpha channel is
    // kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Has to precede png_read_update_info, so that png_read_image can run the several passes of an
    // interlaced file.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below allow exactly 4 bytes a pixel, 400 for a width of 100; a longer row
    // would be written past its end.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4)
    {
        std::snprintf(failure.message, sizeof(failure.message), "unexpected PNG row layout");
        return false;
    }
    image.width = width;
    image.height = height;
    image.pixels.resize(static_cast<size_t>(width) * height * 4);
    rows.resize(height);
    // The rows point into the pixel buffer, so it must have its final size before this loop and
    // must not be resized until reading ends.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = image.pixels.data() + static_cast<size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    // Reads on to the closing chunk, so a file cut off after its last pixel row still fails.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool DecodePng(const uint8_t* bytes, size_t size, Image& image, std::string& error)
{
    image = Image();
    if (bytes == nullptr || size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
    {
        error = "not a PNG";
        return false;
    }
    if (size > kMaxPngBytes)
    {
        error = "PNG larger than 32 MiB";
        return false;
    }
    // libpng keeps the addresses of this struct and of the source below, so both must live until
    // the read struct is destroyed.
    PngFailure failure;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, &OnPngError, &OnPngWarning);
    if (png == nullptr)
    {
        error = "out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "out of memory";
        return false;
    }
    PngSource source{bytes, size, 0};
    std::vector<png_bytep> rows;
    const bool ok = DecodeRows(png, info, source, image, rows, failure);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok)
    {
        // A failure midway can leave a sized, partly filled image; the caller gets an empty one.
        image = Image();
        error = failure.message;
    }
    return ok;
}

bool ReadPngFile(const std::string& path, Image& image, std::string& error)
{
    image = Image();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = "cannot open " + path;
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        // Checked before the append, so the vector never holds more than the limit: exactly
        // 33,554,432 bytes pass, one more fails.
        if (bytes.size() + got > kMaxPngBytes)
        {
            std::fclose(file);
            error = "PNG larger than 32 MiB";
            return false;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // fread returns 0 at the end of the file and on an error alike; the stream must be asked which
    // before it is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        error = "cannot read " + path;
        return false;
    }
    return DecodePng(bytes.data(), bytes.size(), image, error);
}

bool IsValidBundleResourceName(const std::string& name)
{
    // Keeps a lookup inside its directory: "icon@2x" passes, "a/b" and even "a..b" fail. The NUL
    // test is needed because c_str() ends at the first NUL, so the opened file would differ from
    // the checked name.
    return !name.empty() && name.size() <= 255 && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string PathForBundleResource(const std::string& name, const std::string& type)
{
    if (!IsValidBundleResourceName(name) || (!type.empty() && !IsValidBundleResourceName(type)))
        return std::string();
    // An empty type leaves out the dot too: "Default" with "png" gives "Default.png", with no type
    // just "Default".
    const std::string path = BundleRoot() + "/" + name + (type.empty() ? "" : "." + type);
    return IsRegularFile(path) ? path : std::string();
}

std::shared_ptr<const Image> LoadBundleImage(const std::string& name, const std::string& type)
{
    const std::string path = PathForBundleResource(name, type);
    if (path.empty())
        return nullptr;
    auto image = std::make_shared<Image>();
    std::string error;
    if (!ReadPngFile(path, *image, error))
    {
        Report(ReportSeverity::Error, "Image %s cannot be shown: %s\n", path.c_str(), error.c_str());
        return nullptr;
    }
    return image;
}

std::shared_ptr<const Image> ImageNamed(const std::string& name)
{
    if (!IsValidBundleResourceName(name))
        return nullptr;
    const std::string path = BundleRoot() + "/Assets/" + name + ".png";
    if (!IsRegularFile(path))
        return nullptr;
    auto image = std::make_shared<Image>();
    std::string error;
    if (!ReadPngFile(path, *image, error))
    {
        Report(ReportSeverity::Error, "Image %s cannot be shown: %s\n", path.c_str(), error.c_str());
        return nullptr;
    }
    return image;
}

bool PresentImage(GLContext* context, Layer* layer, const Image& image)
{
    Detail::Backend* backend = Detail::GetBackend();
    // The pixel count must match the size, because the flip and the upload both read width *
    // height * 4 bytes.
    if (backend == nullptr || context == nullptr || layer == nullptr || image.width == 0 || image.height == 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4)
        return false;
    GLContext* previous = GetCurrentGLContext();
    if (!SetCurrentGLContext(context))
        return false;
    // GL's first row is the bottom one: the image goes up flipped, so that it shows upright.
    std::vector<uint8_t> flipped(image.pixels.size());
    const size_t stride = static_cast<size_t>(image.width) * 4;
    for (uint32_t y = 0; y < image.height; ++y)
        std::memcpy(flipped.data() + (image.height - 1 - y) * stride, image.pixels.data() + y * stride, stride);
    GLint readBinding = 0, drawBinding = 0, textureBinding = 0, unpackAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &textureBinding);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    GLuint texture = 0, framebuffer = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The rows are packed without gaps. At an alignment of 8, a row of 3 pixels (12 bytes) would
    // be read as 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(image.width), static_cast<GLsizei>(image.height), 0,
                 GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    bool ok = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok)
    {
        // The size comes from the image, so the layer needs no renderbuffer storage, and its
        // recorded storage size stays as it was.
        ok = backend->Present(image.width, image.height, layer->m_Presented);
        layer->m_PresentedWidth = image.width;
        layer->m_PresentedHeight = image.height;
        ++layer->m_PresentCount;
        Detail::NotePresent();
    }
    // The bindings and temporary objects are this context's, so they are restored and deleted
    // before the previous context returns.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    glDeleteFramebuffers(1, &framebuffer);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureBinding));
    glDeleteTextures(1, &texture);
    SetCurrentGLContext(previous);
    return ok;
}

} // namespace Mirel::Host
