/*
 * Screen 16, the developer menu: one layout on the main layer with the
 * items "game" (the login), "avatar" (the avatar viewer, 17), "scene"
 * (nothing), "sound" (the chart test, 18), "effect" (the scene viewer, 19)
 * and "replay" (the replay screen, 14, with the newest replay of the
 * replay folder, while the house that chooses one is not in the program),
 * and an "arrow" that stands beside the chosen item. Up and Down choose,
 * Enter leaves for the item's screen; a replay row without a replay to play
 * says so in a box and stays. It is built only into developer builds: it
 * leads to tools that read loose files and restart the effect system.
 */
#pragma once

#include "State/StateBase.h"

#include <cstdint>

class CCtlBase;

class CStateDbgMenu : public IState {
public:
    static constexpr int kItemCount = 6;
    static constexpr const char* kLayout = "Datas\\UI\\dbgmenu.xml";

    void Initialize() override;
    // Asks for the chosen item's screen; "scene" asks for none.
    void Leave() override;
    void OnUpdate() override;
    void Render() override {}

    std::int32_t GetItemIndex() const { return m_itemIndex; }

    // The newest replay of the replay folder by the date its name holds,
    // empty when there is none.
    static std::string NewestReplay();

private:
    // Puts the arrow under the chosen item's control.
    void MoveArrow();

    std::int32_t m_itemIndex = 0;
    CCtlBase* m_arrow = nullptr;
};
