#include "game/BGMgr.h"

#include "game/BGScene.h"
#include "game/GameNetHandler.h"

CBGMgr::CBGMgr() = default;

CBGMgr::~CBGMgr() { Shutdown(); }

void CBGMgr::ChangeScene(std::int32_t number)
{
    CGameNetHandler* net = CGameNetHandler::GetInstance();
    if ((net && net->IsConnected()) || number == 1 || (number == 13 && m_currentId == 1))
        m_requestedId = number;
}

void CBGMgr::Update()
{
    if (m_requestedId != 0 && m_requestedId != m_currentId) {
        m_previousId = m_currentId;
        m_currentId = m_requestedId;
        m_requestedId = 0;
        // The old scene empties the background layer as it goes, so it must
        // be gone before the new one builds its layout there.
        m_dyingScene = std::move(m_currentScene);
        m_dyingScene.reset();
        m_currentScene = CreateBGScene(m_currentId);
    }
    if (m_currentScene)
        m_currentScene->Update();
}

void CBGMgr::Shutdown()
{
    m_dyingScene.reset();
    m_currentScene.reset();
}
