/*
 * Matches incoming server messages to the waits that asked for them and times those waits out. One
 * process-wide line, shared by all waits, holds a place for each request sent with an answer id.
 * The connection handler calls the line before and after it routes a message, and the line settles
 * the owner once, on arrival. A wait then asks through IsMine or AnswerOf, while Update watches
 * the clock. Running out of time ends only the waiting, not the place in the line, so a late
 * answer still finds its request.
 */
#include "dialogs/AnswerWait.h"

#include "2DControl/QelUIMgr.h"
#include "System/FrameNow.h"
#include "game/GameNetHandler.h"
#include "game/ScreenHelpers.h"
#include "platform/Gbk.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr int kWaitBox = 0, kCloseOnlyBox = 1;
// A wait box draws its panel, and so its text, only with a flag.
constexpr int kDrawnPanel = 1;

// The requests still owed an answer, in the order they were sent, and for
// each answer id the answer of several messages that has begun.
class CAnswerLine final : public CGameNetHandler::IReceiveWatch {
public:
    static CAnswerLine& Get()
    {
        static CAnswerLine line;
        return line;
    }

    // The request's number.
    std::uint32_t Join(std::uint16_t id, const CAnswerWait* owner, CAnswerWait::BeginsAnswer begins,
                       CAnswerWait::AnswersRequest answers)
    {
        // The serial is incremented before use, so numbering starts at 1 and 0 stays free to mean
        // no request.
        m_places.push_back({id, owner, begins, answers, ++m_serial});
        return m_serial;
    }

    struct SOwner {
        const CAnswerWait* owner;
        std::uint32_t serial;
    };
    // The request `message` answers (nobody's when the line holds none); a
    // message that begins an answer takes the first place of its id. Within
    // routing, the place was taken when the message came.
    SOwner OwnerOf(CMsg& message)
    {
        // Settling takes a place out of the line, so it must happen once per message. While a
        // message is being routed, every caller gets the result stored by OnReceived.
        if (m_current && m_current->id == message.GetID())
            return m_current->request;
        return Settle(message);
    }

    bool Owes(const CAnswerWait* owner, std::uint16_t id) const
    {
        const auto owed = [&](const SPlace& p) { return p.owner == owner && (id == 0 || p.id == id); };
        return std::any_of(m_places.begin(), m_places.end(), owed);
    }

    bool OwesRequest(const CAnswerWait* owner, std::uint32_t serial) const
    {
        const auto owed = [&](const SPlace& p) { return p.owner == owner && p.serial == serial; };
        return serial != 0 && std::any_of(m_places.begin(), m_places.end(), owed);
    }

    void Leave(const CAnswerWait* owner)
    {
        // The places stay and only lose their owner. If two dialogs had each sent a request of the
        // same id and the first one's place were erased, the answer to the first would be handed
        // to the second.
        for (SPlace& place : m_places)
            if (place.owner == owner)
                place.owner = nullptr;
        for (SPlace& answer : m_begun)
            if (answer.owner == owner)
                answer.owner = nullptr;
        if (m_current && m_current->request.owner == owner)
            m_current->request.owner = nullptr;
    }

    void OnReceived(CMsg& message) override
    {
        const std::uint16_t id = message.GetID();
        m_current.reset();
        // An id with no place and no begun answer leaves m_current empty; OwnerOf then settles the
        // message itself and finds nobody.
        if (std::none_of(m_places.begin(), m_places.end(), [id](const SPlace& p) { return p.id == id; }) &&
            std::none_of(m_begun.begin(), m_begun.end(), [id](const SPlace& p) { return p.id == id; }))
            return;
        m_current = SCurrent{id, Settle(message)};
    }
    void OnRouted() override { m_current.reset(); }
    // No answer comes over a lost connection.
    void OnConnectionLost() override
    {
        // The waits themselves are not told: one that is still waiting runs on until Update times
        // it out.
        m_places.clear();
        m_begun.clear();
        m_current.reset();
    }

private:
    struct SPlace {
        std::uint16_t id;
        const CAnswerWait* owner;
        CAnswerWait::BeginsAnswer begins;
        CAnswerWait::AnswersRequest answers;
        std::uint32_t serial;
    };
    struct SCurrent {
        std::uint16_t id;
        SOwner request;
    };

    // Takes places in order of sending. Say serials 4 and 5 share an id and have a begins test:
    // the first message moves 4 to m_begun, and later ones return 4 while the test says false. The
    // next message that passes the test drops 4 and takes 5.
    SOwner Settle(CMsg& message)
    {
        const std::uint16_t id = message.GetID();
        const auto begun = std::find_if(m_begun.begin(), m_begun.end(), [id](const SPlace& p) { return p.id == id; });
        if (begun != m_begun.end()) {
            CMsg copy(message);
            copy.Clear();
            if (!begun->begins(copy))
                return {begun->owner, begun->serial};
            m_begun.erase(begun);
        }
        const auto first = std::find_if(m_places.begin(), m_places.end(), [id](const SPlace& p) { return p.id == id; });
        if (first == m_places.end())
            return {nullptr, 0};
        // A message the test turns down belongs to nobody and leaves the place waiting for the
        // real answer.
        if (first->answers) {
            CMsg copy(message);
            copy.Clear();
            if (!first->answers(copy))
                return {nullptr, 0};
        }
        // Copied out first, because the erase invalidates the iterator.
        const SPlace place = *first;
        m_places.erase(first);
        if (place.begins)
            m_begun.push_back(place);
        return {place.owner, place.serial};
    }

    std::vector<SPlace> m_places;
    // Holds at most one place per id, since Settle removes the old one before it adds the next.
    std::vector<SPlace> m_begun;
    std::optional<SCurrent> m_current;
    std::uint32_t m_serial = 0;
};

} // namespace

CAnswerWait::~CAnswerWait()
{
    // The line keeps raw pointers to waits, so they have to be cleared before this object is gone.
    Abandon();
}

bool CAnswerWait::Send(CMsg& request, std::uint16_t answerId, const std::string& waitText, BeginsAnswer begins,
                       AnswersRequest answers)
{
    m_box = !waitText.empty();
    if (m_box)
        screen_ui::ShowBox(kWaitBox, waitText, kDrawnPanel);
    CGameNetHandler* net = screen_ui::Net();
    if (!net || !net->Send(&request, true, 0)) {
        if (m_box)
            if (CQelUIMgr* ui = CQelUIMgr::GetInstance())
                ui->CloseTopDialog();
        m_box = false;
        return false;
    }
    CAnswerLine& line = CAnswerLine::Get();
    net->SetReceiveWatch(&line);
    // The place is taken only after the send succeeded. A refused request would otherwise hold a
    // place that no answer fills, and the next answer of that id would go to it.
    m_serial = answerId ? line.Join(answerId, this, begins, answers) : 0;
    m_waiting = true;
    m_stamp = FrameNow();
    return true;
}

void CAnswerWait::Begin()
{
    m_box = false;
    // Earlier requests keep their places, but none has serial 0, so their late answers cannot end
    // this new wait.
    m_serial = 0;
    m_waiting = true;
    m_stamp = FrameNow();
}

bool CAnswerWait::IsOwed(std::uint16_t answerId) const
{
    return CAnswerLine::Get().Owes(this, answerId);
}

bool CAnswerWait::Update()
{
    if (!m_waiting || !FrameElapsed(m_stamp, kWaitMs))
        return false;
    // Cleared first, so the time-out is reported once. m_serial stays, which lets IsMine still
    // accept the late answer.
    m_waiting = false;
    if (m_box)
        screen_ui::ShowBox(kCloseOnlyBox, TimeOutText());
    m_box = false;
    return true;
}

bool CAnswerWait::IsRequestOwed(std::uint32_t request) const
{
    return CAnswerLine::Get().OwesRequest(this, request);
}

std::uint32_t CAnswerWait::AnswerOf(CMsg& answer)
{
    const auto request = CAnswerLine::Get().OwnerOf(answer);
    answer.Clear();
    if (request.owner != this)
        return 0;
    // With 7 as the last request, an answer to 5 returns 5 and the wait goes on; only an answer to
    // 7 ends it.
    if (request.serial == m_serial) {
        m_waiting = false;
        m_box = false;
    }
    return request.serial;
}

bool CAnswerWait::IsMine(CMsg& answer)
{
    // The late answer to a request sent again since is only taken off the
    // line: the player waits for the answer to his last.
    const std::uint32_t request = AnswerOf(answer);
    return request != 0 && request == m_serial;
}

void CAnswerWait::Abandon()
{
    CAnswerLine::Get().Leave(this);
    m_waiting = false;
    m_box = false;
}

std::string CAnswerWait::TimeOutText()
{
    return gbk::FromUtf8("服务器回复超时，结果未知");
}
