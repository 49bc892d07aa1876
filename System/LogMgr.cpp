/*
 * Writes log entries as XML to a file. LogEvent goes to the CLogMgr instance, whose Log takes the
 * mutex, weighs the entry's level against the target's and passes it to WriteEvent. CLogXml opens
 * the root element and writes a header on the system, memory and processor in its constructor, and
 * closes the root in its destructor, so the document is complete only after an orderly end. If the
 * file can't be opened, m_file stays null and nothing is written. The text helpers return empty or
 * fallback strings where the system gives no answer.
 */
#include "System/LogMgr.h"

#include "platform/FileSystem.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cinttypes>
#include <cstring>
#include <ctime>
#include <fstream>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

const char* EventLevelText(std::int32_t level)
{
    switch (level) {
    case 0: return "Information";
    case 1: return "Warning";
    case 2: return "Error";
    default: return "";
    }
}

const char* TargetLevelText(std::int32_t level)
{
    switch (level) {
    case 0: return "Easy (level 1), only errors were logged";
    case 1: return "Normal (level 2), errors and warnings were logged";
    case 2: return "Nerve (level 3), all entries were logged";
    default: return "";
    }
}

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, whereas localtime shares one between threads.
    localtime_r(&now, &local);
    return local;
}

// asctime's form, built by hand so neither the locale nor a far-off year can
// change or overrun it.
std::string AsctimeText(const std::tm& t)
{
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = (t.tm_wday >= 0 && t.tm_wday < 7) ? kDays[t.tm_wday] : "???";
    const char* month = (t.tm_mon >= 0 && t.tm_mon < 12) ? kMonths[t.tm_mon] : "???";
    char buf[64];
    // The text ends with a newline, so in the header the closing Started tag falls on the next
    // line.
    std::snprintf(buf, sizeof buf, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", day, month, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec, 1900 + t.tm_year);
    return buf;
}

std::string GetOsVersionText()
{
    utsname name{};
    if (uname(&name) != 0)
        return "???";
    return std::string(name.sysname) + " " + name.release + " (" + name.machine + ") build " + name.version;
}

// No DirectX diagnostic provider exists here, so the query always fails.
std::string GetDirectXVersionText() { return FormatDirectXVersion(false, 0, 0, ' '); }

struct MemoryStatus {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};

MemoryStatus GetMemoryStatus()
{
    MemoryStatus status;
    struct sysinfo info{};
    if (sysinfo(&info) == 0) {
        // The counts come in units of mem_unit bytes; 0 is taken as 1. Widening before the product
        // keeps it from overflowing where the counts are 32-bit. If the call fails, both stay 0
        // and FormatByteSize gives an empty string.
        const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
        status.total = static_cast<std::uint64_t>(info.totalram) * unit;
        status.available = static_cast<std::uint64_t>(info.freeram) * unit;
    }
    return status;
}

struct CpuInfo {
    bool detected = false;
    std::int32_t mmx = 0;
    std::int32_t mmx2 = 0;
    std::int32_t sse = 0;
    std::int32_t sse2 = 0;
    std::int32_t now3d = 0;
    std::int32_t enow3d = 0;
    std::int32_t tsc = 0;
    std::int32_t htt = 0;
    std::uint32_t brandIndex = 0;
    std::int32_t clockMhz = 0;
    char vendor[13] = {};
};

// The kernel has already measured the clock; timing the counter ourselves
// would hold up every start.
std::int32_t ReadClockMhz()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Only the first line that starts this way is used: a value of 2399.996 gives 2400. A
        // missing file, no such line or a value out of range gives 0.
        if (line.rfind("cpu MHz", 0) != 0)
            continue;
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            return 0;
        const double mhz = std::strtod(line.c_str() + colon + 1, nullptr);
        return (mhz > 0 && mhz < 1e6) ? static_cast<std::int32_t>(mhz + 0.5) : 0;
    }
    return 0;
}

CpuInfo DetectCpu()
{
    CpuInfo info;
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    // __get_cpuid fails when the identification instruction is missing.
    if (!__get_cpuid(0, &a, &b, &c, &d) || a == 0)
        return info;
    // CPUID returns the vendor in the order EBX, EDX, ECX, for example "Genu", "ineI", "ntel". The
    // thirteenth byte stays zero and ends the string.
    std::memcpy(info.vendor + 0, &b, 4);
    std::memcpy(info.vendor + 4, &d, 4);
    std::memcpy(info.vendor + 8, &c, 4);

    __get_cpuid(1, &a, &b, &c, &d);
    info.mmx = (d >> 23) & 1;
    info.sse = (d >> 25) & 1;
    info.sse2 = (d >> 26) & 1;
    info.tsc = (d >> 4) & 1;
    // The flag alone does not prove more than one logical processor, so the count in bits 16-23 of
    // EBX has to be at least 2 as well.
    info.htt = ((d >> 28) & 1) && ((b >> 16) & 0xFF) >= 2;
    info.brandIndex = b & 0xFF;

    // The leaf read below exists only if the highest extended leaf reported is above 0x80000000;
    // the call returns 0 where there are none.
    if (static_cast<unsigned>(__get_cpuid_max(0x80000000u, nullptr)) > 0x80000000u) {
        __get_cpuid(0x80000001u, &a, &b, &c, &d);
        if ((d >> 23) & 1)
            info.mmx = 1;
        info.mmx2 = (d >> 24) & 1;
        info.now3d = (d >> 31) & 1;
        info.enow3d = (d >> 30) & 1;
    }
    if (info.tsc)
        info.clockMhz = ReadClockMhz();
    // Set last, so a failed query or another architecture leaves it false and the header's family
    // text empty.
    info.detected = true;
#endif
    return info;
}

const CpuInfo& GetCpuInfo()
{
    // Detected on the first call and kept; the language runs this initialisation once even with
    // several threads.
    static const CpuInfo info = DetectCpu();
    return info;
}

std::string CpuFeatureText(const CpuInfo& cpu)
{
    std::string text;
    if (cpu.mmx)
        text += " MMX ";
    if (cpu.mmx2)
        text += " MMX2 ";
    if (cpu.sse)
        text += " SSE ";
    if (cpu.sse2)
        text += " SSE2 ";
    if (cpu.now3d)
        text += " 3DNow ";
    if (cpu.enow3d)
        text += " E3DNow ";
    if (cpu.htt)
        text += " HTT";
    return text;
}

// Writes `open`, the escaped text and `close` as one line.
void WriteElement(std::FILE* file, const char* open, const std::string& text, const char* close)
{
    std::fprintf(file, "%s%s%s\n", open, EscapeXmlText(text).c_str(), close);
}

} // namespace

std::string FormatByteSize(std::uint64_t bytes)
{
    std::string text;
    char buf[48];
    // 1049600 bytes give 1MB and 1KB: parts that are zero are left out, 0 gives an empty string,
    // and gigabytes stay counted in MB.
    if (bytes > 0xFFFFF) {
        std::snprintf(buf, sizeof buf, " %" PRIu64 "MB ", bytes / 1048576);
        text += buf;
    }
    if ((bytes / 1024) % 1024 != 0) {
        std::snprintf(buf, sizeof buf, " %" PRIu64 "KB ", (bytes / 1024) % 1024);
        text += buf;
    }
    if (bytes % 1024 != 0) {
        std::snprintf(buf, sizeof buf, " %" PRIu64 "Byte ", bytes % 1024);
        text += buf;
    }
    return text;
}

std::string FormatDirectXVersion(bool queried, std::uint32_t major, std::uint32_t minor, char letter)
{
    if (!queried)
        return "Unknown";
    const char lower = (letter >= 'A' && letter <= 'Z') ? static_cast<char>(letter - 'A' + 'a') : letter;
    // The packed number serves only to tell zero from nonzero: 9, 0, 'C' prints 9.0c, while 0, 0
    // without a letter reads as not installed.
    std::uint64_t packed = std::uint64_t{major} * 65536 + std::uint64_t{minor} * 256;
    if (lower >= 'a' && lower <= 'z')
        packed += static_cast<std::uint64_t>(lower - 'a' + 1);
    if (packed == 0)
        return "Not installed";
    char buf[40];
    // A NUL letter would put a NUL byte into the log; treat it as no letter.
    if (lower != ' ' && lower != '\0')
        std::snprintf(buf, sizeof buf, "%u.%u%c", major, minor, lower);
    else
        std::snprintf(buf, sizeof buf, "%u.%u", major, minor);
    return buf;
}

std::string GetCpuModelText(std::uint32_t brandIndex)
{
    // The index comes from CPUID leaf 1; processors that don't support it report 0 and come out as
    // Unknown.
    switch (brandIndex) {
    case 1:
    case 10: return "Intel Celeron";
    case 2:
    case 4: return "Intel Pentium III";
    case 3: return "Intel Pentium III Xeon";
    case 6: return "Intel Mobile Pentium III-M";
    case 7:
    case 15: return "Intel Mobile Celeron";
    case 8:
    case 9: return "Intel Pentium IV";
    case 11: return "Intel Xeon";
    case 12: return "Intel Xeon MP";
    case 14: return "Intel Mobile Pentium IV-M";
    default: return "Unknown";
    }
}

std::string EscapeXmlText(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // One pass over the source, so the ampersands it adds are not escaped again. Going byte by
    // byte suits GB2312 text, whose two-byte characters use only bytes above 0x7F.
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

CLogXml::CLogXml(const std::string& fileName, std::int32_t level) : CLogTarget(fileName, level)
{
    const int fd = platform::OpenForWriteNoFollow(m_fileName);
    if (fd < 0)
        return;
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    m_file = fdopen(fd, "w");
    if (!m_file) {
        close(fd);
        return;
    }
    std::fprintf(m_file, "<?xml version = %c1.0%c encoding = %cGB2312%c?>\n", '"', '"', '"', '"');
    std::fputs("<!-- Generated by LogXml -->\n", m_file);
    std::fputs("<RuntimeLog>\n", m_file);
    WriteHeader();
    // Flushed here and after each entry, so a crash of the process leaves what was logged so far
    // in the file.
    std::fflush(m_file);
}

CLogXml::~CLogXml()
{
    if (!m_file)
        return;
    std::fputs("</RuntimeLog>\n", m_file);
    std::fclose(m_file);
}

// Needs m_file open and does not test it; the constructor calls it only after the stream exists.
void CLogXml::WriteHeader()
{
    const MemoryStatus memory = GetMemoryStatus();
    const CpuInfo& cpu = GetCpuInfo();
    const std::string family = cpu.detected ? GetCpuModelText(cpu.brandIndex) : std::string();

    std::fputs("<LogHeader>\n", m_file);
    WriteElement(m_file, "<Loglevel>", TargetLevelText(m_level), "</Loglevel>");
    std::fputs("<Session>\n", m_file);
    WriteElement(m_file, "<Started>", AsctimeText(LocalNow()), "</Started>");
    std::fputs("<Enviroment>\n", m_file);
    WriteElement(m_file, "<OS>", GetOsVersionText(), "</OS>");
    WriteElement(m_file, "<DX>", GetDirectXVersionText(), "</DX>");
    std::fputs("<Memory>\n", m_file);
    WriteElement(m_file, "<Total>", FormatByteSize(memory.total), "</Total>");
    WriteElement(m_file, "<Available>", FormatByteSize(memory.available), "</Available>");
    std::fputs("</Memory>\n", m_file);
    std::fputs("<CPU>\n", m_file);
    WriteElement(m_file, "<Family>", family, "</Family>");
    WriteElement(m_file, "<Vendor>", cpu.vendor, "</Vendor>");
    WriteElement(m_file, "<Feature>", CpuFeatureText(cpu), "</Feature>");
    std::fprintf(m_file, "<ClockSpeed>%d</ClockSpeed>\n", cpu.clockMhz);
    std::fputs("</CPU>\n", m_file);
    std::fputs("</Enviroment>\n", m_file);
    std::fputs("</Session>\n", m_file);
    std::fputs("</LogHeader>\n", m_file);
}

void CLogXml::WriteEvent(std::int32_t level, const char* file, int line, const char* function,
                         const char* message)
{
    if (!m_file)
        return;
    const std::tm now = LocalNow();
    std::fprintf(m_file, "<LogEvent id = %c %d %c>\n", '"', m_eventCount, '"');
    // The level text is one of the fixed strings above and needs no escaping; text from callers
    // goes through WriteElement.
    std::fprintf(m_file, "<Type>%s</Type>\n", EventLevelText(level));
    // A null pointer becomes empty text here, because a std::string can't be built from null.
    WriteElement(m_file, "<File>", file ? file : "", "</File>");
    std::fprintf(m_file, "<Line>%d</Line>\n", line);
    WriteElement(m_file, "<Function>", function ? function : "", "</Function>");
    WriteElement(m_file, "<Message>", message ? message : "", "</Message>");
    std::fprintf(m_file, "<Time>%d:%d:%d</Time>\n", now.tm_hour, now.tm_min, now.tm_sec);
    std::fputs("</LogEvent>\n", m_file);
    std::fflush(m_file);
}

CLogMgr::CLogMgr()
{
    m_targets.push_back(std::make_unique<CLogXml>(kDefaultLogFile, 0));
    // m_targets owns the target and m_primary only points at it, which is why the destructor
    // resets the pointer before the targets go.
    m_primary = m_targets.back().get();
}

CLogMgr::~CLogMgr()
{
    m_primary = nullptr;
    m_targets.clear();
}

void CLogMgr::Log(std::int32_t level, const char* file, int line, const char* function, const char* message)
{
    // Held through the write, so entries from two threads can't mix in the file.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_primary)
        return;
    // A target of level 0 takes only errors (2 + 0 > 1), level 1 adds warnings, and level 2 lets
    // information through (0 + 2 > 1).
    if (level + m_primary->GetLevel() > 1)
        m_primary->WriteEvent(level, file, line, function, message);
    // Called for filtered entries as well as written ones.
    m_primary->CountEvent();
}

void LogEvent(std::int32_t level, const char* file, int line, const char* function, const char* message)
{
    // Without a manager the entry is dropped.
    if (CLogMgr* const mgr = CLogMgr::GetInstance())
        mgr->Log(level, file, line, function, message);
}
