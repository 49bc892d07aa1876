/*
 * Motions for the sample figures: a choreography poses the body at any
 * beat (turns of each bone about the figure's own axes at the bind pose, in
 * degrees, and a shift of the pelvis), and is sampled into rotation and
 * position keys for one sex's skeleton. Turns are about the parent's axes as
 * they stood at the bind pose, so "raise the left arm sideways" is a turn
 * about z whatever the bone's own frame, and a child turns with its parent.
 * Every track also keeps its bone's offset from the parent, so a pose never
 * pulls a bone to its parent's joint.
 *
 * The dances fill their whole motion with two beats, the length of a move
 * of the sample dance scripts, so a dancer steps on the beat at any tempo.
 * Group motions run at the engine's 30 units a second with a beat of 16
 * units (about 112 beats a minute); walks loop every 24 units, two steps.
 */
#pragma once

#include "tools/modelgen/Figure.h"
#include "tools/modelgen/ModelWriter.h"

#include <functional>
#include <string>

namespace modelgen::figure {

struct Pose {
    D3DXVECTOR3 turn[kBoneCount] = {};  // degrees about x (forward), y (twist), z (sideways)
    D3DXVECTOR3 shift{0, 0, 0};         // the pelvis, in model units
};

struct Choreography {
    float length;         // motion time units
    float unitsPerBeat;
    float keyStep;        // time units between keys
    std::function<void(float beat, Pose& pose)> move;
};

MotionDesc SampleFigureMotion(const Skeleton& skeleton, const Choreography& choreography);

// The sample dances 1 to 3 (the moves of the dance scripts), of lengths 90,
// 60 and 36.
Choreography SampleDance(int dance, bool man);
// The motion a motion library file name stands for: rests, waits, walks,
// wins, losses, emotes and dances, chosen by the name's words and number.
// The wins and losses (the ends of a song, a duel or a lesson) and the
// lessons' greeting and demonstration are played once: they move for about
// five beats and hold their last pose. The tutorial choice's previews
// ("dance9000" to "dance9003") are routines of eight beats that loop. The
// duel's and the couple game's groups name motions of their own: the
// duel's challenge and answer, its wins and losses, the couple game's
// happy and sad ends, its opening and photograph poses (held still), and
// the forfeits of a dressed loser with the shiver it idles with.
Choreography GroupMotion(const std::string& fileName, bool man);

}  // namespace modelgen::figure
