/*
 * The settings of the game client: screen mode and size, the command line,
 * the two bytes of "config.dat", the texts the login fills in, the options
 * the server stores for the account (key bindings, volumes, display options)
 * and the server configuration lists. Created first and deleted last by the
 * process entry. "config.dat" is read once at construction and rewritten
 * whole whenever it changes.
 */
#pragma once

#include "System/EngineForm.h"
#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class ByteReader;
class ByteWriter;
class CMsg;

inline constexpr const char* kConfigFile = "config.dat";
inline constexpr const char* kServerConfigFile = "serverconfig.dat";
// The DES key of "serverconfig.dat" ("ServerConfigKey" in install.cfg) when
// the installation does not set it; the server that writes the file shares it.
inline constexpr std::array<std::uint8_t, 8> kDefaultServerConfigKey{0x5C, 0x2E, 0x93, 0x71, 0xA8, 0x4D, 0x06, 0xEB};

// The 32 option bytes of the options messages (2039 out, 2042 in, after its
// result), in their order on the wire.
struct SOptionsBlock {
    std::array<std::uint8_t, 6> carried{};  // stored by the server, no meaning here
    std::array<std::uint8_t, 8> keys{};     // lanes left, down, up, right; set 1 then set 2
    std::uint8_t bgmVolume = 0;
    std::uint8_t seVolume = 0;
    std::uint8_t songVolume = 0;
    std::uint8_t screenLight = 0;
    std::uint8_t inputMode = 0;
    std::uint8_t notePadLeft = 0;
    std::uint8_t notePadAlpha = 0;
    std::uint8_t glowOn = 0;
    std::uint8_t showSceneEffects = 0;
    std::uint8_t showPlayerEffects = 0;
    std::uint8_t viewMode = 0;
    std::uint8_t fullScreen = 0;
    // six zero bytes follow on the wire

    static constexpr std::size_t kSize = 32;
    bool Read(ByteReader& in);
    bool Write(ByteWriter& out) const;
};

class CGameConfig : public TSingleton<CGameConfig> {
public:
    // The game's form reads and keeps "config.dat"; the companion's renders
    // windowed at 800x600, touches no file of its own and reads six groups of
    // the server configuration.
    explicit CGameConfig(EngineForm form = EngineForm::kGame);
    virtual ~CGameConfig();
    EngineForm GetForm() const { return m_form; }

    // Writes the full-screen flag and the server-version flag as the first
    // two bytes of "config.dat" (creating it when missing); false on failure.
    bool WriteConfigFile() const;

    // Options.
    std::uint8_t* GetKeyBindings() { return m_keys.data(); }
    std::uint8_t GetBgmVolume() const { return m_bgmVolume; }
    std::uint8_t GetSeVolume() const { return m_seVolume; }
    std::uint8_t GetGameMusicVolume() const { return m_songVolume; }
    void SetBgmVolume(int v);
    void SetSeVolume(int v);
    void SetGameMusicVolume(int v);
    void SetModeFlag(std::uint8_t v) { m_inputMode = v; }
    std::uint8_t GetModeFlag() const { return m_inputMode; }
    void SetNotePadLeft(std::uint8_t v) { m_notePadLeft = v; }
    bool IsNotePadLeft() const { return m_notePadLeft != 0; }
    // The same lane-position byte as the note field reads it: 0 puts the
    // lanes at the left, any other value in the centre.
    void SetNotePadCentred(std::uint8_t v) { m_notePadLeft = v; }
    bool IsNotePadCentred() const { return m_notePadLeft != 0; }
    void SetViewMode(std::uint8_t v) { m_viewMode = v; }
    std::uint8_t GetViewMode() const { return m_viewMode; }
    std::uint8_t GetShowSceneEffects() const { return m_showSceneEffects; }
    void SetShowSceneEffects(std::uint8_t v) { m_showSceneEffects = v; }
    std::uint8_t GetShowPlayerEffects() const { return m_showPlayerEffects; }
    void SetShowPlayerEffects(std::uint8_t v) { m_showPlayerEffects = v; }
    std::uint8_t GetNotePadAlpha() const { return m_notePadAlpha; }
    void SetNotePadAlpha(std::uint8_t v) { m_notePadAlpha = v; }
    std::uint8_t GetScreenLight() const { return m_screenLight; }
    std::uint8_t GetGlowOn() const { return m_glowOn; }
    // The options dialog's screen light: whether the glow is drawn.
    void SetGlowOn(std::uint8_t v) { m_glowOn = v; }

    // Unbinds the stored keys, restores the mat defaults, binds keys 0-3 and
    // then 4-7 to the lanes left, down, up, right, and stores the keys.
    void ApplyKeyBindings(const std::uint8_t keys[8]);
    void ResetOptions();

    // The option block as the options message carries it, and back. Setting
    // it binds the keys through ApplyKeyBindings (so the previous keys are
    // unbound) and never changes the full-screen flag.
    SOptionsBlock GetOptionsBlock() const;
    void SetOptionsBlock(const SOptionsBlock& block);

    // Message 2039: the options to the server, awaiting its reply.
    void SendOptions();
    // Message 2042: a result, then on 0 the options, which are applied; when
    // the server's screen mode differs from the local one, the options are
    // sent back. A short or failed answer changes nothing.
    void OnOptionsMsg(CMsg* message);

    // Message 2072, one piece of the server configuration. The block is
    // stored and read once its last piece completes it exactly; a block that
    // does not add up is dropped. True when a block was stored.
    bool OnServerConfigMsg(CMsg* message);
    // Forgets the pieces of an earlier download, so that the next 2072 is
    // read as the first piece of a new block.
    void StartServerConfigExchange();
    // Writes the assembled block to "serverconfig.dat", frees it and empties
    // the server configuration lists.
    void SaveServerConfig();
    // Reads "serverconfig.dat" into the lists when they are empty and marks
    // the songs it names; a missing file or key leaves everything as it is.
    void LoadServerConfig();
    // Sets the new, hot and recommended marks of every song entry whose id
    // % 10000 is index + 1.
    void ApplySongFlags(std::int32_t index, std::uint32_t marks);

    // Screen.
    std::uint8_t m_serverVersionFlag = 0;
    std::int32_t m_deviceWindowed = 1;
    std::uint8_t m_fullScreen = 0;
    std::int32_t m_cursorFlag = 0;
    std::int32_t m_width = 800;
    std::int32_t m_height = 600;

    // Kept for the room and house screens.
    std::int32_t m_screenValue = 0;

    // Server-configuration assembly (message 2072).
    std::int32_t m_configReceived = 0;
    std::uint32_t m_configTotal = 0;
    std::vector<std::uint8_t> m_configBuffer;

    // Command line.
    std::uint8_t m_startFlag = 0;
    std::string m_installDir;   // the working directory at construction
    std::uint8_t m_areaNumber = 0;
    std::string m_serverAddress;  // at most kServerAddressMax bytes
    std::int32_t m_serverPort = 0;
    static constexpr std::size_t kServerAddressMax = 1025;

    // Web pages.
    std::uint8_t m_webPageSelector = 0;
    std::string m_webQuery;
    std::string m_webText1;
    std::string m_webText2;

    // Filled by the login and used by the lobby and room screens.
    std::array<std::uint8_t, 6> m_lobbyBytes{0, 0, 0, 255, 0, 0};
    std::string m_loginText17;
    std::uint8_t m_loginByte = 1;
    std::int32_t m_configValue = -1;

    // Server configuration lists.
    std::vector<std::int32_t> m_serverList1;
    std::vector<std::int32_t> m_serverList2;
    // Per group 1 to 6: plain songs, selected songs, plain values, selected values.
    std::array<std::array<std::vector<std::int32_t>, 6>, 4> m_songGroups;
    std::vector<std::int32_t> m_songValues;  // the songs of group 0
    std::array<std::array<std::uint8_t, 3>, 6> m_groupFlags{};

    // The companion's reading of the first six groups: three flags each, the
    // first pair list split by kind into A (up to 0xFFFFFF) and B, the
    // second by the kind's low byte into C (0) and D.
    struct SCompanionGroup {
        std::array<std::uint8_t, 3> flags{};
        std::vector<std::int32_t> listA, listB, listC, listD;
    };
    static constexpr int kCompanionGroups = 6;
    std::array<SCompanionGroup, kCompanionGroups> m_companionGroups;

    // The lists a channel's server group (0 to 5) plays from: its songs (the
    // song choice, the men-versus-women picks and the random song's usual
    // pool), its selected songs (the random song's other pool), and its two
    // scene lists (the random scene and the song choice's scenes, then the
    // rarer scenes of a busy room). A group outside the lists has empty ones.
    const std::vector<std::int32_t>& GroupSongs(std::int64_t group) const;
    const std::vector<std::int32_t>& GroupSelectedSongs(std::int64_t group) const;
    const std::vector<std::int32_t>& GroupScenes(std::int64_t group) const;
    const std::vector<std::int32_t>& GroupRareScenes(std::int64_t group) const;
    // Whether the group allows easy, normal and hard; nothing for a group
    // outside the lists.
    std::array<std::uint8_t, 3> GroupDifficulties(std::int64_t group) const;
    // A scene drawn from the group's scenes; none when it has none.
    bool DrawScene(std::int64_t group, std::int32_t& scene) const;
    // The song choice's random scene: the rarer scenes take over when a draw
    // of 0 to 99 is at most weight and the group has any. None when the list
    // drawn from is empty.
    bool DrawWeightedScene(std::int64_t group, std::uint32_t weight, std::int32_t& scene) const;

    std::string m_text;
    std::string m_loginText16;
    std::string m_accountName;  // at most 20 bytes, cut at a character
    // From the accepted login: open the options once, has a character, sex.
    std::uint8_t m_openOptionsFlag = 0;
    std::uint8_t m_characterFlag = 1;
    std::uint8_t m_sexByte = 0;
    // Tutorials passed, 0 to 4; below 4 the server selection offers one. No
    // offer until the server has told it.
    std::uint8_t m_tutorialProgress = 4;
    // The tutorial the choice dialog picked (0 to 3), which the tutorial
    // screen plays.
    std::uint8_t m_tutorialIndex = 0;
    // The replay the replay screen plays: a plain file name of the replay
    // folder, which the chooser writes and the screen checks before opening.
    std::string m_replayName;

private:
    void LoadCompanionGroups(ByteReader& in);

    EngineForm m_form = EngineForm::kGame;
    std::array<std::uint8_t, 6> m_carried{};
    std::array<std::uint8_t, 8> m_keys{};
    std::uint8_t m_bgmVolume = 0;
    std::uint8_t m_seVolume = 0;
    std::uint8_t m_songVolume = 0;
    std::uint8_t m_screenLight = 0;
    std::uint8_t m_inputMode = 0;
    std::uint8_t m_notePadAlpha = 0;
    std::uint8_t m_notePadLeft = 0;
    std::uint8_t m_glowOn = 0;
    std::uint8_t m_showSceneEffects = 0;
    std::uint8_t m_showPlayerEffects = 0;
    std::uint8_t m_viewMode = 0;
};
