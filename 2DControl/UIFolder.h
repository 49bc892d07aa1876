/*
 * The current UI folder: the folder part ("LoginDlg\") against which the
 * picture and animation names of layouts and controls resolve. Each thread
 * has its own, so a loading thread building a layout and the main thread
 * building a dialog never see each other's folder. CUIFolderScope sets it
 * for a block and puts the former one back however the block is left.
 */
#pragma once

#include <string>

const std::string& CurrentUIFolder();
void SetCurrentUIFolder(const std::string& folder);

class CUIFolderScope {
public:
    explicit CUIFolderScope(const std::string& folder) : m_saved(CurrentUIFolder()) { SetCurrentUIFolder(folder); }
    CUIFolderScope(const CUIFolderScope&) = delete;
    CUIFolderScope& operator=(const CUIFolderScope&) = delete;
    ~CUIFolderScope() { SetCurrentUIFolder(m_saved); }

private:
    std::string m_saved;
};
