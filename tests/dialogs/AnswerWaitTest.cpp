// Whose request an answer is, as the dialogs' waits see it with every
// message coming through the network handler: in time, late after its
// dialog went, asked again, in parts, and after a lost connection. The
// dialogs' own tests show what each does with a late answer.
#include "dialogs/AnswerWait.h"

#include "tests/game/Payload.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The handler with its received messages routed to the test's waits.
class RoutingNet : public RecordingNet {
public:
    using CGameNetHandler::Deliver;
    using CGameNetHandler::OnDisconnected;
};

constexpr std::uint16_t kBuy = 5002, kBought = 5003, kSearch = 7527, kFound = 7528;
constexpr std::uint8_t kMiddlePart = 0, kFirstPart = 1, kLastPart = 2;

bool BeginsWithFirstPart(CMsg& part)
{
    std::uint8_t flag = 0;
    part.ReadU8(&flag);
    return flag == kFirstPart;
}

struct Step {
    enum Kind { kSend, kSendInParts, kGone, kArrives, kLost } kind;
    int wait;           // kSend, kSendInParts, kGone: which wait
    std::uint16_t id;   // kSend: the request; kArrives: the answer
    std::uint8_t part;  // kArrives: the part flag of an answer in parts
    int mine;           // kArrives: the wait that takes it, -1 for none
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

Step Send(int wait, std::uint16_t id = kBuy) { return {Step::kSend, wait, id, 0, -1}; }
Step SendInParts(int wait) { return {Step::kSendInParts, wait, kSearch, 0, -1}; }
Step Gone(int wait) { return {Step::kGone, wait, 0, 0, -1}; }
Step Arrives(int mine, std::uint16_t id = kBought, std::uint8_t part = 0) { return {Step::kArrives, 0, id, part, mine}; }
Step Lost() { return {Step::kLost, 0, 0, 0, -1}; }

TEST(AnswerWaitTest, EachAnswerGoesToTheRequestItAnswers)
{
    const Case cases[] = {
        {"in time", {Send(0), Arrives(0), Arrives(-1)}},
        {"late, its dialog gone, another asks", {Send(0), Gone(0), Send(1), Arrives(-1), Arrives(1)}},
        {"late, its dialog gone, nobody listening", {Send(0), Gone(0), Arrives(-1), Send(1), Arrives(1)}},
        {"late, another dialog asks nothing", {Send(0), Gone(0), Arrives(-1), Arrives(-1)}},
        {"asked again: only the last answer counts", {Send(0), Send(0), Arrives(-1), Arrives(0)}},
        {"two answer ids", {Send(0, kBuy), Send(1, kSearch), Arrives(1, kFound), Arrives(0, kBought)}},
        {"an answer in parts",
         {SendInParts(0), Arrives(0, kFound, kFirstPart), Arrives(0, kFound, kMiddlePart), SendInParts(1),
          Arrives(0, kFound, kLastPart), Arrives(1, kFound, kFirstPart), Arrives(1, kFound, kLastPart)}},
        {"a one-part answer after an answer in parts",
         {SendInParts(0), SendInParts(1), Arrives(0, kFound, kFirstPart), Arrives(1, kFound, kFirstPart)}},
        {"the connection lost", {Send(0), Gone(0), Lost(), Send(1), Arrives(1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutingNet net;
        net.SetConnected(true);
        std::vector<std::unique_ptr<CAnswerWait>> waits;
        waits.push_back(std::make_unique<CAnswerWait>());
        waits.push_back(std::make_unique<CAnswerWait>());
        int taker = -2;
        net.SetRouterForTesting([&](CMsg* message) {
            taker = -1;
            for (std::size_t w = 0; w < waits.size(); ++w)
                if (waits[w] && waits[w]->IsMine(*message))
                    taker = int(w);
        });
        for (std::size_t s = 0; s < c.steps.size(); ++s) {
            const Step& step = c.steps[s];
            SCOPED_TRACE("step " + std::to_string(s));
            CMsg message;
            switch (step.kind) {
            case Step::kSend:
            case Step::kSendInParts:
                message.ID(step.id);
                // Each request's answer is the next id.
                ASSERT_TRUE(waits[std::size_t(step.wait)]->Send(
                    message, std::uint16_t(step.id + 1), {},
                    step.kind == Step::kSend ? nullptr : BeginsWithFirstPart));
                EXPECT_TRUE(waits[std::size_t(step.wait)]->IsWaiting());
                EXPECT_TRUE(waits[std::size_t(step.wait)]->IsOwed());
                break;
            case Step::kGone: waits[std::size_t(step.wait)].reset(); break;
            case Step::kArrives:
                message = (step.id == kFound ? Payload().u8(step.part) : Payload().i32(0)).Msg(step.id);
                net.Deliver(&message);
                EXPECT_EQ(taker, step.mine);
                if (step.mine >= 0)
                    EXPECT_FALSE(waits[std::size_t(step.mine)]->IsWaiting());
                break;
            case Step::kLost: net.OnDisconnected(); break;
            }
        }
    }
}

// Everybody's banners come as the answer to the player's: only his own
// takes the request's place.
TEST(AnswerWaitTest, AMessageNobodyAskedForTakesNoPlace)
{
    RoutingNet net;
    net.SetConnected(true);
    CAnswerWait first, second;
    int taker = -2;
    net.SetRouterForTesting([&](CMsg* message) {
        const bool firsts = first.IsMine(*message), seconds = second.IsMine(*message);
        taker = firsts ? 0 : seconds ? 1 : -1;
    });
    const auto own = [](CMsg& message) {
        std::int32_t own = 0;
        message.ReadU32(&own);
        return own == 1;
    };
    CMsg request;
    request.ID(kBuy);
    ASSERT_TRUE(first.Send(request, kBought, {}, nullptr, own));
    ASSERT_TRUE(second.Send(request, kBought, {}, nullptr, own));
    for (const auto& [ownAnswer, mine] : {std::pair{0, -1}, std::pair{1, 0}, std::pair{0, -1}, std::pair{1, 1}}) {
        CMsg answer = Payload().i32(ownAnswer).Msg(kBought);
        net.Deliver(&answer);
        EXPECT_EQ(taker, mine) << ownAnswer;
    }
    EXPECT_FALSE(first.IsOwed());
    EXPECT_FALSE(second.IsOwed());
}

// A dialog that owes several answers at once (mails answered one after the
// other while the server is slow) takes each for the request it answers;
// only the last one's answer ends the wait.
TEST(AnswerWaitTest, OneWaitOwingSeveralAnswersTakesEachForItsOwnRequest)
{
    RoutingNet net;
    net.SetConnected(true);
    CAnswerWait wait;
    std::uint32_t taken = 0;
    net.SetRouterForTesting([&](CMsg* message) { taken = wait.AnswerOf(*message); });
    const auto send = [&](std::uint16_t id) {
        CMsg request;
        request.ID(id);
        EXPECT_TRUE(wait.Send(request, std::uint16_t(id + 1)));
        return wait.LastRequest();
    };
    const auto arrives = [&](std::uint16_t id) {
        CMsg answer = Payload().i32(0).Msg(id);
        taken = 0;
        net.Deliver(&answer);
        return taken;
    };
    const std::uint32_t first = send(kBuy), second = send(kBuy), last = send(kSearch);
    ASSERT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_NE(second, last);
    for (const std::uint32_t request : {first, second, last})
        EXPECT_TRUE(wait.IsRequestOwed(request));

    EXPECT_EQ(arrives(kBought), first);
    EXPECT_FALSE(wait.IsRequestOwed(first));
    EXPECT_TRUE(wait.IsRequestOwed(second));
    EXPECT_TRUE(wait.IsWaiting()) << "an earlier request's answer does not end the wait for the last";
    EXPECT_EQ(arrives(kFound), last);
    EXPECT_FALSE(wait.IsWaiting());
    EXPECT_EQ(arrives(kBought), second);
    EXPECT_EQ(arrives(kBought), 0u);
    EXPECT_FALSE(wait.IsOwed());

    // Over a lost connection nothing is owed any more.
    const std::uint32_t lost = send(kBuy);
    net.OnDisconnected();
    EXPECT_FALSE(wait.IsRequestOwed(lost));
    EXPECT_FALSE(wait.IsRequestOwed(0));
}

TEST(AnswerWaitTest, ARefusedRequestTakesNoPlace)
{
    RoutingNet net;
    net.SetConnected(true);
    CAnswerWait wait;
    net.refused = {kBuy};
    CMsg request;
    request.ID(kBuy);
    EXPECT_FALSE(wait.Send(request, kBought));
    EXPECT_FALSE(wait.IsWaiting());
    EXPECT_FALSE(wait.IsOwed());

    net.refused.clear();
    ASSERT_TRUE(wait.Send(request, kBought));
    EXPECT_EQ(net.replies, std::vector<bool>{true});
    bool mine = false;
    net.SetRouterForTesting([&](CMsg* message) { mine = wait.IsMine(*message); });
    CMsg answer = Payload().i32(0).Msg(kBought);
    net.Deliver(&answer);
    EXPECT_TRUE(mine);
    EXPECT_FALSE(wait.IsOwed());
}

} // namespace
