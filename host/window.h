#pragma once
// The window (SDL2): the displayed page with the text layer over it, scaled
// sharply to the window, on a 4:3 monitor by default. Keys go to the
// machine's keyboard; closing the window asks the program to end in order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "host/front_end.h"
#include "host/picture_scaler.h"

namespace host {

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(const Options& options);
    ~WindowFrontEnd() override;

    bool open(machine::Machine& machine, std::string& error) override;
    void close(machine::Machine& machine) override;
    bool usesWallClock() const override { return true; }
    void pump(machine::Machine& machine) override;
    bool waitForInput(machine::Machine& machine, std::int64_t maxWaitNs) override;

    // For tests and figures.
    SDL_Window* window() const { return window_.get(); }
    SDL_Renderer* renderer() const { return renderer_.get(); }
    std::uint64_t presentCount() const { return presents_; }
    bool fullscreen() const;
    // Handle one event as if SDL had delivered it.
    void handleEvent(machine::Machine& machine, const SDL_Event& event);
    // Present now, whatever changed.
    void present(machine::Machine& machine);

private:
    struct SdlVideo;
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };
    struct TextureDeleter {
        void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    };

    bool fitTexture();
    Uint32 textureFormat() const;
    void presentIfDue(machine::Machine& machine);
    void toggleFullscreen();
    int logicalHeight() const;
    int initialScale() const;

    std::unique_ptr<SdlVideo> video_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<SDL_Renderer, RendererDeleter> renderer_;
    std::unique_ptr<SDL_Texture, TextureDeleter> texture_;
    std::vector<std::uint32_t> picture_;
    PictureLayout layout_;
    PictureScaler scaler_;
    std::uint64_t shownGeneration_ = 0;
    bool needsPresent_ = true;
    std::int64_t lastPresentNs_ = 0;
    std::uint64_t presents_ = 0;
};

}  // namespace host
