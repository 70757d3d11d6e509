/*
 * Converts text between UTF-16 and UTF-8, and splits the process's command line into UTF-8
 * arguments.
 */
#include "host/win32/arguments.h"

#include <windows.h>
// shellapi.h needs windows.h's types first.
#include <shellapi.h>

namespace host::win32 {

std::string utf8FromWide(const std::wstring& wide) {
    if (wide.empty()) return {};
    // The first call has no buffer and only returns the bytes needed. The length is passed
    // explicitly, so no terminating null is counted: a lone é is one wide unit and gives 2.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wideFromUtf8(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
    return out;
}

std::vector<std::string> commandLineArguments() {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Index 0 is the program's name. A failed split gives null, and so an empty list.
    for (int i = 1; wide != nullptr && i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
    if (wide != nullptr) LocalFree(wide);
    return arguments;
}

}  // namespace host::win32
