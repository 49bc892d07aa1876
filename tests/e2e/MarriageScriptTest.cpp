// The marriage office as a player uses it in the community square, against
// a script of the development server that checks every request byte for
// byte. A single player opens it at the chapel, is refused a proposal
// without a ring (nothing goes out), proposes with one and finds the
// proposal among his applications, which he withdraws. Married then, the
// office keeps the buttons of the state it opened in until it is opened
// again. He asks for a divorce, finds it pending and withdraws it too, is
// refused a ring change without a chosen ring and asks for one with
// another ring.
#include "tests/e2e/LobbySelScript.h"
#include "tests/e2e/MarriageOffice.h"

namespace {

using namespace e2e;
using namespace e2e::office;

// A place over no control of the square or the office, where the pointer
// waits while pictures are taken.
constexpr int kRestX = 20, kRestY = 590;

// A text on the wire: GBK, with its NUL.
std::string Str(const std::string& utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

// ItemListAck with the rings of kinds 100 (its second code), 102 and 105
// beside a loudspeaker, which carries none: slot, code, amount, a byte,
// expiry, currency, name, level limit.
std::string RingBagHex()
{
    const struct {
        int slot;
        std::int32_t code;
        const char* name;
    } items[] = {{400, 100000, "小喇叭"}, {401, 1432, "草戒"}, {402, 1422, "K-GOLD纯金戒"}, {403, 1426, "永恒 海洋之心"}};
    std::string out = I32(4);
    for (const auto& i : items)
        out += U16(i.slot) + I32(i.code) + I32(1) + U8(0) + Str("2027-06-30") + U8(0) + Str(i.name) + I32(1);
    return out;
}

// The player record with the marriage fields: the state (0 single, 1
// proposing, 2 divorcing, 3 married), the partner and the ring kind worn.
std::string RecordHex(int state, const std::string& partner = {}, int ring = 0)
{
    // Past the result, the nickname and the sex: the state, the partner's
    // empty name and the ring.
    constexpr std::size_t kMarriageAt = 2 * (4 + 7 + 1);
    std::string record = PlayerInfoHex();
    return record.replace(kMarriageAt, 6, U8(state) + Str(partner) + U8(ring));
}

// The office's opening of a single or married player asks for the
// friends and the bag.
std::string OfficeOpeningScript()
{
    return "expect 2031 plain within 120000 ms\n"
           "expect 7000 plain\n"
           "send 2032 plain " + I32(0) + I32(1) + Str("Sally") + "\n"
           "send 7001 plain " + RingBagHex() + "\n";
}

// The square's mail check on entry, answered with no mail, then the
// office.
std::string SquareAndOfficeScript()
{
    return "expect 6000 plain 00000000 within 120000 ms\n"
           "send 6001 plain 0000000000\n" + OfficeOpeningScript();
}

// An accepted application asks for the pending one and the record again:
// `entry` is the list's answer, `record` the record's.
std::string ListedAgain(const std::string& entry, const std::string& record)
{
    return "expect 6512 plain within 60000 ms\n"
           "expect 2000 plain\n"
           "send 6513 plain " + entry + "\n"
           "send 2001 plain " + record + "\n";
}

class MarriageScriptTest : public LobbySelClientTest {
protected:
    // The lobby reached with the rings in the bag, which the office lists
    // as it opens.
    static std::string ToLobbyWithRings()
    {
        std::string script = ToLobby({});
        const std::string emptyBag = "send 7001 plain 00000000\n";
        return script.replace(script.find(emptyBag), emptyBag.size(), "send 7001 plain " + RingBagHex() + "\n");
    }

    platform::Image Window() { return office::Window(P()); }
    platform::Image Page() { return office::Page(P()); }
    platform::Image Box() { return office::Box(P()); }
    // The window with the fox's stage blanked: the fox dances, and a
    // picture of it would match one frame in many.
    platform::Image Office()
    {
        platform::Image shot = Window();
        for (std::uint32_t y = kStageY; y < kStageY + kStageH && y < shot.height; ++y)
            for (std::uint32_t x = kStageX; x < kStageX + kStageW && x < shot.width; ++x)
                shot.pixels[y * shot.width + x] = 0xFF000000u;
        return shot;
    }
    // On the stage of a window's shot: the pixels of the fox's orange fur,
    // and those that differ from another shot's.
    static std::size_t FoxFur(const platform::Image& window)
    {
        std::size_t fur = 0;
        ForStage(window, window, [&](std::uint32_t p, std::uint32_t) {
            const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
            fur += r > 150 && r - g > 50 && g - b > 40 && b < 100;
        });
        return fur;
    }
    static std::size_t StageChanges(const platform::Image& a, const platform::Image& b)
    {
        std::size_t changed = 0;
        ForStage(a, b, [&](std::uint32_t p, std::uint32_t q) { changed += p != q; });
        return changed;
    }

    void Rest()
    {
        P().MoveTo(kRestX, kRestY);
        std::this_thread::sleep_for(300ms);
    }
    void ClickAndRest(int x, int y)
    {
        P().Click(x, y);
        Rest();
    }
    // A click until the page shows `picture`; a click taken late is done
    // again.
    ::testing::AssertionResult Clicked(int x, int y, const std::string& picture)
    {
        return ShowsAfter([&] { ClickAndRest(x, y); }, [&] { return Page(); }, picture, 10s, 3);
    }
    // The box showing `picture`, closed by the button at x, y.
    void Answer(const std::string& picture, int x = kBoxButtonX, int y = kBoxButtonY)
    {
        ASSERT_TRUE(Shows([&] { return Box(); }, picture, 30s)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { ClickAndRest(x, y); }, [&] { return Box(); }, picture, 5s, 3)) << Logs();
    }
    // The control at x, y clicked until the box shows `picture`, which its
    // button at bx, by closes.
    void Pressed(int x, int y, const std::string& picture, int bx = kBoxButtonX, int by = kBoxButtonY)
    {
        ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(x, y); }, [&] { return Box(); }, picture, 10s, 3)) << Logs();
        ASSERT_TRUE(GoneAfter([&] { ClickAndRest(bx, by); }, [&] { return Box(); }, picture, 5s, 3)) << Logs();
    }
    void Confirmed(int x, int y, const std::string& picture) { Pressed(x, y, picture, kBoxOkX, kBoxOkY); }
    // A field clicked and `text` typed into it.
    void TypeAt(int x, int y, const std::string& text)
    {
        P().Click(x, y);
        std::this_thread::sleep_for(200ms);
        P().Type(text);
        Rest();
    }
    template <class Each>
    static void ForStage(const platform::Image& a, const platform::Image& b, Each each)
    {
        for (std::uint32_t y = kStageY; y < kStageY + kStageH && y < a.height && y < b.height; ++y)
            for (std::uint32_t x = kStageX; x < kStageX + kStageW && x < a.width && x < b.width; ++x)
                each(a.pixels[y * a.width + x], b.pixels[y * b.width + x]);
    }
    // The ring button, then entry `k` of the list it opens.
    void PickRing(int k)
    {
        ASSERT_TRUE(ChooseFromList(P(), kRingButtonX, kRingButtonY, kRingEntryX, kRingEntryY + kRingEntryStep * k))
            << "no rings' list: " << Logs();
        Rest();
    }
};

TEST_F(MarriageScriptTest, ProposingCancellingDivorcingAndARingChangeSendWhatTheOfficeWasGiven)
{
    const std::string script =
        ToLobbyWithRings() + SquareAndOfficeScript() +
        // The proposal with the second ring listed, kind 102; the pending
        // proposal listed, withdrawn, and the record comes back married.
        "expect 6500 plain 01" + Str("sally") + Str("i do") + U8(102) + " within 120000 ms\n"
        "send 6501 plain 01" + I32(0) + "\n" +
        ListedAgain("01" + Str("Sally") + U8(102) + Str("12-20 21:05"), RecordHex(1)) +
        "expect 6504 plain " + I32(1) + " within 60000 ms\n"
        "send 6505 plain 01" + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + RecordHex(3, "Sally", 102) + "\n" +
        // Opened again, married: no pending application to ask for.
        OfficeOpeningScript() +
        // The divorce goes to the partner of the record; pending, then
        // withdrawn.
        "expect 6500 plain 00" + Str("Sally") + Str("bye") + " within 120000 ms\n"
        "send 6501 plain 00" + I32(0) + "\n" +
        ListedAgain("02" + Str("Sally") + U8(0) + Str("12-21 09:30"), RecordHex(2, "Sally", 102)) +
        "expect 6504 plain " + I32(0) + " within 60000 ms\n"
        "send 6505 plain 00" + I32(0) + "\n"
        "expect 2000 plain\n"
        "send 2001 plain " + RecordHex(3, "Sally", 102) + "\n"
        // The ring change to the third ring listed, kind 105, with its text.
        "expect 6506 plain " + U8(105) + Str("new") + " within 120000 ms\n"
        "send 6507 plain " + I32(0) + "\n" + Pause(12);
    if (!LogIn(script))
        GTEST_SKIP() << "needs Xvfb and the client: " << Logs();
    ASSERT_NO_FATAL_FAILURE(IntoLobby());
    // The square, then the office at the chapel: its first page with the
    // dancing fox.
    ASSERT_TRUE(ShowsAfter([&] { ClickAndRest(kCommunityX, kCommunityY); }, [&] { return P().Shot(90, 200, 240, 150); },
                           "familyscript_square.png", 30s, 3))
        << Logs();
    ASSERT_TRUE(Clicked(kChapelX, kChapelY, "marriagescript_main_single.png")) << Logs();
    EXPECT_TRUE(Shows([&] { return Office(); }, "marriagescript_first.png", 30s)) << Logs();
    // The fox stands on its stage and dances.
    const platform::Image before = Window();
    std::this_thread::sleep_for(500ms);
    const platform::Image after = Window();
    EXPECT_GT(FoxFur(before), 6000u);
    EXPECT_GT(StageChanges(before, after), 500u);

    // Without a ring the proposal is refused before anything goes out.
    ASSERT_TRUE(Clicked(kStateButtonsX, ButtonRowY(0), "marriagescript_proposal.png")) << Logs();
    TypeAt(kReceiverX, kReceiverY, "sally");
    TypeAt(kTextX, kTextY, "i do");
    ASSERT_NO_FATAL_FAILURE(Pressed(kSendX, kPageButtonsY, "marriagescript_box_no_ring.png"));
    ASSERT_NO_FATAL_FAILURE(PickRing(1));
    ASSERT_TRUE(Shows([&] { return Page(); }, "marriagescript_proposal_filled.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kSendX, kPageButtonsY, "marriagescript_box_propose.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("marriagescript_box_proposed.png"));

    // The pending proposal's page lists it; withdrawn after the question.
    ASSERT_TRUE(Clicked(kStateButtonsX, ButtonRowY(1), "marriagescript_pending_proposal.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kCancelX, kCancelY, "marriagescript_box_cancel.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("marriagescript_box_proposal_cancelled.png"));

    // The record now married: back on the main page the office offers the
    // divorce, the ring change and the pending divorce, as it does opened
    // again.
    ASSERT_TRUE(Clicked(kNotesX, ButtonRowY(0), "marriagescript_notes.png")) << Logs();
    ASSERT_TRUE(Clicked(kBackX, kPageButtonsY, "marriagescript_main_married.png")) << Logs();
    ASSERT_TRUE(GoneAfter([&] { ClickAndRest(kLeaveX, kPageButtonsY); }, [&] { return Page(); },
                          "marriagescript_main_married.png", 10s, 3))
        << Logs();
    ASSERT_TRUE(Clicked(kChapelX, kChapelY, "marriagescript_main_married.png")) << Logs();

    ASSERT_TRUE(Clicked(kStateButtonsX, ButtonRowY(0), "marriagescript_divorce.png")) << Logs();
    TypeAt(kTextX, kTextY, "bye");
    ASSERT_NO_FATAL_FAILURE(Confirmed(kSendX, kPageButtonsY, "marriagescript_box_divorce.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("marriagescript_box_divorce_sent.png"));
    ASSERT_TRUE(Clicked(kStateButtonsX, ButtonRowY(2), "marriagescript_pending_divorce.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kCancelX, kCancelY + kCancelStep, "marriagescript_box_cancel.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("marriagescript_box_divorce_cancelled.png"));

    // No ring chosen: refused, nothing sent; then the third ring.
    ASSERT_TRUE(Clicked(kStateButtonsX, ButtonRowY(1), "marriagescript_ring_change.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Pressed(kSendX, kPageButtonsY, "marriagescript_box_same_ring.png"));
    ASSERT_NO_FATAL_FAILURE(PickRing(2));
    TypeAt(kTextX, kTextY, "new");
    ASSERT_TRUE(Shows([&] { return Page(); }, "marriagescript_ring_change_filled.png")) << Logs();
    ASSERT_NO_FATAL_FAILURE(Confirmed(kSendX, kPageButtonsY, "marriagescript_box_ring_change.png"));
    ASSERT_NO_FATAL_FAILURE(Answer("marriagescript_box_ring_changed.png"));
    EXPECT_TRUE(Shows([&] { return Page(); }, "marriagescript_main_married.png")) << Logs();

    const std::string verdict = Verdict();
    EXPECT_NE(verdict.find("devserver: script done"), std::string::npos) << verdict;
}

} // namespace
