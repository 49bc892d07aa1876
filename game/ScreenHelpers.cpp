/*
 * Small helpers the screens share for finding and changing controls, opening message boxes and web
 * pages, and sending messages without a body, plus the step that brings a player record in line
 * with the item list. Most of the helpers accept a missing singleton or control and then do
 * nothing or return null or false, so callers needn't test first. ApplyItemList is the larger
 * part: it refreshes the codes of the active items through FillActiveCodes, recounts the counted
 * items and fills in what is worn.
 */
#include "game/ScreenHelpers.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/EftTimed.h"
#include "Lerko/Msg.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "game/GameNetHandler.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"

#include <algorithm>
#include <memory>

namespace screen_ui {

void ThrowMissingControl(const std::string& name, const CallSite& where)
{
    // The place reported is the caller's, taken from `where`, since this function's own line would
    // not tell which lookup failed.
    ThrowError(where.file_name(), int(where.line()), QelFunctionName(where.function_name()).c_str(),
               "Can't find control: Name=%s", name.c_str());
}

CGameNetHandler* Net() { return CGameNetHandler::GetInstance(); }

bool IsConnected()
{
    // A handler that doesn't exist counts as not connected.
    CGameNetHandler* net = Net();
    return net && net->IsConnected();
}

SUserInfo* LocalPlayer()
{
    CPlayerMgr* players = CPlayerMgr::GetInstance();
    return players ? players->GetLocalPlayer() : nullptr;
}

void ShowBox(int type, const std::string& text, int flag)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    // The box has to exist before its text can be set. With an empty text the box keeps what its
    // creation gave it.
    ui->CreateMessageBox(type, flag);
    if (!text.empty())
        ui->SetMessageBoxText(text);
}

bool SendEmpty(std::uint16_t id, bool expectReply)
{
    CGameNetHandler* net = Net();
    if (!net)
        return false;
    // Only the id is set, so the message goes out without a body. The result is that of Send, or
    // false when there is no handler.
    CMsg message;
    message.ID(id);
    return net->Send(&message, expectReply, 0);
}

void SetText(const std::string& name, const std::string& text)
{
    if (auto* label = Find<CCtlLabel>(name))
        label->SetText(text);
}

void Show(CCtlBase* control, bool shown)
{
    if (control)
        control->SetVisible(shown);
}

void Enable(CCtlBase* control, bool enabled)
{
    if (control)
        control->SetEnabled(enabled);
}

void SetPicture(CCtlBase* control, TextureHandle picture)
{
    if (!control)
        return;
    // A background animation would put its own frame back at its next step.
    if (auto* shown = dynamic_cast<CCtlStatic*>(control))
        if (CEftAnimation* background = shown->GetBackground()) {
            // The old frames go first, so that the new picture is the only one the animation can
            // show.
            background->ReleaseFrames();
            background->AddFrame(picture);
        }
    control->m_picture = picture;
}

CCtlWebBrowse* CreateWebPage(CCtlBase* position, const std::string& url)
{
    if (!position)
        return nullptr;
    // The area starts at 0, 0 and takes only the size of `position`: a control from (50, 40) to
    // (350, 240) gives 300 by 200.
    const RECT area{0, 0, position->m_rect.right - position->m_rect.left,
                    position->m_rect.bottom - position->m_rect.top};
    auto web = std::make_unique<CCtlWebBrowse>();
    if (!web->Create(url.c_str(), &area, position)) {
        LOG_EVENT(1, "Fail to create web browser!");
        return nullptr;
    }
    // From here on this function no longer frees the page; when Create fails, the unique_ptr
    // deletes it.
    return web.release();
}

} // namespace screen_ui

void screen_ui::FillActiveCodes(SUserInfo& local, std::initializer_list<const std::vector<SItemSlot>*> lists)
{
    // Codes are cleared first, so a slot whose item has left the lists doesn't keep its old code.
    // With no lists, every code ends as kNoItem.
    for (SActiveItem& pair : local.activeItems)
        pair.code = kNoItem;
    // When several items match a slot, the last one read wins, so the order of the lists matters.
    // Pairs without a slot are passed over.
    for (const std::vector<SItemSlot>* list : lists)
        for (const SItemSlot& item : *list)
            for (SActiveItem& pair : local.activeItems)
                if (pair.slot != kNoSlot && pair.slot == item.slot)
                    pair.code = item.itemCode;
}

std::int32_t screen_ui::ApplyItemList(SUserInfo& record)
{
    SUserInfo* local = &record;
    const CItemSlotList* items = CItemSlotList::GetInstance();
    if (items)
        FillActiveCodes(*local, {&items->Items()});
    else
        FillActiveCodes(*local, {});
    // The loop below adds to these counts, so without the reset a second call would double them.
    // Without an item list they stay 0.
    local->smallSpeakerCount = local->bigSpeakerCount = 0;
    local->styleCount100070 = local->styleCount100071 = local->styleCount100072 = 0;
    local->WearFromSlots();
    std::int32_t bagItems = 0;
    if (items)
        for (const SItemSlot& item : items->Items()) {
            // Slots 200 to 399 are the bag. This count and the ones below come before the skip for
            // goods in use, so an active item is still counted.
            if (item.slot >= 200 && item.slot < 400)
                ++bagItems;
            // An item without a count ("not counted", -1) adds none.
            const std::uint32_t count = item.amount > 0 ? std::uint32_t(item.amount) : 0;
            // Several stacks of one item add up: amounts 3, 5 and -1 make 8.
            switch (item.itemCode) {
            case SUserInfo::kSmallSpeakerItem: local->smallSpeakerCount += count; break;
            case SUserInfo::kBigSpeakerItem: local->bigSpeakerCount += count; break;
            case SUserInfo::kStyle100070: local->styleCount100070 += count; break;
            case SUserInfo::kStyle100071: local->styleCount100071 += count; break;
            case SUserInfo::kStyle100072: local->styleCount100072 += count; break;
            default: break;
            }
            // A good in use is worn by no part.
            if (std::any_of(local->activeItems.begin(), local->activeItems.end(),
                            [&](const SActiveItem& pair) { return pair.slot != kNoSlot && pair.slot == item.slot; }))
                continue;
            // The first part whose worn slot matches takes the item's code and ends the search, so
            // one item fills at most one part.
            for (int slot = 0; slot < SUserInfo::kAvatarSlots; ++slot)
                if (local->wornSlots[std::size_t(slot)] == std::int32_t(item.slot)) {
                    local->wornItems[std::size_t(slot)] = item.itemCode;
                    break;
                }
        }
    // Runs after the loop, once the worn items from the list are in place, and also when there is
    // no list.
    local->SetDefaultDress();
    return bagItems;
}
