#pragma once
// The Windows window: the displayed page with the text layer over it,
// scaled as --scaling says (the same scaler and layout as the Linux window)
// into a DIB section and blitted where it changed; 4:3 by default,
// full screen on Alt+Enter or F11. Keys go to the machine's keyboard by
// virtual-key code and WM_CHAR; closing the window asks the program to end
// in order.
//
// As a screensaver (--root: Windows' /s) it covers every monitor and ends
// at a key, a click or a mouse move; drawing into a window by id (/p HWND,
// --window-id) it is a child of that window (under wine, which shows no
// child of another process's window, it draws in that window itself) and
// ends with it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/front_end/front_end.h"
#include "host/keys/win32_keys.h"
#include "host/picture/live_picture.h"
#include "host/picture/scaled_picture.h"

namespace host::win32 {

class WindowFrontEnd : public FrontEnd {
public:
    explicit WindowFrontEnd(const Options& options);
    ~WindowFrontEnd() override;

    bool usesWallClock() const override { return true; }

    // The window procedure's work, for the window `hwnd` of ours.
    std::intptr_t handleMessage(void* hwnd, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

private:
    struct Surface;

    bool onOpen(machine::Machine& machine, std::string& error) override;
    void onClose(machine::Machine& machine) override;
    void onPump(machine::Machine& machine) override;
    bool onWait(machine::Machine& machine, std::int64_t maxWaitNs) override;
    void onNextRun(machine::Machine& next) override;

    bool openSurface(void* parent, int x, int y, int width, int height, unsigned long style, unsigned long exStyle,
                     std::string& error);
    void present();
    void presentIfDue();
    // Draws what changed (all of it when `full`); false when the surface
    // has nothing to draw on.
    bool paint(Surface& surface, bool full);
    void toggleFullscreen();
    void destroySurfaces();
    void keyDown(std::uintptr_t virtualKey, std::intptr_t lParam);
    void character(std::uint16_t unit);
    void endScreensaver();

    std::vector<std::unique_ptr<Surface>> surfaces_;
    machine::Machine* machine_ = nullptr;  // the run's, while open
    LivePicture picture_;
    std::uint64_t shownGeneration_ = 0;
    bool needsPresent_ = true;
    std::int64_t lastPresentNs_ = 0;
    std::int64_t lastEventPumpNs_ = 0;
    // The last key went down as a PC-9801 key: the text it types is not
    // typed again.
    bool lastKeyMapped_ = false;
    Utf16Characters units_;
    // Full screen by Alt+Enter or F11: where the window was before.
    bool fullscreen_ = false;
    long savedStyle_ = 0;
    int savedRect_[4] = {};
    // The screensaver's first mouse position: moving away from it ends.
    bool mouseKnown_ = false;
    int mouseX_ = 0;
    int mouseY_ = 0;
};

}  // namespace host::win32
