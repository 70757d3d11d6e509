#pragma once
// What --help and --version print.

#include <string>

namespace host {

std::string helpText();
std::string versionText();

}  // namespace host
