// The chat readers on arbitrary payloads, every text put through the word
// filter as the chat panes show it: nicknames and family names within their
// fields, texts whole, and a refused whisper or loudspeaker line no more
// than it needs.
#include "fuzz/common/GameMessages.h"
#include "game/ChatSend.h"
#include "game/WordFilter.h"

namespace {

using namespace chat_msg;

bool LoadWords()
{
    // The list mixes a plain word, one with a space before its newline and one made of bytes
    // outside ASCII, so filtering runs against all three forms.
    CWordFilter::LoadWordListFromText("bad\nworse \n\xE5\x9D\x8F\n");
    return true;
}

void Shown(CWordFilter& filter, const std::string& line)
{
    // The filter takes a C string, so a zero byte inside the line would hide everything after it
    // from the filter.
    Require(line.find('\0') == std::string::npos);
    filter.Filter(line.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A function-local static is initialised once per process, so the first input loads the words
    // and later inputs reuse them.
    static const bool loaded = LoadWords();
    (void)loaded;
    CWordFilter filter;
    ForEachMessage(data, size,
                   {kMsgLobbyChatAck, kMsgWhisperAck, kMsgWhisperFailAck, kMsgFamilyChatAck, kMsgSmallSpeakerAck,
                    kMsgBigSpeakerAck},
                   [&](CMsg& m) {
                       // GetSize counts the header too, so it comes off before texts are measured
                       // against the payload.
                       const std::size_t payload = std::size_t(m.GetSize()) - CMsg::kHeaderSize;
                       switch (m.GetID()) {
                       case kMsgLobbyChatAck:
                       case kMsgWhisperAck:
                           if (const auto ack = ReadChatLineAck(m)) {
                               // The 2 leaves a byte beyond each text: sender "ann" with text "hi"
                               // needs a payload of at least 7.
                               Require(ack->sender.size() < kNicknameSize &&
                                       ack->sender.size() + ack->text.size() + 2 <= payload);
                               Shown(filter, ack->sender + ":" + ack->text);
                           }
                           return;
                       case kMsgWhisperFailAck:
                           if (const auto ack = ReadWhisperResultAck(m)) {
                               // Only the target is weighed against the payload here; the text has
                               // no bound of its own.
                               Require(ack->target.size() < kNicknameSize && payload >= 5 + ack->target.size());
                               Shown(filter, ack->target + ":" + ack->text);
                           }
                           return;
                       case kMsgFamilyChatAck:
                           if (const auto ack = ReadFamilyChatAck(m)) {
                               Require(ack->family.size() < kFamilyNameSize && ack->sender.size() < kNicknameSize);
                               Shown(filter, ack->sender + ":" + ack->text);
                           }
                           return;
                       // ForEachMessage hands over listed ids only, so what remains is the small
                       // and the big speaker answer, which share one reader.
                       default:
                           if (const auto ack = ReadSpeakerAck(m)) {
                               if (ack->status != 0) {
                                   // A nonzero status must come with both texts empty, and nothing
                                   // is filtered.
                                   Require(ack->sender.empty() && ack->text.empty());
                                   return;
                               }
                               // Sender "ann" with text "hi" needs 4 + 3 + 1 + 4 + 2 + 1 = 15
                               // bytes.
                               Require(ack->sender.size() < kNicknameSize &&
                                       4 + ack->sender.size() + 1 + 4 + ack->text.size() + 1 <= payload);
                               Shown(filter, ack->sender + ":" + ack->text);
                           }
                           return;
                       }
                   });
    return 0;
}
