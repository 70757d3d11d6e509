#include "host/win32/window.h"

#include <algorithm>
#include <cstdio>

#include <windows.h>

#include "host/io/termination_signals.h"
#include "host/picture/picture.h"
#include "machine/machine.h"

namespace host::win32 {

namespace {

constexpr std::int64_t MIN_PRESENT_INTERVAL_NS = 16'000'000;  // about 60 a second
// Asking for messages costs a round trip (to wine's server, too); the
// program pumps far more often than a person can type.
constexpr std::int64_t EVENT_PUMP_INTERVAL_NS = 5'000'000;
constexpr std::int64_t MAX_WAIT_MS = 50;
// The screensaver ends when the mouse moves further than a nudge of the desk.
constexpr int MOUSE_SLACK = 4;
constexpr const wchar_t* WINDOW_CLASS = L"crawlers";

HWND asHwnd(void* hwnd) { return static_cast<HWND>(hwnd); }

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* frontEnd = reinterpret_cast<WindowFrontEnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (frontEnd == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
    return frontEnd->handleMessage(hwnd, message, wParam, lParam);
}

bool registerClass() {
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = windowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
        windowClass.lpszClassName = WINDOW_CLASS;
        return RegisterClassExW(&windowClass) != 0;
    }();
    return registered;
}

bool underWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::string lastError() {
    char text[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0, text,
                   sizeof text, nullptr);
    std::string message(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(GetLastError()) : message;
}

}  // namespace

// One window of ours and the scaled picture it shows.
struct WindowFrontEnd::Surface {
    HWND hwnd = nullptr;
    HDC memory = nullptr;
    HBITMAP dib = nullptr;
    HGDIOBJ previous = nullptr;
    std::uint8_t* bits = nullptr;
    int clientWidth = -1;
    int clientHeight = -1;
    ScaledPicture scaled;
    bool full = true;
    bool owned = true;  // ours to destroy; not the preview's window

    ~Surface() {
        releaseDib();
        if (memory) DeleteDC(memory);
        if (hwnd && owned) DestroyWindow(hwnd);
    }
    void releaseDib() {
        if (dib) {
            SelectObject(memory, previous);
            DeleteObject(dib);
            dib = nullptr;
            bits = nullptr;
        }
    }
    // Fits the picture to the window's client area as the Linux window
    // does: a DIB section of the scaled picture's size there, rows top
    // down, the same 0x00RRGGBB words. True when it was fitted again (the
    // bars and a new DIB section to draw whole).
    bool fit(Aspect aspect, Scaling scaling) {
        RECT client{};
        GetClientRect(hwnd, &client);
        if (client.right == clientWidth && client.bottom == clientHeight && dib) return false;
        clientWidth = client.right;
        clientHeight = client.bottom;
        releaseDib();
        scaled.fit(std::max(clientWidth, 1), std::max(clientHeight, 1), aspect, scaling);
        if (!memory) memory = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = scaled.layout().width;
        info.bmiHeader.biHeight = -scaled.layout().height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        dib = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        if (!dib) return true;
        bits = static_cast<std::uint8_t*>(pixels);
        previous = SelectObject(memory, dib);
        return true;
    }
};

WindowFrontEnd::WindowFrontEnd(const Options& options) : FrontEnd(options) {}

WindowFrontEnd::~WindowFrontEnd() { destroySurfaces(); }

bool WindowFrontEnd::openSurface(void* parent, int x, int y, int width, int height, unsigned long style,
                                 unsigned long exStyle, std::string& error) {
    auto surface = std::make_unique<Surface>();
    surface->hwnd = CreateWindowExW(exStyle, WINDOW_CLASS, L"crawlers", style, x, y, width, height, asHwnd(parent),
                                    nullptr, GetModuleHandleW(nullptr), this);
    if (!surface->hwnd) {
        error = "cannot open a window: " + lastError();
        return false;
    }
    surfaces_.push_back(std::move(surface));
    return true;
}

bool WindowFrontEnd::onOpen(machine::Machine& machine, std::string& error) {
    machine_ = &machine;
    // Real pixels, not a blurred enlargement on a high-DPI screen.
    SetProcessDPIAware();
    if (!registerClass()) {
        error = "cannot open a window: " + lastError();
        return false;
    }
    if (options().windowId) {
        // The screensaver's preview: a child filling the window given.
        const HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*options().windowId));
        if (!IsWindow(parent)) {
            char id[16];
            std::snprintf(id, sizeof id, "%u", static_cast<unsigned>(*options().windowId));
            error = std::string("cannot draw in window ") + id + ": there is no such window";
            return false;
        }
        if (underWine()) {
            // Drawn straight into it: wine shows no child window of another
            // process's window.
            auto surface = std::make_unique<Surface>();
            surface->hwnd = parent;
            surface->owned = false;
            surfaces_.push_back(std::move(surface));
        } else {
            // A child filling it, as the settings dialog expects: it closes
            // the child to stop the preview.
            RECT client{};
            GetClientRect(parent, &client);
            if (!openSurface(parent, 0, 0, client.right, client.bottom, WS_CHILD | WS_VISIBLE, 0, error)) return false;
        }
    } else if (options().root) {
        // The screensaver proper: every monitor, above everything.
        std::vector<RECT> monitors;
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR, HDC, LPRECT rect, LPARAM list) {
                reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&monitors));
        if (monitors.empty())
            monitors.push_back(RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
        for (const RECT& m : monitors) {
            if (!openSurface(nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top, WS_POPUP | WS_VISIBLE,
                             WS_EX_TOPMOST, error)) {
                destroySurfaces();
                return false;
            }
        }
        ShowCursor(FALSE);
        SetForegroundWindow(surfaces_.front()->hwnd);
        SetFocus(surfaces_.front()->hwnd);
    } else {
        // --scale, or the largest whole multiple that fits the work area
        // with a margin, as the Linux window picks it.
        const int height = options().aspect == Aspect::Square ? PICTURE_HEIGHT : FOUR_THREE_HEIGHT;
        RECT work{};
        const bool known = SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) && work.right > work.left;
        const int usableW = work.right - work.left;
        const int usableH = work.bottom - work.top;
        int scale = 1;
        if (options().scale > 0) {
            scale = known ? std::clamp(std::min(usableW / PICTURE_WIDTH, usableH / height), 1, options().scale)
                          : options().scale;
        } else if (known) {
            while (PICTURE_WIDTH * (scale + 1) <= usableW * 9 / 10 && height * (scale + 1) <= usableH * 9 / 10) {
                ++scale;
            }
        }
        RECT frame{0, 0, PICTURE_WIDTH * scale, height * scale};
        AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
        const int width = frame.right - frame.left;
        const int outer = frame.bottom - frame.top;
        const int x = known ? work.left + std::max(0, (usableW - width) / 2) : CW_USEDEFAULT;
        const int y = known ? work.top + std::max(0, (usableH - outer) / 2) : CW_USEDEFAULT;
        if (!openSurface(nullptr, x, y, width, outer, WS_OVERLAPPEDWINDOW, 0, error)) return false;
        // Started from Explorer, the program has a console of its own that
        // would only stand empty beside the window (the window shows the
        // text screen, reports included): it goes. One shared with a shell
        // stays.
        if (DWORD processes[2]; GetConsoleProcessList(processes, 2) == 1) FreeConsole();
        ShowWindow(surfaces_.front()->hwnd, SW_SHOW);
        SetForegroundWindow(surfaces_.front()->hwnd);
        if (options().fullscreen) toggleFullscreen();
    }
    present();
    return true;
}

void WindowFrontEnd::destroySurfaces() {
    if (options().root && !surfaces_.empty()) ShowCursor(TRUE);
    // Messages for a window going away must not reach a front end that is.
    for (auto& surface : surfaces_) {
        if (surface->hwnd && surface->owned) SetWindowLongPtrW(surface->hwnd, GWLP_USERDATA, 0);
    }
    surfaces_.clear();
}

void WindowFrontEnd::onClose(machine::Machine&) {
    destroySurfaces();
    machine_ = nullptr;
}

void WindowFrontEnd::onNextRun(machine::Machine& next) {
    machine_ = &next;
    picture_ = LivePicture();
    needsPresent_ = true;
}

void WindowFrontEnd::toggleFullscreen() {
    if (surfaces_.empty()) return;
    const HWND hwnd = surfaces_.front()->hwnd;
    if (!fullscreen_) {
        RECT rect{};
        GetWindowRect(hwnd, &rect);
        savedRect_[0] = rect.left;
        savedRect_[1] = rect.top;
        savedRect_[2] = rect.right - rect.left;
        savedRect_[3] = rect.bottom - rect.top;
        savedStyle_ = GetWindowLongW(hwnd, GWL_STYLE);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor);
        SetWindowLongW(hwnd, GWL_STYLE, (savedStyle_ & ~WS_OVERLAPPEDWINDOW) | WS_POPUP);
        const RECT& m = monitor.rcMonitor;
        SetWindowPos(hwnd, HWND_TOP, m.left, m.top, m.right - m.left, m.bottom - m.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        SetWindowLongW(hwnd, GWL_STYLE, savedStyle_);
        SetWindowPos(hwnd, nullptr, savedRect_[0], savedRect_[1], savedRect_[2], savedRect_[3],
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER | SWP_NOZORDER);
    }
    fullscreen_ = !fullscreen_;
    needsPresent_ = true;
}

void WindowFrontEnd::endScreensaver() {
    if (machine_ && !machine_->quitRequested()) machine_->requestQuit();
}

void WindowFrontEnd::keyDown(std::uintptr_t virtualKey, std::intptr_t lParam) {
    Win32KeyEvent event;
    event.virtualKey = static_cast<std::uint32_t>(virtualKey);
    event.extended = (lParam & (1 << 24)) != 0;
    event.repeat = (lParam & (1 << 30)) != 0;
    event.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    event.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    event.alt = (GetKeyState(VK_MENU) & 0x8000) != 0 || (lParam & (1 << 29)) != 0;
    event.capsLock = (GetKeyState(VK_CAPITAL) & 1) != 0;
    if (isWin32FullscreenKey(event)) {
        // The window's own keys: the program never sees them.
        if (!event.repeat) toggleFullscreen();
        lastKeyMapped_ = true;
        return;
    }
    const auto press = translateWin32Key(event);
    if (press && machine_) machine_->pressKey(*press);
    lastKeyMapped_ = press.has_value();
}

void WindowFrontEnd::character(std::uint16_t unit) {
    const std::optional<char32_t> ch = units_.take(unit);
    if (!ch) return;
    for (const machine::KeyPress& press : translateWin32Character(*ch, lastKeyMapped_)) {
        if (machine_) machine_->pressKey(press);
    }
    lastKeyMapped_ = false;
}

std::intptr_t WindowFrontEnd::handleMessage(void* window, unsigned message, std::uintptr_t wParam,
                                            std::intptr_t lParam) {
    const HWND hwnd = asHwnd(window);
    const bool preview = options().windowId.has_value();
    const bool saver = options().root;
    switch (message) {
        case WM_CLOSE:
            if (machine_) machine_->requestQuit();
            return 0;
        case WM_DESTROY:
            // The preview's window went away with the settings dialog.
            for (auto& surface : surfaces_) {
                if (surface->hwnd == hwnd) surface->hwnd = nullptr;
            }
            if (machine_) machine_->requestQuit();
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_SIZE: needsPresent_ = true; return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(hwnd, &paint);
            EndPaint(hwnd, &paint);
            needsPresent_ = true;
            if (machine_) present();
            return 0;
        }
        case WM_SETCURSOR:
            if (saver) {
                SetCursor(nullptr);
                return TRUE;
            }
            break;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            if (saver) {
                endScreensaver();
                return 0;
            }
            if (preview) break;
            // Alt+F4 still closes the window.
            if (wParam == VK_F4 && (lParam & (1 << 29)) != 0) break;
            keyDown(wParam, lParam);
            return 0;
        case WM_SYSKEYUP:
            // No menu mode on Alt or F10: they are the machine's keys.
            if (!preview) return 0;
            break;
        case WM_CHAR:
            if (saver || preview) return 0;
            character(static_cast<std::uint16_t>(wParam));
            return 0;
        case WM_SYSCHAR: return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (saver) endScreensaver();
            break;
        case WM_MOUSEMOVE:
            if (saver) {
                POINT at;
                GetCursorPos(&at);
                if (!mouseKnown_) {
                    mouseKnown_ = true;
                    mouseX_ = at.x;
                    mouseY_ = at.y;
                } else if (std::abs(at.x - mouseX_) > MOUSE_SLACK || std::abs(at.y - mouseY_) > MOUSE_SLACK) {
                    endScreensaver();
                }
            }
            break;
        case WM_ACTIVATEAPP:
            // Another program to the front ends the screensaver, as Windows'
            // own do.
            if (saver && wParam == FALSE) endScreensaver();
            break;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

bool WindowFrontEnd::paint(Surface& surface, bool full) {
    if (!surface.hwnd) return false;
    if (surface.fit(options().aspect, options().scaling)) full = true;
    if (!surface.bits) return false;
    const PictureLayout& at = surface.scaled.layout();
    const HDC dc = GetDC(surface.hwnd);
    GdiFlush();  // GDI is done with the bits before they change
    if (full) surface.scaled.forget();
    const std::vector<PixelRect>& drawn =
        surface.scaled.update(picture_.argb(), picture_.rowsComposed(), surface.bits, at.width * 4);
    if (full) {
        // Only the bars need black: the picture covers the rest.
        const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        for (const PixelRect& bar : surface.scaled.bars()) {
            const RECT rect{bar.x, bar.y, bar.x + bar.width, bar.y + bar.height};
            FillRect(dc, &rect, black);
        }
        BitBlt(dc, at.x, at.y, at.width, at.height, surface.memory, 0, 0, SRCCOPY);
    } else {
        for (const PixelRect& area : drawn) {
            BitBlt(dc, at.x + area.x, at.y + area.y, area.width, area.height, surface.memory, area.x, area.y, SRCCOPY);
        }
    }
    ReleaseDC(surface.hwnd, dc);
    return true;
}

void WindowFrontEnd::present() {
    if (!machine_) return;
    shownGeneration_ = pictureGeneration(*machine_);
    picture_.update(*machine_);
    for (auto& surface : surfaces_) {
        // A surface not drawn this time has missed the changes: whole next
        // time. The preview's window is the dialog's: whatever it paints
        // over ours goes at the next present.
        surface->full = !paint(*surface, needsPresent_ || surface->full) || !surface->owned;
    }
    needsPresent_ = false;
    lastPresentNs_ = monotonicNs();
}

void WindowFrontEnd::presentIfDue() {
    if (!needsPresent_ && pictureGeneration(*machine_) == shownGeneration_) return;
    if (monotonicNs() - lastPresentNs_ < MIN_PRESENT_INTERVAL_NS) return;
    present();
}

void WindowFrontEnd::onPump(machine::Machine& machine) {
    machine_ = &machine;
    if (surfaces_.empty()) return;
    // The preview's window was taken away: nothing left to draw on.
    if (options().windowId && !IsWindow(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*options().windowId)))) {
        machine.requestQuit();
        return;
    }
    const std::int64_t now = monotonicNs();
    if (now - lastEventPumpNs_ >= EVENT_PUMP_INTERVAL_NS || now < lastEventPumpNs_) {
        lastEventPumpNs_ = now;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                machine.requestQuit();
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    presentIfDue();
}

bool WindowFrontEnd::onWait(machine::Machine& machine, std::int64_t maxWaitNs) {
    machine_ = &machine;
    if (surfaces_.empty() || machine.quitRequested()) return false;
    // Wake for a present that is due, so a changed picture is not held back.
    std::int64_t waitNs = maxWaitNs;
    if (needsPresent_ || pictureGeneration(machine) != shownGeneration_) {
        waitNs = std::min(waitNs, lastPresentNs_ + MIN_PRESENT_INTERVAL_NS - monotonicNs());
    }
    const HANDLE wake = static_cast<HANDLE>(signalWakeEvent());
    const DWORD ms = static_cast<DWORD>(std::clamp<std::int64_t>(waitNs / 1'000'000, 1, MAX_WAIT_MS));
    MsgWaitForMultipleObjectsEx(wake ? 1 : 0, wake ? &wake : nullptr, ms, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // What woke the wait is taken by the pump that follows.
    lastEventPumpNs_ = 0;
    return true;
}

}  // namespace host::win32
