/*
 * Turns an error site into a logged event followed by a CQelException, and shortens the compiler's
 * function signature to a plain qualified name for that event. ThrowError logs before it throws,
 * so the event is there even when a caller swallows the exception. QelFunctionName reads the
 * signature once from left to right, with small helpers to spot operator names and step over
 * bracket groups.
 */
#include "System/QelException.h"

#include "System/LogMgr.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::size_t kMaxMessageBytes = 511;

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool EndsWithOperator(const std::string& name)
{
    constexpr std::string_view kOperator = "operator";
    if (name.size() < kOperator.size() || name.compare(name.size() - kOperator.size(), kOperator.size(), kOperator) != 0)
        return false;
    return name.size() == kOperator.size() || !IsNameChar(name[name.size() - kOperator.size() - 1]);
}

// Index just past the bracket group that opens at `pos`.
std::size_t SkipGroup(std::string_view text, std::size_t pos, char open, char close)
{
    // Nested groups are counted, so "<A<int>>" is skipped as one; an unclosed group runs to the
    // end of the text.
    int depth = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] == open)
            ++depth;
        else if (text[pos] == close && --depth == 0)
            return pos + 1;
    }
    return text.size();
}

void EraseAll(std::string& text, std::string_view what)
{
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

void ThrowError(const char* file, int line, const char* function, const char* format, ...)
{
    // One byte more than survives, so the cut can see whether the last kept
    // lead byte still had its trail byte.
    char buf[kMaxMessageBytes + 2];
    va_list args;
    va_start(args, format);
    const int written = std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // vsnprintf returns the length the whole text would have had, so it is limited to the 512
    // bytes that fit. A negative result gives an empty message.
    const std::size_t length = written < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(written), sizeof buf - 1);
    const std::string text(gbk::CutAt(std::string_view(buf, length), kMaxMessageBytes));

    LogEvent(2, file, line, function, text.c_str());
    throw CQelException(text);
}

std::string QelFunctionName(std::string_view prettyFunction)
{
    std::string text(prettyFunction);
    EraseAll(text, "{anonymous}::");
    EraseAll(text, "(anonymous namespace)::");

    // The name is the last blank-separated word before the parameter list,
    // with template arguments dropped.
    std::string name;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        // An operator's own signs would be taken for brackets or separators, so they are copied up
        // to the parameter list: "bool A::operator<(const A&)" gives "A::operator<".
        if (EndsWithOperator(name)) {
            if (text.compare(pos, 2, "()") == 0) {
                name += "()";
                pos += 2;
            } else {
                const auto paren = text.find('(', pos);
                const auto end = paren == std::string::npos ? text.size() : paren;
                name.append(text, pos, end - pos);
                pos = end;
            }
            continue;
        }
        if (c == '(') {
            if (!name.empty())
                break;
            pos = SkipGroup(text, pos, '(', ')');
            continue;
        }
        if (c == '<') {
            pos = SkipGroup(text, pos, '<', '>');
            continue;
        }
        // These end a word that was not the name: "const char* A::f(int)" drops "const" and "char"
        // and reaches the bracket with "A::f".
        if (c == ' ' || c == '*' || c == '&')
            name.clear();
        else
            name += c;
        ++pos;
    }
    return name;
}
