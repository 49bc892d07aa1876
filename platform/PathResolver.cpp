/*
 * Resolution takes two steps: SplitComponents cuts the GBK name into UTF-8 parts and refuses unfit
 * names before the disk is touched, then Resolver walks down from the working directory while Find
 * swaps each part for its spelling on disk. A part that is not found ends the walk. The listings
 * sit in one mutex-guarded cache, keyed by absolute directory. They are only hints: a cached hit
 * is checked on disk, and a miss lists the directory again.
 */
#include "platform/PathResolver.h"

#include "platform/Gbk.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// In UTF-8 the bytes of a non-ASCII character are all 0x80 or above, so none is mistaken for a
// letter here.
std::string FoldCase(std::string_view utf8)
{
    std::string out(utf8);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The name's components in UTF-8; nullopt when refused. A '\' that is the
// trail byte of a double-byte character is not a separator.
std::optional<std::vector<std::string>> SplitComponents(std::string_view gbkName)
{
    if (gbkName.empty() || gbkName[0] == '\\' || gbkName[0] == '/')
        return std::nullopt;
    std::vector<std::string> parts;
    std::string current;
    const auto flush = [&]() -> bool {
        if (current == "..")
            return false;
        // Doubled separators and "." leave no part: "data//./Map" gives "data" and "Map".
        if (!current.empty() && current != ".")
            parts.push_back(gbk::ToUtf8(current));
        current.clear();
        return true;
    };
    for (std::size_t p = 0; p < gbkName.size(); p = gbk::Next(gbkName, p)) {
        const std::size_t n = gbk::CharLength(gbkName, p);
        const char c = gbkName[p];
        // The system calls take NUL-terminated paths, so a NUL would cut the name short.
        if (n == 1 && c == '\0')
            return std::nullopt;
        if (n == 1 && (c == '\\' || c == '/')) {
            if (!flush())
                return std::nullopt;
            continue;
        }
        // "C:" and the like only mean something on another system; refuse
        // them rather than guess.
        if (n == 1 && c == ':' && parts.empty())
            return std::nullopt;
        current.append(gbkName.substr(p, n));
    }
    // No separator follows the last component, so it is flushed here; a name like "." leaves no
    // parts and is refused.
    if (!flush() || parts.empty())
        return std::nullopt;
    return parts;
}

struct DirectoryIndex {
    std::map<std::string, std::string> byFoldedName; // folded -> real name
};

class Resolver {
public:
    std::optional<std::string> Resolve(const std::vector<std::string>& parts)
    {
        std::string cwd = WorkingDirectory();
        if (cwd.empty())
            return std::nullopt;
        std::string relative;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string dir = relative.empty() ? cwd : cwd + "/" + relative;
            const auto real = Find(dir, parts[i]);
            if (!real)
                return std::nullopt;
            relative += (relative.empty() ? "" : "/") + *real;
        }
        return relative;
    }

    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_cache.clear();
    }

private:
    static std::string WorkingDirectory()
    {
        std::vector<char> buffer(4096);
        if (!getcwd(buffer.data(), buffer.size()))
            return {};
        return buffer.data();
    }

    std::optional<std::string> Find(const std::string& dir, const std::string& name)
    {
        const std::string exact = dir + "/" + name;
        struct stat st {};
        // An exact spelling needs neither lock nor listing, and wins over other spellings of the
        // name.
        if (::lstat(exact.c_str(), &st) == 0)
            return name;
        const std::string folded = FoldCase(name);
        std::lock_guard lock(m_mutex);
        auto it = m_cache.find(dir);
        if (it != m_cache.end()) {
            const auto hit = it->second.byFoldedName.find(folded);
            if (hit != it->second.byFoldedName.end() && ::lstat((dir + "/" + hit->second).c_str(), &st) == 0)
                return hit->second;
        }
        // Not known yet, or gone: list the directory again, it has changed.
        DirectoryIndex fresh;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (const dirent* e = ::readdir(d)) {
                const std::string real = e->d_name;
                if (real == "." || real == "..")
                    continue;
                // With two spellings of one name the smaller wins, every time.
                auto [slot, inserted] = fresh.byFoldedName.emplace(FoldCase(real), real);
                // readdir promises no order, so the choice is made by byte value: "Map" and "MAP"
                // share the slot "map", and "MAP" wins.
                if (!inserted && real < slot->second)
                    slot->second = real;
            }
            ::closedir(d);
        }
        // The new index replaces the old one whole, which drops names that are gone. A directory
        // that cannot be opened gets an empty index, and the name counts as missing.
        DirectoryIndex& entry = m_cache[dir] = std::move(fresh);
        const auto hit = entry.byFoldedName.find(folded);
        if (hit == entry.byFoldedName.end())
            return std::nullopt;
        return hit->second;
    }

    std::mutex m_mutex;
    std::map<std::string, DirectoryIndex> m_cache;
};

Resolver& TheResolver()
{
    static Resolver resolver;
    return resolver;
}

} // namespace

std::optional<std::string> ResolveInstallPath(std::string_view gbkName)
{
    const auto parts = SplitComponents(gbkName);
    if (!parts)
        return std::nullopt;
    return TheResolver().Resolve(*parts);
}

void ClearPathCache() { TheResolver().Clear(); }

} // namespace platform
