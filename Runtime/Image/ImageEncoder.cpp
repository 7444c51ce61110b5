/*
 * Encodes an image as PNG or JPEG into a byte array through libpng and libjpeg. Both paths first
 * bring the image into a format the library takes, then write its rows from last to first, because
 * row 0 is the bottom row in memory and the top row in the file. Output callbacks append the
 * compressed bytes behind whatever the array already holds. A library error jumps back into the
 * write helper, which returns false; bytes appended until then stay in the array.
 */
#include "Runtime/Image/ImageEncoder.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Image/TextureFormat.h"

#include <png.h>
// jpeglib.h needs size_t and FILE declared first.
#include <cstdio>
#include <jpeglib.h>
// After jpeglib.h: the error codes and ERREXIT.
#include <jerror.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

// As in the decoders, the functions that set a jump point hold only plain values across it.

namespace
{
const char kPngVersion[] = "1.6.10";
constexpr size_t kJpegBufferSize = 65535;

// Output arrays grow by half their capacity at least, so that many small appends stay linear.
void AppendBytes(dynamic_array<uint8_t>& output, const void* data, size_t count)
{
    // With 4000 bytes in a capacity of 4096, adding 200 needs 4200 and reserves 4096 + 2048 =
    // 6144.
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
        output.reserve(std::max(needed, output.capacity() + output.capacity() / 2));
    output.append(static_cast<const uint8_t*>(data), count);
}

// The image itself when it is already in format, else a converted copy it owns.
class ImageInFormat
{
public:
    // A matching image becomes a view of the caller's pixels, which must outlive this object. A
    // converted copy is marked as owned, since ImageBuffer frees nothing by itself.
    ImageInFormat(const ImageReference& image, int32_t format)
    {
        if (image.GetFormat() == format)
        {
            m_Image.Init(image.GetWidth(), image.GetHeight(), image.GetRowBytes(), format, image.GetImageData());
            return;
        }
        m_Owned = true;
        m_Image.Reformat(image.GetWidth(), image.GetHeight(), format, true);
        m_Image.CopyFrom(image, false, kImageCopyConvert);
    }
    ~ImageInFormat()
    {
        if (m_Owned)
            m_Image.FreePixels();
    }
    ImageInFormat(const ImageInFormat&) = delete;
    ImageInFormat& operator=(const ImageInFormat&) = delete;

    const ImageBuffer& Get() const { return m_Image; }

private:
    ImageBuffer m_Image;
    bool m_Owned = false;
};

void PngWriteToOutput(png_structp png, png_bytep data, size_t count)
{
    AppendBytes(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, count);
}

// Without a flush function libpng would fall back to its own, which treats the io pointer as a
// FILE.
void PngFlushNothing(png_structp) {}

bool PngWriteImage(png_structp png, png_infop info, const ImageBuffer& image, dynamic_array<uint8_t>& output)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &output, PngWriteToOutput, PngFlushNothing);
    png_set_compression_level(png, 1);
    const bool rgb = image.GetFormat() == kTexFormatRGB24;
    // A negative size becomes 0, which libpng rejects with an error, rather than a huge unsigned
    // number.
    png_set_IHDR(png, info, png_uint_32(std::max(image.GetWidth(), 0)), png_uint_32(std::max(image.GetHeight(), 0)),
                 8, rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // An image without pixels (a size the converter could not hold) has nothing to write.
    if (image.GetImageData() == nullptr)
        png_error(png, "Image has no pixels");
    for (int32_t y = image.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image.GetRowPtr(y));
    png_write_end(png, info);
    return true;
}

struct JpegErrorManager
{
    jpeg_error_mgr library;
    jmp_buf jump;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// library comes first so that the callbacks can cast info->dest to this struct and reach output
// and buffer.
struct JpegDestination
{
    jpeg_destination_mgr library;
    dynamic_array<uint8_t>* output;
    JOCTET* buffer;
};

void JpegInitDestination(j_compress_ptr info)
{
    JpegDestination& destination = *reinterpret_cast<JpegDestination*>(info->dest);
    destination.library.next_output_byte = destination.buffer;
    destination.library.free_in_buffer = kJpegBufferSize;
}

boolean JpegEmptyOutputBuffer(j_compress_ptr info)
{
    JpegDestination& destination = *reinterpret_cast<JpegDestination*>(info->dest);
    // libjpeg expects the entire buffer to be taken here whatever free_in_buffer says, so the full
    // size is used and not the difference.
    AppendBytes(*destination.output, destination.buffer, kJpegBufferSize);
    destination.library.next_output_byte = destination.buffer;
    destination.library.free_in_buffer = kJpegBufferSize;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info)
{
    JpegDestination& destination = *reinterpret_cast<JpegDestination*>(info->dest);
    // Only the used part is left to write: 60000 bytes free means 65535 - 60000 = 5535 to append.
    // jpeg_finish_compress makes this call, so an encode that fails earlier does not get it.
    AppendBytes(*destination.output, destination.buffer, kJpegBufferSize - destination.library.free_in_buffer);
}

bool JpegWriteImage(jpeg_compress_struct& info, JpegErrorManager& error, JpegDestination& destination,
                    const ImageBuffer& image, int32_t quality)
{
    if (setjmp(error.jump))
        return false;
    jpeg_create_compress(&info);
    // Set after jpeg_create_compress, which zeroes the struct except for err and the client data.
    info.dest = &destination.library;
    info.image_width = JDIMENSION(std::max(image.GetWidth(), 0));
    info.image_height = JDIMENSION(std::max(image.GetHeight(), 0));
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Bases its choices on in_color_space, so that has to be set first.
    jpeg_set_defaults(&info);
    // FALSE lets quantisation entries exceed 255: at quality 5 the scale is 5000 / 5 = 1000
    // percent, so a base entry of 99 becomes 990.
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    if (image.GetImageData() == nullptr)
        ERREXIT(&info, JERR_EMPTY_IMAGE);
    for (int32_t y = image.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = image.GetRowPtr(y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    // The copy is held here and not in PngWriteImage, so that a jump within that function cannot
    // skip its destructor.
    const ImageInFormat source(image, HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24);
    output.reserve(std::max<size_t>(output.capacity(), 4096));
    png_structp png = png_create_write_struct(kPngVersion, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool written = info != nullptr && PngWriteImage(png, info, source.Get(), output);
    if (png != nullptr)
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    return written && !output.empty();
}

bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality)
{
    const ImageInFormat source(image, kTexFormatRGB24);
    jpeg_compress_struct info;
    JpegErrorManager error;
    JpegDestination destination;
    // Zeroed so that jpeg_destroy_compress below finds no memory manager and does nothing if
    // jpeg_create_compress failed early.
    std::memset(&info, 0, sizeof(info));
    std::memset(&error, 0, sizeof(error));
    std::memset(&destination, 0, sizeof(destination));
    info.err = jpeg_std_error(&error.library);
    error.library.error_exit = JpegErrorExit;
    destination.library.init_destination = JpegInitDestination;
    destination.library.empty_output_buffer = JpegEmptyOutputBuffer;
    destination.library.term_destination = JpegTermDestination;
    destination.output = &output;
    // Allocated outside JpegWriteImage, so that success and failure both reach the free below.
    destination.buffer = static_cast<JOCTET*>(MIREL_MALLOC(kMemTempAlloc, kJpegBufferSize));
    const bool written = JpegWriteImage(info, error, destination, source.Get(), quality);
    jpeg_destroy_compress(&info);
    MIREL_FREE(kMemTempAlloc, destination.buffer);
    return written && !output.empty();
}

// The file is written only once the whole image is encoded, so an encoding failure leaves path
// untouched.
bool WriteImageAsPNGFile(const ImageReference& image, const char* path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
