/*
 * The word filter: every listed word found in a text is hidden behind a run
 * of symbols as long as the word in characters, so the text keeps its shape.
 * Matching works on UTF-16 characters, never across the bytes of two GBK
 * characters, and is exact (an ASCII word is caught only in the cases the
 * list carries). Where listed words overlap, the one earlier in the list
 * wins. Each filter remembers where in the eight symbols its last run
 * began, so the symbols depend on what that filter has hidden before.
 *
 * The word list is moderation data of the installation ("filterwords.txt"
 * in the archive), loaded once at start and only read afterwards; without
 * it nothing is hidden. Bytes of a text that are not GBK come back as '?'.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CWordFilter {
public:
    CWordFilter() = default;

    // The text with every listed word hidden; empty for a null text.
    std::string Filter(const char* text);
    // The text without its carriage returns and line feeds.
    static std::string RemoveLineBreaks(const char* text);

    // Reads the list from "filterwords.txt" of "Datas.bin"; false, leaving
    // the list as it was, when the file cannot be opened.
    static bool LoadWordList();
    // The list from UTF-8 text: one entry a line, up to the first "end" or
    // "over"; lines starting with '#' are comments, and empty lines or lines
    // of nothing but the filter's own symbols (which could never be hidden
    // for good) are skipped. A blank at a line's end belongs to its word.
    static void LoadWordListFromText(std::string_view utf8);
    static void SetWordList(std::vector<std::u16string> words);
    static const std::vector<std::u16string>& GetWordList();

    static std::size_t CountWords();
    std::u16string MakeReplacement(std::size_t length);
    void ReplaceAll(std::u16string& text);

    std::int32_t GetCyclePosition() const { return m_cyclePosition; }

private:
    std::int32_t m_cyclePosition = 0;
};
