#include "game/ScreenHelpers.h"

#include "2DControl/CtlStatic.h"
#include "2DControl/CtlWebBrowse.h"
#include "2DControl/EftTimed.h"
#include "Lerko/Msg.h"
#include "System/LogMgr.h"
#include "System/QelException.h"
#include "game/GameNetHandler.h"

#include <memory>

namespace screen_ui {

void ThrowMissingControl(const std::string& name, const CallSite& where)
{
    ThrowError(where.file_name(), int(where.line()), QelFunctionName(where.function_name()).c_str(),
               "Can't find control: Name=%s", name.c_str());
}

CGameNetHandler* Net() { return CGameNetHandler::GetInstance(); }

bool IsConnected()
{
    CGameNetHandler* net = Net();
    return net && net->IsConnected();
}

void ShowBox(int type, const std::string& text, int flag)
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    if (!ui)
        return;
    ui->CreateMessageBox(type, flag);
    if (!text.empty())
        ui->SetMessageBoxText(text);
}

bool SendEmpty(std::uint16_t id, bool expectReply)
{
    CGameNetHandler* net = Net();
    if (!net)
        return false;
    CMsg message;
    message.ID(id);
    return net->Send(&message, expectReply, 0);
}

void SetPicture(CCtlBase* control, TextureHandle picture)
{
    if (!control)
        return;
    // A background animation would put its own frame back at its next step.
    if (auto* shown = dynamic_cast<CCtlStatic*>(control))
        if (CEftAnimation* background = shown->GetBackground()) {
            background->ReleaseFrames();
            background->AddFrame(picture);
        }
    control->m_picture = picture;
}

CCtlWebBrowse* CreateWebPage(CCtlBase* position, const std::string& url)
{
    if (!position)
        return nullptr;
    const RECT area{0, 0, position->m_rect.right - position->m_rect.left,
                    position->m_rect.bottom - position->m_rect.top};
    auto web = std::make_unique<CCtlWebBrowse>();
    if (!web->Create(url.c_str(), &area, position)) {
        LOG_EVENT(1, "Fail to create web browser!");
        return nullptr;
    }
    return web.release();
}

} // namespace screen_ui
