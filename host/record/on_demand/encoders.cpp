// The encoders of the native program, each a module of its own loaded at the
// first --record of its format: a run that records nothing, or records a
// GIF, maps none of FFmpeg's libraries. A module that is not there makes
// --record fail with the reason, as a failed encoder does.
#include <memory>
#include <string>

#include "host/io/modules/module.h"
#include "host/record/gif_encoder.h"
#include "host/record/video_encoder.h"
#include "host/record/webp_encoder.h"

namespace host {

namespace {

std::unique_ptr<FrameEncoder> loadAndMake(const char* module, const char* symbol, const RecordSettings& settings,
                                          OutputFile& file, std::string& error) {
    const void* found = moduleSymbol(module, symbol, error);
    if (!found) return nullptr;
    return (*static_cast<const FrameEncoderMaker*>(found))(settings, file, error);
}

}  // namespace

std::unique_ptr<FrameEncoder> makeGifEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    return loadAndMake("record_gif", "crawlers_gif_encoder", settings, file, error);
}

std::unique_ptr<FrameEncoder> makeWebpEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    return loadAndMake("record_webp", "crawlers_webp_encoder", settings, file, error);
}

std::unique_ptr<FrameEncoder> makeVideoEncoder(const RecordSettings& settings, OutputFile& file, std::string& error) {
    return loadAndMake("record_video", "crawlers_video_encoder", settings, file, error);
}

std::string takeVideoLibraryMessages() {
    // Nothing was said before the module was loaded; never load it to ask.
    if (!moduleLoaded("record_video")) return {};
    std::string unused;
    const void* take = moduleSymbol("record_video", "crawlers_video_messages", unused);
    if (!take) return {};
    using Take = std::string (*)();
    return (*static_cast<const Take*>(take))();
}

}  // namespace host
