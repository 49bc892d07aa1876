/*
 * The message ids the development server reads and writes, by family.
 */
#pragma once

#include <cstdint>

namespace devserver {

// Session and keys.
inline constexpr std::uint16_t kMsgKey = 2065;
inline constexpr std::uint16_t kMsgKeyAnswer = 2068;
inline constexpr std::uint16_t kMsgServerKeepAlive = 10000;
inline constexpr std::uint16_t kMsgClientKeepAlive = 10001;

// Login and web pages.
inline constexpr std::uint16_t kMsgLoginReq = 1000;
inline constexpr std::uint16_t kMsgLoginAck = 1001;
inline constexpr std::uint16_t kMsgWebPageReq = 2066;
inline constexpr std::uint16_t kMsgWebPageAck = 2067;

// Server groups and channels.
inline constexpr std::uint16_t kMsgChannelListReq = 1002;
inline constexpr std::uint16_t kMsgChannelListAck = 1003;
inline constexpr std::uint16_t kMsgEnterChannelReq = 1004;
inline constexpr std::uint16_t kMsgEnterChannelAck = 1005;
inline constexpr std::uint16_t kMsgInputModeReq = 1007;
inline constexpr std::uint16_t kMsgChannelExitReq = 1009;
inline constexpr std::uint16_t kMsgChannelExitAck = 1010;
inline constexpr std::uint16_t kMsgNewerTeachReq = 1011;
inline constexpr std::uint16_t kMsgNewerTeachAck = 1012;
// The desktop companion enters a channel of its own server group and is
// answered with the 1005 of a single result.
inline constexpr std::uint16_t kMsgCompanionEnterReq = 1017;

// A new player: the character made on the first visit, the tutorials passed.
inline constexpr std::uint16_t kMsgTeachingEndReq = 1013;
inline constexpr std::uint16_t kMsgTeachingEndAck = 1014;
inline constexpr std::uint16_t kMsgCreateAvatarReq = 1015;
inline constexpr std::uint16_t kMsgCreateAvatarAck = 1016;

// Options stored with the account.
inline constexpr std::uint16_t kMsgOptionSave = 2039;
inline constexpr std::uint16_t kMsgOptionLoadReq = 2041;
inline constexpr std::uint16_t kMsgOptionLoadAck = 2042;

// Players: the own record, the channel's users, friends and black list.
inline constexpr std::uint16_t kMsgPlayerInfoReq = 2000;
inline constexpr std::uint16_t kMsgPlayerInfoAck = 2001;
inline constexpr std::uint16_t kMsgUserListReq = 2010;
inline constexpr std::uint16_t kMsgUserListAck = 2011;
inline constexpr std::uint16_t kMsgChannelEnterBC = 2026;
inline constexpr std::uint16_t kMsgChannelLeaveBC = 2027;
inline constexpr std::uint16_t kMsgUserStatusBC = 2028;
inline constexpr std::uint16_t kMsgFriendListReq = 2031;
inline constexpr std::uint16_t kMsgFriendListAck = 2032;
inline constexpr std::uint16_t kMsgFriendAddReq = 2033;
inline constexpr std::uint16_t kMsgFriendAddAck = 2034;
inline constexpr std::uint16_t kMsgFriendDelReq = 2035;
inline constexpr std::uint16_t kMsgFriendDelAck = 2036;
inline constexpr std::uint16_t kMsgFriendNotice = 2047;
inline constexpr std::uint16_t kMsgBlackListReq = 2059;
inline constexpr std::uint16_t kMsgBlackListAck = 2060;
inline constexpr std::uint16_t kMsgBlackAddReq = 2061;
inline constexpr std::uint16_t kMsgBlackAddAck = 2062;
inline constexpr std::uint16_t kMsgBlackDelReq = 2063;
inline constexpr std::uint16_t kMsgBlackDelAck = 2064;
inline constexpr std::uint16_t kMsgInviteReq = 2057;
inline constexpr std::uint16_t kMsgInviteAck = 2058;

// Profiles: one player's by nickname, the own details saved, the radar's
// search and the jigsaw merge.
inline constexpr std::uint16_t kMsgPlayerProfileReq = 2037;
inline constexpr std::uint16_t kMsgPlayerProfileAck = 2038;
inline constexpr std::uint16_t kMsgPersonalInfoSaveReq = 2043;
inline constexpr std::uint16_t kMsgPersonalInfoSaveAck = 2044;
inline constexpr std::uint16_t kMsgMatchInfoReq = 2500;
inline constexpr std::uint16_t kMsgMatchInfoAck = 2501;
inline constexpr std::uint16_t kMsgMatchRankReq = 2509;
inline constexpr std::uint16_t kMsgMatchRankAck = 2510;

// The match: the way out locked as it begins, each round's song and chart
// headers, the end of loading with the rounds' announcements, the start
// that takes a match room to its song, and the winner's prize.
inline constexpr std::uint16_t kMsgMatchMusicDataReq = 2503;
inline constexpr std::uint16_t kMsgMatchMusicDataAck = 2504;
inline constexpr std::uint16_t kMsgMatchRoundAck = 2506;
inline constexpr std::uint16_t kMsgMatchPrizeAck = 2507;
inline constexpr std::uint16_t kMsgMatchNoticeAck = 2508;
inline constexpr std::uint16_t kMsgMatchReadyReq = 2511;
inline constexpr std::uint16_t kMsgMatchReadyAck = 2512;
inline constexpr std::uint16_t kMsgGameStartMatchAck = 4041;
inline constexpr std::uint16_t kMsgRadarSearchReq = 2050;
inline constexpr std::uint16_t kMsgRadarSearchAck = 2051;
inline constexpr std::uint16_t kMsgPieceMergeReq = 3502;
inline constexpr std::uint16_t kMsgPieceMergeAck = 3503;

// Items, family and mail.
inline constexpr std::uint16_t kMsgItemListReq = 7000;
inline constexpr std::uint16_t kMsgItemListAck = 7001;
inline constexpr std::uint16_t kMsgItemEquipReq = 7002;
inline constexpr std::uint16_t kMsgItemEquipAck = 7003;
inline constexpr std::uint16_t kMsgBagExpandReq = 7008;
inline constexpr std::uint16_t kMsgBagExpandAck = 7009;
inline constexpr std::uint16_t kMsgItemSellConfirmReq = 5004;
inline constexpr std::uint16_t kMsgItemSellConfirmAck = 5005;
inline constexpr std::uint16_t kMsgItemSellPriceReq = 5006;
inline constexpr std::uint16_t kMsgItemSellPriceAck = 5007;
inline constexpr std::uint16_t kMsgFamilyInfoReq = 7504;
inline constexpr std::uint16_t kMsgFamilyInfoAck = 7505;
inline constexpr std::uint16_t kMsgFamilyListReq = 7508;
inline constexpr std::uint16_t kMsgFamilyListAck = 7509;
inline constexpr std::uint16_t kMsgFamilyCreateCheckReq = 7500;
inline constexpr std::uint16_t kMsgFamilyCreateCheckAck = 7501;
inline constexpr std::uint16_t kMsgFamilyCreateReq = 7502;
inline constexpr std::uint16_t kMsgFamilyCreateAck = 7503;
inline constexpr std::uint16_t kMsgFamilyQuitReq = 7506;
inline constexpr std::uint16_t kMsgFamilyQuitAck = 7507;
inline constexpr std::uint16_t kMsgFamilyJoinReq = 7510;
inline constexpr std::uint16_t kMsgFamilyJoinAck = 7511;
inline constexpr std::uint16_t kMsgFamilyKickReq = 7512;
inline constexpr std::uint16_t kMsgFamilyKickAck = 7513;
inline constexpr std::uint16_t kMsgFamilyApproveReq = 7514;
inline constexpr std::uint16_t kMsgFamilyApproveAck = 7515;
inline constexpr std::uint16_t kMsgFamilyPageReq = 7516;
inline constexpr std::uint16_t kMsgFamilyPageAck = 7517;
inline constexpr std::uint16_t kMsgFamilyRankListReq = 7518;
inline constexpr std::uint16_t kMsgFamilyRankListAck = 7519;
inline constexpr std::uint16_t kMsgFamilyCountReq = 7523;
inline constexpr std::uint16_t kMsgFamilyCountAck = 7524;
inline constexpr std::uint16_t kMsgFamilyNameCheckReq = 7525;
inline constexpr std::uint16_t kMsgFamilyNameCheckAck = 7526;
inline constexpr std::uint16_t kMsgFamilySearchReq = 7527;
inline constexpr std::uint16_t kMsgFamilySearchAck = 7528;
inline constexpr std::uint16_t kMsgFamilyApplyCancelReq = 7531;
inline constexpr std::uint16_t kMsgFamilyApplyCancelAck = 7532;
inline constexpr std::uint16_t kMsgMailCheckReq = 6000;
inline constexpr std::uint16_t kMsgMailCheckAck = 6001;
inline constexpr std::uint16_t kMsgMailReadReq = 6002;
inline constexpr std::uint16_t kMsgMailReadAck = 6003;
inline constexpr std::uint16_t kMsgMailSendReq = 6004;
inline constexpr std::uint16_t kMsgMailSendAck = 6005;
inline constexpr std::uint16_t kMsgMailDeleteReq = 6006;
inline constexpr std::uint16_t kMsgMailDeleteAck = 6007;
inline constexpr std::uint16_t kMsgMailDeleteAllReq = 6008;
inline constexpr std::uint16_t kMsgMailDeleteAllAck = 6009;
inline constexpr std::uint16_t kMsgGiftSaveReq = 6012;
inline constexpr std::uint16_t kMsgGiftSaveAck = 6013;
inline constexpr std::uint16_t kMsgFamilyMailReq = 7520;
inline constexpr std::uint16_t kMsgFamilyMailAck = 7521;
inline constexpr std::uint16_t kMsgBillPayReq = 5018;
inline constexpr std::uint16_t kMsgBillPayAck = 5019;
inline constexpr std::uint16_t kMsgMarriageAnswerReq = 6502;
inline constexpr std::uint16_t kMsgMarriageAnswerAck = 6503;
inline constexpr std::uint16_t kMsgRingAnswerReq = 6510;
inline constexpr std::uint16_t kMsgRingAnswerAck = 6511;

// The marriage office: proposing and asking for a divorce, withdrawing
// either, asking the spouse for other rings and the pending application.
inline constexpr std::uint16_t kMsgMarriageApplyReq = 6500;
inline constexpr std::uint16_t kMsgMarriageApplyAck = 6501;
inline constexpr std::uint16_t kMsgMarriageCancelReq = 6504;
inline constexpr std::uint16_t kMsgMarriageCancelAck = 6505;
inline constexpr std::uint16_t kMsgRingChangeReq = 6506;
inline constexpr std::uint16_t kMsgRingChangeAck = 6507;
inline constexpr std::uint16_t kMsgMarriageListReq = 6512;
inline constexpr std::uint16_t kMsgMarriageListAck = 6513;

// The lottery machine.
inline constexpr std::uint16_t kMsgGamingContinueReq = 3500;
inline constexpr std::uint16_t kMsgGamingContinueAck = 3501;

// The house: the computer's play statistics and history, and renewing
// clothes whose term ran out.
inline constexpr std::uint16_t kMsgPlayStatReq = 7004;
inline constexpr std::uint16_t kMsgPlayStatAck = 7005;
inline constexpr std::uint16_t kMsgHouseComputerReq = 7006;
inline constexpr std::uint16_t kMsgHouseComputerAck = 7007;
inline constexpr std::uint16_t kMsgItemRenewReq = 7010;
inline constexpr std::uint16_t kMsgItemRenewAck = 7011;

// Rooms: the channel's list, creating, entering and leaving one, its seats.
inline constexpr std::uint16_t kMsgRoomListReq = 2002;
inline constexpr std::uint16_t kMsgRoomListAck = 2003;
inline constexpr std::uint16_t kMsgCreateRoomReq = 2004;
inline constexpr std::uint16_t kMsgCreateRoomAck = 2005;
inline constexpr std::uint16_t kMsgRoomAddBC = 2006;
inline constexpr std::uint16_t kMsgRoomDelBC = 2007;
inline constexpr std::uint16_t kMsgRoomStateBC = 2009;
inline constexpr std::uint16_t kMsgRoomUpdateBC = 2020;
inline constexpr std::uint16_t kMsgRoomNameReq = 3000;
inline constexpr std::uint16_t kMsgRoomNameAck = 3001;
inline constexpr std::uint16_t kMsgIntoRoomReq = 3002;
inline constexpr std::uint16_t kMsgIntoRoomAck = 3003;
inline constexpr std::uint16_t kMsgIntoRoomBC = 3004;
inline constexpr std::uint16_t kMsgRoomLeaveReq = 3005;
inline constexpr std::uint16_t kMsgRoomLeaveAck = 3006;
inline constexpr std::uint16_t kMsgRoomLeaveBC = 3007;
inline constexpr std::uint16_t kMsgSeatStateReq = 3008;
inline constexpr std::uint16_t kMsgSeatStateBC = 3009;
inline constexpr std::uint16_t kMsgSeatsResetBC = 3010;
inline constexpr std::uint16_t kMsgRoomChatReq = 3011;
inline constexpr std::uint16_t kMsgRoomChatAck = 3012;
inline constexpr std::uint16_t kMsgPlayerActionReq = 4033;
inline constexpr std::uint16_t kMsgPlayerActionAck = 4034;

// Playing in a room: seats and onlookers, the host's settings, teams and
// readiness, the starts with their chart headers and the way back after
// the song.
inline constexpr std::uint16_t kMsgTipReq = 2048;
inline constexpr std::uint16_t kMsgTipAck = 2049;
inline constexpr std::uint16_t kMsgReturnRoomReq = 3013;
inline constexpr std::uint16_t kMsgReturnRoomAck = 3014;
inline constexpr std::uint16_t kMsgChangeSeatReq = 3021;
inline constexpr std::uint16_t kMsgChangeSeatBC = 3022;
inline constexpr std::uint16_t kMsgAvatarChangeBC = 3024;
inline constexpr std::uint16_t kMsgRoomOptionReq = 3025;
inline constexpr std::uint16_t kMsgRoomOptionBC = 3026;
inline constexpr std::uint16_t kMsgLookerLimitReq = 3027;
inline constexpr std::uint16_t kMsgMusicChangeReq = 4000;
inline constexpr std::uint16_t kMsgMusicChangeBC = 4001;
inline constexpr std::uint16_t kMsgSceneChangeReq = 4002;
inline constexpr std::uint16_t kMsgSceneChangeBC = 4003;
inline constexpr std::uint16_t kMsgTeamChangeReq = 4004;
inline constexpr std::uint16_t kMsgTeamChangeBC = 4005;
inline constexpr std::uint16_t kMsgModeChangeReq = 4006;
inline constexpr std::uint16_t kMsgModeChangeBC = 4007;
inline constexpr std::uint16_t kMsgReadyReq = 4008;
inline constexpr std::uint16_t kMsgReadyBC = 4009;
inline constexpr std::uint16_t kMsgGameStartReq = 4010;
inline constexpr std::uint16_t kMsgGameStartAck = 4011;
inline constexpr std::uint16_t kMsgGameStartTeamReq = 4012;
inline constexpr std::uint16_t kMsgGameStartTeamAck = 4013;
inline constexpr std::uint16_t kMsgGameStartExReq = 4037;
inline constexpr std::uint16_t kMsgGameStartExAck = 4038;
inline constexpr std::uint16_t kMsgRoomEnterDoneReq = 4039;

// Song play: the start, section reports, milestones, the energy burst, the
// note data, the end of a player's song and the results.
inline constexpr std::uint16_t kMsgSectionReportReq = 4014;
inline constexpr std::uint16_t kMsgSectionReportAck = 4015;
inline constexpr std::uint16_t kMsgGameFinishReq = 4016;
inline constexpr std::uint16_t kMsgGameResultAck = 4018;
inline constexpr std::uint16_t kMsgNoteDataReq = 4023;
inline constexpr std::uint16_t kMsgNoteDataAck = 4024;
inline constexpr std::uint16_t kMsgGameReadyReq = 4027;
inline constexpr std::uint16_t kMsgGameReadyAck = 4028;
inline constexpr std::uint16_t kMsgComboMilestoneReq = 4035;
inline constexpr std::uint16_t kMsgComboMilestoneAck = 4036;
inline constexpr std::uint16_t kMsgJudgeMilestoneReq = 4044;
inline constexpr std::uint16_t kMsgJudgeMilestoneAck = 4045;
inline constexpr std::uint16_t kMsgEnergyBurstReq = 4046;
inline constexpr std::uint16_t kMsgGameplayStatusAck = 4047;

// The duel of men against women and the couples' game: knock-outs, round
// ends, the host's punishment, the waiting dancers' gestures and the
// couples' report after the results.
inline constexpr std::uint16_t kMsgPkKnockOutReq = 4019;
inline constexpr std::uint16_t kMsgPkPlayerOutAck = 4020;
inline constexpr std::uint16_t kMsgRoundEndReq = 4021;
inline constexpr std::uint16_t kMsgRoundEndAck = 4022;
inline constexpr std::uint16_t kMsgPkPunishmentReq = 4025;
inline constexpr std::uint16_t kMsgPkPunishmentAck = 4026;
inline constexpr std::uint16_t kMsgGameSignalReq = 4031;
inline constexpr std::uint16_t kMsgPlayerEffectAck = 4032;
inline constexpr std::uint16_t kMsgCoupleEventReq = 4042;

// Sent by scripts alone: the demo world holds no replay whose songs it
// would describe.
inline constexpr std::uint16_t kMsgSongInfoAck = 2070;

// The song choice's play list.
inline constexpr std::uint16_t kMsgPlaylistAddReq = 3015;
inline constexpr std::uint16_t kMsgPlaylistAddAck = 3016;
inline constexpr std::uint16_t kMsgPlaylistDelReq = 3017;
inline constexpr std::uint16_t kMsgPlaylistDelAck = 3018;
inline constexpr std::uint16_t kMsgSongListReq = 3019;
inline constexpr std::uint16_t kMsgSongListAck = 3020;

// The lobby's own values: the prizes it announces.
inline constexpr std::uint16_t kMsgLobbyValueReq = 2073;
inline constexpr std::uint16_t kMsgLevelPrizeAck = 2074;
inline constexpr std::uint16_t kMsgOnlinePrizeAck = 2076;

// Chat of the lobby-type screens: lobby chat, whispers, family chat and the
// loudspeakers that reach the whole server.
inline constexpr std::uint16_t kMsgLobbyChatReq = 2012;
inline constexpr std::uint16_t kMsgLobbyChatAck = 2013;
inline constexpr std::uint16_t kMsgWhisperReq = 2017;
inline constexpr std::uint16_t kMsgWhisperResultAck = 2018;
inline constexpr std::uint16_t kMsgWhisperAck = 2019;
inline constexpr std::uint16_t kMsgFamilyChatReq = 7529;
inline constexpr std::uint16_t kMsgFamilyChatAck = 7530;
inline constexpr std::uint16_t kMsgSmallSpeakerReq = 2045;
inline constexpr std::uint16_t kMsgSmallSpeakerAck = 2046;
inline constexpr std::uint16_t kMsgBigSpeakerReq = 2052;
inline constexpr std::uint16_t kMsgBigSpeakerAck = 2053;

// The companion's online time, reported every quarter of an hour and at
// its logout, and the experience it earned the account.
inline constexpr std::uint16_t kMsgOnlineTimeReq = 3806;
inline constexpr std::uint16_t kMsgOnlineTimeAck = 3807;

// The companion's jukebox: a song played on the desktop for one happy
// ticket, answered with the chart header its dance is timed from.
inline constexpr std::uint16_t kMsgJukeboxPlayReq = 3804;
inline constexpr std::uint16_t kMsgJukeboxPlayAck = 3805;

// Server configuration.
inline constexpr std::uint16_t kMsgServerConfigReq = 2071;
inline constexpr std::uint16_t kMsgServerConfigAck = 2072;

// Bulletin and banners.
inline constexpr std::uint16_t kMsgBulletin = 2016;
inline constexpr std::uint16_t kMsgBannerReq = 2054;
inline constexpr std::uint16_t kMsgBanner = 2055;
inline constexpr std::uint16_t kMsgBannerDone = 2056;

// The shop's catalogue.
inline constexpr std::uint16_t kMsgSetInfoReq = 5010;
inline constexpr std::uint16_t kMsgSetInfoAck = 5011;
inline constexpr std::uint16_t kMsgItemInfoReq = 5012;
inline constexpr std::uint16_t kMsgItemInfoAck = 5013;
inline constexpr std::uint16_t kMsgItemPageReq = 5014;
inline constexpr std::uint16_t kMsgItemPageAck = 5015;

// The shop's sales.
inline constexpr std::uint16_t kMsgShopOpenAck = 5001;
inline constexpr std::uint16_t kMsgShopBuyReq = 5002;
inline constexpr std::uint16_t kMsgShopBuyAck = 5003;
inline constexpr std::uint16_t kMsgShopGiftReq = 5008;
inline constexpr std::uint16_t kMsgShopGiftAck = 5009;
inline constexpr std::uint16_t kMsgShopBillReq = 5016;
inline constexpr std::uint16_t kMsgShopBillAck = 5017;

} // namespace devserver
