/*
 * What the two halves of the song choice share: small setters that take a
 * missing control as a control with nothing to show, and a scope that sets
 * the archive folder and the UI folder its pictures resolve against.
 */
#pragma once

#include "2DControl/CtlBase.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIFolder.h"
#include "System/ArcFile.h"
#include "System/TextureMgrD3D.h"

#include <string>

namespace music_sel {

inline void SetShown(CCtlBase* control, bool shown)
{
    if (control)
        control->SetVisible(shown);
}

inline void SetEnabled(CCtlBase* control, bool enabled)
{
    if (control)
        control->SetEnabled(enabled);
}

inline bool IsEnabled(const CCtlBase* control) { return control && !control->IsDisabled(); }

inline void SetChecked(CCtlBase* control, bool checked)
{
    if (auto* box = dynamic_cast<CCtl3StateButton*>(control))
        box->SetTicked(checked);
}

inline bool IsChecked(const CCtlBase* control)
{
    const auto* box = dynamic_cast<const CCtl3StateButton*>(control);
    return box && box->IsTicked();
}

inline void SetText(CCtlBase* control, const std::string& text)
{
    if (CCtlLabel* label = control ? control->GetTextLabel() : nullptr)
        label->SetText(text);
}

inline void ReleasePictures(TextureHandle& icon, TextureHandle& label)
{
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        if (icon)
            textures->Release(icon);
        if (label)
            textures->Release(label);
    }
    icon = label = 0;
}

class FolderScope {
public:
    FolderScope(const std::string& archive, const std::string& ui)
        : m_archive(GetArcFolder()), m_ui(ui)
    {
        SetArcFolder(archive);
    }
    FolderScope(const FolderScope&) = delete;
    FolderScope& operator=(const FolderScope&) = delete;
    ~FolderScope() { SetArcFolder(m_archive); }

private:
    std::string m_archive;
    CUIFolderScope m_ui;
};

} // namespace music_sel
