/*
 * Screen 17, the avatar viewer of developer builds: one undressed figure in
 * the 3D scene wearing the six default parts of the chosen gender, and three
 * lists: "Gender" (boy, girl), "PartType" (hair, head, hand, body, leg,
 * foot) and "PartModel", the models of the part list that fit both choices.
 * Picking a model puts it into the figure's slot; picking a gender builds a
 * fresh figure and forgets every part chosen before. The part list is the
 * loose disk file "datas\dress.txt" of the installation: records of four
 * white-space separated fields (model file, gender word, part word, a
 * number that is not used); reading stops at the first record that is not
 * whole. "boy" is the only men's word and the part words are matched
 * exactly, so any other word names no slot and its line is never listed.
 * Escape goes back to the developer menu. The free camera only follows its
 * keys; it is not made the current camera.
 */
#pragma once

#include "State/StateBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAvatar;
class CCamera;
class CCtlBase;
class CFreeCamera;

class CStateAvatarShow : public IState {
public:
    static constexpr std::int32_t kNoSlot = 0x7FFF;
    static constexpr const char* kLayout = "avatar.xml";
    static constexpr const char* kPartListFile = "datas\\dress.txt";

    struct ViewerPart {
        std::string modelFile;
        std::int32_t female = 0;
        std::int32_t slot = kNoSlot;
    };

    CStateAvatarShow();
    ~CStateAvatarShow() override;

    void Initialize() override;
    // Asks for the developer menu; the figure and the camera go.
    void Leave() override;
    void OnUpdate() override;
    void Render() override {}

    // The handlers of the three lists' selections (the list, the row).
    void OnGenderChange(CCtlBase* list, int row);
    void OnPartTypeChange(CCtlBase* list, int row);
    void OnPartModelChange(CCtlBase* list, int row);

    // The records of a part list text, in order.
    static std::vector<ViewerPart> ParsePartList(const std::string& text);
    // The slot of a part word; kNoSlot for any other word.
    static std::int32_t SlotOfWord(const std::string& word);
    // The slot of a "PartType" row; kNoSlot outside the six rows.
    static std::int32_t SlotOfRow(int row);

    CAvatar* GetAvatar() const { return m_avatar; }
    CFreeCamera* GetCamera() const { return m_camera.get(); }
    const std::vector<ViewerPart>& GetParts() const { return m_parts; }

private:
    static std::vector<ViewerPart> LoadPartList();
    // Unlinks and deletes the figure, deletes the camera.
    void Release();

    CAvatar* m_avatar = nullptr;
    std::unique_ptr<CFreeCamera> m_camera;
    // Looked through again once the screen's own camera is gone.
    CCamera* m_previousCamera = nullptr;
    std::vector<ViewerPart> m_parts;
};
