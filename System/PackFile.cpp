/*
 * Opens a named resource for reading, from the packed archive when the archive lists the name and
 * from the disk otherwise. Open settles which of the two it is by filling m_entry or leaving it
 * empty, and the size, read, tell and seek calls branch on that value: with an entry they work on
 * m_entryPos, without one they pass to CFileWin. Open closes what was open before, so one object
 * can serve several files in turn.
 */
#include "System/PackFile.h"

#include "System/Directory.h"
#include "platform/Gbk.h"

#include <algorithm>

namespace {

std::string FolderPrefix(const std::string& folder)
{
    // "Datas\UI.bin" gives "DATAS\UI\", "Datas.bin" gives "DATAS\".
    const std::size_t dot = folder.rfind('.');
    if (dot == std::string::npos)
        return {};
    return gbk::ToUpperAscii(folder.substr(0, dot) + "\\");
}

std::string Backslashes(std::string text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

} // namespace

CPackFile::~CPackFile() { CPackFile::Close(); }

std::string CPackFile::ResolvePath(const std::string& name)
{
    const std::string directory = Backslashes(gbk::ToUpperAscii(GetDirectoryPart(name)));
    const std::string prefix = FolderPrefix(GetArcFolder());
    if (directory.find(prefix) != std::string::npos)
        return name;
    return prefix + name;
}

bool CPackFile::Open(const std::string& name)
{
    Close();
    if (name.size() > kMaxArcPath)
        return false;
    const std::string path = ResolvePath(name);
    if (path.size() > kMaxArcPath)
        return false;
    if (const SArcEntry* entry = CArcFile::FindEntry(path)) {
        m_entry = *entry;
        m_entryPos = 0;
        return true;
    }
    // The disk fall-back never leaves the installation.
    if (path.empty() || path[0] == '\\' || path[0] == '/')
        return false;
    const auto diskPath = ResolveDiskName(path);
    return diskPath && OpenDiskPath(*diskPath);
}

void CPackFile::Close()
{
    m_entry.reset();
    m_entryPos = 0;
    CFileWin::Close();
}

bool CPackFile::ReadWhole(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    CPackFile file;
    if (!file.Open(name))
        return false;
    // An empty file succeeds without a read. After a short read the buffer keeps its full size, so
    // the caller must look at the result.
    bytes.resize(file.GetSize());
    const bool ok = bytes.empty() || file.Read(bytes.data(), std::uint32_t(bytes.size())) == bytes.size();
    file.Close();
    return ok;
}

std::uint32_t CPackFile::GetSize() const { return m_entry ? m_entry->size : CFileWin::GetSize(); }

std::uint32_t CPackFile::Read(void* buffer, std::uint32_t count)
{
    if (!m_entry)
        return CFileWin::Read(buffer, count);
    if (!buffer)
        return 0;
    const std::uint32_t n = CArcFile::ReadData(*m_entry, static_cast<std::uint32_t>(m_entryPos), buffer, count);
    m_entryPos += static_cast<std::int32_t>(n);
    return n;
}

std::uint32_t CPackFile::Write(const void*, std::uint32_t) { return 0; }
std::uint32_t CPackFile::WriteU8(std::uint8_t) { return 0; }
std::uint32_t CPackFile::WriteU16(std::uint16_t) { return 0; }
std::uint32_t CPackFile::WriteU32(std::uint32_t) { return 0; }

std::uint32_t CPackFile::Tell() const
{
    return m_entry ? static_cast<std::uint32_t>(m_entryPos) : CFileWin::Tell();
}

std::uint32_t CPackFile::Seek(std::int32_t distance, int origin)
{
    if (!m_entry)
        return CFileWin::Seek(distance, origin);
    // Origin 2 counts back from the end: a distance of 10 in an entry of 100 bytes gives 90. The
    // sum is done in 64 bits, so a large distance cannot overflow before the clamp.
    const std::int64_t size = m_entry->size;
    std::int64_t pos = m_entryPos;
    if (origin == 0)
        pos = distance;
    else if (origin == 1)
        pos += distance;
    else if (origin == 2)
        pos = size - distance;
    m_entryPos = static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, 0, std::min<std::int64_t>(size, INT32_MAX)));
    return 0;
}

std::uint32_t CPackFile::SeekToBegin() { return CPackFile::Seek(0, 0); }
std::uint32_t CPackFile::SeekToEnd() { return CPackFile::Seek(0, 2); }

bool CPackFile::IsOpen() const { return m_entry.has_value() || CFileWin::IsOpen(); }
