#include "host/web/web_front_end.h"

#include <algorithm>

#include <emscripten.h>

#include "host/keys/dom_keys.h"
#include "host/picture/picture.h"
#include "machine/machine.h"

// The web page's side (host/web/web_page.js) lives in Module.crawlersWebPage.

// The next queued keydown: its code and key into the buffers, and bit flags
// (1 present, 2 shift, 4 ctrl, 8 alt, 16 caps lock, 32 repeat); 0 when the
// queue is empty.
// JavaScript inside: not C++ to format.
// clang-format off
EM_JS(int, crawlersTakeKey, (char* code, int codeSize, char* key, int keySize), {
    const event = Module.crawlersWebPage.takeKey();
    if (!event) return 0;
    stringToUTF8(event.code, code, codeSize);
    stringToUTF8(event.key, key, keySize);
    return 1 | (event.shift ? 2 : 0) | (event.ctrl ? 4 : 0) | (event.alt ? 8 : 0) | (event.capsLock ? 16 : 0) |
           (event.repeat ? 32 : 0);
});

// The canvas's size in device pixels; true when it changed since last asked
// (or the web page wants the whole picture again).
EM_JS(int, crawlersCanvasSize, (int* width, int* height), {
    const size = Module.crawlersWebPage.canvasSize();
    HEAP32[width >> 2] = size.width;
    HEAP32[height >> 2] = size.height;
    return size.changed ? 1 : 0;
});

EM_JS(void, crawlersClearCanvas, (), { Module.crawlersWebPage.clear(); });

// Part of an RGBA image of width x height in the module's memory, put on
// the canvas with its origin at (x, y).
EM_JS(void, crawlersPutPixels,
      (const void* rgba, int width, int height, int x, int y, int areaX, int areaY, int areaWidth, int areaHeight), {
          Module.crawlersWebPage.putPixels(HEAPU8, rgba, width, height, x, y, areaX, areaY, areaWidth, areaHeight);
      });

// The run has begun: the web page shows a new-run button when it ends.
EM_JS(void, crawlersStarted, (), { Module.crawlersWebPage.started(); });

// The animation frame the program is on, for the web page's figures and tests.
EM_JS(void, crawlersShowFrame, (int frame), { Module.crawlersWebPage.frame(frame); });

EM_JS(void, crawlersToggleFullscreen, (), { Module.crawlersWebPage.toggleFullscreen(); });
// clang-format on

// A task's worth of yield: the browser paints and runs its events, then the
// program goes on. A message posted to ourselves comes back far sooner than
// the 4 ms a nested timeout is held to.
EM_ASYNC_JS(void, crawlersYield, (), { await Module.crawlersWebPage.yieldToBrowser(); });

// A wait of the program's own (the pace, a pause, the prompt), through the
// web page, which stops a run a new one replaced right there.
EM_ASYNC_JS(void, crawlersSleep, (int ms), { await Module.crawlersWebPage.sleep(ms); });

namespace host {

namespace {

// About one display refresh: the browser gets control at least this often.
constexpr std::int64_t FRAME_INTERVAL_NS = 16'000'000;
constexpr int PUMPS_PER_CLOCK_READ = 16;
constexpr int KEY_TEXT_BYTES = 64;

enum KeyFlag : int {
    KEY_PRESENT = 1,
    KEY_SHIFT = 2,
    KEY_CTRL = 4,
    KEY_ALT = 8,
    KEY_CAPS_LOCK = 16,
    KEY_REPEAT = 32,
};

// 0xAARRGGBB words to the R, G, B, A bytes the canvas reads.
void toCanvasOrder(std::uint32_t* row, int count) {
    for (int i = 0; i < count; ++i) {
        const std::uint32_t w = row[i];
        row[i] = (w & 0xFF00FF00u) | ((w >> 16) & 0xFFu) | ((w & 0xFFu) << 16);
    }
}

}  // namespace

bool WebFrontEnd::onOpen(machine::Machine& machine, std::string&) {
    crawlersStarted();
    lastYieldNs_ = monotonicNs();
    present(machine);
    return true;
}

void WebFrontEnd::onClose(machine::Machine& machine) {
    // What the machine's screen shows at the end: the shut-down cleared it.
    present(machine);
}

std::int64_t WebFrontEnd::monotonicNs() { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

void WebFrontEnd::takeKeys(machine::Machine& machine) {
    char code[KEY_TEXT_BYTES];
    char key[KEY_TEXT_BYTES];
    for (int flags; (flags = crawlersTakeKey(code, KEY_TEXT_BYTES, key, KEY_TEXT_BYTES)) != 0;) {
        DomKeyEvent event;
        event.code = code;
        event.key = key;
        event.shift = (flags & KEY_SHIFT) != 0;
        event.ctrl = (flags & KEY_CTRL) != 0;
        event.alt = (flags & KEY_ALT) != 0;
        event.capsLock = (flags & KEY_CAPS_LOCK) != 0;
        event.repeat = (flags & KEY_REPEAT) != 0;
        if (isFullscreenKey(event)) {
            if (!event.repeat) crawlersToggleFullscreen();
        } else {
            for (const machine::KeyPress& press : translateDomKey(event)) machine.pressKey(press);
        }
    }
}

void WebFrontEnd::present(machine::Machine& machine) {
    int width = 0;
    int height = 0;
    const bool resized = crawlersCanvasSize(&width, &height) != 0;
    if (width <= 0 || height <= 0) return;
    shownGeneration_ = pictureGeneration(machine);
    picture_.update(machine);
    const bool full = needsPresent_ || resized || width != canvasWidth_ || height != canvasHeight_;
    if (full) {
        canvasWidth_ = width;
        canvasHeight_ = height;
        scaled_.fit(width, height, options().aspect, options().scaling);
        pixels_.assign(static_cast<std::size_t>(scaled_.layout().width) * scaled_.layout().height, 0);
        crawlersClearCanvas();
        needsPresent_ = false;
    }
    const PictureLayout& layout = scaled_.layout();
    for (const PixelRect& area : scaled_.update(picture_.argb(), picture_.rowsComposed(),
                                                reinterpret_cast<std::uint8_t*>(pixels_.data()), layout.width * 4)) {
        for (int y = area.y; y < area.y + area.height; ++y) {
            toCanvasOrder(pixels_.data() + static_cast<std::size_t>(y) * layout.width + area.x, area.width);
        }
        crawlersPutPixels(pixels_.data(), layout.width, layout.height, layout.x, layout.y, area.x, area.y, area.width,
                          area.height);
    }
}

void WebFrontEnd::showAndYield(machine::Machine& machine, std::int64_t sleepNs) {
    if (pictureGeneration(machine) != shownGeneration_ || needsPresent_) present(machine);
    crawlersShowFrame(frame_);
    if (sleepNs >= 1'000'000) {
        crawlersSleep(static_cast<int>(sleepNs / 1'000'000));
    } else {
        crawlersYield();
    }
    lastYieldNs_ = monotonicNs();
    // A resized canvas is drawn again whole at the next frame.
    int width = 0;
    int height = 0;
    if (crawlersCanvasSize(&width, &height) != 0 || width != canvasWidth_ || height != canvasHeight_) {
        needsPresent_ = true;
    }
    takeKeys(machine);
}

// The browser's clock costs more than a pump does (flat out, reading it at
// every pump was some 45 % of the time): it is read every so many pumps,
// which at the slowest still comes round well within a frame interval.
void WebFrontEnd::onPump(machine::Machine& machine) {
    if (++pumpsUnclocked_ < PUMPS_PER_CLOCK_READ) return;
    pumpsUnclocked_ = 0;
    if (monotonicNs() - lastYieldNs_ >= FRAME_INTERVAL_NS) showAndYield(machine, 0);
}

bool WebFrontEnd::onWait(machine::Machine& machine, std::int64_t maxWaitNs) {
    if (machine.quitRequested()) return false;
    showAndYield(machine, std::clamp<std::int64_t>(maxWaitNs, 0, FRAME_INTERVAL_NS));
    return true;
}

// The wait just gave the browser its turn: no other is due.
bool WebFrontEnd::onWaited(machine::Machine& machine, bool) { return !machine.quitRequested(); }

}  // namespace host
