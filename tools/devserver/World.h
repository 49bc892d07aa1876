/*
 * The development server's game world: accounts and their characters, the
 * server groups with their channels, rooms with their sixteen seats, items,
 * mail, friend and black lists and families, seeded from a text file. The
 * parser takes the whole file or nothing: the first line it cannot read is
 * named in the error, and no half-read world is handed back. Texts are held
 * as GBK; the file itself is UTF-8 so that it can be read and edited.
 */
#pragma once

#include "tools/devserver/ServerFrames.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace devserver {

constexpr int kGroupCount = 6;
constexpr int kSeatCount = 16;
constexpr int kDancerSeats = 6;       // seats 0 to 5 dance, 6 to 15 look on
constexpr std::uint32_t kSceneCount = 19;
constexpr std::size_t kOptionBytes = 32;
constexpr std::uint32_t kDefaultSectionMs = 2000;  // a bar of four beats at 120 a minute
// The match group's rooms are the match's: the server seats the players
// there when the match begins, and they dance its five rounds.
constexpr std::uint16_t kMatchGroup = 5;
// The desktop companion's channels form a server group of their own, which
// the game's channel screen does not show.
constexpr std::uint16_t kCompanionGroup = 9;
constexpr std::uint32_t kMatchRounds = 5;

struct Version {
    std::uint16_t major = 5;
    std::uint16_t minor = 3;
    bool operator<(const Version& o) const { return major != o.major ? major < o.major : minor < o.minor; }
};

constexpr std::int32_t kNoItem = 0x7FFFFFFF;
constexpr int kAvatarSlots = 11;
// The avatar slots 0 to 5 (face, hair, coat, trousers, hands, shoes) that a
// character's base items dress.
constexpr int kBaseSlots = 6;

// What a player's profile shows beyond his record: his dance grade, his
// results, medals and hours, and the private details he may keep to
// himself. Unset values are those of a new player.
struct Profile {
    std::uint32_t danGrade = 0;
    std::uint32_t danPoints = 0;
    std::uint32_t wins = 0, draws = 0, losses = 0;
    std::uint32_t perfect = 0, good = 0, bad = 0, miss = 0;
    std::uint32_t honour = 0;
    std::uint32_t matchBonus = 0; // the bonus the match lobby shows
    std::uint32_t mvp = 0;
    std::uint32_t weeklyScore = 0, weeklyWins = 0, weeklyGames = 0;
    std::int32_t bestScore = -1;  // none
    std::uint16_t medals = 0;     // bit i: medal i + 1
    std::uint32_t onlineMinutes = 0, awardMinutes = 0, companionMinutes = 0;
    // The privacy switches: bills and invitations received, details shown
    // to others.
    bool receiveBills = true;
    bool receiveInvites = true;
    bool openDetails = false;
    std::string address;
    std::uint8_t age = 0;
    std::string city;
    std::string qq;
    std::string sign;  // the constellation the player names
    std::string text;
};

// One song's play statistics for one input mode (0 dance mat, 1 keyboard)
// and difficulty (0 to 2): its judgement counts and the number shown
// beside them.
struct PlayStat {
    std::uint8_t mode = 1;
    std::uint8_t level = 0;
    std::uint32_t song = 0;  // the song index, under 2^24
    std::int32_t perfect = 0, cool = 0, bad = 0, miss = 0;
    std::int32_t shown = 0;
};
constexpr std::size_t kHistoryValues = 10;

struct Account {
    enum class State { Normal, Banned, Online };

    std::string name;
    std::string password;
    bool hasCharacter = true;
    std::string nickname;
    std::uint8_t sex = 1;  // 1 man, 0 woman
    std::int32_t level = 1;
    std::uint32_t experience = 0;  // the world starts it at its level's threshold
    std::int32_t gCoins = 0;
    std::int32_t mCoins = 0;
    std::int32_t points = 0;  // the shop's third currency
    // The item bag's slots (the bag ranges from slot 400), which buying
    // space grows by eight.
    std::uint8_t bagSize = 24;
    State state = State::Normal;
    std::uint8_t tutorial = 0;     // tutorials passed, 0 to 4
    // The look the character was made with: its skin colour, its body shape
    // (0: the middle shape of its sex) and its base item per base slot
    // (kNoItem: the default item of its sex), which its worn items cover.
    std::uint8_t skin = 0;
    std::int32_t bodyShape = 0;
    std::array<std::int32_t, kBaseSlots> baseLook{kNoItem, kNoItem, kNoItem, kNoItem, kNoItem, kNoItem};
    bool openOptions = false;      // the first lobby opens the options dialog
    std::optional<Version> answerVersion;  // the version its login is answered with
    std::optional<Bytes> options;  // the 32 option bytes the client stored
    // Prizes the next lobby announces once: the level reached, the online
    // minutes reached.
    std::optional<std::uint32_t> levelPrize;
    std::optional<std::uint32_t> onlinePrize;
    // The songs of the player's play list, by song index, in the order added.
    std::vector<std::uint32_t> playlist;
    Profile profile;
    // The account married to this one, and the couple's ring kind (100 to
    // 105); empty: single.
    std::string spouse;
    std::uint8_t ring = 0;
    // A family leader refused the account's application, which the
    // account has not been told of yet.
    bool applicationRefused = false;
    // The happy tickets, one spent by each play of the lottery or of the
    // desktop companion's jukebox.
    std::uint32_t tickets = 0;
    // The house wardrobe's clothes space, which buying space grows by
    // eight like the bag's.
    std::uint8_t wardrobeSize = 0;
    // What the house computer shows: the statistics of each song played,
    // by input mode and difficulty, and the history of the latest ten
    // results as the graph plots them.
    std::vector<PlayStat> playStats;
    std::array<std::uint8_t, kHistoryValues> history{};
    // How well the account dances when the world seats it in a room and a
    // song starts there: 0 misses every note, 100 hits every one perfectly.
    std::uint8_t robotSkill = 75;
};

struct Group {
    std::uint16_t id = 0;
    std::string name;
};

struct Channel {
    std::uint16_t group = 0;
    std::uint16_t index = 0;
    std::string name;
    std::int32_t capacity = 0;
    std::int32_t players = 0;
};

// A player's figure in the room scene as his client last told it: the
// walking direction 0 to 3, walking (0) or standing (1), and where.
struct ActorState {
    std::uint8_t direction = 1;
    std::uint8_t kind = 1;
    float x = 0, y = 0, z = 0;
};

// Where a dancer coming into a room stands: `preferred` when no one in
// `others` stands within reach of it, else the first free place of a few
// across the front of the floor from its middle outwards and a row a little
// further back, else the one of these furthest from the others. Every room
// scene's floor holds these places, and each dancer's camera shows every
// other one of them; two figures on one spot were drawn inside each other
// with their name tags run together.
ActorState FreePlace(const ActorState& preferred, const std::vector<ActorState>& others);

struct Seat {
    enum class State { Open = 0, Occupied = 1, Closed = 2 };
    State state = State::Open;
    std::string occupant;  // account name while occupied
    std::uint8_t team = 0;   // 0 none, 1 to 3 teams A to C
    std::uint8_t ready = 0;
    bool playing = false;    // in the song the room started, until he is back
    ActorState actor;        // where a player seated by the world stands
    std::uint8_t pose = 255; // 255 none, 254 the lovers' effect
    bool entered = false;    // the match: his client has built the room (4039)

    // The seat as `account` takes it: no team, not ready, at the middle.
    static Seat TakenBy(const std::string& account)
    {
        Seat s;
        s.state = State::Occupied;
        s.occupant = account;
        return s;
    }
};

// The lobby's list has one slot per number.
constexpr std::int32_t kRoomNumbers = 200;

// The energy bursts a result record names, each by its level; 255: none.
constexpr std::size_t kResultBursts = 5;
constexpr std::uint8_t kNoBurst = 255;

// One seat's part in the song under way.
struct SongSeat {
    bool ready = false;     // its client has set the song up (4027)
    bool finished = false;  // it has nothing more to play (4016)
    bool noSong = false;    // it finished with no song to play: no result of its own
    bool taskPending = false;  // its result window said the beginner's task is not done
    bool out = false;       // knocked out: it reports no more sections
    bool reported = false;  // a section report came
    std::uint32_t section = 0;  // the last section reported
    std::uint64_t hits = 0;     // perfect and great judgements so far
    std::uint32_t perfect = 0, great = 0, bad = 0, miss = 0;
    std::uint32_t maxCombo = 0;
    std::uint32_t roundMaxCombo = 0;  // the match: the highest combo reported in the round under way
    std::uint32_t score = 0;
    std::uint32_t bonus = 0;
    std::array<std::uint8_t, kResultBursts> bursts{kNoBurst, kNoBurst, kNoBurst, kNoBurst, kNoBurst};
    bool droppedOut = false;  // the duel: it dropped out of its round (4019)
    bool roundEnded = false;  // the duel: it has seen the current round end (4021)
};

// A dancer the world seated, who has no client, as the server plays him:
// the round his sections count in, the next section he reports, and his
// life, combo and judgement generator as his client would keep them.
struct RobotDancer {
    std::uint32_t round = 0;
    std::uint32_t next = 0;
    std::int32_t life = 1000;
    std::uint32_t combo = 0, maxCombo = 0;
    std::uint32_t random = 0;
    bool seeded = false;
};

// The song under way in a room, from its start answer on.
struct SongPlay {
    bool started = false;        // the start value went out
    std::uint32_t startValue = 0;
    std::array<SongSeat, kSeatCount> seats{};
    // A reverse-key room: the first answer to the dancers' readiness went
    // out, which asks the host for the marks of the notes to reverse; and
    // the marks (the host's note data), once sent; empty: none yet.
    bool marksAsked = false;
    Bytes noteData;
    // When the first result window asked for the results; none yet.
    std::optional<std::chrono::steady_clock::time_point> firstFinish;
    bool resultsSent = false;
    Bytes results;               // what went out, for a window that asks later
    // The duel: the dancers the song began with (the first half one team,
    // the second the other), the round under way and whether the host's
    // punishment went out.
    std::uint8_t dancersAtStart = 0;
    std::uint32_t round = 0;
    bool punished = false;
    std::array<std::uint32_t, 5> roundSongs{};  // the duel's and the match's song index of each round
    std::array<RobotDancer, kDancerSeats> robots{};
    std::array<std::uint8_t, kDancerSeats> places{};  // each dancer seat's place in the results; 0 none
};

struct Room {
    enum class State : std::uint8_t { Empty = 0, Waiting = 1, Playing = 2 };
    enum Ring : std::uint8_t { kPlain = 0, kRing = 1, kDiamond = 2 };

    std::uint16_t group = 0;
    std::uint16_t channel = 0;
    std::int32_t number = 0;     // 0 to 199
    State state = State::Waiting;
    std::string name;
    std::string password;
    std::int32_t song = 0;
    std::uint8_t mode = 0;
    std::uint8_t subMode = 0;
    std::uint8_t input = 1;      // 1 keyboard, 0 dance mat
    std::uint8_t ring = kPlain;
    std::uint32_t diamondOrder = 0;  // among diamond rooms, larger first
    std::uint8_t levelPicture = 0;   // 0 to 2
    std::array<Seat, kSeatCount> seats{};
    std::uint8_t host = 0;       // the host's seat while anyone is in the room
    bool madeByPlayer = false;   // a player's room goes when its last player leaves
    bool songUnderWay = false;   // started here, until its last player is back
    SongPlay play;               // that song's progress, anew at each start
    // The host's settings: the song's difficulty and speed, whether his
    // speed is everyone's, the random difficulty class (255 none), the
    // scene and whether it is drawn at random, the ShowTime rule of mode 0,
    // the formation word and the onlooker limit.
    std::uint8_t difficulty = 0;
    std::uint8_t speed = 0;
    std::uint8_t speedShared = 0;
    std::uint8_t difficultyClass = 255;
    std::uint32_t scene = 0;
    std::uint8_t randomScene = 0;
    std::uint8_t rule = 0;
    std::uint32_t option = 0;
    std::uint32_t lookerLimit = 10;
    // A player seated by the world who walks about now and then; empty: none.
    std::string walker;
    int walkStep = 0;
    std::chrono::steady_clock::time_point nextWalk{};
    // A player seated by the world who shows the lovers' effect now and
    // then and puts it away again; empty: none.
    std::string lover;
    std::chrono::steady_clock::time_point nextLook{};
    // The first player who comes in hosts the room while he is there: the
    // players the world seated only dance the songs he starts.
    bool guestHost = false;
    // A match room's song start on the server's clock (milliseconds, as the
    // match time), fixed once every player seated there has built the room;
    // empty before that and again once the song has started.
    std::optional<std::uint32_t> matchStart;

    int Occupants() const;
};

struct Item {
    std::string owner;
    std::int32_t code = 0;
    std::int32_t slot = 0;
    std::int32_t amount = 1;
    std::string name;        // the item tip's name
    std::string expiry;      // the item tip's expiry text; empty: none
    std::int32_t worn = -1;  // the avatar slot 0 to 10 it is worn in; -1: not worn
    std::int32_t fits = -1;  // the avatar slot clothing goes to when put on; -1: not clothing
    bool active = false;     // in use as its kind's item (a loudspeaker, a message style)
    // Clothing bought for a term that has run out, and what renewing it
    // costs: the price in the currency (0 G coins, 1 M coins, 4 points)
    // for so many more days. A price of 0: it cannot be renewed.
    bool expired = false;
    std::int32_t renewPrice = 0;
    std::uint8_t renewCurrency = 0;
    std::int32_t renewDays = 0;
};

// Goods whose use the chat spends or shows.
constexpr std::int32_t kSmallSpeaker = 100000;
constexpr std::int32_t kBigSpeaker = 100140;
constexpr std::int32_t kDefaultStyle = 100069;
constexpr std::int32_t kLastStyle = 100072;

// The kinds of the fourteen in-use items of the player record, by the place
// of their pair in it; -1 for an item of no kind the bag uses (the two
// backgrounds, the effects).
constexpr int kActiveKinds = 14;
constexpr int kStyleKind = 2;
constexpr int kSpeakerKind = 3;
int ActiveKindOf(std::int32_t code);

struct Mail {
    std::int32_t id = 0;
    std::string to;
    std::string from;
    std::string title;
    std::string text;
    std::string date;
    std::int32_t item = kNoItem;  // the attached item's code
    std::int32_t amount = 1;      // how many of it: a pack bought in the shop holds several
    bool read = false;
    // 0 plain, 1 and 2 the cards, 3 to 15 letter paper, 99 a divorce
    // request, 100 to 119 a proposal (its ring kind), 120 and up a ring
    // change (ring kind + 20), 200 a bill, 201 refused, 202 paid.
    std::uint8_t kind = 0;
    // A bill's price in M coins, which its payer owes its sender, who gets
    // the attached item.
    std::int32_t price = 0;
};

struct ListEntry {
    std::string owner;
    std::string name;
};

// What the member list says of a member beside his name and level: a
// title of his and what he gave the family.
struct MemberNote {
    std::string title;
    std::int32_t contribution = 0;
};

// A player's wish to join a family, which waits for its leader, and when it
// was made ("MM-DD HH:MM").
struct Application {
    std::string account;
    std::string time;
};

struct Family {
    std::int32_t id = 0;
    std::string name;
    // The leader's account; a family the world made by its rule has a
    // leader who plays elsewhere, named by his nickname.
    std::string leader;
    std::vector<std::string> members;  // accounts, the leader among them or not
    std::string slogan;
    std::string introduction;
    std::string listText;           // what the family lists show beside it
    std::int32_t honour = 0;
    std::uint16_t emblem = 0xFFFF;  // none
    std::int32_t rank = -1;         // not ranked
    // Members who play elsewhere and have no account here: counted, never
    // listed.
    std::int32_t crowd = 0;
    std::map<std::string, MemberNote> notes;  // by account
    std::vector<Application> applicants;      // in the order they applied
};

// A friend notice that waits for its account: `from` added `to` as a friend.
struct FriendNotice {
    std::string to;
    std::string from;
};

// A jigsaw puzzle's pieces are items: piece j of puzzles 0 to 6 is item
// 1000100 + 6p + j, the twelve of puzzle 7 follow from 1000142. A merged
// puzzle is paid with its reward item, by mail.
constexpr int kPuzzleCount = 8;
constexpr std::int32_t kFirstPiece = 1000100;
int PiecesOf(int puzzle);
std::int32_t PieceCode(int puzzle, int piece);

struct Puzzle {
    int index = 0;
    std::int32_t reward = kNoItem;
    std::string name;  // the reward mail's name of it
};

struct Banner {
    std::int32_t kind = 4;
    std::string sender;
    std::string target;
    std::string text;
};

// One price of one item in the shop's catalogue; the name may carry the
// catalogue's tag marks ("热销%", "1200#", "清纯@" ...).
struct Offer {
    std::uint32_t key = 0;
    std::uint32_t item = 0;
    std::uint8_t currency = 0;
    std::uint32_t price = 0;
    std::string name;
    std::uint32_t count = 0xFFFFFFFF; // not a pack
    std::uint32_t days = 0xFFFFFFFF;  // permanent
    std::uint32_t level = 1;
    // The sex an avatar part dresses, which the client takes from its dress
    // table and the server from here; kEitherSex: anyone may buy it.
    std::uint8_t sex = kEitherSex;
    static constexpr std::uint8_t kEitherSex = 2;
};

// One member of a set offered in the catalogue, in the set's order.
struct SetMember {
    std::uint32_t set = 0;
    std::uint32_t item = 0;
    std::uint32_t count = 1;
    std::string name;
};

// The lottery machine: a class is drawn for each play from a source the
// world seeds, class c with the chance odds[c] in 1000 (class 2 the
// richest, the rarest), and its prize goes out by mail; a play that draws
// no class, or a class without a prize, wins nothing.
struct LotteryPrize {
    std::int32_t item = kNoItem;
    std::int32_t amount = 1;
    std::string text;  // what the machine shows with it, at most 53 bytes
};
constexpr std::size_t kLotteryClasses = 3;
struct Lottery {
    std::uint32_t random = 1;  // the source's state, never 0
    std::array<std::uint32_t, kLotteryClasses> odds{100, 30, 5};
    std::array<std::optional<LotteryPrize>, kLotteryClasses> prizes{};
};

struct ServerInfo {
    Version version;               // answered to every login without its own
    Version oldestClient{5, 3};    // older clients are told to update
    std::string answerText;        // the free text of the login answer
    std::uint8_t stageVariant = 1; // the web-page answer's byte
    // The experience a companion earns its account for each whole minute
    // it stays in one of its channels.
    std::uint32_t companionExp = 1;
    // The version of the configuration file it hands out; a client that
    // holds it is sent nothing (a client without a file names 0xFFFFFFFF,
    // which no version is). Empty: the file goes to every client.
    std::optional<std::uint32_t> configVersion;
};

struct World {
    ServerInfo server;
    std::vector<Account> accounts;
    std::vector<Group> groups;
    std::vector<Channel> channels;
    std::vector<Room> rooms;
    std::vector<Item> items;
    // What the shop delivered to the players' houses (clothes and sets),
    // kept per owner as the bag's items are; nothing shows it yet.
    std::vector<Item> house;
    std::vector<Mail> mail;
    std::vector<ListEntry> friends;
    std::vector<ListEntry> blacklist;
    std::vector<Family> families;
    std::vector<FriendNotice> notices;
    std::vector<Puzzle> puzzles;
    Lottery lottery;
    std::string bulletin;          // pushed after each accepted login; empty: none
    std::vector<Banner> banners;   // pushed to whoever enters a channel
    std::vector<std::string> tips; // a room's tips, handed out in turn
    std::size_t nextTip = 0;
    std::uint32_t catalogueVersion = 1;
    std::vector<Offer> offers;
    std::vector<SetMember> setMembers;
    // The length in milliseconds of each dance section of a song, by song
    // index, as the seated players dance it; a song without one is danced
    // in sections of kDefaultSectionMs until it is over.
    std::map<std::uint32_t, std::vector<std::uint32_t>> paces;
    // The match's start on the server's clock (milliseconds, as the
    // clients' game clocks count on the same machine), fixed when the first
    // player asks for it, and whether it has begun: the way out locked and
    // the waiting players seated. Once no match room holds a client the
    // match is over, and the next question fixes the next one.
    std::optional<std::uint32_t> matchTime;
    bool matchBegun = false;

    Account* FindAccount(const std::string& name);
    Channel* FindChannel(std::uint16_t group, std::uint16_t index);
    // The account whose nickname is `nickname`, exactly.
    Account* FindByNickname(const std::string& nickname);
    // The family `account` belongs to, as leader or member.
    const Family* FamilyOf(const std::string& account) const;
    Family* FamilyOf(const std::string& account);
    // The family `account` has applied to and waits for.
    const Family* ApplicationOf(const std::string& account) const;
    Family* ApplicationOf(const std::string& account);
    Room* FindRoom(std::uint16_t group, std::uint16_t channel, std::int32_t number);
};

// The world described by `text`; nullopt with "NAME:LINE: reason" in
// `error` at the first line that does not read.
std::optional<World> ParseWorld(const std::string& text, const std::string& name, std::string& error);
std::optional<World> LoadWorld(const std::string& path, std::string& error);

// One line per account for the operator: how to log in and what to expect.
std::string DescribeAccounts(const World& world);

} // namespace devserver
