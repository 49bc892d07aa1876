#include "game/WordFilter.h"

#include "System/ArcFile.h"
#include "System/PackFile.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<char16_t, 8> kFilterReplaceChars = {u'$', u'#', u'@', u'%', u'*', u'|', u'~', u'^'};
// The list file is small; a larger one is not a word list.
constexpr std::uint32_t kMaxListBytes = 1 << 20;

std::vector<std::u16string>& FilterWordList()
{
    static std::vector<std::u16string> words;
    return words;
}

bool OnlySymbols(std::u16string_view word)
{
    return std::all_of(word.begin(), word.end(), [](char16_t c) {
        return std::find(kFilterReplaceChars.begin(), kFilterReplaceChars.end(), c) != kFilterReplaceChars.end();
    });
}

} // namespace

void CWordFilter::SetWordList(std::vector<std::u16string> words)
{
    // Only what stands before the first end marker is in force.
    const auto end = std::find_if(words.begin(), words.end(),
                                  [](const std::u16string& w) { return w == u"end" || w == u"over"; });
    words.erase(end, words.end());
    std::erase_if(words, [](const std::u16string& w) { return w.empty() || OnlySymbols(w); });
    FilterWordList() = std::move(words);
}

const std::vector<std::u16string>& CWordFilter::GetWordList() { return FilterWordList(); }

void CWordFilter::LoadWordListFromText(std::string_view utf8)
{
    std::vector<std::u16string> words;
    std::size_t at = 0;
    while (at < utf8.size()) {
        std::size_t end = utf8.find('\n', at);
        if (end == std::string_view::npos)
            end = utf8.size();
        std::string_view line = utf8.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        words.push_back(gbk::ToUtf16(gbk::FromUtf8(line)));
    }
    SetWordList(std::move(words));
}

bool CWordFilter::LoadWordList()
{
    const std::string folder = GetArcFolder();
    SetArcFolder("Datas.bin");
    CPackFile file;
    const bool opened = file.Open("filterwords.txt");
    SetArcFolder(folder);
    if (!opened)
        return false;
    std::string text(std::min(file.GetSize(), kMaxListBytes), '\0');
    text.resize(file.Read(text.data(), std::uint32_t(text.size())));
    LoadWordListFromText(text);
    return true;
}

std::size_t CWordFilter::CountWords() { return FilterWordList().size(); }

std::u16string CWordFilter::MakeReplacement(std::size_t length)
{
    m_cyclePosition = (m_cyclePosition + 1) % std::int32_t(kFilterReplaceChars.size());
    std::u16string run;
    for (std::size_t i = 0; i < length; ++i)
        run += kFilterReplaceChars[(std::size_t(m_cyclePosition) + i) % kFilterReplaceChars.size()];
    return run;
}

void CWordFilter::ReplaceAll(std::u16string& text)
{
    // While any listed word occurs, hide the first occurrence of the first
    // such word in list order and look again from the top. Every word holds
    // a character that is no symbol, and each run turns at least one such
    // character of the text into symbols, so this ends.
    const std::vector<std::u16string>& words = FilterWordList();
    for (bool replaced = true; replaced;) {
        replaced = false;
        for (std::size_t i = 0; i < CountWords() && !replaced; ++i) {
            const std::u16string& word = words[i];
            if (text.size() < word.size())
                continue;
            const std::size_t at = text.find(word);
            if (at == std::u16string::npos)
                continue;
            text.replace(at, word.size(), MakeReplacement(word.size()));
            replaced = true;
        }
    }
}

std::string CWordFilter::Filter(const char* text)
{
    if (!text)
        return {};
    std::u16string wide = gbk::ToUtf16(text);
    ReplaceAll(wide);
    return gbk::FromUtf16(wide);
}

std::string CWordFilter::RemoveLineBreaks(const char* text)
{
    if (!text)
        return {};
    std::u16string wide = gbk::ToUtf16(text);
    std::erase_if(wide, [](char16_t c) { return c == u'\n' || c == u'\r'; });
    return gbk::FromUtf16(wide);
}
