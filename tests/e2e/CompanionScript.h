/*
 * The development server's script of a companion's login, as the
 * companion's end-to-end cases share it: the texts and records it sends
 * and expects, from the key exchange to the running state, and a fixture
 * that takes the real companion there through its login dialog.
 */
#pragma once

#include "tests/e2e/LobbySelScript.h"

#include "tests/e2e/CompanionDesk.h"

namespace e2e {

// A text on the wire: GBK, with its NUL.
inline std::string Str(const char* utf8) { return Hex(gbk::FromUtf8(utf8)) + "00"; }

// 1000: the two texts, version 5.3, client kind 1 (the companion).
inline std::string LoginHex(const char* user, const char* password)
{
    return Str(user) + Str(password) + U16(5) + U16(3) + U8(1);
}

// The key exchange and the first login, whose order the connection decides:
// 1000 is one of the messages that always travel plain.
inline std::string Opening(const char* user = "tester", const char* password = "pw")
{
    return "key\nunordered\nexpect 2068 plain\nexpect 1000 plain " + LoginHex(user, password) +
           " within 60000 ms\nend\n";
}

// 1001 accepted, version 5.3; `character` 0 for an account without one.
inline std::string CompanionAcceptedHex(int character)
{
    return I32(0) + U16(5) + U16(3) + Str("ok") + U8(0) + U8(character) + Str("dancer") + U8(0);
}

// 2001 as the companion reads it: the nickname "dancer", a woman, coupons 7,
// the item at bag position `coatPosition` worn as the coat (0xFFFF none).
inline std::string PlayerRecordHex(std::uint16_t coatPosition = 0xFFFF)
{
    std::string h = I32(0) + Str("dancer") + U8(0) + U8(0) + Str("") + U8(0) + U8(1);
    for (int i = 0; i < 14; ++i)
        h += I32(i + 1);
    h += U8(0) + U8(0) + I32(0) + I32(100) + U8(2);
    for (int i = 0; i < 14; ++i)
        h += U16(0xFFFF);
    h += I32(0) + U8(0);
    for (int i = 0; i < 4; ++i)
        h += I32(0x7FFFFFFF);
    for (int slot = 0; slot < 11; ++slot)
        h += U16(slot == 2 ? coatPosition : 0xFFFF);
    h += Str("") + U16(5) + U8(0) + I32(0) + U8(0) + Str("") + I32(0) + I32(0);
    for (int i = 0; i < 4; ++i)
        h += I32(0);
    return h + U16(0) + I32(7);
}

// From the login answer to the running state: the channel list whose one
// companion channel (group 9, channel 1) is entered, no items, the player's
// record, the configuration in three pieces (the last one the rest of the
// file), then the bulletin.
inline std::string ToRunningScript(const std::string& itemsHex = "00000000")
{
    return "send 1001 enc " + CompanionAcceptedHex(1) +
           "\n"
           "expect 1002 plain\n"
           "send 1003 enc " + ChannelListHex({{0, 0, "g0", 100, 1}, {9, 1, "c1", 100, 5}}) +
           "\n"
           "expect 1017 enc 0900 0100\n"
           "send 1005 enc 00000000\n"
           "expect 7000 enc\n"
           "send 7001 enc " + itemsHex + "\n"
           "expect 2000 enc\n"
           "send 2001 enc " + PlayerRecordHex() +
           "\n"
           "expect 2071 enc ffffffff\n"
           "config 100 100 100000000\n"
           "send 2016 enc " + Str("欢迎来到Twirlet的舞台，祝你玩得开心！") + "\n";
}

// The login after a reset, to the running state: the server configuration
// the companion kept from the first one is not sent again.
inline std::string AgainToRunningScript()
{
    return Opening() + "send 1001 enc " + CompanionAcceptedHex(1) +
           "\n"
           "expect 1002 plain\n"
           "send 1003 enc " + ChannelListHex({{9, 1, "c1", 100, 5}}) +
           "\n"
           "expect 1017 enc 0900 0100\n"
           "send 1005 enc 00000000\n"
           "expect 7000 enc\n"
           "send 7001 enc 00000000\n"
           "expect 2000 enc\n"
           "send 2001 enc " + PlayerRecordHex() +
           "\n"
           "expect 2071 enc\n"
           "send 2072 enc 00000000\n";
}

class ScriptedCompanionTest : public CompanionTest {
protected:
    // From the login dialog to the running state: the experience notice
    // turned off in the options file, the login typed, the script of the
    // sequence played; the avatar window shown at the size of the options
    // file's `sizeOption` (0 small, 1 middle, 2 large).
    void ToRunning(const std::string& script, int sizeOption = 2, const std::string& itemsHex = "00000000")
    {
        // Notice off, confirm plays, the size, volume 30, on top, bulletin on.
        WriteFileBytes(m_install / "TwirletConfig.dat", std::string{'\0', '\1', char(sizeOption), '\x1e', '\1', '\1'});
        ASSERT_TRUE(Start()) << Logs();
        ASSERT_TRUE(Serve(Opening() + ToRunningScript(itemsHex) + script)) << Logs();
        ASSERT_NO_FATAL_FAILURE(TypeLogin("tester", "pw", false));
        ASSERT_NO_FATAL_FAILURE(PressLogin());
        const int size = sizeOption == 0 ? 128 : sizeOption == 1 ? 192 : kAvatarSize;
        ASSERT_TRUE(Within(60s, [&] { return m_desk->Find(size, size).id != 0; })) << Logs();
    }
};

} // namespace e2e
