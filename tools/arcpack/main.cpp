// arcpack: packs a folder into a "Datas"-style archive, lists one, or
// unpacks one. Run "arcpack --help" for the usage.
#include "tools/arcpack/ArcPack.h"

#include "System/Crc32.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/InstallConfig.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// The two default numbers are plain text here, not built from kDefaultArchiveSeed and
// kDefaultArchiveMultiplier, so a change of either constant has to be made in this string too.
constexpr const char* kUsage =
    "usage:\n"
    "  arcpack pack DIR BASE [OPTIONS]     write BASE.sai and BASE.sac holding every file under DIR\n"
    "  arcpack list BASE [OPTIONS]         print name, size, offset and hash of every entry\n"
    "  arcpack extract BASE DIR [OPTIONS]  write every entry back out under DIR\n"
    "options (the scrambling constants; the client reads them from install.cfg):\n"
    "  --seed N          the archive seed (ArchiveSeed), decimal or 0x hexadecimal\n"
    "  --multiplier M    the multiplier (ArchiveMultiplier), decimal or 0x hexadecimal\n"
    "  --config FILE     both from an install.cfg file\n"
    "defaults, as the client uses when install.cfg does not set them:\n"
    "  ArchiveSeed = 0x7A3C91E5, ArchiveMultiplier = 0x41C64E6D\n"
    "Names are stored upper-cased with '\\' separators, relative to DIR; symbolic\n"
    "links and special files are left out. A seed of 0 stores the tables plain.\n"
    "Exit status 0 on success, 1 on failure, 2 on a usage error.\n";

// Thrown by Fail and caught in main, which prints the message and returns the status as the exit
// code. Unwinding this way runs the destructors on the path up, which a call to exit would not.
struct Failure {
    int status;
    std::string message;
};

// Status 2 is for a mistake on the command line, 1 for a failure while the command runs. Callers
// rely on it not returning: several use an optional's value straight after the check.
[[noreturn]] void Fail(int status, const std::string& message) { throw Failure{status, message}; }

// Wraps the text as a one-line configuration, "n = 0x10" for example, and lets InstallConfig read
// it, so that an option takes its number by the same parser as install.cfg. The parser's own
// reason is dropped for one that names the option.
std::uint32_t ParseNumber(const std::string& option, const std::string& text)
{
    const std::string cfg = "n = " + text + "\n";
    std::string error;
    const auto config = platform::InstallConfig::Parse(cfg, option, error);
    const auto value = config ? config->GetU32("n", error) : std::nullopt;
    if (!value)
        Fail(2, option + " needs a 32-bit number, decimal or 0x hexadecimal");
    return *value;
}

struct Options {
    std::vector<std::string> positional;
    std::uint32_t seed = kDefaultArchiveSeed;
    std::uint32_t multiplier = kDefaultArchiveMultiplier;
};

// Needs argv[1] to be there, since the count error names it; main calls the commands only after
// matching that argument.
Options ParseOptions(int argc, char** argv, std::size_t positionalCount)
{
    Options o;
    // Empty means not given, which a default value could not show. The check against --config
    // needs the difference, in whatever order the options came.
    std::optional<std::uint32_t> seed, multiplier;
    std::optional<std::string> configPath;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--seed" || arg == "--multiplier" || arg == "--config") {
            if (i + 1 >= argc)
                Fail(2, arg + " needs a value");
            // The next argument is the value whatever it looks like, and ++i keeps the loop from
            // meeting it again as a positional one. A repeated option replaces the earlier value.
            const std::string value = argv[++i];
            if (arg == "--seed")
                seed = ParseNumber(arg, value);
            else if (arg == "--multiplier")
                multiplier = ParseNumber(arg, value);
            else
                configPath = value;
        } else if (arg.rfind("--", 0) == 0) {
            Fail(2, "unknown option " + arg);
        } else {
            // An argument with a single dash lands here too, so "-x" counts as a folder or archive
            // name.
            o.positional.push_back(arg);
        }
    }
    if (o.positional.size() != positionalCount)
        Fail(2, std::string("wrong number of arguments for ") + argv[1] + " (arcpack --help)");
    if (configPath) {
        if (seed || multiplier)
            Fail(2, "--config cannot be combined with --seed or --multiplier");
        if (!platform::PathExists(*configPath))
            Fail(1, "cannot read " + *configPath);
        std::string error;
        const auto config = platform::InstallConfig::Load(*configPath, error);
        if (!config)
            Fail(1, error);
        // No value without an error counts as a key that is not set, and value_or below then
        // supplies the default.
        seed = config->GetU32("ArchiveSeed", error);
        if (!error.empty())
            Fail(1, error);
        multiplier = config->GetU32("ArchiveMultiplier", error);
        if (!error.empty())
            Fail(1, error);
    }
    o.seed = seed.value_or(kDefaultArchiveSeed);
    o.multiplier = multiplier.value_or(kDefaultArchiveMultiplier);
    return o;
}

void WriteWhole(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    if (!platform::WriteFileAtomic(path.string(), bytes))
        Fail(1, "cannot write " + path.string() + ": " + std::strerror(errno));
}

std::vector<std::uint8_t> ReadWhole(const std::string& path)
{
    // The sum is done in size_t, so that on a 64-bit build the limit is 4294967296; in 32 bits it
    // would wrap to 0.
    auto bytes = platform::ReadSmallFile(path, std::size_t{UINT32_MAX} + 1);
    if (!bytes)
        Fail(1, "cannot read " + path);
    // The vector sits inside an optional, so without the move the return would copy the whole
    // file.
    return std::move(*bytes);
}

// Once Load has returned, FitsData has accepted the index's entries against the size of this data;
// Extract builds its iterators on that.
struct LoadedArchive {
    CArcIndex index;
    std::vector<std::uint8_t> data;
};

void Load(const Options& o, LoadedArchive& out)
{
    const std::string base = o.positional[0];
    // The index comes first, so one that does not parse with this seed and multiplier ends the run
    // before the data file is read.
    const std::vector<std::uint8_t> indexBytes = ReadWhole(base + ".sai");
    std::string error;
    if (!out.index.Parse(indexBytes, o.seed, o.multiplier, error))
        Fail(1, error + ": " + base + ".sai");
    out.data = ReadWhole(base + ".sac");
    std::string badName;
    if (!out.index.FitsData(out.data.size(), badName))
        Fail(1, "entry " + gbk::ToUtf8(badName) + " lies outside " + base + ".sac");
}

int Pack(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv, 2);
    std::vector<arcpack::PackInput> files;
    std::string error;
    if (!arcpack::CollectFiles(o.positional[0], files, error))
        Fail(1, error);
    arcpack::PackedArchive archive;
    if (!arcpack::Pack(std::move(files), o.seed, o.multiplier, archive, error))
        Fail(1, error);
    // The data goes first: if it cannot be written, Fail throws and no index is written for it.
    WriteWhole(o.positional[1] + ".sac", archive.data);
    WriteWhole(o.positional[1] + ".sai", archive.index);
    return 0;
}

// Goes through Load like Extract, so listing needs the data file as well as the index, and an
// entry outside the data stops it before a line is printed.
int List(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv, 1);
    LoadedArchive archive;
    Load(o, archive);
    for (const SArcEntry& e : archive.index.Entries()) {
        const std::string name = gbk::ToUtf8(archive.index.NameOf(e));
        std::printf("%s\t%" PRIu32 "\t%" PRIu32 "\t%" PRIu32 "\n", name.c_str(), e.size, e.offset, e.hash);
    }
    // printf only fills a buffer, so an output error such as a full disk may first show at the
    // flush.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int Extract(int argc, char** argv)
{
    const Options o = ParseOptions(argc, argv, 2);
    LoadedArchive archive;
    Load(o, archive);
    const std::filesystem::path root = o.positional[1];
    // Every name is checked before anything is written.
    std::vector<std::filesystem::path> paths;
    for (const SArcEntry& e : archive.index.Entries()) {
        const std::filesystem::path relative = arcpack::SafeOutputPath(archive.index.NameOf(e));
        if (relative.empty())
            Fail(1, "refusing to extract the entry " + gbk::ToUtf8(archive.index.NameOf(e)));
        // Added in entry order, one path for each entry, so paths[i] belongs to entries[i] in the
        // loop below.
        paths.push_back(root / relative);
    }
    const auto& entries = archive.index.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::error_code ec;
        // Folders that exist already are no error here. The files of earlier turns stay on disk if
        // a later one fails.
        std::filesystem::create_directories(paths[i].parent_path(), ec);
        if (ec)
            Fail(1, "cannot create " + paths[i].parent_path().string() + ": " + ec.message());
        // An entry of offset 10 and size 5 copies bytes 10 to 14; one of size 0 writes an empty
        // file.
        const auto begin = archive.data.begin() + entries[i].offset;
        WriteWhole(paths[i], std::vector<std::uint8_t>(begin, begin + entries[i].size));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    // Only the first argument is looked at for help: "arcpack pack --help" reaches ParseOptions
    // and ends as an unknown option with status 2.
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        if (command == "pack")
            return Pack(argc, argv);
        if (command == "list")
            return List(argc, argv);
        if (command == "extract")
            return Extract(argc, argv);
        Fail(2, command.empty() ? "missing command (arcpack --help)" : "unknown command " + command + " (arcpack --help)");
    } catch (const Failure& f) {
        std::fprintf(stderr, "arcpack: %s\n", f.message.c_str());
        return f.status;
    }
}
