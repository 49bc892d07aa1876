#include "tools/sampleinstall/HouseDlgPictures.h"

std::vector<SamplePicture> HouseCabinetDlgPictures()
{
    return {};
}
