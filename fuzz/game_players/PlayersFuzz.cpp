// The player list's eight readers on arbitrary payloads, with the item list
// that turns worn slots into items: every text stays within its field, one
// record per nickname, and the local player is a listed record.
#include "fuzz/common/GameMessages.h"
#include "game/ItemSlotList.h"
#include "game/PlayerMgr.h"
#include "platform/Gbk.h"

#include <set>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CItemSlotList items;
    CPlayerMgr players;
    ForEachMessage(data, size, {2001, 2011, 2032, 2034, 2036, 2060, 2062, 2064, 7001}, [&](CMsg& m) {
        items.OnMessage(m);
        players.OnMessage(m);
        std::set<std::string> names;
        bool localListed = players.GetLocalPlayer() == nullptr;
        for (const SUserInfo& r : players.Players()) {
            Require(r.nickname.size() < SUserInfo::kNameSize && r.coupleName.size() < SUserInfo::kNameSize);
            Require(r.familyName.size() < SUserInfo::kFamilyTextSize && r.familyNote.size() < SUserInfo::kFamilyTextSize);
            Require(names.insert(gbk::ToLowerAscii(r.nickname)).second);
            localListed = localListed || &r == players.GetLocalPlayer();
        }
        Require(localListed);
    });
    return 0;
}
