/*
 * Builds an in-memory archive as two blobs and converts names between the disk and the archive.
 * CollectFiles turns a directory tree into named inputs with GBK, backslash-separated names. Pack
 * takes such inputs, normalises and hashes the names, and emits an index (header, scrambled entry
 * table, scrambled names) plus the concatenated file data that the entries point into.
 * SafeOutputPath goes the other way, turning a stored name into a relative path or an empty one if
 * it is refused.
 */
#include "tools/arcpack/ArcPack.h"

#include "System/Crc32.h"
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <set>

namespace arcpack {

// On false, out.data may already be overwritten while out.index is untouched, so use out only
// after success.
bool Pack(std::vector<PackInput> files, std::uint32_t seed, std::uint32_t multiplier, PackedArchive& out,
          std::string& error)
{
    struct Item {
        std::uint32_t hash;
        std::string name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Item> items;
    items.reserve(files.size());
    std::set<std::string> seen;
    for (PackInput& f : files) {
        std::string name = NormaliseArcName(f.name);
        if (name.empty()) {
            error = "name is empty or longer than " + std::to_string(kMaxArcPath) + " bytes: " + gbk::ToUtf8(f.name);
            return false;
        }
        // Duplicates are judged after normalisation, so two different input names can still
        // collide here.
        if (!seen.insert(name).second) {
            error = "two files are stored as " + gbk::ToUtf8(name);
            return false;
        }
        // The hash is taken before name is moved into the item.
        const std::uint32_t hash = ArcHashName(name);
        items.push_back({hash, std::move(name), std::move(f.data)});
    }
    // Names are unique by now, so breaking hash ties by name gives one fixed order whatever the
    // input order.
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.hash != b.hash ? a.hash < b.hash : a.name < b.name; });

    ByteWriter table;
    ByteWriter names;
    std::uint64_t dataSize = 0;
    for (const Item& item : items)
        dataSize += item.data.size();
    // Bounding the total here is what makes the 32-bit casts of size and offset below lossless.
    if (dataSize > UINT32_MAX || items.size() > (UINT32_MAX - SArcHeader::kSize) / SArcEntry::kSize) {
        error = "too much data for one archive";
        return false;
    }
    out.data.clear();
    out.data.reserve(static_cast<std::size_t>(dataSize));
    for (const Item& item : items) {
        SArcEntry entry;
        entry.hash = item.hash;
        entry.size = static_cast<std::uint32_t>(item.data.size());
        // The offset is the data written so far: files of 5 and 3 bytes get offsets 0 and 5.
        entry.offset = static_cast<std::uint32_t>(out.data.size());
        entry.nameOffset = static_cast<std::uint32_t>(names.Size());
        entry.Write(table);
        names.WriteCString(item.name);
        out.data.insert(out.data.end(), item.data.begin(), item.data.end());
    }
    if (names.Size() > UINT32_MAX - SArcHeader::kSize - table.Size()) {
        error = "too many names for one archive";
        return false;
    }
    std::vector<std::uint8_t> tableBytes = table.Take();
    std::vector<std::uint8_t> nameBytes = names.Take();
    // Table and names are scrambled in separate calls, each starting from the same seed; the
    // header stays plain.
    Scramble(seed, multiplier, tableBytes.data(), tableBytes.data() + tableBytes.size());
    Scramble(seed, multiplier, nameBytes.data(), nameBytes.data() + nameBytes.size());

    SArcHeader header;
    header.count = static_cast<std::uint32_t>(items.size());
    header.nameTableSize = static_cast<std::uint32_t>(nameBytes.size());
    ByteWriter index;
    header.Write(index);
    index.WriteBytes(tableBytes.data(), tableBytes.size());
    index.WriteBytes(nameBytes.data(), nameBytes.size());
    out.index = index.Take();
    return true;
}

// Appends to out, so entries gathered before a failure remain there.
bool CollectFiles(const std::filesystem::path& dir, std::vector<PackInput>& out, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        error = "not a directory: " + dir.string();
        return false;
    }
    fs::recursive_directory_iterator it(dir, fs::directory_options::none, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // symlink_status does not follow links, so a link to a file is skipped.
        if (!fs::is_regular_file(it->symlink_status(ec)))
            continue;
        std::string name;
        for (const fs::path& part : fs::relative(it->path(), dir, ec)) {
            const std::string utf8 = part.string();
            const std::string gbkPart = gbk::FromUtf8(utf8);
            // A round trip that changes the text reveals characters GBK cannot hold.
            if (gbk::ToUtf8(gbkPart) != utf8) {
                error = "file name has no GBK spelling: " + it->path().string();
                return false;
            }
            name += (name.empty() ? "" : "\\") + gbkPart;
        }
        auto data = platform::ReadSmallFile(it->path().string(), std::size_t{UINT32_MAX} + 1);
        if (!data) {
            error = "cannot read " + it->path().string();
            return false;
        }
        out.push_back({std::move(name), std::move(*data)});
    }
    if (ec) {
        error = "cannot list " + dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

std::filesystem::path SafeOutputPath(std::string_view gbkName)
{
    std::filesystem::path out;
    std::string part;
    bool first = true;
    const auto flush = [&]() -> bool {
        // An empty part covers leading, doubled and trailing separators; a colon is refused only
        // in the first part, as in "C:".
        if (part.empty() || part == "." || part == ".." || (first && part.find(':') != std::string::npos))
            return false;
        out /= gbk::ToUtf8(part);
        part.clear();
        first = false;
        return true;
    };
    // Steps by whole GBK characters, because the second byte of a two-byte character can equal a
    // backslash.
    for (std::size_t p = 0; p < gbkName.size(); p = gbk::Next(gbkName, p)) {
        const std::size_t n = gbk::CharLength(gbkName, p);
        if (n == 1 && (gbkName[p] == '\\' || gbkName[p] == '/')) {
            if (!flush())
                return {};
            continue;
        }
        part.append(gbkName.substr(p, n));
    }
    if (!flush())
        return {};
    return out;
}

} // namespace arcpack
