/*
 * The UI picture manager: short picture names, as layouts write them, mapped
 * to their frames (texture handles; a still picture has one). Pictures come
 * and go a whole folder at a time; each folder in the UI archive folder
 * describes itself with "pid.dat" (picture paths), "ani.dat" (named
 * pictures) and "ann.dat" (frame indices). Names are compared lower-cased
 * on both sides. Each load of a folder is remembered, so unloading it once
 * releases only that load's frames and a name goes when its last frame
 * does. A missing folder file is fatal; a missing picture is a frame of 0; a
 * record that points outside its file is skipped. Safe to use from loading
 * threads.
 */
#pragma once

#include "System/Singleton.h"
#include "System/TextureMgrD3D.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CUIPicMgr : public TSingleton<CUIPicMgr> {
public:
    CUIPicMgr();
    virtual ~CUIPicMgr();
    void LoadPics(const std::string& folder);
    void UnloadPics(const std::string& folder);
    // The first frame; with a list, all frames are copied into it.
    TextureHandle GetPic(const std::string& name, std::vector<TextureHandle>* frames = nullptr);
    void GetPicSize(const std::string& name, std::uint32_t& width, std::uint32_t& height);
    virtual void PreloadCommon();
    // The folders PreloadCommon loads.
    static const std::vector<std::string>& CommonFolders();
    // Decodes the folders' pictures into the texture manager ahead of their
    // LoadPics, holding none of them, so that the load finds them ready; a
    // folder that cannot be read is left for its LoadPics to report.
    void PrefetchPics(const std::vector<std::string>& folders);

private:
    using Load = std::vector<std::pair<std::string, std::vector<TextureHandle>>>;
    // A folder's named pictures, and the file each frame is decoded from.
    struct FolderFiles {
        Load load;
        std::vector<std::string> pictures;
        std::vector<std::pair<TextureHandle*, const std::string*>> frameFiles;
    };
    // False when one of the folder's three files cannot be read.
    static bool ReadFolder(const std::string& folder, FolderFiles& files);
    std::unordered_map<std::string, std::vector<TextureHandle>> m_pics;
    std::map<std::string, std::vector<Load>> m_loads; // by lower-cased folder, oldest first
    std::mutex m_mutex;
};
