// The sample songs as the client and the development server meet them: every
// room chart of the song list loads through the note loader with the header
// the server's game start would send (the dance mat's first), and the song
// list's numbers are the charts' own; the charts hold what their levels
// promise; the tutorials and the dense test chart carry their own headers;
// each song has music and a dance script as long as its chart, and each
// tutorial's script steps its sections in time with its music at the
// tutorial screen's milliseconds a unit; every chart plays to its end
// through the chart clock, each note judged once; and every lesson has its
// opening, pass and fail music where the sound manager looks for it; and
// every song has the icon, label and preview the room's song list shows and
// plays for it.
#include "Note/NewNote.h"
#include "System/PackFile.h"
#include "System/ResourceMgr.h"
#include "game/SongMgr.h"
#include "platform/AudioDecoder.h"
#include "platform/Image.h"
#include "platform/PathResolver.h"
#include "sound/SoundMgr.h"
#include "tests/Note/ClockFixture.h"
#include "tests/support/SampleInstallSupport.h"
#include "tools/devserver/ChartHeaders.h"
#include "world/DanceScript.h"
#include "world/MotionMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using testing_support::BuiltProgram;
using testing_support::ReadFileBytes;

namespace {

constexpr std::size_t kEntrySize = 756;

std::uint32_t U32At(const std::string& entry, std::size_t offset)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(entry[offset + std::size_t(i)]);
    return v;
}

std::uint16_t U16At(const std::string& entry, std::size_t offset)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(entry[offset]) |
                                      static_cast<unsigned char>(entry[offset + 1]) << 8);
}

std::string TextAt(const std::string& entry, std::size_t offset) { return std::string(entry.c_str() + offset); }

// Every note value of the playing lanes with the tick it stands at.
struct ChartNoteAt {
    std::uint32_t bar, tick;
    std::uint16_t lane;
    NoteValue value;
};

std::vector<ChartNoteAt> PlayNotes(const SNoteChart& chart)
{
    std::vector<ChartNoteAt> out;
    for (std::uint32_t bar = 0; bar <= chart.barCount; ++bar)
        for (std::uint16_t lane = kFirstPlayLane; lane < kFirstPlayLane + kPlayLaneCount; ++lane)
            if (const SNoteLaneRecord* r = chart.Find(bar, lane))
                for (std::size_t i = 0; i < r->values.size(); ++i)
                    if (r->values[i] != 0)
                        out.push_back({bar, std::uint32_t(i * (kTicksPerBar / r->values.size())), lane, {r->values[i]}});
    return out;
}

class SampleSongsTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
        std::filesystem::copy(BuiltProgram("install") / "music", Dir() / "music",
                              std::filesystem::copy_options::recursive);
        ASSERT_TRUE(songs.Load());
        std::string error;
        ASSERT_TRUE(devserver::LoadChartHeaders(BuiltProgram("tools/devserver/charts").string(), headers, error))
            << error;
        // The entries as the file has them, in the order of allSongs.
        const std::string list = ReadFileBytes("music/Songlist.dat");
        ASSERT_EQ(list.size(), 2 + songs.allSongs.size() * kEntrySize);
        for (std::size_t i = 0; i < songs.allSongs.size(); ++i)
            rawEntries.push_back(list.substr(2 + i * kEntrySize, kEntrySize));
    }
    void TearDown() override
    {
        CloseSampleInstall();
        TempDirTest::TearDown();
    }

    // The header the game start sends for the entry: the mat's first, the
    // keyboard's second.
    NoteChartHeader HeaderFor(const SongEntry& entry, bool keyboard)
    {
        NoteChartHeader header;
        const devserver::Bytes* both = headers.Find(entry.songId);
        EXPECT_NE(both, nullptr) << entry.FileNameText();
        if (both) {
            EXPECT_TRUE(NoteChartHeader::FromBytes(
                std::span(*both).subspan(keyboard ? devserver::kChartHeaderSize : 0, devserver::kChartHeaderSize),
                header));
        }
        return header;
    }

    CSongMgr songs;
    devserver::ChartHeaders headers;
    std::vector<std::string> rawEntries;
};

TEST_F(SampleSongsTest, RoomChartsLoadWithTheServersHeadersAndTheListGivesTheirNumbers)
{
    ASSERT_GE(songs.keyboardCount, 5);
    ASSERT_EQ(songs.keyboardCount, songs.matCount);
    EXPECT_EQ(headers.bySong.size(), songs.keyboardCount);
    for (std::size_t i = 0; i < songs.allSongs.size(); ++i) {
        const SongEntry& entry = songs.allSongs[i];
        const std::string& raw = rawEntries[i];
        const std::string name = entry.FileNameText();
        const bool keyboard = entry.group == 1;
        EXPECT_EQ(name.substr(name.size() - 4), keyboard ? "K.gn" : "T.gn");
        // The song list's title and the song-choice caption are one text.
        EXPECT_FALSE(TextAt(raw, 564).empty()) << name;
        EXPECT_EQ(TextAt(raw, 564), TextAt(raw, 588)) << name;
        std::uint16_t previousLevel = 0;
        for (std::uint8_t d = 0; d < kDifficultyCount; ++d) {
            CNewNote note;
            note.SetDifficulty(d);
            const NoteLoadResult loaded =
                note.LoadNote("Music\\" + name, std::uint32_t(entry.songId), 0, HeaderFor(entry, keyboard));
            ASSERT_TRUE(loaded) << name << " level " << int(d) << ": error " << int(loaded.error);
            EXPECT_EQ(std::uint32_t(entry.noteCount[d]), note.GetNoteCount()) << name << " level " << int(d);
            EXPECT_EQ(U32At(raw, 496 + 4 * d), note.GetNoteCount()) << name;
            EXPECT_EQ(U32At(raw, 508 + 4 * d), note.GetBarCount()) << name;
            EXPECT_EQ(U32At(raw, 688 + 4 * d), note.GetLengthValue()) << name;
            EXPECT_EQ(U32At(raw, 728 + 4 * d), note.GetLengthValue()) << name;
            EXPECT_GE(note.GetLengthValue(), 60u) << name;
            EXPECT_LE(note.GetLengthValue(), 120u) << name;
            // Each level is harder than the one before.
            EXPECT_GT(U16At(raw, 476 + 2 * d), previousLevel) << name << " level " << int(d);
            previousLevel = U16At(raw, 476 + 2 * d);
        }
        // The other device's header does not open this chart.
        CNewNote other;
        EXPECT_EQ(other.LoadNote("Music\\" + name, std::uint32_t(entry.songId), 0, HeaderFor(entry, !keyboard)).error,
                  NoteLoadError::kBodyCrc)
            << name;
    }
    // The music of every song is in the folder.
    for (int list : {0, 1})
        for (std::int32_t position = 0; position < songs.keyboardCount; ++position)
            EXPECT_EQ(songs.IsFilePresent(position, list), 1u) << list << " " << position;
}

TEST_F(SampleSongsTest, ChartsHoldWhatTheirLevelsPromise)
{
    std::set<float> tempos;
    bool tempoChange = false, shortBar = false;
    for (std::int32_t position = 0; position < songs.keyboardCount; ++position) {
        SongEntry entry;
        songs.GetSong(position, entry, 1);
        const std::string name = entry.FileNameText();
        for (std::uint8_t d = 0; d < kDifficultyCount; ++d) {
            CNewNote note;
            note.SetDifficulty(d);
            ASSERT_TRUE(note.LoadNote("Music\\" + name, std::uint32_t(entry.songId), 0, HeaderFor(entry, true)));
            const SNoteChart& chart = note.GetChart();
            tempos.insert(chart.info.bpm);
            // The music starts on the chart's first tick.
            ASSERT_NE(chart.Find(0, kFirstSoundLane), nullptr) << name;
            EXPECT_EQ(NoteValue{chart.Find(0, kFirstSoundLane)->values.at(0)}.Sound(), NoteValue::kMusicStartSound);
            for (std::uint32_t bar = 0; bar <= chart.barCount; ++bar) {
                tempoChange = tempoChange || chart.Find(bar, kTempoLane) != nullptr;
                shortBar = shortBar || chart.Find(bar, kBarLengthLane) != nullptr;
            }
            std::map<std::uint32_t, int> atTick;
            int eighths = 0, sixteenths = 0, longStarts = 0, longEnds = 0;
            for (const ChartNoteAt& n : PlayNotes(chart)) {
                ++atTick[n.bar * kTicksPerBar + n.tick];
                eighths += n.tick % 48 == 24;
                sixteenths += n.tick % 24 == 12;
                longStarts += n.value.GetKind() == NoteValue::kLongStart;
                longEnds += n.value.GetKind() == NoteValue::kLongEnd;
                EXPECT_EQ(n.tick % 12, 0u) << name;
            }
            const bool chords = std::any_of(atTick.begin(), atTick.end(), [](const auto& t) { return t.second > 1; });
            EXPECT_EQ(longStarts, longEnds) << name;
            switch (d) {
            case 0: // beats only
                EXPECT_EQ(eighths + sixteenths, 0) << name;
                EXPECT_EQ(longStarts, 0) << name;
                break;
            case 1: // eighths and chords
                EXPECT_GT(eighths, 0) << name;
                EXPECT_EQ(sixteenths, 0) << name;
                EXPECT_TRUE(chords) << name;
                break;
            default: // sixteenths and long notes
                EXPECT_GT(sixteenths, 0) << name;
                EXPECT_GT(longStarts, 0) << name;
                break;
            }
        }
    }
    EXPECT_EQ(tempos.size(), std::size_t(songs.keyboardCount)) << "every song has a tempo of its own";
    EXPECT_TRUE(tempoChange);
    EXPECT_TRUE(shortBar);
}

TEST_F(SampleSongsTest, TutorialsAndTheDenseChartCarryTheirOwnHeaders)
{
    for (int lesson = 0; lesson < 4; ++lesson) {
        const std::string name = "vykm" + std::to_string(lesson);
        CNewNote note;
        const NoteLoadResult loaded = note.LoadNote("Music\\" + name + ".gn");
        ASSERT_TRUE(loaded) << name << ": error " << int(loaded.error);
        EXPECT_GT(note.GetNoteCount(), 0u) << name;
        EXPECT_TRUE(std::filesystem::exists(Dir() / "music" / (name + ".ogg"))) << name;
        EXPECT_NE(note.GetChart().Find(0, kFirstSoundLane), nullptr) << name;
    }
    // The tutorial that teaches long notes has them.
    CNewNote holds;
    ASSERT_TRUE(holds.LoadNote("Music\\vykm3.gn"));
    const auto notes = PlayNotes(holds.GetChart());
    EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                            [](const ChartNoteAt& n) { return n.value.GetKind() == NoteValue::kLongStart; }));

    CNewNote dense;
    ASSERT_TRUE(dense.LoadNote("Music\\dense.gn"));
    EXPECT_GE(dense.GetNoteCount(), 2000u);
    // A room chart's body alone is no tutorial chart.
    CNewNote room;
    EXPECT_FALSE(room.LoadNote("Music\\tw_sunriseK.gn"));
}

namespace {

struct PlayRun {
    std::vector<std::int32_t> codes;
    int musicStarts = 0;
    std::uint32_t frames = 0;
};

void CountCode(PlayRun* run, std::int32_t* code) { run->codes.push_back(*code); }
void CountMusicStart(PlayRun* run, std::int32_t, CNewNote*) { ++run->musicStarts; }

// The chart played by auto-play on the hand clock at 60 frames a second,
// as a room's song runs it, until the clock ends the song.
PlayRun AutoPlay(CNewNote& note, clock_bench::HandClock& clock)
{
    PlayRun run;
    clock_bench::EffectsLog effects;
    clock_bench::KeySoundLog sounds;
    note.SetEffects(&effects);
    note.SetKeySounds(&sounds);
    note.AddJudgementListener(MakeCallback(&run, &CountCode));
    note.AddMusicStartListener(MakeCallback(&run, &CountMusicStart));
    note.SetAutoPlay(true);
    EXPECT_TRUE(note.Start(0));
    // Four minutes at most: the longest sample song lasts two.
    while (note.GetState() == CNewNote::kStatePlaying && run.frames < 4 * 60 * 60) {
        clock.Advance(1.0 / 60);
        note.Update();
        ++run.frames;
    }
    note.SetEffects(nullptr);
    note.SetKeySounds(nullptr);
    return run;
}

} // namespace

TEST_F(SampleSongsTest, EveryChartPlaysToItsEndWithEachOfItsNotesJudgedOnce)
{
    clock_bench::HandClock clock;
    struct Chart {
        std::string name;
        bool keyboard;
        const SongEntry* entry; // none for a self-headed chart
    };
    std::vector<Chart> charts;
    for (const SongEntry& entry : songs.allSongs)
        charts.push_back({entry.FileNameText(), entry.group == 1, &entry});
    for (const char* name : {"vykm0.gn", "vykm1.gn", "vykm2.gn", "vykm3.gn", "dense.gn"})
        for (const bool keyboard : {true, false})
            charts.push_back({name, keyboard, nullptr});
    for (const Chart& chart : charts) {
        for (std::uint8_t d = 0; d < kDifficultyCount; ++d) {
            const std::string what = chart.name + " level " + std::to_string(d) + (chart.keyboard ? " keyboard" : " mat");
            CRoomState room;
            room.keyboardMode = chart.keyboard ? 1 : 0;
            CNewNote note;
            note.SetDifficulty(d);
            const NoteLoadResult loaded =
                chart.entry ? note.LoadNote("Music\\" + chart.name, std::uint32_t(chart.entry->songId), 0,
                                            HeaderFor(*chart.entry, chart.keyboard))
                            : note.LoadNote("Music\\" + chart.name);
            ASSERT_TRUE(loaded) << what;
            // The mat judges a long note at its start only.
            std::size_t judged = 0;
            for (const ChartNoteAt& n : PlayNotes(note.GetChart()))
                judged += chart.keyboard || n.value.GetKind() != NoteValue::kLongEnd;
            if (chart.keyboard) {
                EXPECT_EQ(judged, note.GetNoteCount()) << what;
            }

            const double seconds0 = clock.Now();
            const PlayRun run = AutoPlay(note, clock);
            ASSERT_EQ(note.GetState(), CNewNote::kStateOver) << what;
            EXPECT_EQ(run.musicStarts, 1) << what;
            EXPECT_EQ(run.codes.size(), judged) << what;
            EXPECT_TRUE(std::all_of(run.codes.begin(), run.codes.end(),
                                    [](std::int32_t c) { return c == CNewNote::kPerfect; }))
                << what;
            EXPECT_EQ(note.GetCombo() + 1, std::int32_t(judged)) << what;
            // The song lasts its length (whole seconds) with the bar the
            // clock starts before tick 0 and the last bar, where the music
            // rings out.
            const double elapsed = clock.Now() - seconds0;
            EXPECT_GT(elapsed, double(note.GetLengthValue())) << what;
            EXPECT_LT(elapsed, double(note.GetLengthValue()) + 6.0) << what;
        }
    }
}

TEST_F(SampleSongsTest, EachSongDancesItsScriptAsLongAsItsChart)
{
    CResourceMgr resources;
    CMotionMgr motions;
    for (std::size_t i = 0; i < songs.allSongs.size(); ++i) {
        const SongEntry& entry = songs.allSongs[i];
        if (entry.group != 1)
            continue;
        const std::string name = entry.FileNameText();
        const std::string song = name.substr(0, name.size() - 4);
        SetArcFolder("Datas\\Dance.bin");
        CDanceScript script;
        ASSERT_TRUE(script.Load(song + ".dps")) << song;
        // A section a bar, four beats to the bar.
        EXPECT_EQ(script.headerValue, 4u);
        ASSERT_EQ(script.GetSectionCount(), U32At(rawEntries[i], 508)) << song;
        float seconds = 0;
        for (std::size_t s = 0; s < script.GetSectionCount(); ++s)
            seconds += script.GetSectionLength(s);
        EXPECT_NEAR(seconds, float(entry.length[0]), 1.0f) << song;
        SetArcFolder("Datas\\Motion.bin");
        ASSERT_TRUE(script.ResolveMotions()) << song;
        for (std::size_t s = 0; s < script.GetSectionCount(); ++s)
            for (const DanceMove& move : script.GetSection(s)->moves)
                for (int sex : {0, 1})
                    EXPECT_NE(motions.GetDanceMotion(move.motionIndex, sex), nullptr) << song << " " << move.name;
        motions.ReleaseDanceMotions();
    }
    motions.ReleaseAll();
}

TEST_F(SampleSongsTest, EachTutorialDancesItsSectionsInStepWithItsMusic)
{
    CResourceMgr resources;
    CMotionMgr motions;
    for (int lesson = 0; lesson < 4; ++lesson) {
        const std::string name = "vykm" + std::to_string(lesson);
        CNewNote note;
        ASSERT_TRUE(note.LoadNote("Music\\" + name + ".gn")) << name;
        SetArcFolder("Datas\\Dance.bin");
        CDanceScript script;
        ASSERT_TRUE(script.Load(name + ".dps")) << name;
        ASSERT_EQ(script.GetSectionCount(), note.GetBarCount()) << name;
        // The tutorial screen's step: whole milliseconds a unit from the
        // chart's whole seconds.
        ASSERT_GT(script.headerValue, 0u) << name;
        const std::uint64_t msPerUnit =
            std::uint64_t(note.GetLengthValue()) * 1000 / (std::uint64_t(script.headerValue) * note.GetBarCount());
        ASSERT_GT(msPerUnit, 0u) << name;
        // Every section starts within a millisecond of its bar of the
        // music, and its moves last the bar.
        const double bar = 4 * 60.0 / note.GetChart().info.bpm;
        std::uint64_t start = 0;
        for (std::size_t s = 0; s < script.GetSectionCount(); ++s) {
            EXPECT_NEAR(double(start), 1000 * bar * double(s), 1.0) << name << " section " << s;
            EXPECT_NEAR(script.GetSectionLength(s), bar, 0.002) << name << " section " << s;
            start += script.GetSectionValue(s) * msPerUnit;
        }
        // The music lasts the chart and lets its last bar ring out.
        const auto music = platform::OpenStreamFile((Dir() / "music" / (name + ".ogg")).string());
        ASSERT_NE(music, nullptr) << name;
        const double seconds = double(music->LengthFrames()) / music->Rate();
        EXPECT_GT(seconds, bar * note.GetBarCount()) << name;
        EXPECT_LT(seconds, bar * (note.GetBarCount() + 2)) << name;
        SetArcFolder("Datas\\Motion.bin");
        ASSERT_TRUE(script.ResolveMotions()) << name;
        for (std::size_t s = 0; s < script.GetSectionCount(); ++s)
            for (const DanceMove& move : script.GetSection(s)->moves)
                for (int sex : {0, 1})
                    EXPECT_NE(motions.GetDanceMotion(move.motionIndex, sex), nullptr) << name << " " << move.name;
        motions.ReleaseDanceMotions();
    }
    motions.ReleaseAll();
}

// The room's song list shows a chosen song's icon turning in the record and
// its label beside it, read from the UI archive as "Music\Icons\" and
// "Music\Labels\" and the entry's names, and after a second plays
// "music\exper\" and the entry's preview name from the installation,
// looping. Every song has pictures of its own, apart from the stand-ins of a
// song without any, and a preview of some seconds that starts and ends
// quietly, so that its loop does not click.
TEST_F(SampleSongsTest, EverySongHasTheIconLabelAndPreviewOfTheRoomsSongList)
{
    const auto picture = [](const std::string& name, platform::Image& image) {
        SetArcFolder("Datas\\UI.bin");
        std::vector<std::uint8_t> bytes;
        return CPackFile::ReadWhole(name, bytes) && platform::DecodeImage(bytes.data(), bytes.size(), image);
    };
    platform::Image noIcon, noLabel;
    ASSERT_TRUE(picture("Music\\Icons\\none.png", noIcon));
    ASSERT_TRUE(picture("Music\\Labels\\none.png", noLabel));
    std::set<std::vector<std::uint32_t>> icons, labels;
    std::set<std::string> previews;
    for (const SongEntry& entry : songs.allSongs) {
        const std::string song = entry.FileNameText();
        SCOPED_TRACE(song);
        const std::string iconName(entry.iconName.data()), labelName(entry.labelName.data());
        const std::string previewName(entry.previewName.data());
        platform::Image icon, label;
        ASSERT_TRUE(picture("Music\\Icons\\" + iconName, icon)) << iconName;
        ASSERT_TRUE(picture("Music\\Labels\\" + labelName, label)) << labelName;
        // The icon is a round face the size of the record's middle, clear
        // in its corners; the label fills the plate beside the record.
        EXPECT_EQ(icon.width, 64u);
        EXPECT_EQ(icon.height, 64u);
        EXPECT_EQ(icon.pixels.front() >> 24, 0u);
        EXPECT_EQ(icon.pixels[32 * 64 + 12] >> 24, 0xFFu);
        EXPECT_EQ(label.width, 164u);
        EXPECT_EQ(label.height, 36u);
        EXPECT_NE(icon.pixels, noIcon.pixels);
        EXPECT_NE(label.pixels, noLabel.pixels);
        icons.insert(icon.pixels);
        labels.insert(label.pixels);

        const auto path = platform::ResolveInstallPath("music\\exper\\" + previewName);
        ASSERT_TRUE(path) << previewName;
        const auto preview = platform::DecodeWholeFile(*path);
        ASSERT_NE(preview, nullptr) << previewName;
        const double seconds = double(preview->FrameCount()) / preview->rate;
        EXPECT_GT(seconds, 8.0);
        EXPECT_LT(seconds, 30.0);
        float peak = 0;
        for (const float v : preview->frames)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.2f);
        for (const std::size_t end : {std::size_t(0), preview->frames.size() - 2})
            EXPECT_LT(std::fabs(preview->frames[end]) + std::fabs(preview->frames[end + 1]), 0.02f) << end;
        previews.insert(previewName);
    }
    // The keyboard's and the dance mat's entries of a song share its
    // pictures and preview.
    EXPECT_EQ(icons.size(), std::size_t(songs.keyboardCount));
    EXPECT_EQ(labels.size(), std::size_t(songs.keyboardCount));
    EXPECT_EQ(previews.size(), std::size_t(songs.keyboardCount));
}

TEST_F(SampleSongsTest, EveryLessonHasItsOpeningPassAndFailMusic)
{
    // Lesson i plays music 100 + 3i at its opening, 101 + 3i when passed and
    // 102 + 3i when failed: a few seconds each, heard, and over before the
    // lesson's song could start under it.
    for (int type = 100; type < 112; ++type) {
        const std::string name = CSoundMgr::BgmName(CSoundMgr::BgmIndexFor(type));
        ASSERT_FALSE(name.empty()) << type;
        std::string path = name;
        std::replace(path.begin(), path.end(), '\\', '/');
        const auto music = platform::DecodeWholeFile((BuiltProgram("install") / path).string());
        ASSERT_NE(music, nullptr) << type << " " << name;
        const double seconds = double(music->FrameCount()) / music->rate;
        EXPECT_GT(seconds, 2.0) << name;
        EXPECT_LT(seconds, 6.0) << name;
        float peak = 0;
        for (const float v : music->frames)
            peak = std::max(peak, std::fabs(v));
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LE(peak, 1.0f) << name;
    }
}

} // namespace
