// The chart test's chooser lists the charts of a folder: the regular files
// ending in ".gn" in any case, in name order without regard to case; not
// folders, other files or a missing folder.
#if TARNWICK_DEV_SCREENS

#include "State/NoteFileDlg.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using testing_support::WriteFileBytes;

namespace {

class NoteFileDlgTest : public TempDirTest {};

TEST_F(NoteFileDlgTest, ListsTheFoldersChartsInNameOrder)
{
    std::filesystem::create_directories("music/folder.gn");
    for (const char* name : {"vykm1.gn", "Dense.GN", "alpha.Gn", "song.ogg", "gn", ".gn", "notes.gnx", "b.gn.bak"})
        WriteFileBytes(std::filesystem::path("music") / name, "x");
    EXPECT_EQ(CNoteFileDlg::ListCharts("music"), (std::vector<std::string>{"alpha.Gn", "Dense.GN", "vykm1.gn"}));
}

TEST_F(NoteFileDlgTest, AMissingOrEmptyFolderListsNothing)
{
    EXPECT_TRUE(CNoteFileDlg::ListCharts("music").empty());
    std::filesystem::create_directories("music");
    EXPECT_TRUE(CNoteFileDlg::ListCharts("music").empty());
}

} // namespace

#endif
