// For the screensaver's test: a window to preview in, as the settings
// dialog gives one. Prints its handle (decimal) on standard output and
// closes once the file named as its argument exists.
#include <cstdio>

#include <windows.h>

namespace {

const wchar_t* closeWhen = nullptr;

LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (GetFileAttributesW(closeWhen) != INVALID_FILE_ATTRIBUTES) DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    closeWhen = argv[1];
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = L"preview host";
    RegisterClassW(&windowClass);
    HWND hwnd = CreateWindowW(L"preview host", L"preview host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 340, 280,
                              nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!hwnd) return 1;
    SetTimer(hwnd, 1, 50, nullptr);
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}
