/*
 * Keeps the current camera and derives the frame's view, projection and frustum from it.
 * LoadCameraSet fills either the main or the show list, and each camera's end callback moves its
 * list on to the next entry, wrapping at the end. The lists own their cameras while the current
 * camera is a plain pointer, so clearing a list must also drop that pointer. Without a current
 * camera, or with one that has no keys, the default camera is used.
 */
#include "System/CameraMgr.h"

#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "System/QelException.h"
#include "platform/ByteIO.h"

#include <algorithm>
#include <array>

namespace {

constexpr float kFarPlane = 75000.0f;
constexpr float kOrthoFar = 1000.0f;
// Longer than any camera file name the lists hold.
constexpr std::size_t kMaxEntryLength = 259;

// A set's index is its position here, so inserting or moving a name changes what existing index
// values load, kShowSet included.
constexpr std::array<const char*, CCameraMgr::kCameraSetCount> kCameraSets = {
    "6.cdt",           "3.cdt",          "2v2v2.cdt",       "3Pk3.cdt",         "lovers.cdt",
    "lovers2.cdt",     "1.cdt",          "3pk3_elw.cdt",    "3pk3_erw.cdt",     "showtime.cdt",
    "Garage_1.cdt",    "Garage.cdt",     "sea_1.cdt",       "sea.cdt",          "Christmas_.cdt",
    "Christmas.cdt",   "playground_.cdt", "playground.cdt", "sky_1.cdt",        "sky.cdt",
    "egypt_1.cdt",     "egypt.cdt",      "palace_1.cdt",    "palace.cdt",       "huache_1.cdt",
    "huache.cdt",      "fifa_1.cdt",     "fifa.cdt",        "ocean_1.cdt",      "ocean.cdt",
    "Ghosthill_1.cdt", "Ghosthill.cdt",  "street_1.cdt",    "street.cdt",       "railway_1.cdt",
    "railway.cdt",     "houseboat_1.cdt", "houseboat.cdt",
};

// Takes a plane from the view-projection matrix by adding or subtracting a column from the w
// column. The sign of the plane's value tells the side: for a clip point with x 12 and w 10, w - x
// is -2, outside on the right. Normalising makes the value a distance.
D3DXPLANE PlaneOf(const D3DXMATRIX& m, int column, float sign)
{
    const D3DXPLANE raw(m(0, 3) + sign * m(0, column), m(1, 3) + sign * m(1, column), m(2, 3) + sign * m(2, column),
                        m(3, 3) + sign * m(3, column));
    D3DXPLANE plane;
    D3DXPlaneNormalize(&plane, &raw);
    return plane;
}

} // namespace

CCameraMgr::CCameraMgr() : m_defaultFov(D3DX_PI / 4), m_fov(D3DX_PI / 4)
{
    m_defaultCamera.InitFixed(D3DXVECTOR3(-2, 38, 21), D3DXVECTOR3(-3, 46, -181));
}

CCameraMgr::~CCameraMgr() = default;

void CCameraMgr::Startup()
{
    m_mainRunning = false;
}

// Only stores the pointer. It neither takes ownership nor restarts the clock; SwitchTo does the
// restart for cameras in the lists.
void CCameraMgr::ChangeCamera(CCamera* camera)
{
    if (!camera)
        THROW_ERROR("ChangeCamera error!");
    m_current = camera;
}

void CCameraMgr::RebuildProjection()
{
    D3DXMatrixPerspectiveFovLH(&m_projection, m_fov, m_aspect, m_nearPlane, kFarPlane);
    m_projectionDirty = false;
}

// Rebuilt only when marked dirty, so a caller between two updates still gets a matrix for the
// latest settings.
const D3DXMATRIX& CCameraMgr::GetProjectionMatrix()
{
    if (m_projectionDirty)
        RebuildProjection();
    return m_projection;
}

const D3DXMATRIX& CCameraMgr::GetOrthoMatrix()
{
    if (m_orthoDirty) {
        D3DXMatrixOrthoLH(&m_ortho, m_orthoWidth, m_orthoHeight, m_nearPlane, kOrthoFar);
        m_orthoDirty = false;
    }
    return m_ortho;
}

void CCameraMgr::Update()
{
    CCamera* camera = m_current ? m_current : &m_defaultCamera;
    // This may fire the end callbacks and change m_current. The local pointer still names the
    // camera that ended, so this frame shows its last key and the new camera appears at the next
    // update.
    camera->Update();
    // A camera with no keys is seen through the default one.
    if (!camera->HasKeys())
        camera = &m_defaultCamera;

    const D3DXVECTOR3 up = camera->GetUp();
    const D3DXVECTOR3 eye = camera->GetEye();
    D3DXVECTOR3 target = camera->GetTarget();
    // The target point shifts only cameras of the main list; show cameras and the default one look
    // exactly where their keys say.
    if (IsMainCamera(camera))
        target = target + m_targetPoint;
    D3DXMatrixLookAtLH(&m_view, &eye, &target, &up);
    const D3DXVECTOR3 dir = target - eye;
    D3DXVec3Normalize(&m_viewDir, &dir);
    if (!D3DXMatrixInverse(&m_cameraWorld, nullptr, &m_view))
        D3DXMatrixIdentity(&m_cameraWorld);
    // Leaves the rotation alone, which is what billboards need to face the camera without being
    // moved to it.
    m_cameraWorld(3, 0) = m_cameraWorld(3, 1) = m_cameraWorld(3, 2) = 0;
    // Has to precede the product below, which the frustum planes are then taken from.
    RebuildProjection();
    D3DXMatrixMultiply(&m_viewProj, &m_view, &m_projection);

    // Right, left, bottom and top, then the two planes along the depth. The inside is the positive
    // side of each, as IsBoxVisible expects.
    m_frustum[0] = PlaneOf(m_viewProj, 0, -1);
    m_frustum[1] = PlaneOf(m_viewProj, 0, +1);
    m_frustum[2] = PlaneOf(m_viewProj, 1, +1);
    m_frustum[3] = PlaneOf(m_viewProj, 1, -1);
    m_frustum[4] = PlaneOf(m_viewProj, 2, -1);
    m_frustum[5] = PlaneOf(m_viewProj, 2, +1);
}

bool CCameraMgr::IsMainCamera(const CCamera* camera) const
{
    return std::any_of(m_mainList.begin(), m_mainList.end(),
                       [camera](const std::unique_ptr<CCamera>& c) { return c.get() == camera; });
}

// Rejects a box only when all eight corners lie on or outside the same plane. A large box near a
// corner of the frustum may pass though nothing of it shows, but a box that reaches inside is
// kept.
bool CCameraMgr::IsBoxVisible(const float box[6]) const
{
    for (const D3DXPLANE& p : m_frustum) {
        bool allOutside = true;
        for (int corner = 0; corner < 8 && allOutside; ++corner) {
            // The bits of the corner number choose between the two ends of each axis: corner 5
            // takes box[3], box[1] and box[5].
            const float x = box[(corner & 1) ? 3 : 0];
            const float y = box[(corner & 2) ? 4 : 1];
            const float z = box[(corner & 4) ? 5 : 2];
            allOutside = p.a * x + p.b * y + p.c * z + p.d <= 0;
        }
        if (allOutside)
            return false;
    }
    return true;
}

const char* CCameraMgr::GetCameraSetFile(int index)
{
    if (index < 0 || index >= kCameraSetCount)
        return nullptr;
    return kCameraSets[static_cast<std::size_t>(index)];
}

bool CCameraMgr::ReadCameraList(std::span<const std::uint8_t> bytes, std::uint32_t& count,
                                std::vector<std::string>& entries)
{
    // On failure the entries read so far stay in the vector, so callers must go by the result.
    entries.clear();
    ByteReader reader(bytes);
    if (!reader.ReadU32(count))
        return false;
    // Each entry takes at least its NUL.
    if (count > reader.Remaining())
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string entry;
        if (!reader.ReadCString(entry, kMaxEntryLength))
            return false;
        entries.push_back(std::move(entry));
    }
    return true;
}

void CCameraMgr::LoadCameraSet(int index)
{
    // Stays set after this call. Both the list file and the camera files opened by the CCamera
    // constructor are looked up through it.
    SetArcFolder("Datas\\Camera.bin");
    const char* name = GetCameraSetFile(index);
    CPackFile file;
    // An unknown index or a list that can't be opened leaves lists, counts and indices untouched;
    // a damaged list raises instead.
    if (!name || !file.Open(name))
        return;
    std::vector<std::uint8_t> bytes(file.GetSize());
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    std::uint32_t count = 0;
    std::vector<std::string> entries;
    if (!ReadCameraList(bytes, count, entries))
        THROW_ERROR("Camera list %s is damaged", name);

    const bool show = index == kShowSet;
    CameraList& list = show ? m_showList : m_mainList;
    for (const std::string& entry : entries) {
        auto camera = std::make_unique<CCamera>(entry);
        // The end of a path drives the sequence: the camera calls back from its own Update and the
        // manager switches to the next one.
        if (show)
            camera->GetEndCallbacks().Add(MakeDelegate(this, &CCameraMgr::NextShowCamera));
        else
            camera->GetEndCallbacks().Add(MakeDelegate(this, &CCameraMgr::NextMainCamera));
        // Cameras are appended while count and index are set anew, so the list should be emptied
        // with ClearCameras before another set is loaded into it.
        list.push_back(std::move(camera));
    }
    (show ? m_showCount : m_mainCount) = count;
    (show ? m_showIndex : m_mainIndex) = 0;
}

void CCameraMgr::ClearCameras()
{
    const auto clear = [this](CameraList& list) {
        for (auto& camera : list) {
            camera->GetEndCallbacks().Clear();
            // Forgotten before the camera is deleted, so the next Update falls back to the default
            // camera instead of following a dangling pointer.
            if (m_current == camera.get())
                m_current = nullptr;
        }
        list.clear();
    };
    clear(m_mainList);
    clear(m_showList);
    m_mainIndex = m_showIndex = 0;
}

// Limits the count from the list file to the cameras really held. ClearCameras leaves the counts
// alone, and an empty list then gives 0.
std::uint32_t CCameraMgr::Wrap(const CameraList& list, std::uint32_t count)
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(count, list.size()));
}

void CCameraMgr::SwitchTo(CameraList& list, std::uint32_t index)
{
    CCamera* camera = index < list.size() ? list[index].get() : nullptr;
    if (!camera)
        THROW_ERROR("ChangeCamera error!");
    // Starts the path at its first key from now; otherwise the time since its last start would
    // count and it could end at once.
    camera->Restart();
    ChangeCamera(camera);
}

void CCameraMgr::StartMainCameras()
{
    m_mainRunning = true;
    // Carries on at the index last reached. With an empty list the current camera stays.
    if (m_mainIndex < m_mainList.size())
        SwitchTo(m_mainList, m_mainIndex);
    m_showTime = false;
}

// Runs as an end callback, or with null when the main cameras are merely resumed; the events then
// don't fire, as no camera has ended.
void CCameraMgr::NextMainCamera(CCamera* ended)
{
    if (ended)
        m_events.Fire1(ended);
    const std::uint32_t n = Wrap(m_mainList, m_mainCount);
    // With three cameras, index 2 goes back to 0. An empty list also gives 0, which SwitchTo
    // refuses with an error.
    m_mainIndex = (n == 0 || m_mainIndex + 1 >= n) ? 0 : m_mainIndex + 1;
    SwitchTo(m_mainList, m_mainIndex);
}

void CCameraMgr::SetShowTime(bool flag)
{
    m_showTime = flag;
    if (!flag && m_mainRunning) {
        // Undoes in advance the step NextMainCamera takes: index 3 becomes 2 and then 3 again, so
        // the interrupted camera is replayed from its start.
        if (m_mainIndex != 0)
            --m_mainIndex;
        NextMainCamera(nullptr);
    }
}

void CCameraMgr::StartShowCameras()
{
    if (m_showIndex < m_showList.size())
        SwitchTo(m_showList, m_showIndex);
    // Set even when the show list is empty and the current camera stays.
    m_showTime = true;
}

void CCameraMgr::NextShowCamera(CCamera* ended)
{
    if (ended)
        m_events.Fire1(ended);
    const std::uint32_t n = Wrap(m_showList, m_showCount);
    m_showIndex = (n == 0 || m_showIndex + 1 >= n) ? 0 : m_showIndex + 1;
    SwitchTo(m_showList, m_showIndex);
}

void CCameraMgr::StopShowCameras()
{
    // The next StartShowCameras begins with the first show camera again.
    m_showIndex = 0;
    m_showTime = false;
    // Returns to the main cameras only if they were started; otherwise the show camera remains
    // current.
    if (m_mainRunning) {
        if (m_mainIndex != 0)
            --m_mainIndex;
        NextMainCamera(nullptr);
    }
}

// Goes back to the default camera but keeps the loaded lists and their indices, so
// StartMainCameras can pick up again without a reload.
void CCameraMgr::Reset()
{
    m_mainRunning = false;
    m_current = nullptr;
    m_showTime = true;
}
