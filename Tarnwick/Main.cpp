// The game client takes its command line as one text, as it always has:
// the arguments are joined with blanks and split again by the entry.
#include "System/WinMain.h"

#include <string>

int main(int argc, char** argv)
{
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(nullptr, commandLine);
}
