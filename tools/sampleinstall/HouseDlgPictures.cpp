#include "tools/sampleinstall/HouseDlgPictures.h"

#include <set>
#include <string>

bool WriteHouseDlgPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> all;
    std::set<std::string> names;
    bool unique = true;
    for (auto* set : {&HouseCabinetDlgPictures, &HouseComputerDlgPictures, &HousePlayerDlgPictures, &HouseTvDlgPictures})
        for (SamplePicture& picture : (*set)()) {
            // Two dialogs drawing a picture of one name would silently show
            // one of them in both; the folder is refused instead.
            unique = names.insert(picture.name).second && unique;
            all.push_back(std::move(picture));
        }
    return unique && WritePictureFolder(datas, "MyHouseDlg", all);
}
