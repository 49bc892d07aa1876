// The avatar on the desktop: built from the player record, turned and
// tilted by the arrow keys, drawn off screen and put over the piece of the
// desktop under its window.
#include "Twirlet/TwirletCore.h"

void CTwirletCore::BuildAvatar() {}
void CTwirletCore::UpdateAvatarParts() {}
void CTwirletCore::UpdateAvatar() {}
void CTwirletCore::SetAvatarCamera() {}
void CTwirletCore::CreateRenderTargets(bool) {}
void CTwirletCore::ReleaseRenderTargets(bool) {}
void CTwirletCore::PlayRestMotion() {}
void CTwirletCore::SetAnimationSpeed(float) {}
void CTwirletCore::StartUpEngine() {}
void CTwirletCore::ShutDownEngine() {}
void CTwirletCore::DeleteAvatar() {}
