/*
 * Picks a GBK sentence by the kind of load result and sets the file's name between its two fixed
 * halves.
 */
#include "Note/NoteLoadText.h"

namespace {

// "找不到" and "文件."
constexpr const char* kMissingBefore = "\xD5\xD2\xB2\xBB\xB5\xBD";
constexpr const char* kMissingAfter = "\xCE\xC4\xBC\xFE.";
// "读取音符文件失败,请删除音乐文件夹里的" and "文件之后重新下载."
constexpr const char* kDamagedBefore = "\xB6\xC1\xC8\xA1\xD2\xF4\xB7\xFB\xCE\xC4\xBC\xFE\xCA\xA7\xB0\xDC,"
                                       "\xC7\xEB\xC9\xBE\xB3\xFD\xD2\xF4\xC0\xD6\xCE\xC4\xBC\xFE\xBC\xD0\xC0\xEF\xB5\xC4";
constexpr const char* kDamagedAfter = "\xCE\xC4\xBC\xFE\xD6\xAE\xBA\xF3\xD6\xD8\xD0\xC2\xCF\xC2\xD4\xD8.";

} // namespace

std::string NoteLoadText(const NoteLoadResult& result, std::string_view file)
{
    switch (result.GetKind()) {
    case NoteLoadKind::kLoaded: return {};
    case NoteLoadKind::kMissing: return kMissingBefore + std::string(file) + kMissingAfter;
    // Each kind other than loaded and missing lands here, so a kind added later gets the
    // damaged-file text too.
    default: return kDamagedBefore + std::string(file) + kDamagedAfter;
    }
}
