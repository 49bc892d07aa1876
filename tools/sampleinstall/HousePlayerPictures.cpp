#include "tools/sampleinstall/HouseDlgPictures.h"

std::vector<SamplePicture> HousePlayerDlgPictures()
{
    return {};
}
