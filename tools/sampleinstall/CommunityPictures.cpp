// The community square is drawn in 3D by its stage; its layout keeps only
// invisible hot areas over the buildings, which take one clear picture.
#include "tools/sampleinstall/CommunityPictures.h"

#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

bool WriteCommunityPictures(const std::filesystem::path& datas)
{
    return WritePictureFolder(datas, "StateCommunity", {{"empty.an", parts::One(parts::Clear(8, 8))}});
}
