// The family window of the sample installation on the 800x600 device, with
// its first page's newest list ("NewList") filled with many families. The
// window is opened as the community square opens it (made, ticked every
// frame until its opening effects have run, the square's loading of the
// window's picture folder before), handed the family totals, which make it
// ask for the newest families, and then filled. What is timed is the fill
// and the one whole frame that shows the list: the timer, the UI manager's
// update, the dialog's tick, the screen drawn and presented, ending in
// glFinish so that what the software rasteriser leaves for later is not
// hidden in the next frame. The window is deleted after each, so that every
// fill starts from an empty list; the two variants of a benchmark take
// turns in one run, so that the machine's load falls on both alike.
//
// A frame holds at most 8192 bytes, and a family entry of the newest list
// at least ten, so no answer carries a thousand families. The thousand rows
// are therefore added the way the answer adds each of its rows, through the
// window's shared row helpers: the four texts, then the emblem's picture
// looked up by its name and put into column 4; against them the same rows'
// texts alone. The answer itself is measured apart with as many families as
// one frame holds, handed to the window as the network hands it over: with
// the emblems of the sample installation, against the same answer whose
// emblems are all 0xFFFF, for which the installation has no picture, so that
// reading, emptying the list, naming and looking up every picture and the
// next request cost alike and the drawn emblems are the whole difference.
//
// The counters give, for both variants, the median wall time and the median
// main-thread CPU time of the span, their differences and the slowest span
// of each, and apart the median fill alone (before the frame). Skipped
// without an X display, or when the list does not hold the rows with, or
// without, their pictures.
#include "dialogs/FamilyDlg.h"

#include "2DControl/CtlListCtrl.h"
#include "2DControl/QelUIMgr.h"
#include "System/ArcFile.h"
#include "System/FontMgr.h"
#include "System/ResourceMgr.h"
#include "System/Timer.h"
#include "System/UIPicMgr.h"
#include "bench/support/InstalledDevice.h"
#include "bench/support/Median.h"
#include "bench/support/ThreadCpu.h"
#include "dialogs/FamilyDlgShared.h"
#include "dialogs/FamilyMsg.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"
#include "tests/game/Payload.h"

#include <benchmark/benchmark.h>


#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench_support::Median;
using bench_support::WallMilliseconds;

double ThreadCpuMilliseconds() { return double(bench_support::ThreadCpuNs()) / 1e6; }

constexpr int kManyFamilies = 1000;
constexpr int kEmblems = 50;
constexpr std::uint16_t kNoEmblem = 0xFFFF;
constexpr int kEmblemColumn = 4;
// What a frame holds after its size and id.
constexpr std::size_t kPayloadLimit = std::size_t(CMsg::kBufferSize - CMsg::kHeaderSize);

// List texts of at most ten bytes, as the server keeps them.
const char* const kListTexts[] = {"明星家族", "夜间活动", "新人欢迎", "周末聚会", "街舞同好", "休闲娱乐"};

struct Family {
    std::uint16_t emblem = 0;
    std::string name; // GBK
    std::uint16_t members = 0;
    std::int32_t honour = 0;
    std::string listText; // GBK
};

// Family i: "家族<i+1>", emblem i % 50 (or none), 1 to 50 members.
Family MakeFamily(int i, bool withEmblem)
{
    Family f;
    f.emblem = withEmblem ? std::uint16_t(i % kEmblems) : kNoEmblem;
    f.name = gbk::FromUtf8("家族") + std::to_string(i + 1);
    f.members = std::uint16_t(1 + i % 50);
    f.honour = 100000 - 7 * i;
    f.listText = gbk::FromUtf8(kListTexts[std::size_t(i) % std::size(kListTexts)]);
    return f;
}

std::vector<Family> Families(int count, bool withEmblems)
{
    std::vector<Family> families;
    for (int i = 0; i < count; ++i)
        families.push_back(MakeFamily(i, withEmblems));
    return families;
}

// FamilyRankListAck of the newest families: kind 2, count, then each
// family's emblem, name, member count, honour and list text; as many of the
// families as the frame holds.
Payload NewestAnswer(const std::vector<Family>& families, int& count)
{
    Payload entries;
    count = 0;
    for (const Family& f : families) {
        Payload entry;
        entry.u16(f.emblem).str(f.name).u16(f.members).i32(f.honour).str(f.listText);
        if (1 + 4 + entries.bytes.size() + entry.bytes.size() > kPayloadLimit)
            break;
        entries.bytes.insert(entries.bytes.end(), entry.bytes.begin(), entry.bytes.end());
        ++count;
    }
    Payload p;
    p.u8(family_msg::kNewest).i32(count);
    p.bytes.insert(p.bytes.end(), entries.bytes.begin(), entries.bytes.end());
    return p;
}


enum class Fill {
    EmblemRows, // the thousand rows with their emblems, row by row
    TextRows,   // the same rows' texts alone
    Answer,     // one frame's answer with the emblems
    AnswerWithoutPictures, // the same answer, every emblem 0xFFFF
};

bool WithPictures(Fill fill) { return fill == Fill::EmblemRows || fill == Fill::Answer; }

struct Timing {
    double fillCpuMs = 0, fillWallMs = 0; // the fill alone
    double cpuMs = 0, wallMs = 0;         // the fill and the frame
};

// What the window needs of the client, made in the order the client makes
// it and let go in reverse.
struct FamilyScreen {
    bench_support::InstalledDevice device;
    std::optional<CFrameTimer> frame;
    std::optional<CUIPicMgr> pictures;
    std::optional<CFontMgr> fonts;
    std::optional<CResourceMgr> resources;
    std::optional<CQelUIMgr> ui;
    std::optional<CPlayerMgr> players;
    std::optional<RecordingNet> net;
    std::unique_ptr<CFamilyDlg> dialog;
    std::vector<Family> many, manyWithout;
    Payload answer, answerWithout;
    int answerCount = 0;
    bool ok = false;

    FamilyScreen()
    {
        if (!device.ok)
            return;
        ClearArcFolder();
        frame.emplace();
        frame->Update();
        pictures.emplace();
        // The message boxes' folders at start-up, then the window's own,
        // which the square loads when it is entered.
        for (const char* folder : {"logindlg\\", "lobbydlg\\", "FamilyDlg\\"})
            pictures->LoadPics(folder);
        fonts.emplace();
        fonts->SetFactory(new CFontFactoryD3DWin);
        fonts->InitDefaultFont();
        if (fonts->GetDefaultFont() == 0)
            return;
        resources.emplace();
        ClearArcFolder();
        ui.emplace();
        ui->Initialize();
        players.emplace();
        SUserInfo record;
        record.nickname = "Momo";
        if (!players->AddPlayer(record, true, false))
            return;
        net.emplace();
        net->SetConnected(true);

        many = Families(kManyFamilies, true);
        manyWithout = Families(kManyFamilies, false);
        int without = 0;
        answer = NewestAnswer(many, answerCount);
        answerWithout = NewestAnswer(manyWithout, without);
        if (answerCount == 0 || without != answerCount)
            return;

        // Every variant once, checked: the rows all there, with their
        // emblems or without, and the answer asking for the hot ranking.
        ok = true;
        for (Fill fill : {Fill::EmblemRows, Fill::TextRows, Fill::Answer, Fill::AnswerWithoutPictures}) {
            bool checked = false;
            Run(fill, &checked);
            ok = ok && checked;
        }
    }
    ~FamilyScreen()
    {
        dialog.reset();
        net.reset();
        players.reset();
        if (ui)
            ui->Shutdown();
        ui.reset();
        resources.reset();
        if (fonts)
            fonts->Shutdown();
        fonts.reset();
        pictures.reset();
        frame.reset();
    }
    FamilyScreen(const FamilyScreen&) = delete;
    FamilyScreen& operator=(const FamilyScreen&) = delete;

    void Frame()
    {
        frame->Tick();
        ui->Update();
        if (dialog)
            dialog->Tick();
        device.DrawUi(*ui);
    }

    CCtlReportList* NewList() { return dynamic_cast<CCtlReportList*>(ui->FindControl("NewList")); }

    // The rows one by one, through the window's own row of its answer.
    static void AddRows(CCtlReportList* list, const std::vector<Family>& families, bool withPictures)
    {
        for (std::size_t i = 0; i < families.size(); ++i) {
            const Family& f = families[i];
            SFamilyInfo family;
            family.emblem = f.emblem;
            family.name = f.name;
            family.memberCount = f.members;
            family.honour = f.honour;
            family.furtherText = f.listText;
            family_dlg::AddRankedRow(list, i, family, withPictures);
        }
    }

    // A window opened and handed its totals, filled and shown for one
    // frame, then deleted. With `checked`, whether the list showed what the
    // fill should have put into it.
    Timing Run(Fill fill, bool* checked = nullptr)
    {
        dialog = std::make_unique<CFamilyDlg>();
        dialog->Tick();
        // The opening effects run on the frame clock: a few seconds at most.
        for (int i = 0; i < 1000 && !dialog->IsOpened(); ++i)
            Frame();
        CMsg totals = Payload().i32(kManyFamilies).i32(12345).Msg(kMsgFamilyCountAck);
        dialog->OnMessage(totals);
        Frame();
        net->sent.clear();
        net->replies.clear();
        // What the network would hand over, made before the clock.
        CMsg message = (fill == Fill::Answer ? answer : answerWithout).Msg(kMsgFamilyRankListAck);
        CCtlReportList* list = NewList();

        Timing t;
        const double cpu = ThreadCpuMilliseconds(), wall = WallMilliseconds();
        if (fill == Fill::EmblemRows || fill == Fill::TextRows)
            AddRows(list, many, fill == Fill::EmblemRows);
        else
            dialog->OnMessage(message);
        t.fillCpuMs = ThreadCpuMilliseconds() - cpu;
        t.fillWallMs = WallMilliseconds() - wall;
        Frame();
        t.cpuMs = ThreadCpuMilliseconds() - cpu;
        t.wallMs = WallMilliseconds() - wall;

        if (checked)
            *checked = dialog->IsOpened() && Shows(fill);
        dialog.reset();
        // The closed dialog screen goes at the next update.
        Frame();
        net->sent.clear();
        net->replies.clear();
        return t;
    }

    // Every row in NewList with its family's name and, by the variant, its
    // emblem's picture or none; the answer's having asked for the next list.
    bool Shows(Fill fill)
    {
        CCtlReportList* list = NewList();
        const bool rows = fill == Fill::EmblemRows || fill == Fill::TextRows;
        const std::vector<Family>& families = fill == Fill::AnswerWithoutPictures ? manyWithout : many;
        const int expected = rows ? kManyFamilies : answerCount;
        if (!list || list->GetRowCount() != expected || !list->IsVisible())
            return false;
        for (int i = 0; i < expected; ++i) {
            const CCtlListCtrl::Row* row = list->FindRow(i);
            std::string name;
            if (!row || row->cells.size() <= std::size_t(kEmblemColumn) || !list->GetCellText(i, 1, name) ||
                name != families[std::size_t(i)].name)
                return false;
            const bool pictured = row->cells[std::size_t(kEmblemColumn)].picture != 0;
            if (pictured != WithPictures(fill))
                return false;
        }
        if (!rows && (net->sent.size() != 1 || net->sent[0].GetID() != kMsgFamilyRankListReq))
            return false;
        return true;
    }
};

// Both variants in turns, the counters under `a` and `b`.
void Measure(benchmark::State& state, FamilyScreen& screen, Fill a, Fill b, const char* aName,
             const char* bName)
{
    std::vector<double> wall[2], cpu[2], fillWall[2], fillCpu[2];
    double slowest[2] = {0, 0};
    bool aFirst = true;
    for (auto _ : state) {
        // Which goes first changes every iteration, so that neither is
        // always the one after the other's deletion.
        for (int k : {aFirst ? 0 : 1, aFirst ? 1 : 0}) {
            const Timing t = screen.Run(k == 0 ? a : b);
            wall[k].push_back(t.wallMs);
            cpu[k].push_back(t.cpuMs);
            fillWall[k].push_back(t.fillWallMs);
            fillCpu[k].push_back(t.fillCpuMs);
            slowest[k] = std::max(slowest[k], t.wallMs);
        }
        aFirst = !aFirst;
    }
    const std::string names[2] = {aName, bName};
    for (int k = 0; k < 2; ++k) {
        state.counters[names[k] + "_ms"] = Median(wall[k]);
        state.counters[names[k] + "_cpu_ms"] = Median(cpu[k]);
        state.counters[names[k] + "_max_ms"] = slowest[k];
        state.counters[names[k] + "_fill_ms"] = Median(fillWall[k]);
        state.counters[names[k] + "_fill_cpu_ms"] = Median(fillCpu[k]);
    }
    state.counters["added_ms"] = Median(wall[0]) - Median(wall[1]);
    state.counters["added_cpu_ms"] = Median(cpu[0]) - Median(cpu[1]);
}

void BM_FamilyNewListThousandEmblemRowsAgainstTextRows(benchmark::State& state)
{
    FamilyScreen screen;
    if (!screen.ok) {
        state.SkipWithError("no display, device, font or sample installation, or the family list did not fill");
        return;
    }
    Measure(state, screen, Fill::EmblemRows, Fill::TextRows, "emblem", "text");
    state.SetLabel("per iteration, alternately: 1000 rows of NewList with their emblems and the same rows' texts "
                   "alone, each added to a freshly opened window and shown for one frame");
}

void BM_FamilyNewestAnswerWithEmblemsAgainstNone(benchmark::State& state)
{
    FamilyScreen screen;
    if (!screen.ok) {
        state.SkipWithError("no display, device, font or sample installation, or the family list did not fill");
        return;
    }
    Measure(state, screen, Fill::Answer, Fill::AnswerWithoutPictures, "emblem", "none");
    state.counters["families"] = screen.answerCount;
    state.SetLabel("per iteration, alternately: the newest families' answer of one full frame with emblems and "
                   "the same answer with emblem 0xFFFF, each handed to a freshly opened window and shown for one "
                   "frame");
}

} // namespace

BENCHMARK(BM_FamilyNewListThousandEmblemRowsAgainstTextRows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30)
    ->Repetitions(3);
BENCHMARK(BM_FamilyNewestAnswerWithEmblemsAgainstNone)->Unit(benchmark::kMillisecond)->Iterations(30)->Repetitions(3);
