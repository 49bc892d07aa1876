#include "System/ArcFile.h"

namespace {
thread_local std::string t_arcFolder;
}

bool CArcFile::StartArc(const std::string&) { return true; }
void CArcFile::EndArc() {}
void SetArcFolder(const std::string& folder) { t_arcFolder = folder; }
void ClearArcFolder() { t_arcFolder.clear(); }
const std::string& GetArcFolder() { return t_arcFolder; }
