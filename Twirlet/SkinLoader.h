/*
 * The companion's skin pictures: archive entries under "UI_Twirl/", read
 * through the resource layer with the archive folder "Datas.bin" for the
 * duration of the read only (the caller's folder is back afterwards). A
 * picture that cannot be read or decoded is null, and every drawing step
 * skips a null picture. ExtractSkinFile copies an entry into a new private
 * file (created exclusively, mode 0600) in the temporary folder, or in the
 * working folder when the temporary one refuses, for a reader that needs a
 * path; the caller deletes it with DeleteSkinFile. One instance, created and
 * destroyed by the core; main thread.
 */
#pragma once

#include "platform/Canvas.h"

#include <memory>
#include <string>

class CSkinLoader {
public:
    static constexpr const char* kArchiveFolder = "Datas.bin";

    CSkinLoader();
    ~CSkinLoader();
    CSkinLoader(const CSkinLoader&) = delete;
    CSkinLoader& operator=(const CSkinLoader&) = delete;
    static CSkinLoader* GetInstance() { return s_instance; }

    std::unique_ptr<platform::Picture> LoadSkinImage(const std::string& name) const;
    // False when the entry is missing or no file could be written.
    bool ExtractSkinFile(const std::string& name, std::string& path) const;
    // Nothing for an empty path; an error is ignored.
    void DeleteSkinFile(const std::string& path) const;

private:
    static CSkinLoader* s_instance;
};

inline CSkinLoader* GetSkinLoader() { return CSkinLoader::GetInstance(); }

// The picture through the skin loader; null when there is no loader.
std::unique_ptr<platform::Picture> LoadSkin(const std::string& name);
