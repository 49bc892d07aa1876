#include "tools/sampleinstall/GamingDlgPictures.h"

#include "tools/sampleinstall/SamplePictures.h"

bool WriteGamingDlgPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "GamingDlg", {});
}
