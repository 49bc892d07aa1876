/*
 * The program's one error path. ThrowError formats a message (at most 511
 * bytes survive, cut on a character boundary), logs it as an error event with
 * the caller's source file, line and function, and throws CQelException with
 * the same text. Outside text always travels as an argument, never as the
 * format.
 */
#pragma once

#include <string>
#include <string_view>

class CQelException {
public:
    explicit CQelException(std::string text) : m_text(std::move(text)) {}
    CQelException(const CQelException&) = default;
    CQelException& operator=(const CQelException&) = default;
    virtual ~CQelException() = default;
    virtual const char* GetText() const { return m_text.c_str(); }

private:
    std::string m_text;
};

[[noreturn]] void ThrowError(const char* file, int line, const char* function, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// "CWindowWnd::Initialize" from "void CWindowWnd::Initialize()".
std::string QelFunctionName(std::string_view prettyFunction);

#define THROW_ERROR(...) ThrowError(__FILE__, __LINE__, QelFunctionName(__PRETTY_FUNCTION__).c_str(), __VA_ARGS__)
