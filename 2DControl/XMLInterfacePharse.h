/*
 * CXMLInterfacePharse: reads a layout file into a layer root. Until the
 * layout elements exist it builds no controls: a layout that the file layer
 * can read parses to nothing, and one it cannot read fails, so the caller's
 * error for an unreadable layout holds.
 */
#pragma once

class CCtlBase;

class CXMLInterfacePharse {
public:
    // False when the file cannot be read.
    bool Parse(const char* file, CCtlBase* root);
};
