/*
 * Steps through, searches and case-folds GBK bytes, and converts them to and from Unicode
 * encodings with iconv. Stepping rests on CharLength, and the other helpers walk from the start of
 * the text because a byte alone does not show whether it leads or trails. Each direction of
 * conversion has one descriptor, opened on first use and kept with its own lock; input that does
 * not convert is replaced or skipped, never reported.
 */
#include "platform/Gbk.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace gbk {

std::size_t CharLength(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return 0;
    // The trail byte's value is not checked: a lead byte followed by any byte counts as two.
    if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size())
        return 2;
    return 1;
}

std::size_t Next(std::string_view text, std::size_t pos)
{
    if (pos >= text.size())
        return text.size();
    return pos + CharLength(text, pos);
}

std::size_t Prev(std::string_view text, std::size_t pos)
{
    if (pos > text.size())
        pos = text.size();
    std::size_t last = 0;
    // A position inside a double-byte character gives that character's own start: for a two-byte
    // character followed by "A", pos 1 gives 0 and pos 3 gives 2. The walk grows with pos, so
    // stepping backwards through a long text is costly.
    for (std::size_t p = 0; p < pos; p = Next(text, p))
        last = p;
    return last;
}

std::string_view CutAt(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = Next(text, end);
        // For "A" and two double-byte characters (5 bytes) with a limit of 4, the ends are 1, 3
        // and 5, so 3 bytes are kept. The result views the caller's text and must not outlive it.
        if (next > maxBytes)
            break;
        end = next;
    }
    return text.substr(0, end);
}

std::size_t Find(std::string_view text, std::string_view word, std::size_t from)
{
    std::size_t p = 0;
    // A start inside a character moves on to the next boundary: from = 1 in a text that opens with
    // a double-byte character begins at 2.
    while (p < from && p < text.size())
        p = Next(text, p);
    // An empty word matches at the first position tried; a word longer than what remains ends the
    // loop.
    for (; p + word.size() <= text.size(); p = Next(text, p)) {
        if (text.compare(p, word.size(), word) == 0)
            return p;
    }
    return std::string_view::npos;
}

namespace {

template <class Fold>
std::string FoldAscii(std::string_view text, Fold fold)
{
    std::string out(text);
    // Walking the string while changing it works because a letter folds to another single-byte
    // letter, so no boundary moves.
    for (std::size_t p = 0; p < out.size(); p = Next(out, p)) {
        if (CharLength(out, p) == 1)
            out[p] = fold(out[p]);
    }
    return out;
}

// iconv descriptors are not thread-safe; conversions are short, so one lock
// around each descriptor is enough.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }

    // Converts `in`; a byte sequence that does not convert is replaced by
    // `replacement` (in the output encoding) and skipped by `skip` bytes.
    std::string Run(std::string_view in, std::string_view replacement, std::size_t skip)
    {
        std::string out;
        // When iconv does not offer the encoding pair, every conversion gives an empty string.
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return out;
        std::lock_guard<std::mutex> lock(m_mutex);
        // The descriptor is shared between calls, so it is put back to its initial state before
        // new input.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char buffer[1024];
        while (srcLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            out.append(buffer, dst - buffer);
            if (rc == static_cast<std::size_t>(-1)) {
                // The buffer is full, but iconv has already moved src past what it converted, so
                // the next pass carries on from there.
                if (errno == E2BIG)
                    continue;
                // EILSEQ or EINVAL: an invalid or incomplete sequence.
                out.append(replacement);
                // src stands at the start of the bad sequence. Skipping at least one byte makes
                // the loop end, and the bound covers a shorter tail. From GBK to UTF-8, "A", 0xFF,
                // "B" becomes "A?B".
                const std::size_t n = skip < srcLeft ? skip : srcLeft;
                src += n;
                srcLeft -= n;
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t m_cd;
    std::mutex m_mutex;
};

Converter& GbkToUtf8Converter()
{
    static Converter c("UTF-8", "GBK");
    return c;
}
Converter& Utf8ToGbkConverter()
{
    static Converter c("GBK", "UTF-8");
    return c;
}
Converter& GbkToUtf32Converter()
{
    // Naming the byte order keeps iconv from writing a byte order mark, which ToUtf32 would take
    // for a character.
    static Converter c("UTF-32LE", "GBK");
    return c;
}

Converter& GbkToUtf16Converter()
{
    static Converter c("UTF-16LE", "GBK");
    return c;
}
Converter& Utf16ToGbkConverter()
{
    static Converter c("GBK", "UTF-16LE");
    return c;
}

} // namespace

std::string ToUpperAscii(std::string_view text)
{
    return FoldAscii(text, [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
}

std::string ToLowerAscii(std::string_view text)
{
    return FoldAscii(text, [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; });
}

std::string ToUtf8(std::string_view gbkText)
{
    return GbkToUtf8Converter().Run(gbkText, "?", 1);
}

std::string FromUtf8(std::string_view utf8Text)
{
    // With a skip of 1, a three-byte character that GBK lacks goes in three steps, as its
    // remaining bytes do not convert alone either.
    return Utf8ToGbkConverter().Run(utf8Text, "", 1);
}

std::u32string ToUtf32(std::string_view gbkText)
{
    // The replacement must fill a whole 4-byte unit, or every character after it would be read out
    // of step. Its length is passed explicitly because the zero bytes would end a C string.
    static const char kQuestion[4] = {'?', 0, 0, 0};
    const std::string bytes = GbkToUtf32Converter().Run(gbkText, std::string_view(kQuestion, 4), 1);
    std::u32string out(bytes.size() / 4, U'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 4);
        out[i] = char32_t(p[0]) | char32_t(p[1]) << 8 | char32_t(p[2]) << 16 | char32_t(p[3]) << 24;
    }
    return out;
}

std::u16string ToUtf16(std::string_view gbkText)
{
    static const char kQuestion[2] = {'?', 0};
    const std::string bytes = GbkToUtf16Converter().Run(gbkText, std::string_view(kQuestion, 2), 1);
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + i * 2);
        // Built from single bytes, so the host's byte order does not matter: 0x2D, 0x4E gives
        // 0x4E2D.
        out[i] = char16_t(p[0] | p[1] << 8);
    }
    return out;
}

std::string FromUtf16(std::u16string_view utf16Text)
{
    std::string bytes(utf16Text.size() * 2, '\0');
    for (std::size_t i = 0; i < utf16Text.size(); ++i) {
        bytes[i * 2] = char(utf16Text[i] & 0xFF);
        bytes[i * 2 + 1] = char(utf16Text[i] >> 8);
    }
    // Skips a whole 2-byte unit; a skip of 1 would misalign the rest of the text.
    return Utf16ToGbkConverter().Run(bytes, "", 2);
}

} // namespace gbk
