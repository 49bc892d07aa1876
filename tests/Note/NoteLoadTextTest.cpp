// What the screens say of a chart that did not load: a missing file (or a
// name too long to open) is named as not found, every other failure asks for
// the file to be deleted and downloaded again; a loaded chart says nothing.
#include "Note/NoteLoadText.h"

#include <gtest/gtest.h>

namespace {

NoteLoadResult Failed(NoteLoadError error)
{
    NoteLoadResult result;
    result.error = error;
    return result;
}

// "找不到" vy.gn "文件."
const std::string kMissing = "\xD5\xD2\xB2\xBB\xB5\xBD" "vy.gn" "\xCE\xC4\xBC\xFE.";
// "读取音符文件失败,请删除音乐文件夹里的" vy.gn "文件之后重新下载."
const std::string kDamaged = "\xB6\xC1\xC8\xA1\xD2\xF4\xB7\xFB\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC,"
                             "\xC7\xEB\xC9\xBE\xB3\xFD\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xBC\xD0\xC0\xEF\xB5\xC4"
                             "vy.gn"
                             "\xCE\xC4\xBC\xFE\xD6\xAE\xBA\xF3\xD6\xD8\xD0\xC2\xCF\xC2\xD4\xD8.";

TEST(NoteLoadTextTest, AMissingFileIsNamedAndAnyOtherFailureAsksForANewDownload)
{
    EXPECT_EQ(NoteLoadText(NoteLoadResult{}, "vy.gn"), "");
    EXPECT_EQ(NoteLoadText(Failed(NoteLoadError::kNoFile), "vy.gn"), kMissing);
    EXPECT_EQ(NoteLoadText(Failed(NoteLoadError::kNameTooLong), "vy.gn"), kMissing);
    for (const NoteLoadError error :
         {NoteLoadError::kHeaderMismatch, NoteLoadError::kHeaderCrc, NoteLoadError::kBodyCrc,
          NoteLoadError::kSongMismatch, NoteLoadError::kBadTag, NoteLoadError::kTooManyBars, NoteLoadError::kBadTempo,
          NoteLoadError::kBadRecord, NoteLoadError::kBadNoteCount})
        EXPECT_EQ(NoteLoadText(Failed(error), "vy.gn"), kDamaged) << int(error);
}

} // namespace
