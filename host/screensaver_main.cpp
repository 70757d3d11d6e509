// crawlers.scr: the program as Windows starts a screensaver (/s, /p HWND,
// /c), with the settings its dialog saved.
#include <string>

#include "host/cli/screensaver_command.h"
#include "host/io/standard_descriptors.h"
#include "host/run/run.h"
#include "host/win32/arguments.h"
#include "host/win32/front_ends.h"
#include "host/win32/screensaver.h"

int main() {
    host::openStandardDescriptors();
    std::string error;
    const auto command = host::parseScreensaverCommand(host::win32::commandLineArguments(), error);
    if (!command) {
        host::win32::tellUser(("crawlers: " + error).c_str());
        return 2;
    }
    if (command->mode == host::ScreensaverMode::Configure) {
        host::win32::showScreensaverSettings(command->window);
        return 0;
    }
    const host::ScreensaverSettings settings = host::win32::loadScreensaverSettings();
    return host::runMain(host::screensaverRunArguments(*command, settings), host::win32::frontEnds());
}
