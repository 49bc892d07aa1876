/*
 * The packed archive and the current archive folder. Until the file work
 * lands no archive is opened and every resource comes from the disk.
 */
#pragma once

#include <string>

class CArcFile {
public:
    static bool StartArc(const std::string& baseName);
    static void EndArc();
};

void SetArcFolder(const std::string& folder);
void ClearArcFolder();
const std::string& GetArcFolder();
