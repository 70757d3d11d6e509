/*
 * Writes a picture as a PNG file and holds the one picture of a run that is to be written. The
 * class composes the machine's screen into a single buffer, and kept_ records whether that buffer
 * already holds a picture to preserve. Writing takes the kept picture, or composes the current
 * screen if there is none, and passes it to the PNG function, which converts it to RGB, encodes it
 * and commits the file last.
 */
#include "host/script/screenshot.h"

#include <cstdio>

// The browser build has no libpng: it refuses --screenshot before a run.
#if CRAWLERS_HAVE_PNG
#include <png.h>
#endif

#include "host/io/output_file.h"
#include "host/io/quoted.h"
#include "host/picture/picture.h"

namespace host {

#if CRAWLERS_HAVE_PNG
namespace {

// Owns both libpng structures. info stays null if either creation fails, so testing info alone is
// enough; copying is deleted because two owners would free the same structures.
struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngWriter() {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        if (png) info = png_create_info_struct(png);
    }
    ~PngWriter() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
};

// Kept apart from the objects with destructors: libpng reports errors by
// longjmp.
bool encode(PngWriter& writer, std::FILE* file, const std::vector<png_byte>& rgb, int width, int height) {
    // setjmp returns 0 when called directly; a libpng error in any call below lands here again
    // with another value. It must therefore come before those calls.
    if (setjmp(png_jmpbuf(writer.png))) return false;
    png_init_io(writer.png, file);
    png_set_IHDR(writer.png, writer.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(writer.png, writer.info);
    for (int y = 0; y < height; ++y) {
        png_write_row(writer.png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(writer.png, nullptr);
    return true;
}

}  // namespace

bool writePng(const std::string& path, std::span<const std::uint32_t> argb, int width, int height, std::string& error) {
    // A longer span is accepted and cut to the picture: 640 x 400 takes 256,000 pixels and 768,000
    // RGB bytes.
    if (argb.size() < static_cast<std::size_t>(width) * height) {
        error = "picture too small";
        return false;
    }
    std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
    argbToRgb(argb.first(static_cast<std::size_t>(width) * height), rgb);
    // Whole or not at all: an older picture stays until the new one is done.
    OutputFile file;
    if (!file.open(path, error)) return false;
    PngWriter writer;
    if (!writer.info || !encode(writer, file.stream(), rgb, width, height)) {
        error = "cannot write " + pathForMessage(path) + ": PNG encoding failed";
        return false;
    }
    return file.commit(error);
}

#else
bool writePng(const std::string& path, std::span<const std::uint32_t>, int, int, std::string& error) {
    error = "cannot write " + pathForMessage(path) + ": this build has no PNG support";
    return false;
}
#endif

Screenshot::Screenshot(const machine::Machine& machine)
    : machine_(machine), picture_(static_cast<std::size_t>(PICTURE_WIDTH) * PICTURE_HEIGHT) {}

// Replaces any picture kept earlier, so the last call wins, unlike programEnding.
void Screenshot::keep() {
    composePicture(machine_, picture_);
    kept_ = true;
}

void Screenshot::programEnding() {
    if (kept_) return;
    composePicture(machine_, picture_);
    kept_ = true;
}

const std::vector<std::uint32_t>& Screenshot::picture() {
    // kept_ stays false here, so each call composes the screen afresh until a picture is kept.
    if (!kept_) composePicture(machine_, picture_);
    return picture_;
}

bool Screenshot::write(const std::string& path, std::string& error) {
    return writePng(path, picture(), PICTURE_WIDTH, PICTURE_HEIGHT, error);
}

}  // namespace host
