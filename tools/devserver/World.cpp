/*
 * Turns a text description of a game world into a World and answers lookups on it. LoadWorld reads
 * the file, and ParseWorld splits each line into a kind and fields, from which ReadRecord fills
 * the world. Names and data that may point to later lines are set aside and settled after the last
 * line, followed by the checks on families and marriages. A BadLine thrown at any step ends the
 * parse with one error and no world. Lookups return pointers into the world's vectors, which
 * growth of those vectors invalidates.
 */
#include "tools/devserver/World.h"

#include "game/ExpTable.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace devserver {

namespace {

// Thrown by the readers and checks below and caught in ParseWorld, which puts the file name and
// line number in front. The reason itself therefore names no line.
struct BadLine {
    std::string reason;
};

// One record line: its kind and its key=value fields. Every field must be
// used by the record's reader, so a misspelt key is refused, not ignored.
class Fields {
public:
    Fields(std::string kind, std::map<std::string, std::string> values)
        : m_kind(std::move(kind)), m_values(std::move(values)) {}

    const std::string& Kind() const { return m_kind; }

    // Does not mark the field as used. A record that asks Has must still read the value, or
    // CheckAllUsed refuses the line.
    bool Has(const std::string& key) const { return m_values.count(key) != 0; }

    // Text is converted from the file's UTF-8 to GBK here, so the world's strings are held in GBK
    // and error messages turn them back. A required field must be present, but its value may be
    // empty. The fallback is returned as it is, without a length check.
    std::string Text(const std::string& key, std::size_t maxBytes, const std::string& fallback = {}, bool required = false)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            if (required)
                throw BadLine{m_kind + " needs " + key + "="};
            return fallback;
        }
        m_used.insert(key);
        std::string text = gbk::FromUtf8(it->second);
        // The limit counts bytes after conversion. A common Chinese character takes two bytes in
        // GBK and three in UTF-8, so a limit of 20 holds ten of them.
        if (text.size() > maxBytes)
            throw BadLine{key + " is longer than " + std::to_string(maxBytes) + " bytes"};
        return text;
    }

    // Both bounds are inclusive, and a nullopt fallback makes the field required. The fallback is
    // not held to the bounds: callers use that to give an absent field a value that no line can
    // write, such as -1 for worn= where the range starts at 0.
    std::int64_t Number(const std::string& key, std::int64_t low, std::int64_t high, std::optional<std::int64_t> fallback)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end()) {
            if (!fallback)
                throw BadLine{m_kind + " needs " + key + "="};
            return *fallback;
        }
        m_used.insert(key);
        std::int64_t v = 0;
        const std::string& s = it->second;
        const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        // The end check refuses trailing characters, so 12x is no number. from_chars takes a
        // leading minus but neither a plus sign nor leading blanks.
        if (ec != std::errc() || end != s.data() + s.size() || s.empty())
            throw BadLine{key + "=" + s + " is not a number"};
        if (v < low || v > high)
            throw BadLine{key + "=" + s + " is outside " + std::to_string(low) + " to " + std::to_string(high)};
        return v;
    }

    bool Flag(const std::string& key, bool fallback)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return fallback;
        m_used.insert(key);
        if (it->second == "yes")
            return true;
        if (it->second == "no")
            return false;
        throw BadLine{key + "=" + it->second + " is neither yes nor no"};
    }

    // A word must match exactly, case included. The value comes back as spelt in the caller's
    // list, so the caller can compare it with the same literals.
    std::string Word(const std::string& key, std::initializer_list<const char*> words, const char* fallback)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return fallback;
        m_used.insert(key);
        for (const char* w : words)
            if (it->second == w)
                return w;
        throw BadLine{key + "=" + it->second + " is not one of the known words"};
    }

    // The halves are separate whole numbers, not a decimal fraction: 5.10 gives {5, 10} and is not
    // the same as 5.1.
    Version VersionOf(const std::string& key, Version fallback)
    {
        const auto it = m_values.find(key);
        if (it == m_values.end())
            return fallback;
        m_used.insert(key);
        const std::string& s = it->second;
        unsigned major = 0, minor = 0;
        const auto dot = s.find('.');
        const char* const end = s.data() + s.size();
        // Parsing must stop exactly at the dot and at the end of the text, so 5.3.1 and 5.3b are
        // refused, as are .3 and 5. with a half left out.
        if (dot == std::string::npos ||
            std::from_chars(s.data(), s.data() + dot, major).ptr != s.data() + dot ||
            std::from_chars(s.data() + dot + 1, end, minor).ptr != end || dot == 0 || dot + 1 == s.size() ||
            major > 0xFFFF || minor > 0xFFFF)
            throw BadLine{key + "=" + s + " is not a version such as 5.3"};
        return {static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor)};
    }

    // Splitting happens after the conversion to GBK. A second byte in GBK is 0x40 or higher and a
    // comma is 0x2C, so no character is cut in two. Empty parts are dropped: a,,b gives two names,
    // and an absent key gives an empty list.
    std::vector<std::string> List(const std::string& key, std::size_t maxBytes)
    {
        std::vector<std::string> out;
        // The whole text has no limit of its own, because maxBytes applies to each name. Reading
        // through Text also marks the key as used.
        std::istringstream in(Text(key, SIZE_MAX));
        std::string part;
        while (std::getline(in, part, ','))
            if (!part.empty()) {
                if (part.size() > maxBytes)
                    throw BadLine{key + " holds a name longer than " + std::to_string(maxBytes) + " bytes"};
                out.push_back(part);
            }
        return out;
    }

    // Must run after the record's reader, which decides by its reads what is allowed. An applicant
    // line with title= fails here, since only the member branch reads that key.
    void CheckAllUsed() const
    {
        for (const auto& [key, value] : m_values)
            if (m_used.count(key) == 0)
                throw BadLine{m_kind + " has no field " + key};
    }

private:
    std::string m_kind;
    std::map<std::string, std::string> m_values;
    // Holds the keys that were both present and read. An absent key never enters, which does no
    // harm as CheckAllUsed walks the present ones.
    std::set<std::string> m_used;
};

// Splits a line into its kind and fields; values may be "quoted" to hold
// blanks or '#'. Nullopt for a blank or comment line.
std::optional<Fields> SplitLine(const std::string& line)
{
    // A quote may open in the middle of a word and is dropped from it, so name="a b" becomes the
    // single word name=a b. There is no escape: a quote inside quotes always ends them, and a
    // value cannot contain one.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"')
                quoted = false;
            else
                word += c;
            continue;
        }
        if (c == '#')
            break;
        // The carriage return counts as a blank, because LoadWorld reads in binary and getline
        // leaves it at the end of lines from a CRLF file.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            // The word may just have been moved from, which leaves its content unspecified.
            // Clearing it makes it a fresh start for the next word.
            word.clear();
            inWord = false;
            continue;
        }
        // Set for an opening quote too, so that an empty quoted word still counts as a word and is
        // not lost.
        inWord = true;
        if (c == '"')
            quoted = true;
        else
            word += c;
    }
    // Quoting does not carry over to the next line.
    if (quoted)
        throw BadLine{"a quoted value does not end"};
    if (inWord)
        words.push_back(std::move(word));
    if (words.empty())
        return std::nullopt;
    std::map<std::string, std::string> values;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const auto eq = words[i].find('=');
        // The first equals sign divides key and value, so text=a=b gives the key text and the
        // value a=b. A word that starts with the sign has no key and is refused.
        if (eq == std::string::npos || eq == 0)
            throw BadLine{"\"" + words[i] + "\" is not key=value"};
        const std::string key = words[i].substr(0, eq);
        // emplace leaves an existing entry alone and reports it, which is how a repeated key is
        // found.
        if (!values.emplace(key, words[i].substr(eq + 1)).second)
            throw BadLine{key + " is given twice"};
    }
    return Fields(words[0], std::move(values));
}

// These limits are in GBK bytes, as Fields::Text and Fields::List measure them, and not in
// characters.
constexpr std::size_t kNameBytes = 20;
constexpr std::size_t kPasswordBytes = 32;
constexpr std::size_t kNicknameBytes = 16;
constexpr std::size_t kChannelNameBytes = 19;
constexpr std::size_t kOfferNameBytes = 100;
constexpr std::size_t kRoomNameBytes = 24;  // the lobby's list keeps 24 bytes of a name
constexpr std::size_t kSetMemberCount = 6;
constexpr std::uint32_t kFirstGood = 100000;  // item ids below are avatar parts
constexpr std::int64_t kI32Max = 0x7FFFFFFF;
// Written as a subtraction to stay clear of a literal that would have to be negated. Both bounds
// are 64-bit, like the range arguments of Fields::Number.
constexpr std::int64_t kI32Min = -kI32Max - 1;
constexpr std::int64_t kLargestWardrobe = 200;
// Chances are given in thousandths: 25 is 2.5 percent.
constexpr unsigned kLotteryOdds = 1000;
// More dance sections than a song's chart has bars.
constexpr std::size_t kMaxPaceSections = 500;
// ShowTime as the lobby and the room's header carry it: the plain game's
// mode under the energy rule, which is how the server keeps it.
constexpr std::int64_t kShowTimeWireMode = 4;

// A name that must turn out to be an account, with the line that gave it.
struct Reference {
    // ParseWorld reports this line if the name turns out to be no account, even though the check
    // runs after the whole text is read.
    int line;
    std::string name;
    std::string what;
};

// A song of an account's play list, kept until every account is read.
struct PlaylistSong {
    std::string owner;
    std::uint32_t song;
};

// A profile or a marriage, kept until every account is read.
struct PendingProfile {
    int line;
    std::string account;
    Profile profile;
};

// Holds exactly two different names once ReadRecord has stored it. ParseWorld relies on that when
// it takes partner 0 and partner 1.
struct PendingCouple {
    int line;
    std::vector<std::string> partners;
    std::uint8_t ring;
};

// What is given to accounts by lines that may come before them, and the
// families a rule made, whose places follow from every family's honour.
struct PendingStat {
    std::string account;
    PlayStat stat;
};

// The array starts as zeros, so a line with fewer values than kHistoryValues leaves the rest at 0.
struct PendingHistory {
    int line;
    std::string account;
    std::array<std::uint8_t, kHistoryValues> values;
};

// ReadRecord fills these lists and ParseWorld empties them into the world after the last line. The
// ruled families are kept as indexes, not pointers, because world.families still grows while lines
// are read and would move its elements.
struct Pending {
    std::vector<PlaylistSong> lists;
    std::vector<PendingStat> stats;
    std::vector<PendingHistory> histories;
    std::vector<PendingProfile> profiles;
    std::vector<PendingCouple> couples;
    std::vector<std::size_t> ruledFamilies;
};

constexpr std::size_t kFamilyNameBytes = 12;
constexpr std::size_t kFamilyListTextBytes = 10;
constexpr std::size_t kMemberTitleBytes = 11;
constexpr std::size_t kApplicationTimeBytes = 11;
constexpr std::int64_t kLastEmblem = 49;
// A family holds at most this many members, its leader among them.
constexpr std::int64_t kFamilyCapacity = 50;
// The honour ranking places this many families; the others are not ranked.
constexpr std::size_t kRankedFamilies = 60;

// The pointer holds until a family is added. ReadRecord uses it to refuse a repeated id and to
// find the family of a member line.
Family* FamilyById(World& world, std::int32_t id)
{
    for (Family& f : world.families)
        if (f.id == id)
            return &f;
    return nullptr;
}

// The families of a rule: every name joined with every ending, in that
// order, with leaders and list texts in turn and numbers that vary from one
// family to the next without following their order. The leaders play
// elsewhere: they are nicknames, not accounts.
void MakeFamilies(Fields& f, World& world, Pending& pending)
{
    // The ids count up from here without a check against families already listed. CheckFamilies
    // finds a clash after all lines are read.
    auto id = static_cast<std::int32_t>(f.Number("first-id", 0, kI32Max, std::nullopt));
    const std::vector<std::string> names = f.List("names", kFamilyNameBytes);
    const std::vector<std::string> endings = f.List("endings", kFamilyNameBytes);
    const std::vector<std::string> leaders = f.List("leaders", kNicknameBytes);
    const std::vector<std::string> texts = f.List("lists", kFamilyListTextBytes);
    if (names.empty() || endings.empty() || leaders.empty() || texts.empty())
        throw BadLine{"a family rule needs names=, endings=, leaders= and lists="};
    // More than any list of the family window pages through.
    constexpr std::size_t kMostFamilies = 10000;
    // Checked before the loops, so an oversized rule adds nothing. 20 names with 30 endings make
    // 600 families.
    if (names.size() * endings.size() > kMostFamilies)
        throw BadLine{"a family rule makes more than " + std::to_string(kMostFamilies) + " families"};
    int k = 0;
    for (const std::string& name : names)
        for (const std::string& ending : endings) {
            Family fam;
            fam.id = id++;
            fam.name = name + ending;
            // Name and ending each passed the limit alone, but it is the joined name that must
            // fit: 8 bytes and 6 bytes are refused together.
            if (fam.name.size() > kFamilyNameBytes)
                throw BadLine{gbk::ToUtf8(fam.name) + " is longer than " + std::to_string(kFamilyNameBytes) + " bytes"};
            // With three leaders, family k = 7 gets the second of them with the number 3, since 7
            // % 3 is 1 and 7 / 3 + 1 is 3. No name is repeated within a rule as long as the listed
            // leaders differ and do not end in digits.
            const auto at = static_cast<std::size_t>(k);
            // Each leads one family: his name is numbered by its round.
            fam.leader = leaders[at % leaders.size()] + std::to_string(at / leaders.size() + 1);
            if (fam.leader.size() > kNicknameBytes)
                throw BadLine{"the leader " + gbk::ToUtf8(fam.leader) + " is longer than " +
                              std::to_string(kNicknameBytes) + " bytes"};
            fam.listText = texts[at % texts.size()];
            // 389 and 4999 have no common factor: no two families share an honour.
            fam.honour = k * 389 % 4999 + 10;
            // Gives 2 to 46, so together with the leader a family comes to 47 at most and stays
            // within kFamilyCapacity. The emblem runs through 0 to 49 and starts again.
            fam.crowd = k * 7 % 45 + 2;
            fam.emblem = static_cast<std::uint16_t>(k % (kLastEmblem + 1));
            // Taken before the push, when the size is the index the new family is about to get.
            pending.ruledFamilies.push_back(world.families.size());
            world.families.push_back(std::move(fam));
            ++k;
        }
}

constexpr int kMedalCount = 12;
constexpr std::int64_t kU32Max = 0xFFFFFFFF;

// Reads a profile line's fields except account=, which the caller takes. A field left out gets its
// default, mostly 0 or empty text, so a line with just an account gives a complete profile.
Profile ReadProfile(Fields& f)
{
    Profile p;
    const auto u32 = [&](const char* key) { return static_cast<std::uint32_t>(f.Number(key, 0, kU32Max, 0)); };
    p.danGrade = static_cast<std::uint32_t>(f.Number("dan", 0, 100, 0));
    p.danPoints = u32("dan-points");
    p.wins = u32("wins");
    p.draws = u32("draws");
    p.losses = u32("losses");
    p.perfect = u32("perfect");
    p.good = u32("good");
    p.bad = u32("bad");
    p.miss = u32("miss");
    p.honour = u32("honour");
    p.matchBonus = u32("match-bonus");
    p.mvp = u32("mvp");
    p.weeklyScore = u32("weekly-score");
    p.weeklyWins = u32("weekly-wins");
    p.weeklyGames = u32("weekly-games");
    // The default -1 can also be written out, as the range starts there. It keeps no best score
    // apart from a score of 0.
    p.bestScore = static_cast<std::int32_t>(f.Number("best", -1, kI32Max, -1));
    for (const std::string& medal : f.List("medals", 2)) {
        int n = 0;
        const auto [end, ec] = std::from_chars(medal.data(), medal.data() + medal.size(), n);
        if (ec != std::errc() || end != medal.data() + medal.size() || n < 1 || n > kMedalCount)
            throw BadLine{"medal " + medal + " is not 1 to 12"};
        // Medal n sets bit n - 1: medals=1,3 gives 1 + 4 = 5. A medal named twice changes nothing,
        // and twelve medals fit the 16 bits.
        p.medals = static_cast<std::uint16_t>(p.medals | (1u << (n - 1)));
    }
    p.onlineMinutes = u32("online");
    p.awardMinutes = u32("award");
    p.companionMinutes = u32("companion");
    p.receiveBills = f.Flag("bills", true);
    p.receiveInvites = f.Flag("invites", true);
    p.openDetails = f.Flag("public", false);
    p.address = f.Text("address", 259);
    p.age = static_cast<std::uint8_t>(f.Number("age", 0, 255, 0));
    p.city = f.Text("city", 12);
    p.qq = f.Text("qq", 12);
    p.sign = f.Text("sign", 6);
    p.text = f.Text("text", 400);
    return p;
}

// Reads one line into the world by its kind. The order of lines matters for some: a group comes
// before its channels, a channel before its rooms and a family before its member and applicant
// lines. Account names may be given before the account, so they go to refs or seated and are
// checked by ParseWorld. A record is mostly built in a local and added after its own checks.
void ReadRecord(Fields& f, World& world, int line, std::vector<Reference>& refs, std::vector<Reference>& seated,
                Pending& pending)
{
    std::vector<PlaylistSong>& lists = pending.lists;
    // Promises that the name is an account. Nothing is looked up yet, which lets an item stand
    // above its owner in the file.
    const auto need = [&](const std::string& name, const char* what) { refs.push_back({line, name, what}); };
    const std::string& kind = f.Kind();
    if (kind == "server") {
        // The present version is the fallback, so a server line without version= keeps it. Text
        // and stage variant have fixed fallbacks and are set anew by each server line.
        world.server.version = f.VersionOf("version", world.server.version);
        world.server.oldestClient = f.VersionOf("oldest-client", world.server.oldestClient);
        world.server.answerText = f.Text("text", 15);
        world.server.stageVariant = static_cast<std::uint8_t>(f.Number("stage-variant", 0, 255, 1));
        world.server.companionExp =
            static_cast<std::uint32_t>(f.Number("companion-exp", 0, 1000, world.server.companionExp));
        // Asked first so that an absent field leaves the config version untouched, where a given 0
        // sets it to 0.
        if (f.Has("config-version"))
            world.server.configVersion = static_cast<std::uint32_t>(f.Number("config-version", 0, kU32Max - 1, 0));
    } else if (kind == "account") {
        Account a;
        a.name = f.Text("name", kNameBytes, {}, true);
        // Account names must be unique, since FindAccount returns the first match and a second
        // account of that name could never be reached.
        if (world.FindAccount(a.name) != nullptr)
            throw BadLine{"account " + gbk::ToUtf8(a.name) + " is listed twice"};
        a.password = f.Text("password", kPasswordBytes, {}, true);
        a.hasCharacter = f.Flag("character", true);
        a.nickname = f.Text("nickname", kNicknameBytes);
        a.sex = f.Word("sex", {"man", "woman"}, "man") == std::string("man") ? 1 : 0;
        a.level = static_cast<std::int32_t>(f.Number("level", 0, 9999, 1));
        // Experience has no field of its own. It follows from the level through the game's table,
        // so the two cannot disagree at the start.
        a.experience = ExpThreshold(a.level);
        a.gCoins = static_cast<std::int32_t>(f.Number("g", 0, kI32Max, 0));
        a.mCoins = static_cast<std::int32_t>(f.Number("m", 0, kI32Max, 0));
        a.points = static_cast<std::int32_t>(f.Number("points", 0, kI32Max, 0));
        a.bagSize = static_cast<std::uint8_t>(f.Number("bag", 8, 200, 24));
        const std::string state = f.Word("state", {"normal", "banned", "online"}, "normal");
        // Word has already refused other spellings, so what is left after the two comparisons is
        // normal.
        a.state = state == "banned" ? Account::State::Banned
                : state == "online" ? Account::State::Online
                                    : Account::State::Normal;
        a.tutorial = static_cast<std::uint8_t>(f.Number("tutorial", 0, 4, 0));
        a.openOptions = f.Flag("open-options", false);
        // The options a new player's client would store from its options
        // dialog: keys A S W D and the arrows, the three volumes at their
        // middle, everything else off.
        if (f.Flag("default-options", false))
            a.options = Bytes{0,    0,    0,    0,    0,    0,    0x1e, 0x1f, 0x11, 0x20, 0xcb, 0xd0, 0xc8, 0xcd, 0x7f, 0x7f,
                              0x7f, 0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};
        // The optional stays empty without the key. The fallback passed here is never returned,
        // because Has has found the field.
        if (f.Has("version"))
            a.answerVersion = f.VersionOf("version", {});
        // With the key present a number is sure to be there, so nullopt as fallback is never
        // reached as an error. Without the key no prize is set.
        if (f.Has("level-prize"))
            a.levelPrize = static_cast<std::uint32_t>(f.Number("level-prize", 1, 9999, std::nullopt));
        if (f.Has("online-prize"))
            a.onlinePrize = static_cast<std::uint32_t>(f.Number("online-prize", 1, kI32Max, std::nullopt));
        a.robotSkill = static_cast<std::uint8_t>(f.Number("robot-skill", 0, 100, a.robotSkill));
        a.tickets = static_cast<std::uint32_t>(f.Number("tickets", 0, kI32Max, 0));
        a.wardrobeSize = static_cast<std::uint8_t>(f.Number("wardrobe", 0, kLargestWardrobe, 0));
        world.accounts.push_back(std::move(a));
    } else if (kind == "group") {
        Group g;
        g.id = static_cast<std::uint16_t>(f.Number("id", 0, kCompanionGroup, std::nullopt));
        // The range above runs up to the companion's id, which also lets in the numbers between
        // the ordinary groups and that id. This check refuses them.
        if (g.id >= kGroupCount && g.id != kCompanionGroup)
            throw BadLine{"id=" + std::to_string(g.id) + " is outside 0 to " + std::to_string(kGroupCount - 1) +
                          " and is not the companion's " + std::to_string(kCompanionGroup)};
        g.name = f.Text("name", 32);
        for (const Group& other : world.groups)
            if (other.id == g.id)
                throw BadLine{"group " + std::to_string(g.id) + " is listed twice"};
        world.groups.push_back(std::move(g));
    } else if (kind == "channel") {
        Channel c;
        c.group = static_cast<std::uint16_t>(f.Number("group", 0, 0xFFFF, std::nullopt));
        c.index = static_cast<std::uint16_t>(f.Number("index", 0, 0xFFFF, std::nullopt));
        c.name = f.Text("name", kChannelNameBytes, {}, true);
        c.capacity = static_cast<std::int32_t>(f.Number("capacity", 0, kI32Max, std::nullopt));
        c.players = static_cast<std::int32_t>(f.Number("players", 0, kI32Max, 0));
        // The group must be on an earlier line, as only the groups read so far are searched.
        bool known = false;
        for (const Group& g : world.groups)
            known = known || g.id == c.group;
        if (!known)
            throw BadLine{"channel of group " + std::to_string(c.group) + ", which no group line names"};
        if (world.FindChannel(c.group, c.index) != nullptr)
            throw BadLine{"channel " + std::to_string(c.group) + "/" + std::to_string(c.index) + " is listed twice"};
        world.channels.push_back(std::move(c));
    } else if (kind == "room") {
        Room r;
        r.group = static_cast<std::uint16_t>(f.Number("group", 0, 0xFFFF, std::nullopt));
        r.channel = static_cast<std::uint16_t>(f.Number("channel", 0, 0xFFFF, std::nullopt));
        // A listed channel has a listed group, so this one lookup covers both. Room numbers need
        // to be unique within a channel, not across channels.
        if (world.FindChannel(r.group, r.channel) == nullptr)
            throw BadLine{"room in a channel that no channel line names"};
        r.number = static_cast<std::int32_t>(f.Number("number", 0, kRoomNumbers - 1, std::nullopt));
        if (world.FindRoom(r.group, r.channel, r.number) != nullptr)
            throw BadLine{"room " + std::to_string(r.number) + " is listed twice in its channel"};
        const std::string state = f.Word("state", {"empty", "waiting", "playing"}, "waiting");
        r.state = state == "empty" ? Room::State::Empty : state == "playing" ? Room::State::Playing : Room::State::Waiting;
        r.name = f.Text("name", kRoomNameBytes);
        r.password = f.Text("password", 12);
        r.song = static_cast<std::int32_t>(f.Number("song", kI32Min, kI32Max, 0));
        r.mode = static_cast<std::uint8_t>(f.Number("mode", 0, 255, 0));
        // Must come before the match check further down: a match room written with mode 4 has mode
        // 0 by then and is refused by its rule.
        if (r.mode == kShowTimeWireMode) {
            r.mode = 0;
            r.rule = 1;
        }
        r.subMode = static_cast<std::uint8_t>(f.Number("sub-mode", 0, 255, 0));
        r.input = f.Word("input", {"keyboard", "mat"}, "keyboard") == std::string("keyboard") ? 1 : 0;
        const std::string ring = f.Word("ring", {"none", "ring", "diamond"}, "none");
        r.ring = ring == "ring" ? Room::kRing : ring == "diamond" ? Room::kDiamond : Room::kPlain;
        r.diamondOrder = static_cast<std::uint32_t>(f.Number("diamond-order", 0, 0xFFFFFFFF, 0));
        r.levelPicture = static_cast<std::uint8_t>(f.Number("level-picture", 0, 2, 0));
        // Closed seats are marked before anyone is seated, so that the seating below passes over
        // them.
        for (const std::string& seat : f.List("closed", 2)) {
            int n = -1;
            std::from_chars(seat.data(), seat.data() + seat.size(), n);
            if (n < 0 || n >= kSeatCount)
                throw BadLine{"closed seat " + seat + " is not 0 to 15"};
            r.seats[static_cast<std::size_t>(n)].state = Seat::State::Closed;
        }
        // Players seated from the start take the open seats in order, the
        // first of them as host; they play elsewhere, so nobody can log in
        // as them and find himself seated twice.
        std::size_t next = 0;
        // With seats 0 and 2 closed, three names take seats 1, 3 and 4, and the host is seat 1.
        // The search runs through the whole seat array, so names that find no dancer seat go on
        // into the onlooker seats.
        for (const std::string& account : f.List("seated", kNameBytes)) {
            while (next < r.seats.size() && r.seats[next].state != Seat::State::Open)
                ++next;
            if (next == r.seats.size())
                throw BadLine{"room " + std::to_string(r.number) + " has no open seat for " + gbk::ToUtf8(account)};
            // Tested before the seat is taken, so it holds for the first player alone.
            if (r.Occupants() == 0)
                r.host = static_cast<std::uint8_t>(next);
            r.seats[next++] = Seat::TakenBy(account);
            seated.push_back({line, account, "a seated player"});
        }
        // Onlookers seated by the world take the open onlooker seats in order.
        next = static_cast<std::size_t>(kDancerSeats);
        // The search starts at the first onlooker seat and passes over seats that seated= has
        // already filled.
        for (const std::string& account : f.List("watching", kNameBytes)) {
            while (next < r.seats.size() && r.seats[next].state != Seat::State::Open)
                ++next;
            if (next == r.seats.size())
                throw BadLine{"room " + std::to_string(r.number) + " has no open onlooker seat for " +
                              gbk::ToUtf8(account)};
            // Applies when seated= named nobody: the first onlooker then becomes the host.
            if (r.Occupants() == 0)
                r.host = static_cast<std::uint8_t>(next);
            r.seats[next++] = Seat::TakenBy(account);
            seated.push_back({line, account, "an onlooker"});
        }
        // Gives the seat index of a player in this room, or -1. An index under kDancerSeats is a
        // dancer, a higher one an onlooker, and the checks below use that split.
        const auto seatOf = [&](const std::string& account) {
            for (std::size_t i = 0; i < r.seats.size(); ++i)
                if (r.seats[i].state == Seat::State::Occupied && r.seats[i].occupant == account)
                    return static_cast<int>(i);
            return -1;
        };
        // The teams of the players seated from the start, in their order.
        const std::vector<std::string> teams = f.List("teams", 1);
        std::size_t dancer = 0;
        // Teams go to occupied seats in rising order, which is the order of seated= because the
        // seats were filled that way. With dancers on seats 1 and 3, teams=2,0 puts seat 1 in team
        // 2 and seat 3 in team 0. Dancers beyond the list keep the team they had.
        for (const std::string& team : teams) {
            while (dancer < r.seats.size() && r.seats[dancer].state != Seat::State::Occupied)
                ++dancer;
            // The search may run on into the onlooker seats or off the end, and both mean there
            // are more teams than dancers.
            if (dancer >= static_cast<std::size_t>(kDancerSeats))
                throw BadLine{"teams= names more teams than the room has seated dancers"};
            // List has dropped empty parts and limited the others to one byte, so team[0] exists
            // and is the whole value.
            if (team[0] < '0' || team[0] > '3')
                throw BadLine{"team " + team + " is not 0 to 3"};
            r.seats[dancer++].team = static_cast<std::uint8_t>(team[0] - '0');
        }
        r.guestHost = f.Flag("guest-host", false);
        for (const std::string& account : f.List("ready", kNameBytes)) {
            const int at = seatOf(account);
            // An onlooker is refused as well as a stranger, since readiness belongs to the dancer
            // seats.
            if (at < 0 || at >= kDancerSeats)
                throw BadLine{"ready " + gbk::ToUtf8(account) + " is no dancer of the room"};
            r.seats[static_cast<std::size_t>(at)].ready = 1;
        }
        r.walker = f.Text("walker", kNameBytes);
        if (!r.walker.empty()) {
            const int at = seatOf(r.walker);
            if (at < 0 || at >= kDancerSeats)
                throw BadLine{"walker " + gbk::ToUtf8(r.walker) + " is no dancer of the room"};
        }
        r.lover = f.Text("lover", kNameBytes);
        // Unlike the walker, the lover may sit on an onlooker seat, so any seat of the room will
        // do.
        if (!r.lover.empty() && seatOf(r.lover) < 0)
            throw BadLine{"lover " + gbk::ToUtf8(r.lover) + " is not seated in the room"};
        // Apart across the front of the stage, facing the camera; else from
        // its middle outwards, each dancer on a free place.
        if (f.Flag("spread", false)) {
            // The row is centred on x = 0: i = 0 stands at -62.5 and i = 5 at 62.5. Free dancer
            // seats get their place too, ready for whoever takes them.
            for (int i = 0; i < kDancerSeats; ++i)
                r.seats[static_cast<std::size_t>(i)].actor = {2, 1, -62.5f + 25.0f * static_cast<float>(i), 0, 0};
        } else {
            // Dancers are placed in seat order, each clear of those placed before. The first finds
            // nobody in the way and keeps the place his seat came with. Empty and closed seats are
            // left out, so they block no place.
            std::vector<ActorState> placed;
            for (int i = 0; i < kDancerSeats; ++i) {
                Seat& seat = r.seats[static_cast<std::size_t>(i)];
                if (seat.state != Seat::State::Occupied)
                    continue;
                seat.actor = FreePlace(seat.actor, placed);
                placed.push_back(seat.actor);
            }
        }
        r.difficulty = static_cast<std::uint8_t>(f.Number("difficulty", 0, 2, 0));
        r.scene = static_cast<std::uint32_t>(f.Number("scene", 0, kSceneCount - 1, 0));
        r.lookerLimit = static_cast<std::uint32_t>(f.Number("looker-limit", 0, kSeatCount - kDancerSeats, 10));
        // Can be judged only now, after both seating lists have been read.
        if (r.state == Room::State::Empty && r.Occupants() > 0)
            throw BadLine{"an empty room has seated players"};
        // The match's rounds are the plain game's, whatever a room would hold.
        if (r.group == kMatchGroup && (r.mode != 0 || r.rule != 0))
            throw BadLine{"a match room plays mode 0"};
        world.rooms.push_back(std::move(r));
    } else if (kind == "item") {
        Item i;
        i.owner = f.Text("owner", kNameBytes, {}, true);
        i.code = static_cast<std::int32_t>(f.Number("code", kI32Min, kI32Max, std::nullopt));
        i.slot = static_cast<std::int32_t>(f.Number("slot", kI32Min, kI32Max, std::nullopt));
        i.amount = static_cast<std::int32_t>(f.Number("amount", -1, kI32Max, 1));
        i.name = f.Text("name", 50);
        i.expiry = f.Text("expiry", 20);
        // The fallback -1 lies outside the range, so an item that is not worn can be told from one
        // worn in slot 0.
        i.worn = static_cast<std::int32_t>(f.Number("worn", 0, kAvatarSlots - 1, -1));
        // A worn item fits the slot it is worn in unless fits= says otherwise. Without either
        // field this is -1 as well.
        i.fits = static_cast<std::int32_t>(f.Number("fits", 0, kAvatarSlots - 1, i.worn));
        i.active = f.Flag("active", false);
        i.expired = f.Flag("expired", false);
        i.renewPrice = static_cast<std::int32_t>(f.Number("renew-price", 0, kI32Max, 0));
        i.renewCurrency = static_cast<std::uint8_t>(f.Number("renew-currency", 0, 4, 0));
        // The range lets 2 and 3 through because it has no gaps, so they are refused here.
        if (i.renewCurrency == 2 || i.renewCurrency == 3)
            throw BadLine{"renew-currency is 0 (G coins), 1 (M coins) or 4 (points)"};
        i.renewDays = static_cast<std::int32_t>(f.Number("renew-days", 0, 3650, 30));
        if (i.active) {
            // Codes of one kind count as the same here: 100020 and 100030 are both kind 8, so one
            // owner cannot have both active. This local hides the record's kind for the length of
            // the block.
            const int kind = ActiveKindOf(i.code);
            if (kind < 0)
                throw BadLine{"active=yes is for goods used from the bag, not item " + std::to_string(i.code)};
            // Looking at earlier items is enough, because a later one is checked against this one
            // when its turn comes.
            for (const Item& other : world.items)
                if (other.owner == i.owner && other.active && ActiveKindOf(other.code) == kind)
                    throw BadLine{"its owner has an active item of its kind already"};
        }
        need(i.owner, "an item");
        world.items.push_back(std::move(i));
    } else if (kind == "mail") {
        Mail m;
        m.id = static_cast<std::int32_t>(f.Number("id", 0, kI32Max, std::nullopt));
        m.to = f.Text("to", kNameBytes, {}, true);
        m.from = f.Text("from", kNicknameBytes, {}, true);
        m.title = f.Text("title", 40);
        m.text = f.Text("text", 420);
        m.date = f.Text("date", 20);
        // An absent item= becomes kNoItem instead of 0, as 0 is within the range of codes a line
        // may give.
        m.item = static_cast<std::int32_t>(f.Number("item", kI32Min, kI32Max, kNoItem));
        m.read = f.Flag("read", false);
        m.kind = static_cast<std::uint8_t>(f.Number("kind", 0, 255, 0));
        m.price = static_cast<std::int32_t>(f.Number("price", 0, kI32Max, 0));
        // The receiver must be an account. The sender is held to a nickname's length and is not
        // checked, so a mail may come from someone who is no account.
        need(m.to, "a mail");
        world.mail.push_back(std::move(m));
    } else if (kind == "friend" || kind == "black") {
        ListEntry e;
        e.owner = f.Text("owner", kNameBytes, {}, true);
        e.name = f.Text("name", kNameBytes, {}, true);
        need(e.owner, "its owner");
        // A friend must be an account, while a blacklisted name may be anyone's.
        if (kind == "friend")
            need(e.name, "a friend");
        (kind == "friend" ? world.friends : world.blacklist).push_back(std::move(e));
    } else if (kind == "family") {
        Family fam;
        fam.id = static_cast<std::int32_t>(f.Number("id", 0, kI32Max, std::nullopt));
        fam.name = f.Text("name", 12, {}, true);
        fam.leader = f.Text("leader", kNameBytes, {}, true);
        fam.slogan = f.Text("slogan", 30);
        fam.introduction = f.Text("intro", 100);
        fam.honour = static_cast<std::int32_t>(f.Number("honour", kI32Min, kI32Max, 0));
        // The fallback 0xFFFF is beyond kLastEmblem, so a family without emblem= differs from one
        // with emblem 0.
        fam.emblem = static_cast<std::uint16_t>(f.Number("emblem", 0, kLastEmblem, 0xFFFF));
        fam.rank = static_cast<std::int32_t>(f.Number("rank", -1, kI32Max, -1));
        fam.listText = f.Text("list", kFamilyListTextBytes);
        // Counts people who are in the family without being named. CheckFamilies adds them to the
        // leader and the named members; the upper bound leaves room for the leader.
        fam.crowd = static_cast<std::int32_t>(f.Number("crowd", 0, kFamilyCapacity - 1, 0));
        // Needed now and not just in CheckFamilies, because member lines find their family by id
        // and would otherwise always reach the first.
        if (FamilyById(world, fam.id) != nullptr)
            throw BadLine{"family " + std::to_string(fam.id) + " is listed twice"};
        need(fam.leader, "its leader");
        for (const std::string& member : f.List("members", kNameBytes)) {
            fam.members.push_back(member);
            need(member, "a member");
        }
        world.families.push_back(std::move(fam));
    } else if (kind == "family-rule") {
        MakeFamilies(f, world, pending);
    } else if (kind == "member" || kind == "applicant") {
        const auto id = static_cast<std::int32_t>(f.Number("family", 0, kI32Max, std::nullopt));
        // Families made by a rule can be found here too, if the rule stands above. The pointer
        // stays good through this branch, as no family is added in it.
        Family* fam = FamilyById(world, id);
        if (fam == nullptr)
            throw BadLine{"family " + std::to_string(id) + " is not listed above"};
        const std::string account = f.Text("account", kNameBytes, {}, true);
        need(account, kind == "member" ? "a member" : "an applicant");
        if (kind == "member") {
            // A second member line for the same account replaces the title and contribution of the
            // first.
            fam->notes[account] = {f.Text("title", kMemberTitleBytes),
                                   static_cast<std::int32_t>(f.Number("contribution", 0, kI32Max, 0))};
            // Adds the account only if it is new to the family, so a member line may give a title
            // to the leader or to someone from members= without listing him twice.
            if (account != fam->leader &&
                std::find(fam->members.begin(), fam->members.end(), account) == fam->members.end())
                fam->members.push_back(account);
        } else {
            // An account that applies twice, or applies to its own family, is found later by
            // CheckFamilies.
            fam->applicants.push_back({account, f.Text("time", kApplicationTimeBytes, {}, true)});
        }
    } else if (kind == "notice") {
        FriendNotice n;
        n.to = f.Text("to", kNameBytes, {}, true);
        n.from = f.Text("from", kNameBytes, {}, true);
        need(n.to, "its receiver");
        need(n.from, "its sender");
        world.notices.push_back(std::move(n));
    } else if (kind == "profile") {
        // The initialisers in braces run from left to right, so account= is read before the
        // profile's fields. The account itself may come further down in the file.
        PendingProfile p{line, f.Text("account", kNameBytes, {}, true), ReadProfile(f)};
        pending.profiles.push_back(std::move(p));
    } else if (kind == "couple") {
        PendingCouple c{line, f.List("partners", kNameBytes),
                        static_cast<std::uint8_t>(f.Number("ring", 100, 105, 100))};
        // List has dropped empty parts, so exactly two real names are left when the size is 2.
        // Whether they exist, have characters and are unmarried is checked in ParseWorld.
        if (c.partners.size() != 2 || c.partners[0] == c.partners[1])
            throw BadLine{"a couple is two accounts"};
        pending.couples.push_back(std::move(c));
    } else if (kind == "puzzle") {
        Puzzle p;
        p.index = static_cast<int>(f.Number("index", 0, kPuzzleCount - 1, std::nullopt));
        for (const Puzzle& other : world.puzzles)
            if (other.index == p.index)
                throw BadLine{"puzzle " + std::to_string(p.index) + " is listed twice"};
        p.reward = static_cast<std::int32_t>(f.Number("reward", 0, kI32Max - 1, std::nullopt));
        p.name = f.Text("name", 50, {}, true);
        world.puzzles.push_back(std::move(p));
    } else if (kind == "playstat") {
        PendingStat p{f.Text("account", kNameBytes, {}, true), {}};
        // The reference is checked before the statistics are handed out, so none of them goes
        // missing for want of its account.
        need(p.account, "a play statistic's account");
        p.stat.mode = f.Word("mode", {"mat", "keyboard"}, "keyboard") == std::string("mat") ? 0 : 1;
        p.stat.level = static_cast<std::uint8_t>(f.Number("level", 0, 2, 0));
        p.stat.song = static_cast<std::uint32_t>(f.Number("song", 1, 0xFFFFFF, std::nullopt));
        p.stat.perfect = static_cast<std::int32_t>(f.Number("perfect", 0, kI32Max, 0));
        p.stat.cool = static_cast<std::int32_t>(f.Number("cool", 0, kI32Max, 0));
        p.stat.bad = static_cast<std::int32_t>(f.Number("bad", 0, kI32Max, 0));
        p.stat.miss = static_cast<std::int32_t>(f.Number("miss", 0, kI32Max, 0));
        p.stat.shown = static_cast<std::int32_t>(f.Number("shown", kI32Min, kI32Max, 0));
        pending.stats.push_back(std::move(p));
    } else if (kind == "history") {
        PendingHistory h{line, f.Text("account", kNameBytes, {}, true), {}};
        const std::vector<std::string> values = f.List("values", 3);
        // Guards the writes into the fixed array below. Fewer values are fine and leave zeros at
        // the end.
        if (values.size() > kHistoryValues)
            throw BadLine{"a history holds at most " + std::to_string(kHistoryValues) + " values"};
        for (std::size_t i = 0; i < values.size(); ++i) {
            unsigned v = 0;
            const auto [end, ec] = std::from_chars(values[i].data(), values[i].data() + values[i].size(), v);
            // Parsing into an unsigned type refuses a minus sign, and the end check refuses
            // trailing characters.
            if (ec != std::errc() || end != values[i].data() + values[i].size() || v > 255)
                throw BadLine{"history value " + values[i] + " is not 0 to 255"};
            h.values[i] = static_cast<std::uint8_t>(v);
        }
        pending.histories.push_back(std::move(h));
    } else if (kind == "lottery") {
        world.lottery.random = static_cast<std::uint32_t>(f.Number("seed", 1, 0xFFFFFFFF, 1));
        const std::vector<std::string> odds = f.List("odds", 4);
        // Odds may be left out altogether, which keeps those already set, but a partial list is
        // refused because its values are matched to the classes by position.
        if (!odds.empty() && odds.size() != kLotteryClasses)
            throw BadLine{"odds= gives the chances of the three classes"};
        std::uint32_t sum = 0;
        for (std::size_t c = 0; c < odds.size(); ++c) {
            unsigned v = 0;
            const auto [end, ec] = std::from_chars(odds[c].data(), odds[c].data() + odds[c].size(), v);
            if (ec != std::errc() || end != odds[c].data() + odds[c].size() || v > kLotteryOdds)
                throw BadLine{"odds " + odds[c] + " is not 0 to 1000"};
            world.lottery.odds[c] = v;
            sum += v;
        }
        // A sum of exactly 1000 is allowed. With odds=10,50,200 the sum is 260, and 740 in 1000
        // belong to no class. Three values of at most 1000 cannot overflow the sum.
        if (sum > kLotteryOdds)
            throw BadLine{"the three classes' odds are more than 1000 in 1000"};
    } else if (kind == "lottery-prize") {
        const auto c = static_cast<std::size_t>(f.Number("class", 0, kLotteryClasses - 1, std::nullopt));
        // A class keeps one prize. A second line for it is an error and does not replace the
        // first.
        if (world.lottery.prizes[c])
            throw BadLine{"class " + std::to_string(c) + " has a prize already"};
        LotteryPrize prize;
        prize.item = static_cast<std::int32_t>(f.Number("item", 0, kI32Max - 1, std::nullopt));
        prize.amount = static_cast<std::int32_t>(f.Number("amount", 1, kI32Max, 1));
        prize.text = f.Text("text", 53, {}, true);
        world.lottery.prizes[c] = std::move(prize);
    } else if (kind == "tip") {
        world.tips.push_back(f.Text("text", 200, {}, true));
    } else if (kind == "playlist") {
        const std::string owner = f.Text("owner", kNameBytes, {}, true);
        need(owner, "a play list's owner");
        for (const std::string& song : f.List("songs", 6)) {
            std::uint32_t n = 0;
            const auto [end, ec] = std::from_chars(song.data(), song.data() + song.size(), n);
            if (ec != std::errc() || end != song.data() + song.size() || n > 0xFFFFFF)
                throw BadLine{"play list song " + song + " is not a song index"};
            // Songs are appended in file order, so several lines for one owner make one longer
            // list. A song named twice appears twice.
            lists.push_back({owner, n});
        }
    } else if (kind == "pace") {
        const auto song = static_cast<std::uint32_t>(f.Number("song", 0, 0xFFFFFF, std::nullopt));
        // One song's pace must be on a single line, as a second line is refused and not appended.
        if (world.paces.count(song) != 0)
            throw BadLine{"the pace of song " + std::to_string(song) + " is given twice"};
        std::vector<std::uint32_t> sections;
        // A part is one length or a length with a repeat count: section-ms=1800*3,2000 gives 1800,
        // 1800, 1800 and 2000. Lengths and counts of 0 are refused.
        for (const std::string& part : f.List("section-ms", 16)) {
            const auto star = part.find('*');
            const std::string ms = part.substr(0, star), times = star == std::string::npos ? "1" : part.substr(star + 1);
            std::uint32_t length = 0, count = 0;
            const auto [lengthEnd, lengthEc] = std::from_chars(ms.data(), ms.data() + ms.size(), length);
            const auto [countEnd, countEc] = std::from_chars(times.data(), times.data() + times.size(), count);
            if (lengthEc != std::errc() || lengthEnd != ms.data() + ms.size() || length == 0 || length > 60000 ||
                countEc != std::errc() || countEnd != times.data() + times.size() || count == 0 ||
                sections.size() + count > kMaxPaceSections)
                throw BadLine{"section-ms " + part + " is not MS or MS*COUNT of at most 60000 ms and " +
                              std::to_string(kMaxPaceSections) + " sections"};
            // The total was checked before this point, so a huge count is refused before any
            // memory is taken for it.
            sections.insert(sections.end(), count, length);
        }
        if (sections.empty())
            throw BadLine{"pace needs section-ms="};
        world.paces[song] = std::move(sections);
    } else if (kind == "bulletin") {
        // There is one bulletin, so a later line replaces an earlier one, where tips and banners
        // add up.
        world.bulletin = f.Text("text", 1023, {}, true);
    } else if (kind == "banner") {
        Banner b;
        b.kind = static_cast<std::int32_t>(f.Number("kind", 1, 5, 4));
        b.sender = f.Text("sender", 19, {}, true);
        b.target = f.Text("target", 19);
        b.text = f.Text("text", 259, {}, true);
        world.banners.push_back(std::move(b));
    } else if (kind == "catalogue") {
        world.catalogueVersion = static_cast<std::uint32_t>(f.Number("version", 1, 0xFFFFFFFF, std::nullopt));
    } else if (kind == "offer") {
        Offer o;
        o.key = static_cast<std::uint32_t>(f.Number("key", 0, 0xFFFFFFFE, std::nullopt));
        // Offer keys must be unique, but two offers may sell the same item under different keys.
        for (const Offer& other : world.offers)
            if (other.key == o.key)
                throw BadLine{"offer " + std::to_string(o.key) + " is listed twice"};
        o.item = static_cast<std::uint32_t>(f.Number("item", 0, 0xFFFFFFFE, std::nullopt));
        o.currency = static_cast<std::uint8_t>(f.Number("currency", 0, 255, 0));
        o.price = static_cast<std::uint32_t>(f.Number("price", 0, 0xFFFFFFFF, std::nullopt));
        o.name = f.Text("name", kOfferNameBytes, {}, true);
        o.count = static_cast<std::uint32_t>(f.Number("count", 0, 0xFFFFFFFF, 0xFFFFFFFF));
        o.days = static_cast<std::uint32_t>(f.Number("days", 0, 0xFFFFFFFF, 0xFFFFFFFF));
        o.level = static_cast<std::uint32_t>(f.Number("level", 0, 9999, 1));
        // Without the field the offer's sex keeps its initial value. The item id read above
        // decides whether the field is allowed at all.
        if (f.Has("sex")) {
            // The sets' and the goods' sex follows from their item id.
            if (o.item >= kFirstGood)
                throw BadLine{"sex= is for avatar parts, item ids under " + std::to_string(kFirstGood)};
            o.sex = f.Word("sex", {"man", "woman"}, "man") == std::string("man") ? 1 : 0;
        }
        world.offers.push_back(std::move(o));
    } else if (kind == "set-member") {
        SetMember m;
        m.set = static_cast<std::uint32_t>(f.Number("set", 300000, 0xFFFFFFFE, std::nullopt));
        m.item = static_cast<std::uint32_t>(f.Number("item", 0, 0xFFFFFFFE, std::nullopt));
        m.count = static_cast<std::uint32_t>(f.Number("count", 0, 0xFFFFFFFF, 1));
        m.name = f.Text("name", 49, {}, true);
        std::size_t members = 0;
        for (const SetMember& other : world.setMembers)
            members += other.set == m.set ? 1 : 0;
        // Comparing for equality is enough: the count is checked before each addition, so a set
        // can never get past six.
        if (members == kSetMemberCount)
            throw BadLine{"set " + std::to_string(m.set) + " has more than six members"};
        world.setMembers.push_back(std::move(m));
    } else {
        throw BadLine{"unknown record " + kind};
    }
    // By now the record may already be in the world. That does no harm, since a throw here makes
    // ParseWorld give up the whole world.
    f.CheckAllUsed();
}

// Every family number and name once; every player in one family at most,
// a member or an applicant, and never too many members; the places of the
// families a rule made from the honour of all.
void CheckFamilies(World& world, const Pending& pending)
{
    // Names and ids are gathered over all families, and placed holds the players of the families
    // already seen. These checks wait for the last line because member and applicant lines and
    // rules can still change families until then.
    std::set<std::string> names, placed;
    std::set<std::int32_t> ids;
    for (const Family& f : world.families) {
        if (!ids.insert(f.id).second)
            throw BadLine{"family " + std::to_string(f.id) + " is listed twice"};
        if (!names.insert(f.name).second)
            throw BadLine{"the family name " + gbk::ToUtf8(f.name) + " is given twice"};
        // A set, so a leader who is also listed under members= counts once.
        std::set<std::string> own{f.leader};
        own.insert(f.members.begin(), f.members.end());
        // With 4 named people a crowd of 46 is the most that fits. Applicants join the set after
        // this check and take up no place.
        if (static_cast<std::int64_t>(own.size()) + f.crowd > kFamilyCapacity)
            throw BadLine{"family " + gbk::ToUtf8(f.name) + " has more than " + std::to_string(kFamilyCapacity) +
                          " members"};
        // The insert fails for a player who is in the family already, and also for one who applies
        // to it twice.
        for (const Application& a : f.applicants)
            if (!own.insert(a.account).second)
                throw BadLine{gbk::ToUtf8(a.account) + " is of family " + gbk::ToUtf8(f.name) + " and applies to it"};
        // Leaders made by a rule are included. Two rules with the same leaders= therefore clash
        // here, as both number their rounds from 1.
        for (const std::string& player : own)
            if (!placed.insert(player).second)
                throw BadLine{gbk::ToUtf8(player) + " belongs to two families or applies twice"};
    }
    // Sorts indexes and leaves the families where they are, because pending.ruledFamilies refers
    // to them by position. The stable sort lets the family listed first win between equal honours.
    std::vector<std::size_t> byHonour(world.families.size());
    for (std::size_t i = 0; i < byHonour.size(); ++i)
        byHonour[i] = i;
    std::stable_sort(byHonour.begin(), byHonour.end(), [&](std::size_t a, std::size_t b) {
        return world.families[a].honour > world.families[b].honour;
    });
    const std::set<std::size_t> ruled(pending.ruledFamilies.begin(), pending.ruledFamilies.end());
    // Places are counted over all families, but only those from a rule are given theirs; the
    // others keep the rank= of their line. Index 0 becomes rank 1, index 59 rank 60, and from
    // index 60 on the rank is -1.
    for (std::size_t place = 0; place < byHonour.size(); ++place)
        if (ruled.count(byHonour[place]) != 0)
            world.families[byHonour[place]].rank = place < kRankedFamilies ? static_cast<std::int32_t>(place + 1) : -1;
}

} // namespace

// Compares GBK bytes exactly, case included, and returns null for an unknown name. The pointer
// goes stale once an account is added.
Account* World::FindAccount(const std::string& name)
{
    for (Account& a : accounts)
        if (a.name == name)
            return &a;
    return nullptr;
}

Channel* World::FindChannel(std::uint16_t group, std::uint16_t index)
{
    for (Channel& c : channels)
        if (c.group == group && c.index == index)
            return &c;
    return nullptr;
}

// Accounts without a character are passed over, even if their line gives a nickname. Nicknames are
// not checked for being unique when the world is read, so the first account in file order wins.
Account* World::FindByNickname(const std::string& nickname)
{
    for (Account& a : accounts)
        if (a.hasCharacter && a.nickname == nickname)
            return &a;
    return nullptr;
}

// Finds the family a player leads or is a member of. Applicants do not count, and ApplicationOf
// looks for them. CheckFamilies has made sure that a freshly read world has at most one match.
const Family* World::FamilyOf(const std::string& account) const
{
    for (const Family& f : families) {
        if (f.leader == account)
            return &f;
        for (const std::string& m : f.members)
            if (m == account)
                return &f;
    }
    return nullptr;
}

Family* World::FamilyOf(const std::string& account)
{
    // as_const picks the const overload, so the search is written once. Casting const away is
    // allowed because this object is not const here.
    return const_cast<Family*>(std::as_const(*this).FamilyOf(account));
}

// The counterpart of FamilyOf for players who have applied and are not yet members. Returns the
// family applied to, or null.
const Family* World::ApplicationOf(const std::string& account) const
{
    for (const Family& f : families)
        for (const Application& a : f.applicants)
            if (a.account == account)
                return &f;
    return nullptr;
}

Family* World::ApplicationOf(const std::string& account)
{
    return const_cast<Family*>(std::as_const(*this).ApplicationOf(account));
}

Room* World::FindRoom(std::uint16_t group, std::uint16_t channel, std::int32_t number)
{
    for (Room& r : rooms)
        if (r.group == group && r.channel == channel && r.number == number)
            return &r;
    return nullptr;
}

// Tries the preferred place, then the fixed places in order, and at last the fixed place furthest
// from the others, so it always returns a place. A moved dancer gets a new x and z and a y of 0,
// and keeps the rest of the preferred state.
ActorState FreePlace(const ActorState& preferred, const std::vector<ActorState>& others)
{
    // Each dancer's camera follows him, and between the room's portrait
    // columns it shows some 90 units either side of him at his own depth:
    // places spread wider than that left the dancers at the two ends behind
    // each other's columns. So three places across the front, 35 apart, as
    // a name tag over a head is some 30 units of the floor wide, then two a
    // little further back between them, every one within view of the others
    // from each of them; a sixth dancer, with no place left clear of the
    // others' tags, stands a little before the front row's right end.
    struct Place {
        float x, z;
    };
    // The order is the order of preference, since the first free place is taken.
    static constexpr Place kPlaces[] = {{0, 0}, {35, 0}, {-35, 0}, {20, 35}, {-20, 35}, {40, -20}};
    constexpr float kApart = 35.0f, kTagApart = 15.0f, kSameRow = 10.0f;
    // How near the nearest of the others stands.
    const auto nearest = [&](float x, float z) {
        // With nobody else about this large value is returned, which beats any real distance.
        float best = 1e9f;
        for (const ActorState& o : others)
            best = std::min(best, std::hypot(o.x - x, o.z - z));
        return best;
    };
    // Whether no one stands in the way of (x, z): beside it on its row, or
    // so near behind or before it that the tags, which stand at one height
    // on the screen however far back a figure stands, run together.
    const auto free = [&](float x, float z) {
        for (const ActorState& o : others) {
            const float dx = std::fabs(o.x - x), dz = std::fabs(o.z - z);
            // With someone at (0, 0), (30, 5) is blocked, being on his row and less than 35 aside.
            // (10, 100) is blocked because 10 aside is under 15, however far back. (20, 35) is
            // free: 20 aside and some 40 away. The comparisons are strict, so exactly 35 apart on
            // a row is free, which the front places need.
            if (dz < kSameRow ? dx < kApart : (dx < kTagApart || std::hypot(dx, dz) < kApart))
                return false;
        }
        return true;
    };
    const auto at = [&](const Place& p) {
        ActorState place = preferred;
        place.x = p.x;
        place.y = 0;
        place.z = p.z;
        return place;
    };
    // Holds at once when there are no others, so a lone dancer is not moved.
    if (free(preferred.x, preferred.z))
        return preferred;
    for (const Place& p : kPlaces)
        if (free(p.x, p.z))
            return at(p);
    // Every place taken or crowded: the one that stands furthest from the
    // others, still in view of them all.
    const Place* roomiest = &kPlaces[0];
    // With the first five places taken, each of them is at distance 0, while (40, -20) is some
    // 20.6 from the dancer at (35, 0) and wins. On a tie the earlier place stays.
    for (const Place& p : kPlaces)
        if (nearest(p.x, p.z) > nearest(roomiest->x, roomiest->z))
            roomiest = &p;
    return at(*roomiest);
}

// Maps an item code to the kind under which it can be active, or to -1 for an item that cannot be.
// ReadRecord uses the kind to refuse both active=yes on other items and two active items of one
// kind.
int ActiveKindOf(std::int32_t code)
{
    // The kinds the bag knows its usable goods by, each with the place of
    // its pair in the record; the message styles start at the default one.
    struct Range {
        std::int32_t first, last;
        int kind;
    };
    static constexpr Range kRanges[] = {
        {100000, 100001, kSpeakerKind}, {100140, 100140, kSpeakerKind}, {100141, 100141, 4},
        {100064, 100067, 5},            {100020, 100025, 8},            {100030, 100034, 8},
        {100041, 100041, 8},            {100080, 100084, 8},            {kDefaultStyle, kLastStyle, kStyleKind},
        {100060, 100063, 6},            {100002, 100007, 7},            {100035, 100040, 7},
        {100085, 100089, 7},            {100410, 100410, 10},           {100420, 100420, 10},
        {100715, 100715, 11},           {100717, 100717, 11},           {100719, 100719, 11},
        {100721, 100721, 11},           {100723, 100723, 11},           {100727, 100728, 12},
        {100729, 100733, 13},           {100781, 100781, 5},            {100783, 100783, 5},
        {100785, 100785, 5},            {100787, 100787, 5},            {100790, 100790, 5},
    };
    // Both ends of a range are included: 100022 lies within 100020 to 100025 and gives 8, while
    // 100026 is in no range.
    for (const Range& r : kRanges)
        if (code >= r.first && code <= r.last)
            return r.kind;
    // The other letter papers the mailbox knows.
    if (code >= 100759 && code <= 100773 && code % 2 == 1)
        return 13;
    // The lookup has no kind below 0 in its plain numbers, so callers can test for a negative
    // result.
    return -1;
}

// The last puzzle has twelve pieces and the others six. The puzzle index counts from 0.
int PiecesOf(int puzzle) { return puzzle == kPuzzleCount - 1 ? 12 : 6; }

// Piece 3 of puzzle 2 is kFirstPiece + 15. A step of six works for all puzzles because the one
// with twelve pieces is the last, and its extra codes run into no other puzzle's.
std::int32_t PieceCode(int puzzle, int piece) { return kFirstPiece + 6 * puzzle + piece; }

// Counts dancers and onlookers alike. Open and closed seats are left out.
int Room::Occupants() const
{
    int n = 0;
    for (const Seat& s : seats)
        n += s.state == Seat::State::Occupied ? 1 : 0;
    return n;
}

// Works in two passes: the lines are read in order, then what they refer to is settled against the
// finished account list. Accounts are no longer added in the second pass, so pointers from
// FindAccount stay good. The name serves only for the error text, which is set on failure alone.
std::optional<World> ParseWorld(const std::string& text, const std::string& name, std::string& error)
{
    World world;
    std::istringstream lines(text);
    std::string line;
    // The line an error is blamed on. The second pass sets it back to the line that gave the name
    // or record in hand.
    int number = 0;
    std::vector<Reference> refs, seated;
    Pending pending;
    try {
        while (std::getline(lines, line)) {
            ++number;
            // Blank and comment lines give no fields but have been counted, so the numbers match
            // the file.
            if (auto fields = SplitLine(line))
                ReadRecord(*fields, world, number, refs, seated, pending);
        }
        for (const Reference& r : refs) {
            number = r.line;
            if (world.FindAccount(r.name) == nullptr)
                throw BadLine{r.what + " is " + gbk::ToUtf8(r.name) + ", which is no account"};
        }
        // Seated players must be accounts marked online, in addition to existing. The set also
        // catches a player named twice within one room, as each seat adds its own reference.
        std::set<std::string> inRooms;
        for (const Reference& r : seated) {
            number = r.line;
            const Account* a = world.FindAccount(r.name);
            if (a == nullptr)
                throw BadLine{r.what + " is " + gbk::ToUtf8(r.name) + ", which is no account"};
            if (a->state != Account::State::Online)
                throw BadLine{r.what + " is " + gbk::ToUtf8(r.name) + ", whose account is not state=online"};
            if (!inRooms.insert(r.name).second)
                throw BadLine{gbk::ToUtf8(r.name) + " is seated in two rooms"};
        }
        // The owners have passed the reference check above, so the lookup finds them. The same
        // goes for the statistics below.
        for (const PlaylistSong& p : pending.lists)
            if (Account* a = world.FindAccount(p.owner))
                a->playlist.push_back(p.song);
        for (PendingStat& p : pending.stats)
            if (Account* a = world.FindAccount(p.account))
                a->playStats.push_back(p.stat);
        // A history replaces the account's whole array, so a second one would silently undo the
        // first; it is refused instead.
        std::set<std::string> histories;
        for (const PendingHistory& h : pending.histories) {
            number = h.line;
            Account* a = world.FindAccount(h.account);
            if (a == nullptr)
                throw BadLine{"a history's account is " + gbk::ToUtf8(h.account) + ", which is no account"};
            if (!histories.insert(h.account).second)
                throw BadLine{gbk::ToUtf8(h.account) + " has two histories"};
            a->history = h.values;
        }
        std::set<std::string> profiled;
        for (PendingProfile& p : pending.profiles) {
            number = p.line;
            Account* a = world.FindAccount(p.account);
            if (a == nullptr)
                throw BadLine{"a profile's account is " + gbk::ToUtf8(p.account) + ", which is no account"};
            if (!profiled.insert(p.account).second)
                throw BadLine{gbk::ToUtf8(p.account) + " has two profiles"};
            // Replaces the whole profile, which is why an account may have only one profile line.
            a->profile = std::move(p.profile);
        }
        number = 0;  // the families are checked as a whole
        CheckFamilies(world, pending);
        // Each couple is entered before the next is checked, so a partner who appears in a second
        // couple is found through the spouse already set.
        for (const PendingCouple& c : pending.couples) {
            number = c.line;
            for (const std::string& partner : c.partners) {
                const Account* a = world.FindAccount(partner);
                if (a == nullptr || !a->hasCharacter)
                    throw BadLine{"a partner is " + gbk::ToUtf8(partner) + ", which is no account with a character"};
                if (!a->spouse.empty())
                    throw BadLine{gbk::ToUtf8(partner) + " is married twice"};
            }
            // Runs after both partners have passed, so a marriage is never entered on one side
            // alone. For a and b, round 0 gives a the spouse b and round 1 gives b the spouse a,
            // with the same ring.
            for (int i = 0; i < 2; ++i) {
                Account* a = world.FindAccount(c.partners[static_cast<std::size_t>(i)]);
                a->spouse = c.partners[static_cast<std::size_t>(1 - i)];
                a->ring = c.ring;
            }
        }
    } catch (const BadLine& bad) {
        // Reads like world.txt:12: reason. With number at 0 the line part is left out, as for the
        // family checks.
        error = name + (number > 0 ? ":" + std::to_string(number) : std::string()) + ": " + bad.reason;
        return std::nullopt;
    }
    return world;
}

// Returns the whole world or nothing. The path doubles as the name in front of parse errors.
std::optional<World> LoadWorld(const std::string& path, std::string& error)
{
    // Opened in binary so that the bytes reach the parser unchanged; SplitLine deals with carriage
    // returns.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseWorld(text, path, error);
}

// Lists the accounts a person can try to log in with, one line each, and sums up the rest as
// counts. Names and passwords are held in GBK and turned back to UTF-8 for the output.
std::string DescribeAccounts(const World& world)
{
    // Collected first so that the account loop can leave these players out. Dancers and onlookers
    // are both included.
    std::set<std::string> seated;
    for (const Room& r : world.rooms)
        for (const Seat& s : r.seats)
            if (s.state == Seat::State::Occupied)
                seated.insert(s.occupant);
    std::string out;
    std::size_t elsewhere = 0;
    for (const Account& a : world.accounts) {
        // Comes before the test for a missing password, so a seated player without one is counted
        // among the seated and not a second time among the others.
        if (seated.count(a.name) != 0)
            continue;
        // The world's players without a password, whom nobody logs in
        // as, such as the families' members.
        if (a.state == Account::State::Online && a.password == "-") {
            ++elsewhere;
            continue;
        }
        out += "  " + gbk::ToUtf8(a.name) + " / " + gbk::ToUtf8(a.password) + ": ";
        // The first state that applies is shown: a banned account without a character reads as
        // banned. Level and tutorials appear just for a normal account with a character.
        if (a.state == Account::State::Banned)
            out += "banned";
        else if (a.state == Account::State::Online)
            out += "already online";
        else if (!a.hasCharacter)
            out += a.sex == 1 ? "no character yet, a man" : "no character yet, a woman";
        else
            out += "level " + std::to_string(a.level) + ", " + std::to_string(a.tutorial) + " tutorials passed";
        if (!a.spouse.empty())
            out += ", married to " + gbk::ToUtf8(a.spouse);
        // The optional fields add text only when their line gave them, so most accounts stay
        // short. The parts follow one another in a fixed order.
        if (a.levelPrize)
            out += ", a prize for level " + std::to_string(*a.levelPrize);
        if (a.onlinePrize)
            out += ", a prize for " + std::to_string(*a.onlinePrize) + " minutes online";
        if (a.answerVersion)
            out += ", answered as version " + std::to_string(a.answerVersion->major) + "." +
                   std::to_string(a.answerVersion->minor);
        out += "\n";
    }
    if (!seated.empty())
        out += "  and " + std::to_string(seated.size()) + " players seated in the rooms, who play elsewhere\n";
    if (elsewhere != 0)
        out += "  and " + std::to_string(elsewhere) + " more players, who play elsewhere\n";
    return out;
}

} // namespace devserver
