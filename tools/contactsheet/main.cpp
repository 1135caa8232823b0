// quillmoor-contactsheet: draws each of the fourteen models on its own, lit and textured, into one
// picture (contactsheet.cpp). Run it in the runnable folder (it reads "models/" as the program does),
// under a virtual X server when there is no desktop:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./quillmoor-contactsheet contactsheet.png
#include "contactsheet.h"

#include "app/glwindow.h"
#include "platform/cmdline.h"
#include "platform/standardstreams.h"

#include <IL/il.h>

#include <cstdio>
#include <string>

namespace {

const ProgramHelp kHelp = {
    "quillmoor-contactsheet",
    "usage: quillmoor-contactsheet PICTURE.png\n",
    "Draws each of the fourteen models of models/ (run it in the runnable folder) into one PNG picture.\n"
    "  -h, --help       this help\n"
    "  -V, --version    the version\n",
};

}  // namespace

namespace {

int Run(int argc, char** argv)
{
    std::string picture;
    const int status = ParseOnlyOperand(argc, argv, kHelp, "give one picture file", picture);
    if (status >= 0)
        return status;
    // The options are this program's own, parsed before GLUT so --help needs no display.
    int glutArgc = 1;
    const GLWindow window =
        OpenGLWindow(glutArgc, argv, "Quillmoor contact sheet", kContactSheetWidth, kContactSheetHeight);
    if (!window.Ready()) {
        std::fprintf(stderr, "quillmoor-contactsheet: GLEW cannot start\n");
        return 1;
    }
    ilInit();
    DrawContactSheet();
    std::printf("\n");
    if (!SaveContactSheet(picture.c_str())) {
        std::fprintf(stderr, "quillmoor-contactsheet: cannot write %s\n", picture.c_str());
        return 1;
    }
    std::printf("Contact sheet written to %s\n", picture.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    OpenClosedStandardStreams();
    return FinishStandardOutput("quillmoor-contactsheet", Run(argc, argv));
}
