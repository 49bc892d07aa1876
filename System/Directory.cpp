/*
 * Turns program names into disk names, with a per-thread current directory in front of relative
 * ones. Push and pop calls must pair up on one thread, since both the directory and its stack
 * belong to it. Names stay in GBK while they are split and joined and become UTF-8 as the last
 * step.
 */
#include "System/Directory.h"

#include "platform/Gbk.h"
#include "platform/PathResolver.h"

#include <vector>

namespace {

thread_local std::string t_currentDirectory;
thread_local std::vector<std::string> t_directoryStack;

bool IsSeparatorAt(std::string_view text, std::size_t p)
{
    return gbk::CharLength(text, p) == 1 && (text[p] == '\\' || text[p] == '/');
}

// Position just after the last separator, 0 when there is none.
std::size_t DirectoryLength(std::string_view path)
{
    std::size_t length = 0;
    for (std::size_t p = 0; p < path.size(); p = gbk::Next(path, p)) {
        if (IsSeparatorAt(path, p))
            length = p + 1;
    }
    return length;
}

std::string Join(const std::string& base, std::string_view relative)
{
    std::string rel(relative);
    // Trailing separators go, so "Song\" below "Datas" becomes "Datas\Song" and the stored
    // directory never ends in one.
    while (!rel.empty() && IsSeparatorAt(rel, gbk::Prev(rel, rel.size())))
        rel.pop_back();
    if (base.empty() || rel.empty())
        return base.empty() ? rel : base;
    return base + "\\" + rel;
}

bool HasParentComponent(std::string_view name)
{
    std::size_t start = 0;
    for (std::size_t p = 0; p < name.size(); p = gbk::Next(name, p)) {
        if (IsSeparatorAt(name, p)) {
            // Whole components are compared: "a..b" passes, "..\a" does not.
            if (name.substr(start, p - start) == "..")
                return true;
            start = p + 1;
        }
    }
    return name.substr(start) == "..";
}

} // namespace

void SplitDirectory(std::string_view path, std::string& out) { out.assign(path.substr(0, DirectoryLength(path))); }

std::string GetDirectoryPart(std::string_view path)
{
    std::string out;
    SplitDirectory(path, out);
    return out;
}

void PushCurrentDirectory(const char* path)
{
    // Saved before the path is looked at, so even a null path needs its pop.
    t_directoryStack.push_back(t_currentDirectory);
    if (!path || !*path)
        return;
    const std::string_view p(path);
    const std::size_t dirLength = DirectoryLength(p);
    // A dot after the last separator marks a file: "Datas\a.txt" enters "Datas", "Datas\Song" is
    // entered whole.
    const bool isFile = p.substr(dirLength).find('.') != std::string_view::npos;
    if (!isFile)
        t_currentDirectory = Join(t_currentDirectory, p);
    else if (dirLength > 0)
        t_currentDirectory = Join(t_currentDirectory, p.substr(0, dirLength));
}

void PopCurrentDirectory()
{
    if (t_directoryStack.empty())
        return;
    t_currentDirectory = std::move(t_directoryStack.back());
    t_directoryStack.pop_back();
}

std::string GetCurrentDirectory() { return t_currentDirectory; }

std::string ToDiskName(std::string_view gbkName)
{
    std::string name(gbkName);
    if (!name.empty() && !IsSeparatorAt(name, 0))
        name = Join(t_currentDirectory, name);
    // Done before the conversion, while the GBK stepping still fits the bytes.
    for (std::size_t p = 0; p < name.size(); p = gbk::Next(name, p)) {
        if (IsSeparatorAt(name, p))
            name[p] = '/';
    }
    return gbk::ToUtf8(name);
}

std::optional<std::string> ResolveDiskName(std::string_view gbkName, bool mayCreate)
{
    if (gbkName.empty())
        return std::nullopt;
    if (IsSeparatorAt(gbkName, 0))
        return ToDiskName(gbkName);
    const std::string joined = Join(t_currentDirectory, gbkName);
    if (auto path = platform::ResolveInstallPath(joined))
        return path;
    // The joined name is tested, so ".." in the current directory is refused too.
    if (!mayCreate || HasParentComponent(joined))
        return std::nullopt;
    // Takes the unjoined name because ToDiskName adds the current directory itself.
    return ToDiskName(gbkName);
}
