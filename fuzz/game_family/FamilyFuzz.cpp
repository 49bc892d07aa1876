// The family record's and the friend notices' readers on arbitrary
// payloads: every text stays within its field.
#include "fuzz/common/GameMessages.h"
#include "game/FamilyInfo.h"
#include "game/PlayerMgr.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CPlayerMgr players;
    SUserInfo me;
    me.nickname = "me";
    me.familyName = "fam";
    players.AddPlayer(me, true, true);
    CFamilyInfo family;
    CFriendNoticeQueue notices;
    // Both readers get every message whatever its id, and both outlive the single message, so the
    // checks also cover what earlier messages left behind.
    ForEachMessage(data, size, {7505, 7507, 7509, 2047}, [&](CMsg& m) {
        family.OnMessage(m);
        notices.OnMessage(m);
        const SFamilyInfo& f = family.Info();
        Require(f.name.size() < SFamilyInfo::kNameSize && f.leader.size() < SFamilyInfo::kLeaderSize);
        Require(f.slogan.size() < SFamilyInfo::kSloganSize && f.introduction.size() < SFamilyInfo::kIntroductionSize);
        // Taking the two lists by address lets one loop check both without copying them.
        for (const auto* list : {&f.members, &f.applicants})
            for (const SFamilyMember& e : *list)
                Require(e.name.size() < SFamilyMember::kNameSize && e.text.size() < SFamilyMember::kTextSize);
        // This runs after every message, so GetFront must give a usable name even when no notice
        // has been queued.
        Require(notices.GetFront().size() < CFriendNoticeQueue::kNameSize);
    });
    return 0;
}
