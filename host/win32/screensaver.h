#pragma once
// crawlers.scr's own part: its settings, kept where Windows screensavers
// keep theirs (HKEY_CURRENT_USER\Software\crawlers\Screensaver), and the
// settings dialog that /c shows.

#include <cstdint>

#include "host/cli/screensaver_command.h"

namespace host::win32 {

// The saved settings, or the defaults for what was never saved.
ScreensaverSettings loadScreensaverSettings();
// False when the registry refused them.
bool saveScreensaverSettings(const ScreensaverSettings& settings);

// The settings dialog, owned by `owner` (0: none); saves on OK. Returns
// when it is closed.
void showScreensaverSettings(std::uintptr_t owner);

// A message to the user, for a program with no console.
void tellUser(const char* text);

}  // namespace host::win32
