// freeglut writes the title as WM_NAME alone, typed as Latin-1: a desktop would garble a player's accented
// name or the title's dashes. _NET_WM_NAME carries the same text as UTF-8, which desktops prefer.
#include "app/windowtitle.h"

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

void SetWindowTitle(const std::string& title)
{
    glutSetWindowTitle(title.c_str());
    Display* display = glXGetCurrentDisplay();
    const Window window = glXGetCurrentDrawable();
    if (!display || window == 0)
        return;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, name, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    XFlush(display);
}
