// The memory reader and its line reader.
#include "System/MemReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects what ReadLine yields until it returns false. ReadLine is given no buffer size, so the
// buffer must have kLineBuffer bytes.
std::vector<std::string> AllLines(const std::string& text)
{
    CMemReader reader(text.data(), static_cast<std::uint32_t>(text.size()));
    std::vector<std::string> lines;
    char buffer[CMemReader::kLineBuffer];
    while (reader.ReadLine(buffer)) {
        lines.emplace_back(buffer);
        if (lines.size() > 20)
            break; // a reader that does not advance
    }
    // Once the text has run out, a further call must fail again and leave an empty string, not the
    // last line.
    EXPECT_FALSE(reader.ReadLine(buffer));
    EXPECT_EQ(buffer[0], '\0');
    return lines;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(CMemReaderReadLine, TakesEachLineWhateverItsEnd)
{
    const std::string longLine(300, 'x');
    // Empty lines are skipped, not returned. At most 259 bytes of a line are kept and its
    // remainder is dropped, so "next" follows directly. In the double-byte case the lead byte
    // would be byte 259, so the cut falls back to 258. The NUL case passes its length, as the
    // literal would otherwise end at the NUL.
    const struct {
        const char* what;
        std::string text;
        Lines lines;
    } cases[] = {
        {"CR LF with an empty line", "a\r\n\r\nb", {"a", "b"}},
        {"LF only", "first\nsecond\nthird\n", {"first", "second", "third"}},
        {"mixed ends", "one\r\ntwo\nthree\r\n", {"one", "two", "three"}},
        {"last line without an end", "x\r\nlast", {"x", "last"}},
        {"empty lines only", "\r\n\n\r\n", {}},
        {"nothing", "", {}},
        {"a line longer than the limit", longLine + "\r\nnext\r\n", {std::string(259, 'x'), "next"}},
        {"exactly the limit", std::string(259, 'y') + "\nz", {std::string(259, 'y'), "z"}},
        // The cut would split the double-byte character at bytes 259 and 260.
        {"long line cut on a character", std::string(258, 'g') + "\xB0\xA1" + "tail\nn",
         {std::string(258, 'g'), "n"}},
        {"a NUL ends the text", std::string("ab\0cd\n", 6), {"ab"}},
        {"CR inside a line is dropped", "a\rb\n", {"ab"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllLines(c.text), c.lines) << c.what;
}

// Seek's second argument is the origin: 0 start, 1 current position, 2 end. From 4, Seek(3, 1)
// gives 7, which leaves three bytes to read; targets of -26 and 50 are clamped to 0 and 10.
TEST(CMemReader, ReadsAndSeeksStayInsideTheBlock)
{
    const std::string data = "0123456789";
    CMemReader reader;
    reader.Attach(data.data(), 10);
    char buffer[16] = {};
    EXPECT_EQ(reader.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(reader.Seek(3, 1), 7u);
    EXPECT_EQ(reader.Read(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(reader.Read(buffer, 16), 0u);
    EXPECT_EQ(reader.Seek(2, 0), 2u);
    EXPECT_EQ(reader.Seek(0, 2), 10u);
    EXPECT_EQ(reader.Seek(-30, 1), 0u);
    EXPECT_EQ(reader.Seek(50, 0), 10u);

    // The other operations do nothing.
    reader.Seek(0, 0);
    EXPECT_EQ(reader.ReadU32(), 0u);
    EXPECT_EQ(reader.Write("x", 1), 0u);
    EXPECT_EQ(reader.GetSize(), 0u);
    EXPECT_EQ(reader.Tell(), 0u);
    EXPECT_FALSE(reader.IsOpen());
    // Reading "01" shows that the calls above left the position at the start.
    EXPECT_EQ(reader.Read(buffer, 2), 2u);
    EXPECT_EQ(std::string(buffer, 2), "01");
}
