#include "tools/sampleinstall/MerryDlgPictures.h"

#include "tools/sampleinstall/SamplePictures.h"

bool WriteMerryDlgPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "MerryDlg", {});
}
