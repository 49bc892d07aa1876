// The result window's sounds in the sample installation: each where the
// sound table looks for it, short enough to sit over the replayed song,
// heard and not clipped.
#include "platform/AudioDecoder.h"
#include "sound/SoundMgr.h"
#include "tests/support/SampleInstallSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

TEST(SampleResultSoundsTest, TheResultWindowsSoundsAreWhereTheSoundTableLooks)
{
    // A rank, the experience, the banner, a match prize, a level gained.
    for (const int effect : {20, 21, 22, 23, 36}) {
        std::string name = CSoundMgr::EffectName(effect);
        std::replace(name.begin(), name.end(), '\\', '/');
        const auto pcm = platform::DecodeWholeFile((testing_support::BuiltProgram("install") / name).string());
        ASSERT_NE(pcm, nullptr) << name;
        const double seconds = double(pcm->FrameCount()) / pcm->rate;
        EXPECT_GE(seconds, 0.2) << name;
        EXPECT_LE(seconds, 1.5) << name;
        float peak = 0;
        for (const float sample : pcm->frames)
            peak = std::max(peak, std::abs(sample));
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LT(peak, 1.0f) << name;
    }
}
