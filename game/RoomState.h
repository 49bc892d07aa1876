/*
 * The room the local player is in: its header, rules and song, the sixteen
 * seats (0 to 5 dancers, 6 to 15 spectators) with their occupants, and the
 * chart header of the next song. Every received message passes it: while
 * acceptRoomMessages is 0 the room messages are dropped for everyone, the
 * screen included, and every other message goes on. The seats point at
 * records of the player list; the room messages empty them before the
 * lobbies empty that list.
 */
#pragma once

#include "System/Singleton.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CMsg;
struct SUserInfo;

class CRoomState : public TSingleton<CRoomState> {
public:
    static constexpr int kSeats = 16, kDancerSeats = 6;
    static constexpr std::size_t kRoomNameSize = 26, kChartHeaderSize = 84;
    enum SeatState : std::int32_t { kSeatOpen = 0, kSeatOccupied = 1, kSeatSecond = 2, kSeatClosed = 3 };

    CRoomState();
    virtual ~CRoomState();

    // The pass flag: false for a room message while room messages are not
    // accepted.
    bool OnMessage(CMsg& message);
    static bool IsRoomMessage(std::uint16_t id);
    void Reset();
    // Dancer seats whose state is occupied.
    int CountOccupiedSeats() const;
    // Different teams 0 to 3 among the dancer seats' occupants.
    int CountTeams() const;

    std::uint16_t serverIndex = 0;
    std::uint16_t channelIndex = 0;
    std::int32_t roomNumber = 0;
    std::uint8_t localSeat = 0;
    std::uint8_t localTeam = 0;
    std::string roomName;
    std::uint32_t musicId = 0;
    std::uint32_t sceneId = 0;
    std::uint8_t sceneOption = 0;
    std::uint32_t roomOption = 0;
    std::uint32_t noteSkin = 8;
    std::uint32_t noteSkinOverride = 0;
    // 1 keyboard, 0 dance mat.
    std::uint8_t keyboardMode = 1;
    std::uint8_t difficulty = 0;
    std::uint8_t dialogByte = 0;
    std::uint32_t dialogValue1 = 0;
    std::uint32_t dialogValue2 = 0;
    std::uint8_t speedIndex = 0;
    std::uint8_t hostSetsSpeed = 0;
    std::uint8_t hostSeat = 0;
    std::uint8_t weddingRoom = 0;
    std::uint8_t roomFlag = 0;
    std::uint8_t roomMode = 0;
    std::uint8_t subMode = 0;
    std::uint8_t modeRule = 0;
    std::uint8_t dialogByte2 = 0;
    std::uint32_t startValue = 0;
    std::optional<std::array<std::uint8_t, kChartHeaderSize>> chartHeader;
    // 255: none.
    std::uint8_t difficultyClass = 255;
    std::uint32_t taskMode = 0;
    std::uint32_t dialogValue3 = 0;
    std::uint8_t resultArrived = 0;
    std::uint32_t rememberedMusic = 16777216;
    std::uint8_t rememberedDifficulty = 0;
    std::uint8_t rememberedClass = 255;
    std::uint8_t rememberedClassMode1 = 0;
    std::array<SUserInfo*, kSeats> seats{};
    std::array<std::int32_t, kSeats> seatStates{};
    std::uint8_t teamStartByte = 0;
    std::uint8_t speedSetLocally = 0;
    std::uint8_t optionFlag = 0;
    std::string renamedTitle;
    std::uint8_t acceptRoomMessages = 1;
};
