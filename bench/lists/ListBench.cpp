// The lists per frame, update and drawing (on the device, ending in glFinish,
// or the calls only, for the lists' own share): a report list
// of N rows (two columns, a picture in every third row's second cell)
// scrolled by one row a frame, and a chat list that gets one message a
// frame at 50 frames a second (50 lines a second: ASCII, Chinese that
// wraps, emotes) while its owner keeps the newest N lines.
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlTextList.h"
#include "2DControl/LayoutNode.h"
#include "bench/support/BenchScreen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// One or two columns as the layout would give them. An empty second list means a single column,
// and the count attribute is chosen by the same test, so it agrees with the children.
SLayoutNode Columns(std::vector<std::pair<std::string, std::string>> first,
                    std::vector<std::pair<std::string, std::string>> second = {})
{
    SLayoutNode columns{"Columns", {{"count", second.empty() ? "1" : "2"}}, {SLayoutNode{"Column", std::move(first), {}}}};
    if (!second.empty())
        columns.children.push_back(SLayoutNode{"Column", std::move(second), {}});
    return columns;
}

// The device, the pictures and the root that the three benchmarks share. The pictures are
// registered with their folder, while the layout nodes name them without it.
struct Screen : bench_support::BenchScreen {
    Screen()
        : BenchScreen("lists_bench", {{"panel", {{"panel\\list.an", {Plain(300, 400, 0xFF283848)}},
                                                 {"panel\\up.an", {Plain(16, 12, 0xFF6080A0)}},
                                                 {"panel\\handle.an", {Plain(16, 20, 0xFFD0A040)}},
                                                 {"panel\\cell.an", {Plain(12, 12, 0xFFE04040)}}}},
                                      {"expressions", {{"expressions\\s_expression3.an", {Plain(24, 24, 0xFFFFD020)}}}}})
    {
        // Every draw goes to the device at once, unless a frame says otherwise.
        if (r2d)
            r2d->SetBatching(false);
    }
    // Both end buttons use the same picture. The node is made afresh for each list.
    SLayoutNode Bar() const
    {
        return SLayoutNode{"ScrollBar", {}, {SLayoutNode{"ButtonUL", {{"bgnormal", "up.an"}}, {}},
                                             SLayoutNode{"ButtonDR", {{"bgnormal", "up.an"}}, {}},
                                             SLayoutNode{"Handle", {{"background", "handle.an"}}, {}}}};
    }
    // Drawn on the device, or (`onDevice` false) only the lists' own work:
    // the renderer batches the calls and drops them.
    void Frame(bool onDevice)
    {
        // The first Reset starts from an empty batch; the second throws this frame's calls away
        // and has to come before batching is switched off. Switching it off again restores what
        // the constructor set for the frames drawn on the device. r2d is used unchecked here, so
        // callers test ok first.
        if (!onDevice) {
            frame.Tick();
            root.Update();
            r2d->SetBatching(true);
            r2d->Reset();
            root.Render(nullptr);
            r2d->Reset();
            r2d->SetBatching(false);
            return;
        }
        DeviceFrame();
    }
};

Screen& TheScreen()
{
    // Built at the first call and kept until the program ends. A failed set-up is not tried again,
    // so every benchmark checks ok and skips.
    static Screen screen;
    return screen;
}

// The first argument is the number of rows, the second whether frames go to the device. Filling
// the list is not timed; moving the top row and the frame are.
void BM_ReportListScrolledOneRowPerFrame(benchmark::State& state)
{
    Screen& s = TheScreen();
    if (!s.ok) {
        state.SkipWithError("no display, device or font");
        return;
    }
    // The root outlives a run, so the list left by the run before is removed first, or it would be
    // updated and drawn along with the new one.
    s.root.DeleteChildren();
    auto* list = new CCtlReportList;
    list->SetRowHeight(20);
    // 280 wide, as much as the two columns of 200 and 80 together, and 396 high, which at 20 a row
    // shows 19 full rows and part of another.
    list->SetRowsRect(RECT{2, 2, 282, 398});
    const SLayoutNode element{"ReportList", {}, {s.Bar(), Columns({{"width", "200"}, {"color", "FFFFFFFF"}},
                                                                  {{"width", "80"}, {"color", "FFFFE040"}})}};
    const RECT rect{10, 10, 310, 410};
    if (!list->Create("list.an", &rect, &s.root, &element)) {
        state.SkipWithError("no list");
        return;
    }
    const TextureHandle cell = s.pictures->GetPic("panel\\cell.an");
    const std::int32_t rows = std::int32_t(state.range(0));
    for (std::int32_t r = 0; r < rows; ++r) {
        list->AddItem(("Player " + std::to_string(r)).c_str());
        list->SetItemText(r, 1, std::to_string(r * 7).c_str(), 0, 0);
        // Rows 0, 3, 6 and so on get the picture, 34 of them in a list of 100.
        if (r % 3 == 0)
            list->SetCellPicture(r, 1, cell);
    }
    list->UpdateScrollRange();
    std::int32_t top = 0;
    for (auto _ : state) {
        // With 100 rows the top runs 1, 2, up to 99 and then returns to 0, so it stays a valid row
        // however many iterations there are.
        top = top + 1 < rows ? top + 1 : 0;
        list->SetTopIndex(top);
        s.Frame(state.range(1) != 0);
    }
    state.counters["rows"] = double(rows);
}

// The lists' part of filling a user list: a five-column report list of N
// rows, each its name, two texts, a third text and two pictures, emptied
// again outside the timing.
void BM_ReportListFilled(benchmark::State& state)
{
    Screen& s = TheScreen();
    if (!s.ok) {
        state.SkipWithError("no display, device or font");
        return;
    }
    s.root.DeleteChildren();
    auto* list = new CCtlReportList;
    list->SetRowHeight(20);
    list->SetRowsRect(RECT{2, 2, 282, 398});
    SLayoutNode columns{"Columns", {{"count", "5"}}, {}};
    // The first column has no width, so the name given to AddItem takes no room there; the same
    // name is set again in the last column, which is 136 wide.
    for (const char* width : {"0", "20", "28", "40", "136"})
        columns.children.push_back(SLayoutNode{"Column", {{"width", width}, {"color", "FFFFFFFF"}}, {}});
    const SLayoutNode element{"ReportList", {}, {s.Bar(), columns}};
    const RECT rect{10, 10, 310, 410};
    if (!list->Create("list.an", &rect, &s.root, &element)) {
        state.SkipWithError("no list");
        return;
    }
    const TextureHandle cell = s.pictures->GetPic("panel\\cell.an");
    const std::int32_t rows = std::int32_t(state.range(0));
    // The names are made beforehand to keep their building out of the timing. The short number for
    // column 2 is still formatted inside it.
    std::vector<std::string> names;
    for (std::int32_t r = 0; r < rows; ++r)
        names.push_back("Player" + std::to_string(r));
    for (auto _ : state) {
        for (std::int32_t r = 0; r < rows; ++r) {
            const std::int32_t row = list->AddItem(names[std::size_t(r)].c_str());
            list->SetItemText(row, 4, names[std::size_t(r)].c_str(), 0, 0xFFFFFFFF);
            list->SetCellPicture(row, 4, cell);
            list->SetItemText(row, 3, "007", 0, 0);
            list->SetItemText(row, 2, std::to_string(r % 90).c_str(), 0, 0);
            list->SetCellPicture(row, 1, cell);
        }
        list->UpdateScrollRange();
        state.PauseTiming();
        // Emptied while the clock is stopped, so each iteration fills a list that starts with no
        // rows.
        list->Clear();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

// The first argument is the number of rows kept, the second whether frames go to the device.
// Adding, trimming, the scroll range and the frame are all timed.
void BM_ChatListFiftyLinesPerSecond(benchmark::State& state)
{
    Screen& s = TheScreen();
    if (!s.ok) {
        state.SkipWithError("no display, device or font");
        return;
    }
    s.root.DeleteChildren();
    auto* list = new CCtlTextList;
    list->SetLineHeight(16);
    list->SetRowsRect(RECT{0, 2, 284, 398});
    const SLayoutNode element{"TextList", {}, {s.Bar(), Columns({{"width", "280"}, {"color", "FFFFFFFF"}})}};
    const RECT rect{10, 10, 310, 410};
    if (!list->Create("list.an", &rect, &s.root, &element)) {
        state.SkipWithError("no list");
        return;
    }
    list->SetExpressions(true);
    // Eight copies of an eight-byte run make 64 bytes of text, long enough to wrap in the 280-wide
    // column.
    std::string chinese;
    for (int i = 0; i < 8; ++i)
        chinese += "\xD6\xD0\xCE\xC4\xC1\xC4\xCC\xEC";
    const std::string messages[] = {
        "Player 12: who is ready to dance? /GO /GO",
        "Player 7: " + chinese,
        "Player 3: the next song is a fast one, press start when you are ready",
    };
    const std::int32_t keep = std::int32_t(state.range(0));
    // Filled to the limit before the clock starts, so the timed loop trims from the beginning. A
    // message that wraps can overshoot the limit; the first iteration removes the surplus.
    for (std::int32_t n = 0; list->GetRowCount() < keep; ++n)
        list->AddText(messages[n % 3].c_str(), list->GetFont());
    std::size_t n = 0;
    std::int64_t lines = 0;
    for (auto _ : state) {
        const std::int32_t before = list->GetRowCount();
        list->AddText(messages[n++ % 3].c_str(), list->GetFont());
        // Counted between adding and trimming. After the trimming the row count is back at the
        // limit and the difference would be lost.
        lines += list->GetRowCount() - before;
        // A loop, because one wrapped message can add several rows. Row 0 is the oldest, so the
        // newest stay.
        while (list->GetRowCount() > keep)
            list->DeleteItem(0);
        list->UpdateScrollRange();
        s.Frame(state.range(1) != 0);
    }
    state.counters["kept_lines"] = double(keep);
    // Rows per message on average, above 1 when messages wrap.
    state.counters["lines_per_message"] = double(lines) / double(state.iterations());
}

} // namespace

// The product gives four cases: 100 and 10,000 rows, each without and with the device. The
// difference between the two kinds shows what the drawing itself costs.
BENCHMARK(BM_ReportListScrolledOneRowPerFrame)
    ->ArgsProduct({{100, 10000}, {0, 1}})
    ->ArgNames({"rows", "device"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);
BENCHMARK(BM_ReportListFilled)->Arg(500)->ArgName("rows")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ChatListFiftyLinesPerSecond)
    ->ArgsProduct({{200, 5000}, {0, 1}})
    ->ArgNames({"kept", "device"})
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3);
