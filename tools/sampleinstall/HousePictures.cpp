#include "tools/sampleinstall/HousePictures.h"

#include "tools/sampleinstall/SamplePictures.h"

bool WriteHousePictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "MyHouse", {});
}
