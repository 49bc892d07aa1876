#include "2DControl/XMLInterfacePharse.h"

#include "System/PackFile.h"

bool CXMLInterfacePharse::Parse(const char* file, CCtlBase*)
{
    CPackFile layout;
    return file && layout.Open(file);
}
