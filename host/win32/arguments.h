#pragma once
// The command line as Windows keeps it (UTF-16), in the UTF-8 the rest of
// the program reads: the arguments after the program's name.

#include <string>
#include <vector>

namespace host::win32 {

std::vector<std::string> commandLineArguments();

std::string utf8FromWide(const std::wstring& wide);
std::wstring wideFromUtf8(const std::string& utf8);

}  // namespace host::win32
