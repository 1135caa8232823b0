// The window's title in UTF-8, as desktops read it (_NET_WM_NAME), and as the toolkit sets it for older
// window managers.
#pragma once

#include <string>

// Sets the current window's title. The toolkit's window must be current.
void SetWindowTitle(const std::string& title);
