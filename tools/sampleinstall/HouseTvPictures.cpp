#include "tools/sampleinstall/HouseDlgPictures.h"

std::vector<SamplePicture> HouseTvDlgPictures()
{
    return {};
}
