/*
 * Loads and saves three screensaver settings in the user's registry and edits them in a small
 * hand-built modal dialog. showScreensaverSettings creates the window, fills its controls from the
 * loaded settings and runs its own message loop. OK reads the controls back, checks the count and
 * saves; Cancel and closing the window save nothing. A Dialog on the stack, reached through the
 * window's user data, is what the window procedure and the loop share, and its done flag ends the
 * loop.
 */
#include "host/win32/screensaver.h"

#include <string>

#include <windows.h>

#include "host/win32/arguments.h"

namespace host::win32 {

namespace {

constexpr const wchar_t* SETTINGS_KEY = L"Software\\crawlers\\Screensaver";
constexpr const wchar_t* DIALOG_CLASS = L"crawlers settings";

// The buttons take the standard IDs because IsDialogMessageW reports Enter and Esc as WM_COMMAND
// with IDOK and IDCANCEL.
enum Control : int { COUNT = 101, EIGHT_COLOURS, SQUARE, OK_BUTTON = IDOK, CANCEL_BUTTON = IDCANCEL };

struct Dialog {
    HWND window = nullptr;
    HWND count = nullptr;
    HWND eight = nullptr;
    HWND square = nullptr;
    bool done = false;
};

// Settings are written only once the count has passed; on false they are untouched and the dialog
// stays open for another try.
bool readSettings(Dialog& dialog, ScreensaverSettings& settings) {
    wchar_t text[16] = {};
    GetWindowTextW(dialog.count, text, 16);
    const std::string count = utf8FromWide(text);
    if (!isScreensaverCount(count)) {
        MessageBoxW(dialog.window, L"The number of crawlers is a whole number from 1 to 727.", L"crawlers",
                    MB_OK | MB_ICONWARNING);
        SetFocus(dialog.count);
        return false;
    }
    settings.count = count;
    settings.paletteSize = SendMessageW(dialog.eight, BM_GETCHECK, 0, 0) == BST_CHECKED ? 8 : 16;
    settings.square = SendMessageW(dialog.square, BM_GETCHECK, 0, 0) == BST_CHECKED;
    return true;
}

LRESULT CALLBACK dialogProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_NCCREATE has stored the pointer. Windows sends some messages before that one,
    // so the cases below test it before use.
    auto* dialog = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
            // On to DefWindowProcW, whose TRUE lets the creation continue; returning 0 here would
            // make CreateWindowExW fail.
            break;
        case WM_COMMAND:
            if (!dialog) break;
            if (LOWORD(wParam) == OK_BUTTON) {
                ScreensaverSettings settings;
                if (!readSettings(*dialog, settings)) return 0;
                if (!saveScreensaverSettings(settings)) {
                    MessageBoxW(hwnd, L"The settings could not be saved.", L"crawlers", MB_OK | MB_ICONERROR);
                }
                DestroyWindow(hwnd);
            } else if (LOWORD(wParam) == CANCEL_BUTTON) {
                DestroyWindow(hwnd);
            }
            return 0;
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        case WM_DESTROY:
            // The loop tests this flag after each message. No WM_QUIT is posted, so none is left
            // in the thread's queue for a later loop.
            if (dialog) dialog->done = true;
            return 0;
        default: break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND control(HWND parent, const wchar_t* kind, const wchar_t* text, DWORD style, int x, int y, int w, int h, int id) {
    // Comparing through std::wstring compares the text, not the pointers. For a child window the
    // menu argument carries the control's ID, which comes back in WM_COMMAND.
    HWND hwnd = CreateWindowExW(kind == std::wstring(L"EDIT") ? WS_EX_CLIENTEDGE : 0, kind, text,
                                WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    return hwnd;
}

}  // namespace

// Each value is read on its own: one that is missing, too long or, for the count, out of range
// leaves its default and does not spoil the others.
ScreensaverSettings loadScreensaverSettings() {
    ScreensaverSettings settings;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return settings;
    wchar_t text[16] = {};
    // A registry string may be stored without its terminating null. Offering 30 of the 32 bytes
    // keeps the last zeroed character as the end of the text.
    DWORD size = sizeof text - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"Count", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS) {
        const std::string count = utf8FromWide(text);
        if (isScreensaverCount(count)) settings.count = count;
    }
    DWORD value = 0;
    // The query overwrites size with the length it found, so it is set again before each call.
    size = sizeof value;
    if (RegQueryValueExW(key, L"Colours", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) == ERROR_SUCCESS) {
        settings.paletteSize = value == 8 ? 8 : 16;
    }
    size = sizeof value;
    if (RegQueryValueExW(key, L"SquarePixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) ==
        ERROR_SUCCESS) {
        settings.square = value != 0;
    }
    RegCloseKey(key);
    return settings;
}

// The values are written in turn and the first failure stops the rest, so false can leave the
// earlier ones already changed.
bool saveScreensaverSettings(const ScreensaverSettings& settings) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS_KEY, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    const std::wstring count = wideFromUtf8(settings.count);
    const DWORD paletteSize = static_cast<DWORD>(settings.paletteSize);
    const DWORD square = settings.square ? 1 : 0;
    // The size is in bytes and includes the terminating null: "727" takes (3 + 1) * 2 = 8.
    const bool saved = RegSetValueExW(key, L"Count", 0, REG_SZ, reinterpret_cast<const BYTE*>(count.c_str()),
                                      static_cast<DWORD>((count.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                       RegSetValueExW(key, L"Colours", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&paletteSize),
                                      sizeof paletteSize) == ERROR_SUCCESS &&
                       RegSetValueExW(key, L"SquarePixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&square),
                                      sizeof square) == ERROR_SUCCESS;
    RegCloseKey(key);
    return saved;
}

void showScreensaverSettings(std::uintptr_t ownerHandle) {
    const HWND owner = reinterpret_cast<HWND>(ownerHandle);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = dialogProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    // A system colour used as a class brush must be passed as its index plus one, so that index 0
    // is not mistaken for no brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = DIALOG_CLASS;
    RegisterClassExW(&windowClass);

    Dialog dialog;
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_POPUP;
    // This is the client area the controls are laid out in. The adjustment grows it outwards by
    // caption and border, making left and top negative, hence the subtractions below.
    RECT frame{0, 0, 300, 150};
    AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
    dialog.window = CreateWindowExW(WS_EX_DLGMODALFRAME, DIALOG_CLASS, L"crawlers settings", style, CW_USEDEFAULT,
                                    CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                                    GetModuleHandleW(nullptr), &dialog);
    if (!dialog.window) {
        tellUser("crawlers: cannot open the settings dialog");
        return;
    }
    const ScreensaverSettings settings = loadScreensaverSettings();
    control(dialog.window, L"STATIC", L"Number of crawlers (1 to 727):", SS_LEFT, 12, 16, 180, 20, 0);
    dialog.count = control(dialog.window, L"EDIT", wideFromUtf8(settings.count).c_str(),
                           WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 200, 12, 80, 22, COUNT);
    dialog.eight = control(dialog.window, L"BUTTON", L"The eight-colour display", WS_TABSTOP | BS_AUTOCHECKBOX, 12, 44,
                           270, 20, EIGHT_COLOURS);
    dialog.square = control(dialog.window, L"BUTTON", L"Square pixels (not the 4:3 monitor)",
                            WS_TABSTOP | BS_AUTOCHECKBOX, 12, 70, 270, 20, SQUARE);
    control(dialog.window, L"BUTTON", L"OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 120, 110, 76, 26, OK_BUTTON);
    control(dialog.window, L"BUTTON", L"Cancel", WS_TABSTOP, 206, 110, 76, 26, CANCEL_BUTTON);
    SendMessageW(dialog.eight, BM_SETCHECK, settings.paletteSize == 8 ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(dialog.square, BM_SETCHECK, settings.square ? BST_CHECKED : BST_UNCHECKED, 0);
    // Disabling the owner is what makes the dialog modal; it must be enabled again once the loop
    // ends.
    if (owner) EnableWindow(owner, FALSE);
    ShowWindow(dialog.window, SW_SHOW);
    SetFocus(dialog.count);
    // Selects the whole number, so that typing replaces it.
    SendMessageW(dialog.count, EM_SETSEL, 0, -1);
    MSG message;
    // The flag is tested first: once the window is destroyed, GetMessageW could block with nothing
    // left to wake it. It returns 0 for WM_QUIT and -1 on an error, and both end the loop.
    while (!dialog.done && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab between the controls, Enter for OK and Esc for Cancel.
        if (IsDialogMessageW(dialog.window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The owner was still disabled when the dialog went away, so Windows may have activated some
    // other window; the owner is brought back to the front explicitly.
    if (owner) {
        EnableWindow(owner, TRUE);
        SetForegroundWindow(owner);
    }
}

void tellUser(const char* text) {
    MessageBoxW(nullptr, wideFromUtf8(text).c_str(), L"crawlers", MB_OK | MB_ICONINFORMATION);
}

}  // namespace host::win32
