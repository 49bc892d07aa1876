// The note field's data in the sample installation, read the way the note
// engine reads it: every note skin the note player can choose (and its
// "_down" form, and the ShowTime sets) lists its targets, notes and target
// presses; the lane boards are there; every hit-effect set has its 21
// animations; the sounds the field and the song screen play are where the
// sound table looks.
#include "System/ArcFile.h"
#include "System/MemReader.h"
#include "System/PackFile.h"
#include "System/TextureMgrD3D.h"
#include "platform/AudioDecoder.h"
#include "sound/SoundMgr.h"
#include "tests/support/SampleInstallSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using testing_support::BuiltProgram;

namespace {

class SampleNoteFieldTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenSampleInstall(Dir()));
    }
    void TearDown() override
    {
        textures.ReleaseAll();
        CloseSampleInstall();
        TempDirTest::TearDown();
    }

    // The lines of a text file of the current archive folder.
    std::vector<std::string> Lines(const std::string& name)
    {
        std::vector<std::uint8_t> bytes;
        if (!CPackFile::ReadWhole(name, bytes))
            return {};
        CMemReader reader(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        std::vector<std::string> lines;
        char line[CMemReader::kLineBuffer];
        while (reader.ReadLine(line))
            lines.emplace_back(line);
        return lines;
    }

    // The animation's pictures, each loaded.
    std::vector<TextureHandle> Animation(const std::string& name)
    {
        std::vector<TextureHandle> list;
        textures.LoadAnimation(name, &list, 1, true);
        for (TextureHandle h : list)
            EXPECT_NE(h, 0u) << "a picture of " << name;
        return list;
    }

    CTextureMgrD3D textures{nullptr};
};

TEST_F(SampleNoteFieldTest, EverySkinListsTargetsNotesAndPresses)
{
    SetArcFolder("Datas\\NoteImage.bin");
    for (const char* skin : {"note_image5", "note_image6", "note_image8", "note_image9", "note_image10",
                             "note_image_showtime", "note_image_showtime1"}) {
        for (const char* form : {"", "_down"}) {
            const std::string name = std::string(skin) + form + ".dgn";
            const auto lines = Lines(name);
            ASSERT_EQ(lines.size(), 3u) << name;
            // Targets: two blink steps for each key lane. Notes: the rows
            // of 16 up to the reverse-key overlay, whose last lane reaches
            // 112 + 4 * 3 + 7. Presses: five steps for each key lane.
            const auto targets = Animation(lines[0]);
            const auto notes = Animation(lines[1]);
            const auto presses = Animation(lines[2]);
            EXPECT_EQ(targets.size(), 8u) << name;
            EXPECT_EQ(notes.size(), 132u) << name;
            EXPECT_EQ(presses.size(), 20u) << name;
            if (targets.empty() || notes.size() < 64)
                continue;
            // The hit positions come from the first target; the notes meet
            // the targets, and a long note's cap and body tiles are as wide.
            EXPECT_EQ(textures.GetPicWidth(targets[0]), 64u) << name;
            EXPECT_EQ(textures.GetPicHeight(targets[0]), 64u) << name;
            EXPECT_EQ(textures.GetPicWidth(notes[0]), 64u) << name;
            for (int i = 16; i < 64; i += 16)
                EXPECT_EQ(textures.GetPicWidth(notes[std::size_t(i)]), 64u) << name << " picture " << i;
            EXPECT_EQ(textures.GetPicHeight(notes[16]), textures.GetPicHeight(notes[48])) << name;
        }
    }
}

TEST_F(SampleNoteFieldTest, LaneBoardsAndClickPicturesAreThere)
{
    SetArcFolder("Datas\\NoteImage.bin");
    const struct {
        const char* name;
        std::uint32_t width, height;
    } boards[] = {{"notes_board1.png", 315, 600},      {"notes_board2.png", 315, 600},
                  {"notes_board3.png", 315, 600},      {"notes_board.png", 80, 300},
                  {"notes_board_miss.png", 32, 540},   {"notes_board_click1.png", 32, 540},
                  {"notes_board_click2.png", 32, 540}, {"notes_board_click3.png", 32, 540},
                  {"notes_board_click4.png", 32, 540}};
    for (const auto& board : boards) {
        const TextureHandle h = textures.Load(board.name, 1, true, false);
        ASSERT_NE(h, 0u) << board.name;
        EXPECT_EQ(textures.GetPicWidth(h), board.width) << board.name;
        EXPECT_EQ(textures.GetPicHeight(h), board.height) << board.name;
    }
}

TEST_F(SampleNoteFieldTest, EveryHitEffectSetHasItsTwentyOneAnimations)
{
    SetArcFolder("Datas\\Effect.bin");
    for (int set : {2, 5, 8, 9, 10, 11, 12, 13}) {
        const std::string name = "game_eft_" + std::to_string(set) + ".dge";
        const auto lines = Lines(name);
        ASSERT_EQ(lines.size(), 21u) << name;
        std::vector<std::size_t> counts;
        for (const std::string& line : lines) {
            counts.push_back(Animation(line).size());
            EXPECT_GT(counts.back(), 0u) << name << ": " << line;
        }
        // The hit list holds one equal run per key lane; the combo digits
        // are 0 to 9.
        EXPECT_EQ(counts[2] % 4, 0u) << name;
        EXPECT_EQ(counts[11], 10u) << name;
    }
    // The ShowTime rooms' hit effect.
    const auto showTime = Animation("Eft_SHOWTIME\\Eft_Hit.an");
    EXPECT_FALSE(showTime.empty());
    EXPECT_EQ(showTime.size() % 4, 0u);
}

TEST_F(SampleNoteFieldTest, FieldSoundsAreWhereTheSoundTableLooks)
{
    // The item cast, the count-in of plain and ShowTime rooms, and the
    // combo voices the engine names itself.
    std::vector<std::string> names = {CSoundMgr::EffectName(27), CSoundMgr::EffectName(38), CSoundMgr::EffectName(76)};
    EXPECT_EQ(names[0], "SE\\SE_0027.wav");
    for (int n = 4; n <= 8; ++n)
        names.push_back("SE\\VOICE_000" + std::to_string(n) + ".wav");
    for (std::string name : names) {
        std::replace(name.begin(), name.end(), '\\', '/');
        const auto pcm = platform::DecodeWholeFile((BuiltProgram("install") / name).string());
        ASSERT_NE(pcm, nullptr) << name;
        EXPECT_GT(pcm->FrameCount(), std::uint64_t(pcm->rate) / 2) << name;
    }
}

TEST_F(SampleNoteFieldTest, SongScreenSoundsAreWhereTheSoundTableLooks)
{
    // The speed click, the stages' ambient sounds (played again and again
    // at random: several seconds each), the knock-out, the cheers, the
    // energy game's sounds, the song end's winner and loser calls and the
    // energy bonus rolling into the score (over the second the score rolls
    // for), the low-life voice the screen names itself, the duel's and the
    // couple game's endings, the forfeit's call, the photograph's shutter
    // and a perfect couple's flash, and the duel's start and end calls.
    struct Sound {
        std::string name;
        double shortest, longest;
    };
    std::vector<Sound> sounds = {{CSoundMgr::EffectName(0), 0.05, 0.5}};
    for (int ambient : {30, 31, 32, 33, 52})
        sounds.push_back({CSoundMgr::EffectName(ambient), 3, 10});
    sounds.push_back({CSoundMgr::EffectName(44), 0.8, 4});
    sounds.push_back({CSoundMgr::EffectName(53), 1.5, 5});
    for (int energy = 77; energy <= 83; ++energy)
        sounds.push_back({CSoundMgr::EffectName(energy), 0.3, 4});
    for (int end : {13, 14})
        sounds.push_back({CSoundMgr::EffectName(end), 1, 3});
    sounds.push_back({CSoundMgr::EffectName(84), 1, 1.5});
    sounds.push_back({"SE\\VOICE_0012.wav", 0.5, 3});
    for (int end : {25, 26, 59})
        sounds.push_back({CSoundMgr::EffectName(end), 1, 4});
    sounds.push_back({CSoundMgr::EffectName(18), 0.1, 0.6});
    sounds.push_back({CSoundMgr::EffectName(19), 0.5, 2});
    for (int voice = 13; voice <= 16; ++voice)
        sounds.push_back({"SE\\VOICE_00" + std::to_string(voice) + ".wav", 0.5, 3});
    EXPECT_EQ(sounds[0].name, "SE\\SE_0001.wav");
    for (Sound& sound : sounds) {
        std::replace(sound.name.begin(), sound.name.end(), '\\', '/');
        const auto pcm = platform::DecodeWholeFile((BuiltProgram("install") / sound.name).string());
        ASSERT_NE(pcm, nullptr) << sound.name;
        const double seconds = double(pcm->FrameCount()) / pcm->rate;
        EXPECT_GE(seconds, sound.shortest) << sound.name;
        EXPECT_LE(seconds, sound.longest) << sound.name;
        // Heard, and not clipped.
        float peak = 0;
        for (const float sample : pcm->frames)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.2f) << sound.name;
        EXPECT_LT(peak, 1.0f) << sound.name;
    }
}

} // namespace
