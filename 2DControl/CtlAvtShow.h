/*
 * CCtlAvtShow: a 3D preview inside a 2D control. It hangs a dressed avatar
 * (or a couple, or a 3D item on its own skeleton) under a small scene root
 * of its own and has the 2D renderer draw that root's model into the
 * control's rectangle; items without a model are shown as their 2D picture
 * fitted into the control instead. The model can idle through random
 * motions of a group, spin on a timer, be turned by buttons and, while the
 * owner allows it, be turned, tilted and zoomed with the mouse.
 *
 * View modes: 0 frames one part slot close up, 1 shows the standing figure
 * tilted, 2 the standing figure (the default), 3 a couple. The shop
 * mannequins are loaded once for the process by CreateHierarchy, under the
 * resource manager that is current then; ReleaseHierarchy gives them back
 * before that manager goes. Main thread only.
 */
#pragma once

#include "2DControl/CtlScrollBar.h"
#include "platform/D3D9Types.h"
#include "platform/D3DXMath.h"

#include <array>
#include <cstdint>
#include <string>

class CAvatar;
class CCtlLabel;
class CHierarchy;
class CSceneNode;

class CCtlAvtShow : public CCtlHandle {
public:
    static constexpr std::uint8_t kFirstPart = 255;
    static constexpr std::int32_t kNoItem = 0x7FFFFFFF;
    static constexpr int kMannequinPairs = 3;

    CCtlAvtShow();
    ~CCtlAvtShow() override;

    bool Render(CCtlElement* parent) override;
    bool HandleInput(const InputEvent& event) override;
    void Tick() override;
    void OnNotify(int code, CCtlInput* sender, std::uint32_t param) override;

    // The rectangle is also where a picture is fitted and the first view.
    bool Create(const char* background, const RECT* rect, CCtlBase* parent);

    // Loads the six shop mannequins once; one that cannot be loaded is fatal.
    static void CreateHierarchy();
    static void ReleaseHierarchy();
    // Pair 0 to 2, the man's or the woman's; null before CreateHierarchy.
    static CHierarchy* GetMannequin(int pair, bool male);

    // Each replaces the model (the control owns it from then on) and resets
    // the view's turn, tilt and zoom.
    void SetModelFromFile(const char* skeletonFile, bool male);
    void SetModelFromResource(CHierarchy* skeleton, bool male);
    void SetModel(CAvatar* model, bool male);
    // Both figures side by side in view mode 3; the partner is of the other sex.
    void SetModelPair(CAvatar* model, CAvatar* partner, bool male);
    CAvatar* GetModel() const { return m_model; }
    CAvatar* GetPartner() const { return m_partner; }

    // An empty name, or one that does not load, empties the slot.
    void SetPartFromFile(int slot, const char* meshFile, bool scroll);
    void SetFirstPartFromFile(const char* meshFile) { SetPartFromFile(0, meshFile, false); }
    void ChangePart(int slot, std::int32_t itemId, bool scroll);
    // Empties every slot, then wears the model's six base items.
    void DressAll();

    // The preview of one item: worn by a shop mannequin, as a 3D item model,
    // or as its picture. kNoItem shows nothing.
    void ShowItem(std::int32_t itemId, bool male);

    // The old picture goes; an empty name shows none.
    void SetPicture(const char* pictureName);
    CCtlLabel* GetPictureLabel() const { return m_pictureLabel; }

    void SetViewMode(std::uint8_t mode);
    void SetItemView(bool itemView);
    // Slots 0 to 10, or kFirstPart for the first slot that holds a part.
    void SetPartIndex(std::uint8_t slot);
    void SetMotion(std::int32_t group, bool play);
    void StartSpin(std::uint32_t intervalMs);
    void StopSpin();
    void TurnLeft();
    void TurnRight();
    void SetRotatable(bool rotatable) { m_rotatable = rotatable; }
    // The model's turn about the upright axis and its tilt, in degrees, as
    // the mouse would leave them.
    void SetTurn(float yaw, float pitch)
    {
        m_yaw = yaw;
        m_pitch = pitch;
    }
    // Where the model of view modes 1 to 3 stands and its uniform scale.
    void SetPlacement(const D3DXVECTOR3& position, float scale)
    {
        m_viewPosition = position;
        m_viewScale = scale;
    }

    std::uint8_t GetViewMode() const { return m_viewMode; }
    std::uint8_t GetPartIndex() const { return m_partIndex; }
    bool IsItemView() const { return m_itemView; }
    bool IsMale() const { return m_male != 0; }
    bool IsRotatable() const { return m_rotatable; }
    bool IsSpinning() const { return m_spinStart != -1; }
    float GetPitch() const { return m_pitch; }
    float GetYaw() const { return m_yaw; }
    float GetZoom() const { return m_zoom; }
    const RECT& GetViewRect() const { return m_viewRect; }
    const RECT& GetPictureRect() const { return m_pictureRect; }
    CSceneNode* GetRoot() const { return m_root; }
    // The screen rectangle the model was last handed to the renderer in; an
    // empty one when nothing was drawn.
    const RECT& GetLastViewport() const { return m_lastViewport; }

private:
    // The control's own drags, reported through its click list.
    void OnOwnClick(int code, CCtlBase* sender, std::uint32_t param) { OnNotify(code, sender, param); }
    // Places the model itself for the view; the root is placed at drawing.
    void ApplyView();
    void TakeModel(CAvatar* model, bool male);
    void DeleteModel();
    void PlaceRoot();

    std::uint8_t m_partIndex = kFirstPart;
    std::uint8_t m_viewMode = 2;
    std::int32_t m_male = 0;
    CSceneNode* m_root = nullptr;
    CAvatar* m_model = nullptr;
    CAvatar* m_partner = nullptr;
    RECT m_pictureRect{};
    RECT m_viewRect{};
    bool m_playMotions = false;
    std::int32_t m_motionGroup = 0;
    std::int32_t m_spinStart = -1;
    std::int32_t m_spinInterval = 0;
    bool m_itemView = false;
    bool m_rotatable = false;
    float m_pitch = 0, m_yaw = 0, m_zoom = 1.0f;
    float m_lastDragX = 0, m_lastDragY = 0, m_lastRightDragY = 0;
    float m_viewScale = 1.0f;
    D3DXVECTOR3 m_viewPosition{0, -132.0f, 0};
    CCtlLabel* m_pictureLabel = nullptr;
    // Where the root stands now, kept while a close-up has no part to frame.
    D3DXVECTOR3 m_rootPosition{0, -132.0f, 0};
    D3DXVECTOR3 m_rootScale{1, 1, 1};
    RECT m_lastViewport{};

    static std::array<CHierarchy*, 2 * kMannequinPairs> s_mannequins;
    static bool s_mannequinsLoaded;
};
