/*
 * Turns a UI folder's three index files into named lists of texture handles, and gives the handles
 * back on unload. ReadFolder builds the names, the empty frame slots and each slot's picture path.
 * LoadPics has the slots filled through the texture manager, then under m_mutex appends them to
 * m_pics and keeps the same lists in m_loads. UnloadPics reads the newest of those lists to know
 * which handles to take out and release. PrefetchPics shares the reading and decoding but stores
 * nothing here, and lookups use m_pics alone.
 */
#include "System/UIPicMgr.h"

#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "System/QelException.h"
#include "platform/ByteIO.h"
#include "platform/Gbk.h"
#include "platform/Spread.h"

#include <algorithm>

namespace {

constexpr const char* kUiFolder = "datas\\ui.bin";
// An ani.dat record is the 260-byte name field plus two 32-bit numbers, 268 bytes in all.
constexpr std::size_t kPidRecord = 260, kAniRecord = 268, kNameField = 260;
// Threads that decode a folder's pictures beside the caller's.
constexpr std::size_t kDecodeHelpers = 3;

// The end of a scope clears the folder and does not put back an earlier one, so scopes must not be
// nested; ReadFolder closes its own before its callers open theirs.
struct ArcFolderScope {
    ArcFolderScope() { SetArcFolder(kUiFolder); }
    ~ArcFolderScope() { ClearArcFolder(); }
};

struct AniRecord {
    std::string name;
    std::uint32_t offset = 0;
    std::uint32_t count = 0;

    bool Read(ByteReader& in)
    {
        return in.ReadFixedString(name, kNameField) && in.ReadU32(offset) && in.ReadU32(count);
    }
};

std::vector<AniRecord> ReadAni(const std::vector<std::uint8_t>& bytes)
{
    std::vector<AniRecord> records;
    // A partial record at the end is cut off: 600 bytes give 600 - 64 = 536, which is two records.
    ByteReader in(bytes.data(), bytes.size() - bytes.size() % kAniRecord);
    AniRecord r;
    while (!in.AtEnd() && r.Read(in))
        records.push_back(r);
    return records;
}

} // namespace

CUIPicMgr::CUIPicMgr() : m_pics(100) {}

CUIPicMgr::~CUIPicMgr() = default;

bool CUIPicMgr::ReadFolder(const std::string& folder, FolderFiles& files)
{
    auto& [load, pictures, frameFiles] = files;
    std::vector<std::uint8_t> ann, ani, pid;
    {
        ArcFolderScope scope;
        if (!CPackFile::ReadWhole(folder + "ann.dat", ann) || !CPackFile::ReadWhole(folder + "ani.dat", ani) ||
            !CPackFile::ReadWhole(folder + "pid.dat", pid))
            return false;
    }
    ByteReader pidIn(pid.data(), pid.size() - pid.size() % kPidRecord);
    std::string path;
    while (!pidIn.AtEnd() && pidIn.ReadFixedString(path, kPidRecord))
        pictures.push_back(path);

    // The frames' places first; the caller decodes the pictures.
    for (const AniRecord& record : ReadAni(ani)) {
        std::vector<std::uint32_t> indices;
        ByteReader annIn(ann.data(), ann.size());
        if (annIn.Seek(record.offset)) {
            for (std::uint32_t i = 0; i < record.count; ++i) {
                std::uint32_t index = 0;
                if (!annIn.ReadU32(index))
                    break; // the list runs past the file
                // An index beyond the picture list is dropped and leaves no 0 frame: with 5
                // pictures, the indices 0, 9, 1 give two frames.
                if (index < pictures.size())
                    indices.push_back(index);
            }
        }
        load.emplace_back(gbk::ToLowerAscii(record.name), std::vector<TextureHandle>(indices.size(), 0));
        for (const std::uint32_t index : indices)
            frameFiles.emplace_back(nullptr, &pictures[index]);
    }
    // Slot addresses are taken only now that load has stopped growing. This walk follows the order
    // in which the entries were queued, so names with 2 and 3 frames get entries 0-1 and 2-4.
    std::size_t slot = 0;
    for (auto& [name, frames] : load)
        for (TextureHandle& frame : frames)
            frameFiles[slot++].first = &frame;
    return true;
}

void CUIPicMgr::LoadPics(const std::string& folder)
{
    FolderFiles files;
    if (!ReadFolder(folder, files))
        THROW_ERROR("Fail to Load CUIPics %s!", folder.c_str());
    // References, not a structured binding: the lambda below captures one,
    // which clang before 16 refuses.
    Load& load = files.load;
    // Without a texture manager the slots keep their 0, and the names are still registered.
    auto& frameFiles = files.frameFiles;
    // The pictures decoded side by side: the decoding is most of a folder's
    // time.
    if (CTextureMgr* textures = CTextureMgr::GetInstance()) {
        ArcFolderScope scope;
        // Each call writes only its own slot, so the slots need no lock. The load is counted, so a
        // picture used by two frames holds two references, matching the one release per frame in
        // UnloadPics.
        platform::Spread(frameFiles.size(), kDecodeHelpers, [&](std::size_t i) {
            if (GetArcFolder() != kUiFolder)
                SetArcFolder(kUiFolder);
            *frameFiles[i].first = textures->Load(*frameFiles[i].second, 1, true, false);
        });
    }
    std::lock_guard lock(m_mutex);
    for (const auto& [name, frames] : load) {
        // A name already loaded keeps its frames and the new ones go behind them, so GetPic still
        // returns the oldest load's first frame.
        auto& list = m_pics[name];
        list.insert(list.end(), frames.begin(), frames.end());
    }
    // Moved last, because the loop above still reads the lists.
    m_loads[gbk::ToLowerAscii(folder)].push_back(std::move(load));
}

void CUIPicMgr::PrefetchPics(const std::vector<std::string>& folders)
{
    CTextureMgr* textures = CTextureMgr::GetInstance();
    if (!textures)
        return;
    // Paths are copied, since the pointers in frameFiles lead into a FolderFiles that ends with
    // each pass of the loop.
    std::vector<std::string> pictures;
    for (const std::string& folder : folders) {
        FolderFiles files;
        if (ReadFolder(folder, files))
            for (const auto& [frame, picture] : files.frameFiles)
                pictures.push_back(*picture);
    }
    ArcFolderScope scope;
    platform::Spread(pictures.size(), kDecodeHelpers, [&](std::size_t i) {
        if (GetArcFolder() != kUiFolder)
            SetArcFolder(kUiFolder);
        textures->Load(pictures[i], 1, true, true);
    });
}

void CUIPicMgr::UnloadPics(const std::string& folder)
{
    std::vector<std::uint8_t> ani;
    {
        ArcFolderScope scope;
        // The file is read even when the load is remembered, so a missing one throws before any
        // frame is taken out.
        if (!CPackFile::ReadWhole(folder + "ani.dat", ani)) {
            ClearArcFolder();
            THROW_ERROR("Fail to Unload CUIPics %s!", folder.c_str());
        }
    }
    CTextureMgr* textures = CTextureMgr::GetInstance();
    std::vector<TextureHandle> released;
    {
        std::lock_guard lock(m_mutex);
        auto loads = m_loads.find(gbk::ToLowerAscii(folder));
        if (loads != m_loads.end() && !loads->second.empty()) {
            // Release the last load of this folder only.
            for (const auto& [name, frames] : loads->second.back()) {
                // A name may already be gone through the branch below, which released its handles;
                // skipping it avoids a second release.
                auto it = m_pics.find(name);
                if (it == m_pics.end())
                    continue;
                for (const TextureHandle h : frames) {
                    // Only one occurrence is erased per frame, so an equal handle that belongs to
                    // another load stays in the list.
                    const auto at = std::find(it->second.begin(), it->second.end(), h);
                    if (at != it->second.end())
                        it->second.erase(at);
                    released.push_back(h);
                }
                if (it->second.empty())
                    m_pics.erase(it);
            }
            loads->second.pop_back();
            if (loads->second.empty())
                m_loads.erase(loads);
        } else {
            // With no remembered load, every frame of each name in ani.dat goes, including frames
            // that another folder added under the same name.
            for (const AniRecord& record : ReadAni(ani)) {
                auto it = m_pics.find(gbk::ToLowerAscii(record.name));
                if (it == m_pics.end())
                    continue;
                released.insert(released.end(), it->second.begin(), it->second.end());
                m_pics.erase(it);
            }
        }
    }
    // Releasing waits until m_mutex is free, so the texture manager's lock is not taken inside it.
    // Handles of 0 from failed pictures are harmless here.
    if (textures)
        for (const TextureHandle h : released)
            textures->Release(h);
}

TextureHandle CUIPicMgr::GetPic(const std::string& name, std::vector<TextureHandle>* frames)
{
    if (frames)
        frames->clear();
    std::lock_guard lock(m_mutex);
    const auto it = m_pics.find(gbk::ToLowerAscii(name));
    // A name whose record gave no usable index has an empty list and reads like an unknown name.
    if (it == m_pics.end() || it->second.empty())
        return 0;
    if (frames)
        *frames = it->second;
    return it->second.front();
}

void CUIPicMgr::GetPicSize(const std::string& name, std::uint32_t& width, std::uint32_t& height)
{
    // GetPic has dropped the lock by the time the sizes are asked for; an unknown name gives
    // handle 0 and so a size of 0 by 0.
    const TextureHandle h = GetPic(name);
    CTextureMgr* textures = CTextureMgr::GetInstance();
    width = textures ? textures->GetPicWidth(h) : 0;
    height = textures ? textures->GetPicHeight(h) : 0;
}

const std::vector<std::string>& CUIPicMgr::CommonFolders()
{
    // The closing backslash is required, because the index file names are appended directly to the
    // folder.
    static const std::vector<std::string> folders = {
        "expressions\\", "lobbydlg\\", "logindlg\\",             "maildlg\\",   "itemdlg\\",   "tips\\",
        "Item2D_Pack\\", "Item2D_PackUse\\", "Emblem\\", "PlayerInformationDlg\\", "OptionDlg\\", "MatchItems\\"};
    return folders;
}

void CUIPicMgr::PreloadCommon()
{
    for (const std::string& folder : CommonFolders())
        LoadPics(folder);
}
