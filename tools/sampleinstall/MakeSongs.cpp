// Writes the sample installation's songs into OUT_DIR:
//   music/        each song as Ogg Vorbis with its keyboard and dance-mat
//                 charts ("<name>K.gn", "<name>T.gn", scrambled bodies only),
//                 the four tutorials ("vykm0" to "vykm3", music and charts
//                 that begin with their own header), the dense test chart
//                 "dense.gn" (self-headed, no music) and "Songlist.dat";
//   music/exper/  each song's preview "<name>.ogg", the room's song list
//                 plays while the song is chosen: its first chorus;
//   Datas/Dance/  a dance script per song and tutorial, a section a bar;
//   Datas/UI/Music/Icons/, Datas/UI/Music/Labels/
//                 each song's icon and label "<name>.png", the pictures the
//                 room's song list shows for the chosen song;
//   BGM/          the tutorials' openings, passes and fails;
//   charts/       for the development server, per song id the 84-byte
//                 headers of its dance-mat and keyboard charts, in the order
//                 the game start sends them ("<song id>.hdr").
//   short/        the first song in 16 bars alone, its music, charts and
//                 song list in music/ and its headers in charts/, for a
//                 match that is over in minutes.
// The scramble keys are made here per chart from its name; the multiplier is
// the installation's (ArchiveMultiplier of install.cfg).
#include "Note/NoteChart.h"
#include "System/Crc32.h"
#include "platform/Image.h"
#include "platform/InstallConfig.h"
#include "tools/oggwriter/OggWriter.h"
#include "tools/sampleinstall/DanceScriptWriter.h"
#include "tools/sampleinstall/SongCharts.h"
#include "tools/sampleinstall/SongPictures.h"
#include "tools/sampleinstall/Synth.h"
#include "tools/sampleinstall/TutorialMusic.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

using namespace songs;

namespace {

// ---- The songs

// A song of the list and how its icon and label look.
struct ListedSong {
    SongPlan plan;
    song_pictures::Look look;
};

using song_pictures::Emblem;

const ListedSong kSongs[] = {
    {{"tw_sunrise", "Sunrise Drive", "Tarnwick Sound", 10001, 120, 48, -1, 0, -1, 60, false, {0, 4, 5, 3}, 11},
     {0xFFC040, 0xE04878, 0xFFF6D0, Emblem::Sun}},
    {{"tw_neon", "Neon Rush", "Tarnwick Sound", 10002, 150, 60, -1, 0, -1, 57, true, {0, 5, 2, 6}, 23},
     {0x40E8FF, 0x7020D0, 0xFFF870, Emblem::Bolt}},
    {{"tw_lagoon", "Blue Lagoon", "Tarnwick Sound", 10003, 100, 30, -1, 0, -1, 53, false, {0, 5, 3, 4}, 37},
     {0x70F0D8, 0x1858B0, 0xF0FFFF, Emblem::Waves}},
    // Shifts up from 128 to 160 beats a minute after 32 bars.
    {{"tw_shift", "Gear Shift", "Tarnwick Sound", 10004, 128, 56, 32, 160, -1, 62, true, {0, 3, 5, 4}, 41},
     {0xB8F060, 0x2A8A40, 0x1C3A18, Emblem::Gear}},
    // Bar 19, the last of the first chorus, has three beats.
    {{"tw_stutter", "Stutter Step", "Tarnwick Sound", 10005, 140, 49, -1, 0, 19, 64, true, {0, 6, 5, 6}, 53},
     {0xFF80C8, 0x9A2070, 0xFFFFFF, Emblem::Stairs}},
};

// The song list's names of a song's pictures (under "Music\Icons\" and
// "Music\Labels\" of the UI archive) and of its preview (under
// "music\exper\").
std::string PictureFile(const SongPlan& plan) { return plan.name + ".png"; }
std::string PreviewFile(const SongPlan& plan) { return plan.name + ".ogg"; }

SongPlan Tutorial(int lesson)
{
    const double tempos[4] = {100, 105, 110, 110};
    const int keys[4] = {60, 62, 65, 57};
    return {"vykm" + std::to_string(lesson), "", "", 0, tempos[lesson], 16, -1, 0, -1, keys[lesson], lesson == 3,
            {0, 3, 4, 0}, std::uint32_t(71 + lesson)};
}

const SongPlan kDense = {"dense", "", "", 0, 150, 100, -1, 0, -1, 60, false, {0, 4, 5, 3}, 89};

// ---- Music

synth::Samples Chord(const Song& song, int degree, double seconds)
{
    return synth::Pad({song.ScaleHz(degree, -1), song.ScaleHz(degree + 2, -1), song.ScaleHz(degree + 4, -1)}, seconds);
}

// The band plays each bar by the part it belongs to: drums, bass and chords,
// then the tune on a pluck (the chorus on a lead over it, the break on a
// bell).
std::vector<float> Render(const Song& song)
{
    synth::Mix mix(song.TotalSeconds() + 0.5);
    const synth::Samples kick = synth::Kick(), snare = synth::Snare(3), clap = synth::Clap(5);
    const synth::Samples closed = synth::HiHat(7, false), open = synth::HiHat(9, true);
    for (std::size_t b = 0; b < song.bars.size(); ++b) {
        const Bar& bar = song.bars[b];
        const double step = bar.SecondsPerStep();
        const auto at = [&](int s) { return bar.start + s * step; };
        const double root = song.ScaleHz(bar.chordDegree, -2);
        if (bar.part == Part::Tail) {
            mix.Add(bar.start, kick, 0.8f);
            mix.Add(bar.start, Chord(song, bar.chordDegree, bar.Seconds()), 0.35f);
            mix.Add(bar.start, synth::Bell(song.ScaleHz(bar.chordDegree, 1), bar.Seconds()), 0.3f);
            mix.Add(bar.start, synth::Bass(root, bar.Seconds() * 0.8), 0.5f);
            continue;
        }
        const bool chorus = bar.part == Part::Chorus, quiet = bar.part == Part::Break;
        mix.Add(bar.start, Chord(song, bar.chordDegree, bar.Seconds() + 0.05), chorus ? 0.22f : quiet ? 0.35f : 0.28f);
        for (int s = 0; s < bar.Steps(); ++s) {
            const bool beat = s % 4 == 0, offbeat = s % 4 == 2;
            if (!quiet && beat && (bar.part != Part::Intro || s % 8 == 0))
                mix.Add(at(s), kick, 0.85f);
            if (!quiet && bar.part != Part::Intro && s % 8 == 4) {
                mix.Add(at(s), clap, 0.35f, 0.1f);
                if (chorus)
                    mix.Add(at(s), snare, 0.4f);
            }
            if (!quiet && (s % 2 == 0 || chorus))
                mix.Add(at(s), chorus && offbeat ? open : closed, s % 2 ? 0.12f : 0.2f, 0.35f);
            if (!quiet && bar.part != Part::Intro && (chorus ? s % 2 == 0 : beat))
                mix.Add(at(s), synth::Bass(root * (chorus && offbeat ? 2 : 1), step * (chorus ? 2 : 4) * 0.9), 0.45f);
        }
        // A sweep rises into the bar after a break.
        if (quiet && b + 1 < song.bars.size() && song.bars[b + 1].part != Part::Break)
            mix.Add(bar.start, synth::Sweep(bar.Seconds(), true, std::uint32_t(b)), 0.25f);
    }
    std::uint32_t seed = 1;
    for (const MelodyNote& n : song.melody) {
        const Bar& bar = song.bars[std::size_t(n.bar)];
        const double start = bar.start + n.step * bar.SecondsPerStep(), length = n.length * bar.SecondsPerStep();
        const double hz = song.ScaleHz(n.degree, 0);
        const float pan = float(n.degree % 3) * 0.2f - 0.2f;
        switch (bar.part) {
        case Part::Chorus:
            mix.Add(start, synth::Lead(hz, length * 0.9), 0.16f, pan);
            mix.Add(start, synth::Pluck(hz * 2, length + 0.2, seed++), 0.25f, -pan);
            break;
        case Part::Break:
            mix.Add(start, synth::Bell(hz, length + 0.5), 0.35f, pan);
            break;
        default:
            mix.Add(start, synth::Pluck(hz, length + 0.3, seed++), 0.45f, pan);
            break;
        }
    }
    mix.Finish(1.5);
    return mix.Interleaved();
}

// ---- Charts

std::uint32_t ChartKey(const std::string& chart, char which)
{
    const std::string text = std::string("sample chart key ") + which + " " + chart;
    const std::uint32_t key = Crc32(text.data(), text.size());
    return key ? key : 1;
}

NoteChartInfo ChartInfo(const Song& song, const std::array<Level, kDifficultyCount>& levels)
{
    NoteChartInfo info;
    info.songId = std::uint32_t(song.plan.songId);
    info.bpm = float(song.plan.bpm);
    for (std::size_t d = 0; d < kDifficultyCount; ++d) {
        info.noteCount[d] = CountNotes(levels[d]);
        info.barCount[d] = std::uint32_t(song.plan.barCount);
        info.lengthValue[d] = std::uint32_t(std::lround(song.PlaySeconds()));
    }
    return info;
}

struct SealedChart {
    NoteChartHeader header;
    std::vector<std::uint8_t> body; // scrambled
};

SealedChart Seal(const Song& song, const std::array<Level, kDifficultyCount>& levels, const std::string& file,
                 std::uint32_t multiplier)
{
    SealedChart chart;
    chart.body = WriteNoteChartBody(ChartInfo(song, levels), ChartRecords(song, levels));
    chart.header = SealNoteChart(chart.body, ChartKey(file, 'A'), ChartKey(file, 'B'), multiplier);
    return chart;
}

std::vector<std::uint8_t> SelfHeaded(const SealedChart& chart)
{
    const auto header = chart.header.ToBytes();
    std::vector<std::uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), chart.body.begin(), chart.body.end());
    return file;
}

std::vector<std::uint8_t> DanceScript(const Song& song)
{
    std::vector<DanceBar> bars;
    for (std::size_t b = 0; b + 1 < song.bars.size(); ++b)
        bars.push_back({song.bars[b].beats, float(60.0 / song.bars[b].bpm)});
    return WriteDanceScript(bars);
}

// The tutorial screen times its dancer's sections in whole milliseconds a
// unit, the chart's length in whole seconds over the units of all its bars;
// a script counted in beats would run ahead of the music or fall behind it
// by every bar's share of the rounding. A tutorial's script counts in
// milliseconds instead: the header gives a bar as many units as make one a
// millisecond, and each section the milliseconds from the music's start to
// the end of its bar less those before it.
std::vector<std::uint8_t> TutorialDanceScript(const Song& song)
{
    const std::uint32_t seconds = std::uint32_t(std::lround(song.PlaySeconds()));
    const std::uint32_t bars = std::uint32_t(song.plan.barCount);
    std::vector<DanceBar> sections;
    for (std::size_t b = 0; b + 1 < song.bars.size(); ++b) {
        const Bar& bar = song.bars[b];
        const auto ms = [](double at) { return std::uint32_t(std::lround(at * 1000)); };
        sections.push_back({bar.beats, float(60.0 / bar.bpm), ms(bar.start + bar.Seconds()) - ms(bar.start)});
    }
    return WriteDanceScript(sections, seconds * 1000 / bars);
}

// ---- The tutorials' background music, by the sound manager's names: the
// opening, the pass and the fail of each lesson.

bool TutorialMusic(const std::filesystem::path& folder, const Song& song, int lesson)
{
    const struct {
        const char* suffix;
        tutorial_music::Piece piece;
    } pieces[] = {{"00", tutorial_music::Piece::kOpening},
                  {"11", tutorial_music::Piece::kPassed},
                  {"10", tutorial_music::Piece::kFailed}};
    bool ok = true;
    for (const auto& p : pieces) {
        const std::string bytes =
            EncodeOggVorbis(tutorial_music::Render(p.piece, song.plan.key, song.plan.bpm), 2, synth::kRate);
        ok = ok && !bytes.empty() &&
             WriteOutput("mksongs", folder / ("BGM_TEACHING" + std::to_string(lesson) + p.suffix + ".ogg"),
                         std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    return ok;
}

// ---- The song list

void PutText(std::vector<std::uint8_t>& entry, std::size_t offset, const std::string& text, std::size_t field)
{
    std::memcpy(entry.data() + offset, text.data(), std::min(text.size(), field - 1));
}

void PutU32(std::vector<std::uint8_t>& entry, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        entry[offset + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

void PutU16(std::vector<std::uint8_t>& entry, std::size_t offset, std::uint16_t v)
{
    entry[offset] = std::uint8_t(v);
    entry[offset + 1] = std::uint8_t(v >> 8);
}

// A 756-byte entry: its chart's name, the names of its icon, label and
// preview, group (1 keyboard, 2 dance mat) and song id, then per level the
// level, note count, bar count and length as the chart has them; the title
// twice (the dialogs read it at 564 and at 588) and the artist.
std::vector<std::uint8_t> ListEntry(const Song& song, const std::array<Level, kDifficultyCount>& levels,
                                    bool keyboard)
{
    std::vector<std::uint8_t> entry(756, 0);
    PutText(entry, 0, song.plan.name + (keyboard ? "K.gn" : "T.gn"), 64);
    PutText(entry, 64, PictureFile(song.plan), 32);
    PutText(entry, 96, PictureFile(song.plan), 64);
    PutText(entry, 160, PreviewFile(song.plan), 36);
    PutU32(entry, 452, keyboard ? 1 : 2);
    PutU32(entry, 456, std::uint32_t(song.plan.songId));
    const NoteChartInfo info = ChartInfo(song, levels);
    const auto level = ChartLevels(song, levels);
    for (std::size_t d = 0; d < kDifficultyCount; ++d) {
        PutU16(entry, 476 + 2 * d, level[d]);
        PutU32(entry, 496 + 4 * d, info.noteCount[d]);
        PutU32(entry, 508 + 4 * d, info.barCount[d]);
        PutU32(entry, 688 + 4 * d, info.lengthValue[d]);
        PutU32(entry, 728 + 4 * d, info.lengthValue[d]);
    }
    PutText(entry, 564, song.plan.title, 24);
    PutText(entry, 588, song.plan.title, 40);
    PutText(entry, 628, song.plan.artist, 60);
    return entry;
}

bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& interleaved)
{
    const std::string bytes = EncodeOggVorbis(interleaved, 2, synth::kRate);
    return !bytes.empty() && WriteOutput("mksongs", path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

bool Ogg(const std::filesystem::path& path, const Song& song) { return WriteOgg(path, Render(song)); }

// The preview of a song: eight bars from its first chorus (a song without
// one from its first verse), faded in over a few milliseconds so that it
// starts without a click and out over its last bar, as it loops.
std::vector<float> Preview(const Song& song, const std::vector<float>& music)
{
    const auto first = [&](Part part) {
        return std::find_if(song.bars.begin(), song.bars.end(), [part](const Bar& bar) { return bar.part == part; });
    };
    auto from = first(Part::Chorus);
    if (from == song.bars.end())
        from = first(Part::Verse);
    if (from == song.bars.end())
        from = song.bars.begin();
    const auto to = std::min(from + 8, song.bars.end() - 1);
    const std::size_t frames = music.size() / 2;
    const std::size_t start = std::min(frames, std::size_t(std::lround(from->start * synth::kRate)));
    const std::size_t end = std::clamp(std::size_t(std::lround(to->start * synth::kRate)), start, frames);
    std::vector<float> preview(music.begin() + std::ptrdiff_t(2 * start), music.begin() + std::ptrdiff_t(2 * end));
    const std::size_t length = end - start;
    const std::size_t fadeIn = std::min(length, std::size_t(synth::kRate / 200));
    const std::size_t fadeOut = std::min(length, std::size_t(std::lround((to - 1)->Seconds() * synth::kRate)));
    for (std::size_t i = 0; i < length; ++i) {
        float k = 1;
        if (i < fadeIn)
            k = float(i) / float(fadeIn);
        if (length - i <= fadeOut)
            k = std::min(k, float(length - i - 1) / float(fadeOut));
        preview[2 * i] *= k;
        preview[2 * i + 1] *= k;
    }
    return preview;
}

// The song's music and its preview under `music`.
bool SongMusic(const std::filesystem::path& music, const Song& song)
{
    const std::vector<float> rendered = Render(song);
    return WriteOgg(music / (song.plan.name + ".ogg"), rendered) &&
           WriteOgg(music / "exper" / PreviewFile(song.plan), Preview(song, rendered));
}

// The song's icon and label, read as textures of the UI archive folder.
bool SongPictures(const std::filesystem::path& datas, const ListedSong& listed)
{
    const std::filesystem::path music = datas / "UI" / "Music";
    const std::string file = PictureFile(listed.plan);
    return WriteOutput("mksongs", music / "Icons" / file, platform::EncodePng(song_pictures::Icon(listed.look))) &&
           WriteOutput("mksongs", music / "Labels" / file,
                       platform::EncodePng(song_pictures::Label(listed.plan.title, listed.look)));
}

std::uint32_t Multiplier(const std::string& configPath)
{
    std::ifstream in(configPath, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    const auto config = platform::InstallConfig::Parse(text, configPath, error);
    const auto value = config ? config->GetU32("ArchiveMultiplier", error) : std::nullopt;
    return value ? *value : kDefaultArchiveMultiplier;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[2], "--config") != 0) {
        std::fprintf(stderr, "usage: mksongs OUT_DIR --config INSTALL_CFG\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::uint32_t multiplier = Multiplier(argv[3]);
    const std::filesystem::path music = out / "music", dance = out / "Datas" / "Dance", charts = out / "charts";
    const std::filesystem::path bgm = out / "BGM";

    std::vector<std::function<bool()>> jobs;
    bool ok = true;
    // The songs of `plans` with their charts, music and song list into
    // `musicTo`, their servers' chart headers into `chartsTo`, and their
    // dance scripts when `dances`.
    const auto writeSongs = [&](const std::vector<SongPlan>& plans, const std::filesystem::path& musicTo,
                                const std::filesystem::path& chartsTo, bool dances) {
        std::vector<std::uint8_t> list = {std::uint8_t(plans.size() * 2), 0};
        std::vector<std::uint8_t> matEntries;
        for (const SongPlan& plan : plans) {
            const Song song = Compose(plan);
            const auto levels = ChartSong(song);
            const SealedChart keyboard = Seal(song, levels, plan.name + "K.gn", multiplier);
            const SealedChart mat = Seal(song, levels, plan.name + "T.gn", multiplier);
            const auto matHeader = mat.header.ToBytes(), keyboardHeader = keyboard.header.ToBytes();
            std::vector<std::uint8_t> headers(matHeader.begin(), matHeader.end());
            headers.insert(headers.end(), keyboardHeader.begin(), keyboardHeader.end());
            ok = ok && WriteOutput("mksongs", musicTo / (plan.name + "K.gn"), keyboard.body) &&
                 WriteOutput("mksongs", musicTo / (plan.name + "T.gn"), mat.body) &&
                 WriteOutput("mksongs", chartsTo / (std::to_string(plan.songId) + ".hdr"), headers) &&
                 (!dances || WriteOutput("mksongs", dance / (plan.name + ".dps"), DanceScript(song)));
            const auto keyboardEntry = ListEntry(song, levels, true), matEntry = ListEntry(song, levels, false);
            list.insert(list.end(), keyboardEntry.begin(), keyboardEntry.end());
            matEntries.insert(matEntries.end(), matEntry.begin(), matEntry.end());
            jobs.push_back([song, musicTo] { return SongMusic(musicTo, song); });
        }
        list.insert(list.end(), matEntries.begin(), matEntries.end());
        ok = ok && WriteOutput("mksongs", musicTo / "Songlist.dat", list);
    };
    std::vector<SongPlan> plans;
    for (const ListedSong& listed : kSongs) {
        plans.push_back(listed.plan);
        ok = ok && SongPictures(out / "Datas", listed);
    }
    writeSongs(plans, music, charts, true);
    // The first song cut to a tutorial's 16 bars, alone in a list of its
    // own: a whole match of it takes minutes where the songs take seven.
    SongPlan shortPlan = kSongs[0].plan;
    shortPlan.barCount = 16;
    writeSongs({shortPlan}, out / "short" / "music", out / "short" / "charts", false);

    for (int lesson = 0; lesson < 4; ++lesson) {
        const Song song = Compose(Tutorial(lesson));
        const std::string file = song.plan.name + ".gn";
        ok = ok && WriteOutput("mksongs", music / file, SelfHeaded(Seal(song, ChartTutorial(song, lesson), file, multiplier))) &&
             WriteOutput("mksongs", dance / (song.plan.name + ".dps"), TutorialDanceScript(song));
        jobs.push_back([song, music] { return Ogg(music / (song.plan.name + ".ogg"), song); });
        jobs.push_back([song, bgm, lesson] { return TutorialMusic(bgm, song, lesson); });
    }
    const Song dense = Compose(kDense);
    ok = ok && WriteOutput("mksongs", music / "dense.gn", SelfHeaded(Seal(dense, ChartDense(dense), "dense.gn", multiplier)));

    // The music takes the longest; each piece is rendered on its own thread.
    std::vector<std::future<bool>> running;
    for (const auto& job : jobs)
        running.push_back(std::async(std::launch::async, job));
    for (auto& r : running)
        ok = r.get() && ok;
    return ok ? 0 : 1;
}
