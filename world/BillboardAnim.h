/*
 * A frame animation of a named UI picture on one camera-facing quad of the
 * 3D scene. The frames belong to the picture manager; the billboard set is
 * the animation's own and goes with it. A non-looping animation stops on its
 * last frame and shows it until it is set looping again; the frame shown is
 * always one of the list. Main thread only; the owner deletes the animation
 * before the scene it hangs in is cleared.
 */
#pragma once

#include "System/TextureMgrD3D.h"
#include "platform/D3DXMath.h"

#include <cstdint>
#include <string>
#include <vector>

class CBillboardSet;
class CSceneNode;

class CBillboardAnim {
public:
    CBillboardAnim() = default;
    ~CBillboardAnim();
    CBillboardAnim(const CBillboardAnim&) = delete;
    CBillboardAnim& operator=(const CBillboardAnim&) = delete;

    // Replaces an earlier set. With a holder the quad sits at (x, y, z) in a
    // set hung from the holder, so that it moves, scales and hides with it
    // (an animation held so is deleted before its holder's); without one the
    // set hangs from the scene root at (x, y, z). A picture without frames
    // leaves no set.
    void Create(const std::string& picture, const D3DXVECTOR2& size, float x, float y, float z, float scale,
                CSceneNode* holder);
    // One step every `interval` ms. At the first frame the animation waits
    // for its pause (unless `noPause`) and, with `needAllowed`, for
    // SetLoopAllowed(true); each loop then draws a new pause of 0 to 7 s.
    void Update(std::uint32_t interval, bool noPause, bool needAllowed);

    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }
    // True also starts again from the first frame.
    void SetLoop(bool loop);
    void SetLoopAllowed(bool allowed) { m_loopAllowed = allowed; }
    void SetPosition(float x, float y, float z);
    // The set's local position, null without a set.
    D3DXVECTOR3* GetPosition();
    // The animation becomes this one frame, shown at once.
    void SetFrame(TextureHandle frame);

    CBillboardSet* GetSet() const { return m_set; }
    const std::vector<TextureHandle>& GetFrames() const { return m_frames; }
    int GetIndex() const { return m_index; }
    // A non-looping animation that has passed its last frame.
    bool HasEnded() const { return m_ended; }
    int GetPause() const { return m_pause; }

private:
    void Advance();
    void Show();

    std::vector<TextureHandle> m_frames;
    CBillboardSet* m_set = nullptr;
    CSceneNode* m_parent = nullptr;
    int m_index = 0;
    bool m_ended = false;
    bool m_visible = true;
    bool m_loop = true;
    std::uint32_t m_stamp = 0;
    int m_pause = 0;
    bool m_loopAllowed = false;
};
