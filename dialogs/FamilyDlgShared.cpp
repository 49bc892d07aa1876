/*
 * Gives the family window's parts null-tolerant helpers for records, requests, lists and emblems,
 * so that callers need not check each control or manager first. List rows are built through
 * AddRow, which reports the new row's index; AddRankedRow passes that index on to place an emblem
 * picture in the same row. Emblem numbers become file names here, one form for list cells and
 * another for the large animated picture.
 */
#include "dialogs/FamilyDlgShared.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/EftTimed.h"
#include "2DControl/UIFolder.h"
#include "2DControl/CtlListCtrl.h"
#include "Lerko/Msg.h"
#include "dialogs/FamilyDlg.h"
#include "System/UIPicMgr.h"
#include "game/GameNetHandler.h"
#include "game/PlayerMgr.h"
#include "game/ScreenHelpers.h"
#include "System/FontMgr.h"
#include "platform/Gbk.h"

namespace family_dlg {

const SFamilyInfo& OwnFamily()
{
    // Static because a reference is returned: callers may hold it and read empty lists from it
    // without a null check.
    static const SFamilyInfo none;
    const CFamilyInfo* family = CFamilyInfo::GetInstance();
    return family ? family->Info() : none;
}

bool Send(CMsg& request, bool expectReply)
{
    CGameNetHandler* net = screen_ui::Net();
    return net && net->Send(&request, expectReply, 0);
}

void MakeMultiLine(CCtlLabel* label)
{
    // Only the single-line bit is taken out; the label's alignment and its other line flags are
    // passed back unchanged.
    if (label)
        label->SetFormat(label->GetHorizontalFormat(), label->GetVerticalFormat(),
                         label->GetLineFormat() & ~std::int32_t(DT_SINGLELINE));
}

void ClearList(CCtlReportList* list)
{
    if (list) {
        list->Clear();
        list->UpdateScrollRange();
    }
}

std::int32_t AddRow(CCtlReportList* list, std::initializer_list<std::string> cells)
{
    if (!list || cells.size() == 0)
        return -1;
    const std::int32_t row = list->AddItem(cells.begin()->c_str());
    if (row < 0)
        return -1;
    const auto& columns = list->GetColumns();
    int column = 0;
    // Adding the item creates the row; the loop then writes every cell, column 0 included, with
    // its column's font. Texts beyond the last column are dropped: five cells in a list of four
    // columns lose the fifth.
    for (const std::string& text : cells) {
        if (std::size_t(column) < columns.size())
            list->SetItemText(row, column, text.c_str(), columns[std::size_t(column)].font, 0);
        ++column;
    }
    list->UpdateScrollRange();
    return row;
}

void SetRowPicture(CCtlReportList* list, std::int32_t row, int column, const std::string& picture)
{
    CUIPicMgr* pictures = CUIPicMgr::GetInstance();
    if (list && row >= 0 && pictures)
        list->SetCellPicture(row, column, pictures->GetPic(picture));
}

void AddRankedRow(CCtlReportList* list, std::size_t position, const SFamilyInfo& family, bool emblem)
{
    // The position counts from 0 and the shown place from 1, so position 0 reads "1".
    const std::int32_t row =
        AddRow(list, {std::to_string(position + 1), family.name, std::to_string(family.memberCount), family.furtherText});
    // The four texts fill columns 0 to 3, which leaves column 4 for the emblem.
    if (emblem)
        SetRowPicture(list, row, 4, EmblemPicture(family.emblem));
}

std::string EmblemPicture(std::uint16_t emblem)
{
    return "FamilyDlg\\Emblem\\Emblem" + std::to_string(emblem) + ".an";
}

std::string BigEmblem(std::uint16_t emblem)
{
    return "big" + std::to_string(emblem) + ".an";
}

void PlayBigEmblem(CCtlStatic* picture, std::uint16_t emblem)
{
    if (!picture)
        return;
    // The emblems are named in their own folder, whatever layout was built
    // last.
    const CUIFolderScope folder(CFamilyDlg::kEmblemFolder);
    const std::string name = BigEmblem(emblem);
    // A background that already exists is given the new animation instead of being created again.
    // Both branches run while the folder scope is alive.
    if (CEftAnimation* animation = picture->GetBackground())
        animation->SetAnimation(name);
    else
        picture->SetBackground(name.c_str(), nullptr);
}

} // namespace family_dlg
