/*
 * Catches five fatal signals and, when one arrives, appends a short text record to a log.
 * InstallCrashHandler prepares everything in advance: it copies the path into a static buffer and
 * registers a static stack, so the handler only uses memory that already exists. The handler
 * formats the record in a local array, writes it with plain system calls and raises the signal
 * again. An empty g_logPath means that no record is written, though the process still ends by the
 * signal.
 */
#include "platform/CrashHandler.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

// Windows-style codes, so a crash record reads the same on every platform.
constexpr std::uint32_t kExceptionAccessViolation = 0xC0000005;
constexpr std::uint32_t kExceptionIntDivideByZero = 0xC0000094;
constexpr std::uint32_t kExceptionIllegalInstruction = 0xC000001D;
constexpr std::uint32_t kExceptionFatalAppExit = 0x40000015;

char g_logPath[PATH_MAX] = {};
alignas(16) char g_altStack[64 * 1024];

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Everything below runs inside the signal handler: no allocation, no stdio.
std::size_t AppendText(char* out, std::size_t pos, const char* text)
{
    while (*text)
        out[pos++] = *text++;
    return pos;
}

// At least eight hex digits, more when the value needs them.
std::size_t AppendHex(char* out, std::size_t pos, std::uintptr_t value)
{
    // Two digits for each byte of the value, the most the loop below can produce.
    char digits[2 * sizeof value];
    std::size_t count = 0;
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    // Digits are collected lowest first, so the padding goes in last and the reversal below prints
    // it in front: 0x1a2b becomes 00001a2b.
    while (count < 8)
        digits[count++] = '0';
    while (count > 0)
        out[pos++] = digits[--count];
    return pos;
}

void WriteAll(int fd, const char* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        // An interrupted write was retried above; any other failure drops the rest, since the
        // handler has nobody to report it to.
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

std::uint32_t CrashCodeForSignal(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS: return kExceptionAccessViolation;
    case SIGFPE: return kExceptionIntDivideByZero;
    case SIGILL: return kExceptionIllegalInstruction;
    case SIGABRT: return kExceptionFatalAppExit;
    default: return 0;
    }
}

void OnCrashSignal(int signal, siginfo_t* info, void*)
{
    const int savedErrno = errno;
    if (g_logPath[0] != '\0') {
        const int fd = open(g_logPath, O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            // AppendText and AppendHex check no bounds. With a 16-digit address the record takes
            // 88 bytes, so longer tags need this size checked again.
            char record[128];
            std::size_t len = AppendText(record, 0, "<ExceptionCode>");
            len = AppendHex(record, len, CrashCodeForSignal(signal));
            len = AppendText(record, len, "</ExceptionCode>\n<ExceptionAddr>");
            len = AppendHex(record, len, reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr));
            len = AppendText(record, len, "</ExceptionAddr>\n");
            WriteAll(fd, record, len);
            close(fd);
        }
    }
    errno = savedErrno;
    // The handler is reset to the default by now; the raised signal is
    // delivered as this handler returns, so the process ends the usual way.
    raise(signal);
}

} // namespace

void InstallCrashHandler(const char* logPath)
{
    const std::size_t length = logPath ? std::strlen(logPath) : 0;
    // Strictly less, because length + 1 bytes are copied to include the terminator. A null path is
    // stored as an empty one.
    if (length < sizeof g_logPath)
        std::memcpy(g_logPath, logPath ? logPath : "", length + 1);
    else
        g_logPath[0] = '\0';

    stack_t altStack{};
    altStack.ss_sp = g_altStack;
    altStack.ss_size = sizeof g_altStack;
    sigaltstack(&altStack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals)
        sigaction(signal, &action, nullptr);
}

} // namespace platform
