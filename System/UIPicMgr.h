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

private:
    using Load = std::vector<std::pair<std::string, std::vector<TextureHandle>>>;
    std::unordered_map<std::string, std::vector<TextureHandle>> m_pics;
    std::map<std::string, std::vector<Load>> m_loads; // by lower-cased folder, oldest first
    std::mutex m_mutex;
};
