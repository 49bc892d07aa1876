/*
 * Turns screen numbers into menu backgrounds, each built from a constant description.
 * CreateBGScene picks the class, whose constructor passes its description to CBGLayoutScene; that
 * base constructor does all the building and its destructor undoes it. Scenes share the UI
 * manager's single background layer, so the old scene has to be destroyed before the next is
 * created, or its destructor would empty the new layout. Scenes keep a reference to their
 * description, which is why the descriptions are namespace constants that outlive them.
 */
#include "game/BGScene.h"

#include "2DControl/CtlBase.h"
#include "2DControl/EftTimed.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/LogMgr.h"
#include "System/UIPicMgr.h"
#include "world/Effect.h"

#include <string>

namespace {

// The initialisers follow the member order of SBGSceneDesc. The two flags at the end are left out
// here, so both stay false.
const SBGSceneDesc kLogin{
    "BG\\BG_Login\\",
    "BG\\BG_Login\\BG_Login.xml",
    {"trans", "fadein1"},
    {"ren01-01", "ren01-02", "ren01-03", "ren01-04", "ren02", "only1", "03-01", "03-02", "03-03", "03-04", "f1", "f2",
     "f3", "f4", "pl", "pr", "gl", "fly00", "fly01"},
    {},
};

const SBGSceneDesc kLobbySel{
    "BG\\BG_LobbySel\\",
    "BG\\BG_LobbySel\\BG_LobbySel.xml",
    {"trans", "fadein1", "fadein2", "fadein3"},
    {"only", "03-01", "03-02", "03-03", "03-04", "f1", "f2", "f3", "f4", "pl", "pr", "gl", "ren", "shan01", "shan02",
     "shan03", "fly00", "fly01"},
    {},
    false,
    true,
};

// Its one 3D effect is id 70 at (0, 95, 0), unrotated and scaled by (15, 18, 15).
const SBGSceneDesc kLobby{
    "BG\\BG_Lobby\\",
    "BG\\BG_Lobby\\BG_Lobby.xml",
    {"trans", "fadein1", "fadein2", "fadein3", "lightmov", "pingmov"},
    {"only", "03-01", "03-02", "03-03", "03-04", "f1", "f2", "f3", "f4", "pingl", "pingr", "pingl-g", "shan01",
     "shan02", "shan03", "fly00", "fly01"},
    {{70, {0, 95, 0}, {0, 0, 0}, {15, 18, 15}}},
    false,
    true,
};

const SBGSceneDesc kMatchLobby{
    "BG\\BG_MatchLobby\\",
    "BG\\BG_MatchLobby\\BG_Match.xml",
    {},
    {},
    {{40, {-37, 95.5f, 0}, {0, 0, 0}, {10, 10, 10}}, {57, {0, 0, 150}, {0, 0, 0}, {10, 15, 10}}},
};

const SBGSceneDesc kTeaching{
    "BG\\BG_Teaching\\",
    "BG\\BG_Teaching\\BG_Teaching.xml",
    {},
    {},
    {},
};

// The first flag is effectsLast, so the constructor restarts the effects after StretchControls;
// hideNewYear keeps its default of false.
const SBGSceneDesc kShop{
    "BG\\BG_Shop\\",
    "BG\\BG_Shop\\BG_Shop.xml",
    {"fadein1", "fadein2"},
    {"xin04", "xin03", "xin02", "xin01", "fd03", "fd02", "fd01", "s", "h", "o", "w", "oneyear", "happy", "bl04",
     "bl03", "bl02", "bl01", "f005", "f004", "f003", "f002", "f001"},
    {},
    true,
};

// The kind is just the word put into the message, "effect" or "control".
void WarnMissing(const char* kind, const char* name, const char* layout)
{
    const std::string message = std::string("the background layout ") + layout + " has no " + kind + " \"" + name +
                                "\"";
    LOG_EVENT(1, message.c_str());
}

} // namespace

CBGLayoutScene::CBGLayoutScene(const SBGSceneDesc& desc) : m_desc(desc)
{
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->LoadPics(m_desc.folder);
    SetArcFolder("Datas\\UI.bin");
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->CreateBackgroundScreen(m_desc.layout);
    // The effects are kept in m_effects3D because the destructor has to stop the same objects.
    for (const SBGEffect3D& e : m_desc.effects3D) {
        auto effect = std::make_unique<CEffect>();
        effect->Start(e.id, CEffect::kSceneEffects, 0, 0, nullptr, nullptr);
        effect->SetTransform(e.position, e.rotation, e.scale);
        m_effects3D.push_back(std::move(effect));
    }
    // Exactly one of the two checks of effectsLast holds, so the effects are restarted once,
    // either before or after the controls are stretched. Both steps look names up in the layout,
    // so they have to follow CreateBackgroundScreen.
    if (!m_desc.effectsLast)
        RestartEffects();
    StretchControls();
    if (m_desc.effectsLast)
        RestartEffects();
    if (m_desc.hideNewYear) {
        CQelUIMgr* ui = CQelUIMgr::GetInstance();
        // A missing UI manager takes the same path as a missing control: a warning, and building
        // goes on.
        if (CCtlBase* control = ui ? ui->FindControl("newyear") : nullptr)
            control->SetVisible(false);
        else
            WarnMissing("control", "newyear", m_desc.layout);
    }
}

CBGLayoutScene::~CBGLayoutScene()
{
    // Stopping comes first, since clearing the vector destroys the objects.
    for (const auto& effect : m_effects3D)
        effect->Stop();
    m_effects3D.clear();
    if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
        ui->ClearBackgroundScreen();
    if (CUIPicMgr* pictures = CUIPicMgr::GetInstance())
        pictures->UnloadPics(m_desc.folder);
}

void CBGLayoutScene::RestartEffects()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    // An empty list, as in the match lobby, makes this a no-op.
    for (const char* name : m_desc.effects) {
        if (CEftTimed* effect = ui ? ui->FindEffect(name) : nullptr)
            effect->Rearm();
        else
            WarnMissing("effect", name, m_desc.layout);
    }
}

void CBGLayoutScene::StretchControls()
{
    CQelUIMgr* ui = CQelUIMgr::GetInstance();
    for (const char* name : m_desc.stretched) {
        if (CCtlBase* control = ui ? ui->FindControl(name) : nullptr)
            control->m_stretch = true;
        else
            WarnMissing("control", name, m_desc.layout);
    }
}

CBGLogin::CBGLogin() : CBGLayoutScene(kLogin) {}
CBGLobbySel::CBGLobbySel() : CBGLayoutScene(kLobbySel) {}
CBGLobby::CBGLobby() : CBGLayoutScene(kLobby) {}
CBGMatchLobby::CBGMatchLobby() : CBGLayoutScene(kMatchLobby) {}
CBGTeaching::CBGTeaching() : CBGLayoutScene(kTeaching) {}
CBGShop::CBGShop() : CBGLayoutScene(kShop) {}

const char* LoginBGSceneFolder() { return kLogin.folder; }

std::unique_ptr<CBGScene> CreateBGScene(std::int32_t number)
{
    switch (number) {
    case 1: return std::make_unique<CBGLogin>();
    case 2: return std::make_unique<CBGLobbySel>();
    case 3: return std::make_unique<CBGLobby>();
    case 4: return std::make_unique<CBGMatchLobby>();
    // These numbers get a real object that does nothing, while an unlisted number gives null, so
    // callers have to test the pointer as CBGMgr::Update does.
    case 5:
    case 6: return std::make_unique<CBGEmpty>();
    case 7: return std::make_unique<CBGTeaching>();
    case 10: return std::make_unique<CBGShop>();
    default: return nullptr;
    }
}
