#include "tools/sampleinstall/HouseDlgPictures.h"

std::vector<SamplePicture> HouseComputerDlgPictures()
{
    return {};
}
