/*
 * What the family window's parts share among themselves: texts, the local
 * player and his family, the check and shown states of controls that may
 * be missing, and the rows of its report lists. Not for other dialogs.
 */
#pragma once

#include "2DControl/CtlButton.h"
#include "2DControl/CtlInput.h"
#include "2DControl/Delegate.h"
#include "dialogs/DialogText.h"
#include "game/FamilyInfo.h"
#include "game/ScreenHelpers.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class CCtlBase;
class CCtlLabel;
class CCtlReportList;
class CCtlStatic;
class CMsg;
struct SUserInfo;

namespace family_dlg {

inline constexpr int kWaitBox = 0, kCloseOnlyBox = 1;
inline constexpr int kOk = 1;

using dialog_ui::G;
using screen_ui::LocalPlayer;
// The game core's record of the local player's family; an empty one
// without the game core.
const SFamilyInfo& OwnFamily();

inline void SetChecked(CCtl3StateButton* button, bool checked)
{
    if (button)
        button->SetTicked(checked);
}
inline bool IsChecked(const CCtl3StateButton* button) { return button && button->IsTicked(); }
inline bool IsShown(const CCtlInput* control) { return control && control->IsVisible(); }

template <class T, class Method>
void OnClick(CCtlBase* control, T* dialog, Method method)
{
    if (control)
        control->GetClickList().Add(MakeDelegate(dialog, method));
}

// Through the game's network handler without throttle; false when it was
// not queued.
bool Send(CMsg& request, bool expectReply);

// A label that breaks its text over several lines.
void MakeMultiLine(CCtlLabel* label);

void ClearList(CCtlReportList* list);
// A row of the texts from column 0 on; its index, -1 without a list.
std::int32_t AddRow(CCtlReportList* list, std::initializer_list<std::string> cells);
void SetRowPicture(CCtlReportList* list, std::int32_t row, int column, const std::string& picture);
// A row of the newest or hot families: its place from 1, name, members,
// list text and, with `emblem`, the emblem's picture.
void AddRankedRow(CCtlReportList* list, std::size_t position, const SFamilyInfo& family, bool emblem = true);
// "FamilyDlg\Emblem\Emblem<n>.an", for a list cell.
std::string EmblemPicture(std::uint16_t emblem);
// "big<n>.an", named in the emblem folder.
std::string BigEmblem(std::uint16_t emblem);
// The picture control plays the emblem's "big<n>.an".
void PlayBigEmblem(CCtlStatic* picture, std::uint16_t emblem);

} // namespace family_dlg
