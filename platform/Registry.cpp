/*
 * Each call works on the whole file, with nothing kept in memory between calls. RegistrySetString
 * reads the file into a list of keys, changes one value, and passes the text from FormatRegistry
 * to WriteFileAtomic; RegistryGetString reads the same way and only searches. Escape and Unescape
 * undo each other, which lets ParseRegistry treat a raw bracket, '=' or line feed as structure.
 */
#include "platform/Registry.h"

#include "platform/FileSystem.h"
#include "platform/Gbk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace platform {
namespace {

constexpr std::size_t kMaxRegistryBytes = 1024 * 1024;

struct Value {
    std::string name;
    std::string data;
};

// An empty path marks a section whose heading could not be decoded; ParseRegistry gives it no
// values and FormatRegistry leaves it out.
struct Key {
    std::string path;
    std::vector<Value> values;
};

// "<config>/Tarnwick"; empty when neither variable gives an absolute folder.
std::string RegistryFolder()
{
    std::string base;
    // A relative path is ignored as if unset, since it would move the file with the working
    // directory.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return {};
        base = std::string(home) + "/.config";
    }
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base + "/Tarnwick";
}

// Creates the folder and any missing parents, private to the user as the
// base-directory convention asks.
bool MakeFolders(const std::string& path)
{
    // Starts at 1 to step over the leading '/'. "/home/u/.config" tries "/home", "/home/u", then
    // the whole path, when find returns npos.
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST is also what mkdir reports for a plain file, so the end result is checked.
    return IsDirectory(path);
}

// '%' followed by two hex digits stands for any byte that would break the
// line structure; backslashes stay readable.
bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']'; }

// '=' (0x3D) becomes "%3D". Bytes from 0x80 up pass unchanged.
std::string Escape(std::string_view s)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : s) {
        // Unsigned, because a negative char shifted right would index before kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (NeedsEscape(c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One bad escape makes the whole string nullopt, so no half-decoded name or value gets out.
std::optional<std::string> Unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the string: in "ab%4" i is 2 and the size 4, so it is
        // refused.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int high = HexDigit(s[i + 1]);
        const int low = HexDigit(s[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // "%3D" gives 3 << 4 | 13 = 61, which is '='.
        out += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return out;
}

bool SameName(std::string_view a, std::string_view b) { return gbk::ToLowerAscii(a) == gbk::ToLowerAscii(b); }

// Lines of the form "[key path]" and "name=data". Lines that do not parse are
// dropped: the file is ours, and a damaged line must not block later writes.
std::vector<Key> ParseRegistry(std::string_view text)
{
    std::vector<Key> keys;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // text moves on before the line is examined, so a continue below cannot stall the loop. A
        // last line without a line feed is still read.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            // Dropping a damaged heading altogether would let the values below it join the key
            // above.
            if (auto path = Unescape(line.substr(1, line.size() - 2)))
                keys.push_back({std::move(*path), {}});
            else
                keys.push_back({std::string(), {}}); // unreadable: its values are skipped
            continue;
        }
        // Escape leaves no raw '=' in a name, so the first one is the separator.
        const auto eq = line.find('=');
        if (keys.empty() || keys.back().path.empty() || eq == std::string_view::npos)
            continue;
        auto name = Unescape(line.substr(0, eq));
        auto data = Unescape(line.substr(eq + 1));
        if (name && data)
            keys.back().values.push_back({std::move(*name), std::move(*data)});
    }
    return keys;
}

std::string FormatRegistry(const std::vector<Key>& keys)
{
    std::string out;
    for (const Key& key : keys) {
        if (key.path.empty())
            continue;
        out += '[' + Escape(key.path) + "]\n";
        for (const Value& value : key.values)
            out += Escape(value.name) + '=' + Escape(value.data) + '\n';
    }
    return out;
}

std::vector<Key> ReadRegistry(const std::string& file)
{
    const auto bytes = ReadSmallFile(file, kMaxRegistryBytes);
    if (!bytes)
        return {};
    // The view points into bytes, which is enough because the parsed keys hold their own strings.
    return ParseRegistry(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

} // namespace

bool RegistrySetString(const std::string& keyPath, const std::string& valueName, const std::string& value)
{
    // FormatRegistry skips keys with an empty path, so such a value would never reach the file.
    if (keyPath.empty())
        return false;
    const std::string folder = RegistryFolder();
    if (folder.empty() || !MakeFolders(folder))
        return false;
    const std::string file = folder + "/registry";
    std::vector<Key> keys = ReadRegistry(file);

    // No break: among duplicate keys or values the last one is taken, the same one that
    // RegistryGetString returns.
    Key* key = nullptr;
    for (Key& k : keys) {
        if (SameName(k.path, keyPath))
            key = &k;
    }
    if (!key)
        key = &keys.emplace_back(Key{keyPath, {}});
    Value* slot = nullptr;
    for (Value& v : key->values) {
        if (SameName(v.name, valueName))
            slot = &v;
    }
    // The client stores its folder at every start, almost always the one
    // already there; rewriting it would cost a flush to disk for nothing.
    if (slot && slot->data == value)
        return true;
    // Only the data changes; the name keeps the spelling already in the file.
    if (slot)
        slot->data = value;
    else
        key->values.push_back({valueName, value});

    // Lines that ParseRegistry dropped are absent from this text, so a write also clears them from
    // the file.
    const std::string text = FormatRegistry(keys);
    return WriteFileAtomic(file, text.data(), text.size());
}

std::optional<std::string> RegistryGetString(const std::string& keyPath, const std::string& valueName)
{
    // Unlike a write, a read creates no folders.
    const std::string folder = RegistryFolder();
    if (folder.empty())
        return std::nullopt;
    const std::vector<Key> keys = ReadRegistry(folder + "/registry");
    std::optional<std::string> found;
    for (const Key& key : keys) {
        if (!SameName(key.path, keyPath))
            continue;
        for (const Value& value : key.values) {
            if (SameName(value.name, valueName))
                found = value.data;
        }
    }
    return found;
}

} // namespace platform
