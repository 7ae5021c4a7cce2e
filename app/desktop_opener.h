// Hands addresses to the desktop's opener (xdg-open) for Engine::openUrl.
#pragma once

namespace sd {

class Engine;

// Installs the opener on `engine` (windowed runs; headless runs open nothing).
// The address goes to xdg-open as one argument of a spawned process, never
// through a shell; the engine has already refused anything but http, https
// and the store's form. Finished openers are reaped at the end of each frame.
void installDesktopOpener(Engine& engine);

}  // namespace sd
