/*
 * A dialog's wait for the server's answer to a request that changes
 * something (a purchase, a bill paid, a spin): the request sent with a reply
 * awaited, the stamp, the time-out after kWaitMs, and whose request an
 * answer that arrives is.
 *
 * The connection forgets a reply it awaited after 20 seconds, while the
 * server may still answer much later. So a wait that runs out is not a
 * failure: the result is not known, and the request stays owed. Every
 * request sent here takes a place in one line per answer id, in the order
 * sent; the server answers in that order, so each answer belongs to the
 * first place of its id, whether it comes in time or late. A dialog that
 * goes leaves its owed places in the line, owned by nobody: their answers
 * are then nobody's, and no other dialog takes them for its own.
 *
 * The caller shows the answer's result and decides what the time-out leaves
 * usable; a request that is owed should not be offered again. A wait box
 * opened here becomes the time-out box when the wait runs out. Main thread
 * only.
 */
#pragma once

#include "Lerko/Msg.h"

#include <cstdint>
#include <string>

class CAnswerWait {
public:
    // As long as the connection keeps a reply awaited.
    static constexpr std::uint32_t kWaitMs = 20000;

    // An answer in several messages: whether this message is the first of
    // one (later ones belong to the answer it began).
    using BeginsAnswer = bool (*)(CMsg& message);
    // An answer id that also carries messages nobody asked for (everybody's
    // banners): whether this message answers a request of the player's.
    using AnswersRequest = bool (*)(CMsg& message);

    CAnswerWait() = default;
    ~CAnswerWait();
    CAnswerWait(const CAnswerWait&) = delete;
    CAnswerWait& operator=(const CAnswerWait&) = delete;

    // Sends `request`, answered by `answerId`; with a `waitText` a wait box
    // (no buttons) stands meanwhile. False when the connection refuses the
    // request: nothing waits, and the box is taken away at once. An answer
    // id of 0 takes no place in the line, for an answer the caller knows by
    // its fields. With `answers`, only the messages it accepts take the
    // request's place.
    bool Send(CMsg& request, std::uint16_t answerId, const std::string& waitText = {},
              BeginsAnswer begins = nullptr, AnswersRequest answers = nullptr);

    // A wait for answers the caller has asked for itself, known by their
    // fields (a batch of requests sent without a reply awaited).
    void Begin();
    // The caller has all it waited for.
    void End() { m_waiting = false; }

    // Sent and neither answered nor timed out.
    bool IsWaiting() const { return m_waiting; }
    // Requests of `answerId` of this wait still unanswered, in time or late;
    // 0 for any id.
    bool IsOwed(std::uint16_t answerId = 0) const;

    // Called every frame: true on the one frame the wait runs out. The wait
    // box, if one was opened, then tells that the result is not known.
    bool Update();

    // Whether the message just received answers the last request of this
    // wait, in time or late; an answer to an earlier one of its requests is
    // not. A true answer ends the wait. Called once for each message of an
    // id this wait has asked for; a request is no longer owed once its
    // answer has begun.
    bool IsMine(CMsg& answer);

    // For a dialog that owes several answers at once, in place of IsMine:
    // which of this wait's requests the message just received answers, in
    // time or late, by the number LastRequest gave right after its Send; 0
    // for none of them. An answer to the last request ends the wait.
    std::uint32_t AnswerOf(CMsg& answer);
    // The number of the request sent last; 0 before any, or when its answer
    // takes no place in the line.
    std::uint32_t LastRequest() const { return m_serial; }
    // Whether that request of this wait is still unanswered.
    bool IsRequestOwed(std::uint32_t request) const;

    // Forgets the wait as if it had gone (the dialog's owed requests become
    // nobody's).
    void Abandon();

    // What the time-out tells the player.
    static std::string TimeOutText();

private:
    bool m_waiting = false;
    bool m_box = false;
    // The last request's place in the line; 0 for none.
    std::uint32_t m_serial = 0;
    std::uint32_t m_stamp = 0;
};
