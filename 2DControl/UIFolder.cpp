/*
 * Holds one folder string per thread, empty until that thread sets it.
 */
#include "2DControl/UIFolder.h"

namespace {

thread_local std::string t_uiFolder;

} // namespace

const std::string& CurrentUIFolder() { return t_uiFolder; }

void SetCurrentUIFolder(const std::string& folder) { t_uiFolder = folder; }
