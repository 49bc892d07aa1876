// Writes the generated part of the sample installation: the files that go
// into the "Datas" archive (pictures drawn here, picture folder tables, the
// sample figures with their items, textures and the dress table, the
// motions of the motion library and three dances, camera lists and paths). The
// packing into the archive and the installation's own files are the build's
// next steps (see this folder's CMakeLists.txt).
#include "platform/ByteIO.h"
#include "platform/FileSystem.h"
#include "platform/Gbk.h"
#include "platform/Image.h"
#include "tools/sampleinstall/BubblePictures.h"
#include "tools/sampleinstall/AvatarSample.h"
#include "tools/sampleinstall/CommunityPictures.h"
#include "tools/sampleinstall/DanceScriptWriter.h"
#include "tools/sampleinstall/EmotePictures.h"
#include "tools/sampleinstall/FamilyDlgPictures.h"
#include "tools/sampleinstall/GamingDlgPictures.h"
#include "tools/sampleinstall/HouseDlgPictures.h"
#include "tools/sampleinstall/HousePictures.h"
#include "tools/sampleinstall/MerryDlgPictures.h"
#include "tools/sampleinstall/GameplayCameras.h"
#include "tools/sampleinstall/GameplayPictures.h"
#include "tools/sampleinstall/InviteDlgPictures.h"
#include "tools/sampleinstall/ItemDlgPictures.h"
#include "tools/sampleinstall/LobbyDlgPictures.h"
#include "tools/sampleinstall/LobbyPictures.h"
#include "tools/sampleinstall/MailPictures.h"
#include "tools/sampleinstall/NewPlayerPictures.h"
#include "tools/sampleinstall/OptionPictures.h"
#include "tools/sampleinstall/ProfilePictures.h"
#include "tools/sampleinstall/RoomPictures.h"
#include "tools/sampleinstall/SamplePictures.h"
#include "tools/sampleinstall/ShopDlgPictures.h"
#include "tools/sampleinstall/ShopPictures.h"
#include "tools/sampleinstall/ReplayPictures.h"
#include "tools/sampleinstall/StatisticPictures.h"
#include "tools/sampleinstall/TeachingPictures.h"
#include "tools/sampleinstall/TwirletJukeboxPictures.h"
#include "tools/sampleinstall/TwirletOptionPictures.h"
#include "tools/sampleinstall/TwirletPictures.h"
#include "tools/sampleinstall/TwirletWardrobePictures.h"
#include "tools/sampleinstall/WheelPhotoPictures.h"
#include "tools/sampleinstall/WriteOutput.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Text(const char* text) { return {text, text + std::strlen(text)}; }

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    return WriteOutput("mksample", path, bytes);
}

// The start-up picture: a dark stage with a ring of coloured lights.
platform::Image DrawLogo()
{
    platform::Image image;
    image.width = 800;
    image.height = 600;
    image.pixels.resize(800 * 600);
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            const double dx = (double(x) - 400.0) / 400.0;
            const double dy = (double(y) - 300.0) / 300.0;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double angle = std::atan2(dy, dx);
            double red = 16 + 24 * (1 - r), green = 12 + 16 * (1 - r), blue = 40 + 60 * (1 - r);
            const double ring = std::exp(-std::pow((r - 0.55) * 18.0, 2.0));
            red += ring * (127 + 127 * std::cos(angle * 3));
            green += ring * (127 + 127 * std::cos(angle * 3 + 2.1));
            blue += ring * (127 + 127 * std::cos(angle * 3 + 4.2));
            const auto clamp = [](double v) { return std::uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            image.pixels[std::size_t(y) * 800 + x] =
                0xFF000000u | clamp(red) << 16 | clamp(green) << 8 | clamp(blue);
        }
    }
    return image;
}

// The picture folders that start-up loads; each holds its three tables.
const char* const kCommonPictureFolders[] = {
    "expressions", "lobbydlg", "logindlg", "maildlg", "itemdlg", "tips", "Item2D_Pack", "Item2D_PackUse",
    "Emblem", "PlayerInformationDlg", "OptionDlg", "MatchItems",
};

} // namespace

// What the avatar viewer of developer builds shows: the default parts it
// dresses a new figure in (copies of the base items) in the archive, and its
// part list, a loose file of the installation ("datas\dress.txt" on disk,
// apart from the archive's dress table), naming the sample items of both
// sexes by gender and part words.
bool WriteViewerParts(const std::filesystem::path& stage)
{
    const std::filesystem::path folder = stage / "Datas" / "Avatar";
    const struct {
        const char* base; // the base item's suffix
        const char* viewer;
        const char* part;
    } slots[] = {
        {"face", "head", "head"}, {"hair", "hair", "hair"},   {"coat", "upper", "body"},
        {"pant", "under", "leg"}, {"hand", "glove", "hand"}, {"shoes", "foot", "foot"},
    };
    bool ok = true;
    std::string list;
    for (int man : {1, 0}) {
        for (int slot = 0; slot < 6; ++slot) {
            const std::string base = std::to_string((man ? 900001 : 900007) + slot) + (man ? "_man_" : "_woman_") +
                                     slots[slot].base + ".msh";
            const std::string copy = std::string(man ? "m" : "w") + "0007_" + slots[slot].viewer + ".msh";
            std::error_code error;
            std::filesystem::copy_file(folder / base, folder / copy, std::filesystem::copy_options::overwrite_existing,
                                       error);
            ok = ok && !error;
            list += copy + (man ? " boy " : " girl ") + slots[slot].part + " 0\r\n";
        }
        for (const char* item : {"hair", "coat", "pant", "hand", "shoes"}) {
            const std::string part = std::string(item) == "coat"   ? "body"
                                     : std::string(item) == "pant" ? "leg"
                                     : std::string(item) == "shoes" ? "foot"
                                                                    : item;
            list += std::string("sample_") + (man ? "man_" : "woman_") + item + ".msh" + (man ? " boy " : " girl ") +
                    part + " 0\r\n";
        }
    }
    return ok && WriteFile(stage / "loose" / "datas" / "dress.txt", Text(list.c_str()));
}


// Two short dance scripts of six and seven bars that the dancer tests play
// (the songs' own scripts come with the songs, MakeSongs.cpp), and the burst
// dances a dancer draws from: six easy, eight normal and eight hard, each
// faster than the level before; the n-th of a level has n sections, so that
// which one a dancer took can be told.
bool WriteSampleDanceScripts(const std::filesystem::path& datas)
{
    bool ok = WriteFile(datas / "Dance" / "sample01.dps", WriteDanceScript(120, 6)) &&
              WriteFile(datas / "Dance" / "sample02.dps", WriteDanceScript(140, 7));
    const struct {
        const char* level;
        int count;
        float bpm;
    } bursts[] = {{"E", 6, 100}, {"N", 8, 130}, {"H", 8, 160}};
    for (const auto& b : bursts)
        for (int n = 1; n <= b.count && ok; ++n)
            ok = WriteFile(datas / "Dance" / (std::string("breaking_") + b.level + "_" + std::to_string(n) + ".dps"),
                           WriteDanceScript(b.bpm, n));
    return ok;
}

bool WritePictureFolder(const std::filesystem::path& datas, const std::string& folder,
                        const std::vector<SamplePicture>& pictures)
{
    // The tables name the pictures by their archive path ("A\B\pic0.png");
    // on disk each part of the folder is a directory.
    std::filesystem::path dir = datas / "UI";
    for (std::size_t start = 0; start <= folder.size();) {
        const std::size_t end = std::min(folder.find('\\', start), folder.size());
        dir /= folder.substr(start, end - start);
        start = end + 1;
    }
    ByteWriter pid, ani, ann;
    const auto field = [](ByteWriter& w, const std::string& text) {
        std::vector<std::uint8_t> bytes(260, 0);
        std::copy(text.begin(), text.end(), bytes.begin());
        w.WriteBytes(bytes.data(), bytes.size());
    };
    bool ok = true;
    std::uint32_t index = 0;
    for (const SamplePicture& picture : pictures) {
        field(ani, folder + "\\" + picture.name);
        ani.WriteU32(std::uint32_t(ann.Size()));
        ani.WriteU32(std::uint32_t(picture.frames.size()));
        for (const platform::Image& frame : picture.frames) {
            const std::string file = "pic" + std::to_string(index) + ".png";
            field(pid, folder + "\\" + file);
            ok = ok && WriteFile(dir / file, platform::EncodePng(frame));
            ann.WriteU32(index++);
        }
    }
    return ok && WriteFile(dir / "pid.dat", pid.Take()) && WriteFile(dir / "ani.dat", ani.Take()) &&
           WriteFile(dir / "ann.dat", ann.Take());
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, double t)
{
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double x = double((a >> shift) & 0xFF) * (1 - t) + double((b >> shift) & 0xFF) * t;
        out |= std::uint32_t(x + 0.5) << shift;
    }
    return out;
}

platform::Image Panel(std::uint32_t w, std::uint32_t h, std::uint32_t top, std::uint32_t bottom, std::uint32_t edge,
                      std::uint32_t radius, std::uint32_t band)
{
    platform::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(std::size_t(w) * h, 0);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            // Distance outside the rounded rectangle's inner edge.
            const double cx = x < radius ? double(radius - x) : x >= w - radius ? double(x - (w - radius - 1)) : 0;
            const double cy = y < radius ? double(radius - y) : y >= h - radius ? double(y - (h - radius - 1)) : 0;
            const double d = std::sqrt(cx * cx + cy * cy);
            if (d > double(radius))
                continue;
            std::uint32_t colour = Mix(top, bottom, double(y) / double(h - 1));
            if (y < band)
                colour = Mix(colour, 0xFFFFFFFFu, 0.18 * (1 - double(y) / double(band)));
            if (d > double(radius) - 2.0 || (cx == 0 && cy == 0 && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2)))
                colour = edge;
            image.pixels[std::size_t(y) * w + x] = colour;
        }
    }
    return image;
}

// The message box and the quit dialog: their panels, buttons, the tray under
// the buttons and the screen shade under dialogs.
bool WriteLoginDlgPictures(const std::filesystem::path& datas)
{
    platform::Image shade;
    shade.width = shade.height = 8;
    shade.pixels.assign(64, 0x80000000u);
    const auto button = [](std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
        return std::vector<platform::Image>{Panel(80, 26, top, bottom, edge, 8, 10)};
    };
    return WritePictureFolder(
        datas, "logindlg",
        {{"bg.an", {shade}},
         {"NoticePanel.an", {Panel(320, 180, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28)}},
         {"ItemPanel.an", {Panel(320, 180, 0xF0785A20u, 0xF0302008u, 0xFFF0D070u, 12, 28)}},
         {"QuitPanel.an", {Panel(300, 150, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28)}},
         {"BtnNormal.an", button(0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu)},
         {"BtnHover.an", button(0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu)},
         {"BtnPushed.an", button(0xFF284C9Cu, 0xFF3C64C0u, 0xFF80A0E0u)},
         {"BtnGray.an", button(0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)},
         {"BtnTray.an", {Panel(280, 34, 0x60000000u, 0x60101020u, 0x80405080u, 10, 0)}}});
}

// The shop's item descriptions: "proifo.idx" lists the item ids, "proifo.dat"
// holds one 128-byte text for each, in the same order.
bool WriteSampleDescriptions(const std::filesystem::path& datas)
{
    const struct {
        std::uint32_t id;
        const char* text;
    } descriptions[] = {
        {959, "根根竖起的刺猬头，走到哪里都是焦点。"},
        {960, "街头风格的夹克，跳舞时随风摆动。"},
        {962, "经典帆布鞋，轻便又耐穿。"},
        {964, "清凉的吊带衫，夏日舞池必备。"},
        {968, "纯白的连衣裙，像花一样绽放。"},
        {1450, "黑色皮衣，酷到没朋友。"},
        {1455, "缀满星星的外套，夜里会发光。"},
        {1464, "红色旗袍，节日里最喜庆的打扮。"},
        {100000, "在频道里大声喊话，所有人都能听到。"},
        {100001, "使用后本局获得的经验加倍。"},
        {100002, "吃下一颗，经验多一些。"},
        {100020, "吃下后身材更加苗条。"},
        {100050, "在所有频道挂出一条告白横幅。"},
        {100052, "寄给好友的婚礼请柬。"},
        {100060, "使用后跳舞的积分加倍，取下后即消失。"},
        {100070, "让你说的话换上缤纷的颜色。"},
        {100141, "找出一位玩家此刻身在哪个频道。"},
        {100500, "在所有频道挂出一条召集横幅。"},
        {100725, "寄给好友的生日贺卡。"},
        {100759, "用上这种信纸，写出的信更漂亮。"},
        {300001, "夹克、牛仔裤和帆布鞋的街头套装。"},
        {550001, "连衣裙、短裙和运动鞋的甜美套装。"},
    };
    ByteWriter index, texts;
    index.WriteU32(std::uint32_t(std::size(descriptions)));
    for (const auto& d : descriptions) {
        index.WriteU32(d.id);
        texts.WriteFixedString(gbk::FromUtf8(d.text), 128);
    }
    return WriteFile(datas / "proifo.idx", index.Bytes()) && WriteFile(datas / "proifo.dat", texts.Bytes());
}

// The test dialogs of the list controls, scroll bars, combo box and tabs
// ("ControlsDlg\*.xml"): their panels, bars, handles, rows and tabs.
// The tooltips' grounds, one for each tip layout's size ("Tips\*.xml"):
// a pale slip with a dark rim, so that the tip's black text reads over any
// pane it opens on.
bool WriteTipPictures(const std::filesystem::path& datas)
{
    std::vector<SamplePicture> tips;
    for (const auto& [w, h] : {std::pair{80u, 20u}, {150u, 20u}, {200u, 52u}, {240u, 20u}})
        tips.push_back({"TipBack" + std::to_string(w) + "x" + std::to_string(h) + ".an",
                        {Filled(w, h, 0xFFFFF8DCu, 0xFF705838u)}});
    return WritePictureFolder(datas, "tips", tips);
}

bool WriteControlsDlgPictures(const std::filesystem::path& datas)
{
    const auto one = [](platform::Image image) { return std::vector<platform::Image>{std::move(image)}; };
    const auto knob = [&](std::uint32_t w, std::uint32_t h) {
        return one(Panel(w, h, 0xFFF0C060u, 0xFFC08020u, 0xFFFFF0C0u, 4, 0));
    };
    const auto arrow = [&](std::uint32_t w, std::uint32_t h) {
        return one(Panel(w, h, 0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu, 4, 0));
    };
    // A 12 x 12 icon of the cells: a coloured disc.
    platform::Image icon;
    icon.width = icon.height = 12;
    icon.pixels.assign(144, 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if ((x - 6) * (x - 6) + (y - 6) * (y - 6) <= 30)
                icon.pixels[std::size_t(y * 12 + x)] = x + y < 10 ? 0xFFFFE080u : 0xFFE04040u;
    return WritePictureFolder(
        datas, "ControlsDlg",
        {{"Panel.an", one(Panel(400, 300, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28))},
         {"ListBg.an", one(Panel(300, 220, 0xF0182848u, 0xF0101830u, 0xFF6080C0u, 6, 0))},
         {"BarV.an", one(Panel(16, 200, 0xFF203050u, 0xFF304870u, 0xFF6080C0u, 4, 0))},
         {"BarH.an", one(Panel(200, 16, 0xFF203050u, 0xFF304870u, 0xFF6080C0u, 4, 0))},
         {"Up.an", arrow(16, 14)},
         {"Down.an", arrow(16, 14)},
         {"Left.an", arrow(14, 16)},
         {"Right.an", arrow(14, 16)},
         {"HandleV.an", knob(16, 30)},
         {"HandleH.an", knob(30, 16)},
         {"Slider.an", one(Panel(200, 8, 0xFF203050u, 0xFF304870u, 0xFF6080C0u, 3, 0))},
         {"Knob.an", knob(12, 20)},
         {"Cell.an", one(icon)},
         {"RowLight.an", one(Panel(280, 20, 0xC0806020u, 0xC0604010u, 0xFFF0D070u, 4, 0))},
         {"Box.an", one(Panel(140, 22, 0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu, 6, 0))},
         // The drop-down's rows are drawn in its column's black.
         {"Drop.an", one(Panel(140, 120, 0xF0E8F0FFu, 0xF0C0D0F0u, 0xFF6080C0u, 4, 0))},
         {"DropLight.an", one(Panel(124, 20, 0xFFF0C060u, 0xFFD0A040u, 0xFFFFF0C0u, 4, 0))},
         {"TabOff.an", one(Panel(64, 22, 0xFF385080u, 0xFF203050u, 0xFF6080C0u, 6, 8))},
         {"TabOn.an", one(Panel(64, 22, 0xFFF0C060u, 0xFFC08020u, 0xFFFFF0C0u, 6, 8))},
         {"Page.an", one(Panel(340, 180, 0xF0304878u, 0xF0182848u, 0xFF8CA8E8u, 8, 0))}});
}

platform::Image Filled(std::uint32_t w, std::uint32_t h, std::uint32_t fill, std::uint32_t edge)
{
    platform::Image image;
    image.width = w;
    image.height = h;
    image.pixels.assign(std::size_t(w) * h, fill);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x + 1 == w || y + 1 == h)
                image.pixels[std::size_t(y) * w + x] = edge;
    return image;
}

// Seven-segment digits 0 to 9, 12 by 18.
std::vector<platform::Image> DigitPictures()
{
    static const char* const kSegments[10] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                                              "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    std::vector<platform::Image> frames;
    for (const char* segments : kSegments) {
        platform::Image img = Filled(12, 18, 0xFF101010, 0xFF101010);
        const auto fill = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
            for (std::uint32_t y = y0; y < y1; ++y)
                for (std::uint32_t x = x0; x < x1; ++x)
                    img.pixels[y * 12 + x] = 0xFFFFD040;
        };
        for (const char* c = segments; *c; ++c) {
            switch (*c) {
            case 'a': fill(3, 1, 9, 3); break;
            case 'b': fill(9, 3, 11, 8); break;
            case 'c': fill(9, 10, 11, 15); break;
            case 'd': fill(3, 15, 9, 17); break;
            case 'e': fill(1, 10, 3, 15); break;
            case 'f': fill(1, 3, 3, 8); break;
            default: fill(3, 8, 9, 10); break;
            }
        }
        frames.push_back(img);
    }
    return frames;
}

// The pictures of the sample controls screen "Samples\Controls.xml" (edit
// boxes, number labels, progress bars, a pop-up menu) and of the notice
// board "Samples\Board.xml" (a web page beside a bubble stack, whose
// bubbles are the rooms').
bool WriteSampleControls(const std::filesystem::path& datas)
{
    platform::Image fore = Filled(200, 16, 0, 0);
    for (std::uint32_t y = 0; y < 16; ++y)
        for (std::uint32_t x = 0; x < 200; ++x)
            fore.pixels[y * 200 + x] = 0xFF000000u | (40 + x) << 16 | (220 - x) << 8 | 0x40u;
    const std::vector<SamplePicture> controls = {
        {"back.an", {Filled(400, 300, 0xFF283848, 0xFF8090A0)}},
        {"board.an", {Filled(560, 360, 0xFF302838, 0xFFA090B0)}},
        {"edit.an", {Filled(200, 22, 0xFFF4F4F4, 0xFF808080)}},
        {"digits.an", DigitPictures()},
        {"bar_fore.an", {fore}},
        {"bar_back.an", {Filled(200, 16, 0xFF303030, 0xFF909090)}},
        {"menu.an", {Filled(100, 70, 0xFF404858, 0xFFC0C0C0)}},
        {"item.an", {Filled(90, 20, 0xFF505868, 0xFF505868)}},
        {"item_hover.an", {Filled(90, 20, 0xFF7080A0, 0xFFFFFFFF)}},
    };
    return WritePictureFolder(datas, "Samples", controls);
}

// The login screen ("Login\QelLogin.xml"): a night stage behind the form
// (a floor of lit tiles under two spotlight beams), the form's panel, its
// fields, buttons, the remember box, the logo and the seasonal picture.
bool WriteLoginScreenPictures(const std::filesystem::path& datas)
{
    const auto one = [](platform::Image image) { return std::vector<platform::Image>{std::move(image)}; };
    platform::Image back;
    back.width = 800;
    back.height = 600;
    back.pixels.assign(800u * 600u, 0);
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            std::uint32_t c = Mix(0xFF0A0620u, 0xFF3A1458u, double(y) / 599.0);
            // Two beams from the top corners that cross over the floor.
            for (const double from : {120.0, 680.0}) {
                const double centre = from + (400.0 - from) * double(y) / 600.0;
                const double width = 30.0 + double(y) * 0.25;
                const double d = std::abs(double(x) - centre) / width;
                if (d < 1.0)
                    c = Mix(c, 0xFFFFE8B0u, 0.28 * (1.0 - d) * (1.0 - double(y) / 900.0));
            }
            if (y >= 440) {
                // Floor tiles in perspective, each a little lit in turn.
                const double depth = double(y - 440) / 160.0;
                const double u = (double(x) - 400.0) / (0.4 + depth) / 60.0;
                const int row = int(depth * 6.0), col = int(std::floor(u));
                const std::uint32_t tile = (row + col) % 3 == 0 ? 0xFF6A2C9Au : (row + col) % 3 == 1 ? 0xFF2A3C8Au : 0xFF1C1440u;
                c = Mix(c, tile, 0.55 + 0.3 * depth);
                if (std::abs(u - std::round(u)) < 0.03 || std::fmod(depth * 6.0, 1.0) < 0.06)
                    c = Mix(c, 0xFFD0B0FFu, 0.5);
            }
            // A few stars in the sky.
            if (y < 300 && ((x * 7919u + y * 104729u) % 2111u) == 0)
                c = 0xFFFFFFFFu;
            back.pixels[std::size_t(y) * 800 + x] = c;
        }
    }
    // The logo: a ring of notes round a star, in gold.
    platform::Image logo;
    logo.width = 220;
    logo.height = 120;
    logo.pixels.assign(220u * 120u, 0);
    for (std::uint32_t y = 0; y < 120; ++y) {
        for (std::uint32_t x = 0; x < 220; ++x) {
            const double dx = (double(x) - 110.0) / 100.0, dy = (double(y) - 60.0) / 50.0;
            const double r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
            const double star = 0.45 + 0.2 * std::cos(5.0 * a);
            std::uint32_t c = 0;
            if (r < star * 0.9)
                c = Mix(0xFFFFF0A0u, 0xFFF0A020u, r / star);
            else if (std::abs(r - 0.92) < 0.05)
                c = Mix(0xFFFF80D0u, 0xFF80C0FFu, (a + 3.1416) / 6.2832);
            logo.pixels[std::size_t(y) * 220 + x] = c;
        }
    }
    platform::Image plainLogo = logo;
    for (std::uint32_t& p : plainLogo.pixels)
        if (p != 0)
            p = Mix(p, 0xFFC0C0D0u, 0.6);
    platform::Image xmas = Panel(120, 40, 0xFFD02030u, 0xFF801018u, 0xFFFFFFFFu, 10, 12);
    const auto button = [&](std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
        return one(Panel(96, 30, top, bottom, edge, 10, 12));
    };
    // The remember box: empty, and with a tick.
    const auto box = [](bool ticked) {
        platform::Image b = Filled(16, 16, 0xFFF4F0FFu, 0xFF6040A0u);
        if (ticked)
            for (int i = 0; i < 10; ++i) {
                const int x = 3 + i, y = i < 4 ? 8 + i : 11 - (i - 3);
                for (int t = 0; t < 2; ++t)
                    b.pixels[std::size_t(y + t) * 16 + std::size_t(x)] = 0xFF30A040u;
            }
        return b;
    };
    return WritePictureFolder(
        datas, "Login",
        {{"LoginBack.an", one(back)},
         {"LoginPanel.an", one(Panel(340, 230, 0xE8302060u, 0xE8140C30u, 0xFFC8A0FFu, 16, 34))},
         {"Field.an", one(Panel(180, 24, 0xFFFFFFFFu, 0xFFE8E4F4u, 0xFF7050B0u, 6, 0))},
         {"BtnNormal.an", button(0xFFB050E0u, 0xFF6A2CA0u, 0xFFE8C8FFu)},
         {"BtnHover.an", button(0xFFD070FFu, 0xFF8840C0u, 0xFFFFFFFFu)},
         {"BtnPushed.an", button(0xFF6A2CA0u, 0xFF9040C8u, 0xFFC0A0E0u)},
         {"BtnGray.an", button(0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)},
         {"BoxOff.an", one(box(false))},
         {"BoxOn.an", one(box(true))},
         {"Logo.an", one(logo)},
         {"LogoNormal.an", one(plainLogo)},
         {"Xmas.an", one(xmas)}});
}

// The web-page screen ("StateWeb\StateWeb.xml"): a stage of soft coloured
// lights behind two framed panels, the blue one of the plain pages and the
// gold one of the match entry, the inset frame under each page and the two
// panels' buttons.
bool WriteWebScreenPictures(const std::filesystem::path& datas)
{
    const auto one = [](platform::Image image) { return std::vector<platform::Image>{std::move(image)}; };
    platform::Image back;
    back.width = 800;
    back.height = 600;
    back.pixels.assign(800u * 600u, 0);
    // Round lights in the haze behind the panels.
    const struct {
        double x, y, r;
        std::uint32_t colour;
    } lights[] = {{90, 110, 160, 0xFF5A3CC8u}, {700, 80, 190, 0xFFC040A0u}, {420, 620, 260, 0xFF2C70D0u},
                  {760, 520, 140, 0xFFE0A040u}, {30, 520, 120, 0xFF40B0C0u}};
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            std::uint32_t c = Mix(0xFF0C1030u, 0xFF200C38u, double(y) / 599.0);
            for (const auto& light : lights) {
                const double d = std::hypot(double(x) - light.x, double(y) - light.y) / light.r;
                if (d < 1.0)
                    c = Mix(c, light.colour, 0.45 * (1.0 - d) * (1.0 - d));
            }
            // Fine diagonal streaks of light.
            if ((x + 2 * y) % 97 < 2)
                c = Mix(c, 0xFFFFFFFFu, 0.06);
            if (((x * 7919u + y * 104729u) % 1733u) == 0)
                c = Mix(c, 0xFFFFFFFFu, 0.8);
            back.pixels[std::size_t(y) * 800 + x] = c;
        }
    }
    // The page's inset: a dark well with a two-tone rim.
    const auto well = [](std::uint32_t rim, std::uint32_t inner) {
        platform::Image image = Filled(688, 432, 0xFF080A18u, rim);
        for (std::uint32_t y = 1; y + 1 < 432; ++y)
            for (std::uint32_t x = 1; x + 1 < 688; ++x)
                if (x < 4 || y < 4 || x >= 684 || y >= 428)
                    image.pixels[std::size_t(y) * 688 + x] = inner;
        return image;
    };
    const auto button = [&](std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
        return one(Panel(96, 30, top, bottom, edge, 10, 12));
    };
    return WritePictureFolder(
        datas, "StateWeb",
        {{"WebBack.an", one(back)},
         {"WebPanel.an", one(Panel(720, 540, 0xEC24306Cu, 0xEC101432u, 0xFF90B0FFu, 16, 36))},
         {"WebMatchPanel.an", one(Panel(720, 540, 0xEC5A3A14u, 0xEC22140Au, 0xFFF0C860u, 16, 36))},
         {"WebWell.an", one(well(0xFF90B0FFu, 0xFF2A3A70u))},
         {"WebMatchWell.an", one(well(0xFFF0C860u, 0xFF6A4A18u))},
         {"WebBtnNormal.an", button(0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu)},
         {"WebBtnHover.an", button(0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu)},
         {"WebBtnPushed.an", button(0xFF284C9Cu, 0xFF3C64C0u, 0xFF80A0E0u)},
         {"WebBtnGray.an", button(0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)},
         {"WebGoldNormal.an", button(0xFFE0A030u, 0xFFA06010u, 0xFFFFE0A0u)},
         {"WebGoldHover.an", button(0xFFF8C050u, 0xFFC07820u, 0xFFFFF0C8u)},
         {"WebGoldPushed.an", button(0xFFA06010u, 0xFFC88028u, 0xFFE0C080u)},
         {"WebGoldGray.an", button(0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)}});
}

// The server and channel selection ("LobbySel\QelLobbySel.xml"): a stage
// in blue and teal under a ring of lights, three glass panes, the server,
// channel and input-device boxes, the load bar, the busy marker (a pulsing
// flame in three frames), the page arrows and digits, the buttons, and
// the pictures of a keyboard and a dance mat for the chosen device.
bool WriteLobbySelPictures(const std::filesystem::path& datas)
{
    const auto one = [](platform::Image image) { return std::vector<platform::Image>{std::move(image)}; };
    const auto put = [](platform::Image& img, int x, int y, std::uint32_t c) {
        if (x >= 0 && y >= 0 && std::uint32_t(x) < img.width && std::uint32_t(y) < img.height)
            img.pixels[std::size_t(y) * img.width + std::size_t(x)] = c;
    };
    platform::Image back;
    back.width = 800;
    back.height = 600;
    back.pixels.assign(800u * 600u, 0);
    for (std::uint32_t y = 0; y < 600; ++y) {
        for (std::uint32_t x = 0; x < 800; ++x) {
            std::uint32_t c = Mix(0xFF06142Cu, 0xFF0C4660u, double(y) / 599.0);
            // A soft ring of light over the middle of the stage.
            const double dx = (double(x) - 400.0) / 380.0, dy = (double(y) - 300.0) / 200.0;
            const double ring = std::abs(std::sqrt(dx * dx + dy * dy) - 0.8);
            if (ring < 0.08)
                c = Mix(c, 0xFF60E0F0u, 0.25 * (1.0 - ring / 0.08));
            if (y >= 470) {
                const double depth = double(y - 470) / 130.0;
                const double u = (double(x) - 400.0) / (0.4 + depth) / 70.0;
                const int row = int(depth * 5.0), col = int(std::floor(u));
                const std::uint32_t tile = (row + col) % 2 == 0 ? 0xFF1C6C84u : 0xFF0E3450u;
                c = Mix(c, tile, 0.5 + 0.3 * depth);
                if (std::abs(u - std::round(u)) < 0.03 || std::fmod(depth * 5.0, 1.0) < 0.05)
                    c = Mix(c, 0xFF90FFF0u, 0.45);
            }
            if (y < 440 && ((x * 7919u + y * 104729u) % 1777u) == 0)
                c = 0xFFE0FFFFu;
            back.pixels[std::size_t(y) * 800 + x] = c;
        }
    }
    const auto pane = [](std::uint32_t w, std::uint32_t h) {
        return Panel(w, h, 0xD8183C64u, 0xD80A1A30u, 0xFF70D8F0u, 12, 30);
    };
    const auto boxes = [&](const char* stem, std::uint32_t w, std::uint32_t h, std::uint32_t radius) {
        return std::vector<SamplePicture>{
            {std::string(stem) + "Off.an", one(Panel(w, h, 0xFF24507Cu, 0xFF163456u, 0xFF4C88B8u, radius, h / 2))},
            {std::string(stem) + "Hover.an", one(Panel(w, h, 0xFF3470A0u, 0xFF204C78u, 0xFFA0E8FFu, radius, h / 2))},
            {std::string(stem) + "On.an", one(Panel(w, h, 0xFFF0B040u, 0xFFC07418u, 0xFFFFF0B0u, radius, h / 2))},
            {std::string(stem) + "Gray.an", one(Panel(w, h, 0x80304050u, 0x80203040u, 0x80506070u, radius, 0))}};
    };
    // The load bar: green for a quiet channel to red for a crowded one.
    platform::Image fore = Filled(80, 12, 0, 0);
    for (std::uint32_t y = 0; y < 12; ++y)
        for (std::uint32_t x = 0; x < 80; ++x) {
            const double t = double(x) / 79.0;
            std::uint32_t c = t < 0.5 ? Mix(0xFF40D060u, 0xFFF0E040u, t * 2) : Mix(0xFFF0E040u, 0xFFF04030u, t * 2 - 1);
            if (y < 4)
                c = Mix(c, 0xFFFFFFFFu, 0.35);
            fore.pixels[y * 80 + x] = (y == 0 || y == 11) ? 0xFF103020u : c;
        }
    // The busy marker: a flame that grows and shrinks.
    std::vector<platform::Image> flame;
    for (const double size : {0.7, 0.9, 1.1}) {
        platform::Image f = Filled(16, 16, 0, 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const double fx = (x - 7.5) / (5.0 * size), fy = (y - 10.0) / (6.0 * size);
                const double d = fy < 0 ? fx * fx + fy * fy * 0.35 : fx * fx + fy * fy * 1.6;
                if (d < 1.0)
                    put(f, x, y, Mix(0xFFFFF080u, 0xFFF03010u, std::min(1.0, d * 1.2)));
            }
        flame.push_back(f);
    }
    // The page arrows, pointing left or right.
    const auto arrow = [](bool right, std::uint32_t top, std::uint32_t bottom, std::uint32_t edge) {
        platform::Image a = Panel(28, 24, top, bottom, edge, 6, 0);
        for (int y = 6; y < 18; ++y)
            for (int i = 0; i < 8 - std::abs(y - 12) * 8 / 6; ++i) {
                const int x = right ? 10 + i : 17 - i;
                a.pixels[std::size_t(y) * 28 + std::size_t(x)] = 0xFFFFFFFFu;
            }
        return a;
    };
    // A keyboard of small keys, and a dance mat of nine squares with arrows.
    platform::Image keyboard = Panel(160, 54, 0xFF304058u, 0xFF1C2838u, 0xFF90B0D0u, 8, 0);
    for (int row = 0; row < 3; ++row)
        for (int key = 0; key < 12 - row; ++key) {
            const int x0 = 10 + row * 6 + key * 12, y0 = 8 + row * 14;
            for (int y = y0; y < y0 + 11; ++y)
                for (int x = x0; x < x0 + 10; ++x)
                    put(keyboard, x, y, y == y0 ? 0xFFFFFFFFu : 0xFFD8E0E8u);
        }
    platform::Image mat = Panel(160, 54, 0xFF503060u, 0xFF301C40u, 0xFFE0A0FFu, 8, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const int x0 = 50 + c * 20, y0 = 3 + r * 16;
            const bool arrowSquare = (r + c) % 2 == 1;
            for (int y = y0; y < y0 + 15; ++y)
                for (int x = x0; x < x0 + 19; ++x)
                    put(mat, x, y, arrowSquare ? 0xFFF060C0u : 0xFF7050A0u);
            if (!arrowSquare)
                continue;
            // A white triangle pointing away from the middle square.
            const int dx = c - 1, dy = r - 1;
            for (int t = 0; t < 5; ++t)
                for (int w = -(4 - t); w <= 4 - t; ++w) {
                    const int along = t - 2;
                    put(mat, x0 + 9 + dx * along + dy * w, y0 + 7 + dy * along + dx * w, 0xFFFFFFFFu);
                }
        }
    std::vector<SamplePicture> pictures = {
        {"LobbySelBack.an", one(back)},
        {"Title.an", one(Panel(240, 56, 0xE0205878u, 0xE00C2C48u, 0xFF90F0FFu, 16, 24))},
        {"Xmas.an", one(Panel(120, 40, 0xFFD02030u, 0xFF801018u, 0xFFFFFFFFu, 10, 12))},
        {"ServerPanel.an", one(pane(190, 460))},
        {"ChannelPanel.an", one(pane(340, 460))},
        {"InfoPanel.an", one(pane(190, 460))},
        {"WebBack.an", one(Panel(170, 250, 0xC0081828u, 0xC0102840u, 0xFF306080u, 6, 0))},
        {"BarBack.an", one(Filled(80, 12, 0xFF102030u, 0xFF406080u))},
        {"BarFore.an", one(fore)},
        {"Busy.an", flame},
        {"Digits.an", DigitPictures()},
        {"Hint.an", one(Panel(90, 20, 0xFFFFF0A0u, 0xFFF0C040u, 0xFFFFFFFFu, 6, 0))},
        {"Keyboard.an", one(keyboard)},
        {"DanceMat.an", one(mat)},
        {"LeftNormal.an", one(arrow(false, 0xFF2C6898u, 0xFF184470u, 0xFF80D0F0u))},
        {"LeftHover.an", one(arrow(false, 0xFF4088C0u, 0xFF2460A0u, 0xFFFFFFFFu))},
        {"LeftPushed.an", one(arrow(false, 0xFF184470u, 0xFF2C6898u, 0xFF60A0C0u))},
        {"LeftGray.an", one(arrow(false, 0xFF506070u, 0xFF384858u, 0xFF708090u))},
        {"RightNormal.an", one(arrow(true, 0xFF2C6898u, 0xFF184470u, 0xFF80D0F0u))},
        {"RightHover.an", one(arrow(true, 0xFF4088C0u, 0xFF2460A0u, 0xFFFFFFFFu))},
        {"RightPushed.an", one(arrow(true, 0xFF184470u, 0xFF2C6898u, 0xFF60A0C0u))},
        {"RightGray.an", one(arrow(true, 0xFF506070u, 0xFF384858u, 0xFF708090u))},
        {"BtnNormal.an", one(Panel(160, 40, 0xFF20A0C0u, 0xFF106080u, 0xFFB0F8FFu, 12, 18))},
        {"BtnHover.an", one(Panel(160, 40, 0xFF40C8E8u, 0xFF2080A0u, 0xFFFFFFFFu, 12, 18))},
        {"BtnPushed.an", one(Panel(160, 40, 0xFF106080u, 0xFF2090B0u, 0xFF90D0E0u, 12, 18))},
        {"BtnGray.an", one(Panel(160, 40, 0xFF607080u, 0xFF405060u, 0xFF8090A0u, 12, 18))},
    };
    for (auto& set : {boxes("Server", 160, 38, 10), boxes("Channel", 200, 22, 6), boxes("Mode", 76, 28, 8)})
        for (const SamplePicture& picture : set)
            pictures.push_back(picture);
    return WritePictureFolder(datas, "LobbySel", pictures);
}

// The pictures of the six background scenes ("BG\BG_*\"): each folder has
// the same shapes in its scene's colours, a sky over a stage floor, a soft
// glow, a dancer's outline, a light beam, a four-pointed spark, a sign
// board and a ribbon in two frames.
bool WriteBackgroundScenes(const std::filesystem::path& datas)
{
    struct Scene {
        const char* name;
        std::uint32_t top, bottom, accent;
    };
    const Scene scenes[] = {
        {"BG_Login", 0xFF101840u, 0xFF302068u, 0xFFFFD060u},    {"BG_LobbySel", 0xFF0C2848u, 0xFF1C7090u, 0xFF80FFE0u},
        {"BG_Lobby", 0xFF200C38u, 0xFF802868u, 0xFFFF90D0u},    {"BG_MatchLobby", 0xFF080808u, 0xFF303848u, 0xFFE0E8FFu},
        {"BG_Teaching", 0xFF183818u, 0xFF50A040u, 0xFFFFFFA0u}, {"BG_Shop", 0xFF402008u, 0xFFC06020u, 0xFFFFF0B0u},
    };
    const auto image = [](std::uint32_t w, std::uint32_t h) {
        platform::Image img;
        img.width = w;
        img.height = h;
        img.pixels.assign(std::size_t(w) * h, 0);
        return img;
    };
    const auto alpha = [](std::uint32_t colour, double a) {
        return (colour & 0x00FFFFFFu) | std::uint32_t(std::clamp(a, 0.0, 1.0) * 255 + 0.5) << 24;
    };
    bool ok = true;
    for (const Scene& s : scenes) {
        platform::Image sky = image(800, 600);
        for (std::uint32_t y = 0; y < 600; ++y)
            for (std::uint32_t x = 0; x < 800; ++x) {
                std::uint32_t c = y < 440 ? Mix(s.top, s.bottom, y / 439.0) : Mix(s.bottom, 0xFF000000u, 0.55);
                // Floor boards every 40 pixels.
                if (y >= 440 && ((x + (y - 440) / 2) % 40 == 0 || y == 440))
                    c = Mix(c, s.accent, 0.35);
                sky.pixels[std::size_t(y) * 800 + x] = c;
            }
        platform::Image glow = image(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const double d = std::sqrt((x - 31.5) * (x - 31.5) + (y - 31.5) * (y - 31.5)) / 32;
                glow.pixels[std::size_t(y) * 64 + std::size_t(x)] = alpha(s.accent, d < 1 ? (1 - d) * (1 - d) : 0);
            }
        // A round head over a body that widens into a skirt, arms raised.
        platform::Image dancer = image(48, 96);
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 48; ++x) {
                const double dx = x - 23.5;
                const bool head = dx * dx + (y - 12) * (y - 12) <= 64;
                const bool body = y >= 20 && y < 80 && std::fabs(dx) <= 4 + (y - 20) * 0.25;
                const bool arms = y >= 4 && y < 40 && std::fabs(std::fabs(dx) - (44 - y) * 0.5) < 2;
                const bool legs = y >= 80 && (std::fabs(dx - 6) < 2.5 || std::fabs(dx + 6) < 2.5);
                if (head || body || arms || legs)
                    dancer.pixels[std::size_t(y) * 48 + std::size_t(x)] = Mix(0xFF000000u, s.bottom, 0.3);
            }
        platform::Image beam = image(80, 300);
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 80; ++x) {
                const double half = 4 + y * 36.0 / 300;
                const double dx = std::fabs(x - 39.5);
                if (dx < half)
                    beam.pixels[std::size_t(y) * 80 + std::size_t(x)] =
                        alpha(s.accent, 0.55 * (1 - dx / half) * (1 - y / 330.0));
            }
        platform::Image spark = image(24, 24);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) {
                const double dx = std::fabs(x - 11.5), dy = std::fabs(y - 11.5);
                if (dx * dy < 6 && dx + dy < 12)
                    spark.pixels[std::size_t(y) * 24 + std::size_t(x)] = alpha(0xFFFFFFFFu, 1 - (dx + dy) / 12);
            }
        const platform::Image board = Panel(120, 40, Mix(s.accent, 0xFF000000u, 0.2), Mix(s.accent, 0xFF000000u, 0.6),
                                            0xFFFFFFFFu, 10, 12);
        platform::Image ribbon0 = image(160, 16), ribbon1 = image(160, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 160; ++x) {
                const double wave = 8 + 5 * std::sin(x / 12.0);
                if (std::fabs(y - wave) < 2.5)
                    ribbon0.pixels[std::size_t(y) * 160 + std::size_t(x)] = s.accent;
                if (std::fabs(y - (16 - wave)) < 2.5)
                    ribbon1.pixels[std::size_t(y) * 160 + std::size_t(x)] = s.accent;
            }
        ok = ok && WritePictureFolder(datas, std::string("BG\\") + s.name,
                                         {{"sky.an", {sky}},
                                          {"glow.an", {glow}},
                                          {"dancer.an", {dancer}},
                                          {"beam.an", {beam}},
                                          {"spark.an", {spark}},
                                          {"board.an", {board}},
                                          {"ribbon.an", {ribbon0, ribbon1}}});
    }
    return ok;
}

// The test screen of the control effects ("EffectDlg\Effects.xml"): a
// 32 x 32 checker of red and white with a blue top row, so that turns and
// flips show, and four frames, each of its own colour with a bar at its index.
bool WriteEffectDlgPictures(const std::filesystem::path& datas)
{
    platform::Image checker;
    checker.width = checker.height = 32;
    checker.pixels.assign(32 * 32, 0);
    for (std::uint32_t y = 0; y < 32; ++y)
        for (std::uint32_t x = 0; x < 32; ++x) {
            const bool odd = ((x / 8) + (y / 8)) % 2 != 0;
            checker.pixels[y * 32 + x] = y < 8 ? (odd ? 0xFF0000FFu : 0xFFFFFFFFu) : (odd ? 0xFFFF0000u : 0xFFFFFFFFu);
        }
    const std::uint32_t colours[4] = {0xFFE04040u, 0xFF40C040u, 0xFF4060E0u, 0xFFE0C020u};
    std::vector<platform::Image> frames;
    for (std::uint32_t i = 0; i < 4; ++i) {
        platform::Image frame;
        frame.width = frame.height = 32;
        frame.pixels.assign(32 * 32, colours[i]);
        for (std::uint32_t y = 0; y < 32; ++y)
            for (std::uint32_t x = i * 8; x < i * 8 + 8; ++x)
                frame.pixels[y * 32 + x] = 0xFF000000u;
        frames.push_back(std::move(frame));
    }
    return WritePictureFolder(datas, "EffectDlg", {{"checker.an", {checker}}, {"frames.an", frames}});
}

// The test screens of the labels and buttons ("LabelButtonDlg\*.xml"):
// their panels and the five button states.
// A round button of 48 x 48: its picture, a disc on a clear square, and
// the shape mask that lets only the disc take the mouse.
constexpr std::uint32_t kRoundSize = 48;
bool InRound(std::uint32_t x, std::uint32_t y)
{
    const float dx = float(x) + 0.5f - kRoundSize / 2.0f, dy = float(y) + 0.5f - kRoundSize / 2.0f;
    return dx * dx + dy * dy <= float(kRoundSize * kRoundSize) / 4;
}

platform::Image RoundPicture(std::uint32_t fill)
{
    platform::Image img{kRoundSize, kRoundSize, std::vector<std::uint32_t>(kRoundSize * kRoundSize, 0)};
    for (std::uint32_t y = 0; y < kRoundSize; ++y)
        for (std::uint32_t x = 0; x < kRoundSize; ++x)
            if (InRound(x, y))
                img.pixels[y * kRoundSize + x] = fill;
    return img;
}

std::vector<std::uint8_t> RoundMask()
{
    const std::uint32_t bits = kRoundSize * kRoundSize;
    std::vector<std::uint32_t> words((bits + 31) / 32, 0);
    for (std::uint32_t y = 0; y < kRoundSize; ++y)
        for (std::uint32_t x = 0; x < kRoundSize; ++x)
            if (InRound(x, y))
                words[(y * kRoundSize + x) / 32] |= 1u << ((y * kRoundSize + x) % 32);
    ByteWriter w;
    w.WriteU32(bits);
    w.WriteU32(std::uint32_t(words.size()));
    w.WriteU32(0);
    for (std::uint32_t word : words)
        w.WriteU32(word);
    return w.Take();
}

bool WriteLabelButtonDlgPictures(const std::filesystem::path& datas)
{
    const auto framed = [](std::uint32_t w, std::uint32_t h, std::uint32_t fill, std::uint32_t edge) {
        return std::vector<platform::Image>{Filled(w, h, fill, edge)};
    };
    return WriteFile(datas / "UI" / "LabelButtonDlg" / "round.msk", RoundMask()) &&
           WritePictureFolder(datas, "LabelButtonDlg",
                              {{"panel.an", framed(160, 30, 0xFF506070u, 0xFFA0B0C0u)},
                               {"tall.an", framed(160, 60, 0xFF506070u, 0xFFA0B0C0u)},
                               {"normal.an", framed(80, 24, 0xFF707070u, 0xFFE0E0E0u)},
                               {"hover.an", framed(80, 24, 0xFFA0A0A0u, 0xFFFFFFFFu)},
                               {"pushed.an", framed(80, 24, 0xFF303030u, 0xFF909090u)},
                               {"gray.an", framed(80, 24, 0xFF604040u, 0xFF806060u)},
                               {"focus.an", framed(80, 24, 0xFF3040A0u, 0xFFFFFF00u)},
                               {"round.an", {RoundPicture(0xFF40A060u)}},
                               {"roundhover.an", {RoundPicture(0xFF70D090u)}},
                               {"roundpushed.an", {RoundPicture(0xFF205030u)}}}) &&
           WriteEffectDlgPictures(datas);
}

// The chart test ("QelGamePlay.xml", its pictures in "GamePlay\"): the side
// panel beside the note field, the four lane keys as arrows in the lanes'
// order, the load and the play buttons; and its chart chooser
// ("NoteFileDlg\NoteFileDlg.xml"): the panel, the list with its bar and
// the chosen row's light, and the buttons.
bool WriteChartTestPictures(const std::filesystem::path& datas)
{
    const auto one = [](platform::Image image) { return std::vector<platform::Image>{std::move(image)}; };
    // A key of `size` with a white arrow pointing left, down, up or right.
    const auto arrowKey = [](std::uint32_t size, int direction, std::uint32_t top, std::uint32_t bottom) {
        platform::Image key = Panel(size, size, top, bottom, 0xFFFFFFFFu, 8, 0);
        const double c = (double(size) - 1.0) / 2.0, reach = double(size) * 0.32;
        for (std::uint32_t y = 0; y < size; ++y)
            for (std::uint32_t x = 0; x < size; ++x) {
                // Coordinates along the arrow (u, towards its point) and
                // across it (v).
                const double dx = double(x) - c, dy = double(y) - c;
                const double u = direction == 0 ? -dx : direction == 1 ? dy : direction == 2 ? -dy : dx;
                const double v = direction == 0 || direction == 3 ? dy : dx;
                const bool head = u >= 0 && u <= reach && std::abs(v) <= reach - u;
                const bool shaft = u < 0 && u >= -reach && std::abs(v) <= reach * 0.32;
                if (head || shaft)
                    key.pixels[std::size_t(y) * size + x] = 0xFFFFFFFFu;
            }
        return key;
    };
    platform::Image lanes;
    lanes.width = 160;
    lanes.height = 56;
    lanes.pixels.assign(160u * 56u, 0);
    const std::uint32_t laneColours[4][2] = {
        {0xFFF06080u, 0xFFA02848u}, {0xFF60A0F0u, 0xFF2850A0u}, {0xFF60D080u, 0xFF20804Cu}, {0xFFF0C050u, 0xFFA07018u}};
    for (int k = 0; k < 4; ++k) {
        const platform::Image key = arrowKey(36, k, laneColours[k][0], laneColours[k][1]);
        for (std::uint32_t y = 0; y < 36; ++y)
            for (std::uint32_t x = 0; x < 36; ++x)
                lanes.pixels[std::size_t(y + 10) * 160 + std::size_t(k) * 40 + 2 + x] = key.pixels[y * 36 + x];
    }
    const auto button = [&](std::uint32_t w, std::uint32_t h, std::uint32_t top, std::uint32_t bottom,
                            std::uint32_t edge) { return one(Panel(w, h, top, bottom, edge, h / 3, h / 2)); };
    // The song screen's pictures share the folder.
    const bool ok = WriteGameplayPictures(
        datas,
        {{"SidePanel.an", one(Panel(200, 568, 0xD8182848u, 0xD80A1020u, 0xFF7890D0u, 14, 40))},
         {"Lanes.an", one(lanes)},
         {"BtnNormal.an", button(160, 40, 0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu)},
         {"BtnHover.an", button(160, 40, 0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu)},
         {"BtnPushed.an", button(160, 40, 0xFF284C9Cu, 0xFF3C64C0u, 0xFF80A0E0u)},
         {"BtnGray.an", button(160, 40, 0xFF606870u, 0xFF404850u, 0xFF808890u)},
         {"PlayNormal.an", button(160, 40, 0xFF40C070u, 0xFF1C7C40u, 0xFFB0FFC8u)},
         {"PlayHover.an", button(160, 40, 0xFF60E090u, 0xFF289C54u, 0xFFE0FFE8u)},
         {"PlayPushed.an", button(160, 40, 0xFF1C7C40u, 0xFF30A060u, 0xFF80D0A0u)},
         {"PlayGray.an", button(160, 40, 0xFF606870u, 0xFF404850u, 0xFF808890u)}});
    return ok && WritePictureFolder(
                     datas, "NoteFileDlg",
                     {{"FilePanel.an", one(Panel(340, 444, 0xF0283C78u, 0xF0101838u, 0xFF8CA8E8u, 12, 28))},
                      {"ListBg.an", one(Panel(300, 334, 0xF0101C38u, 0xF00A1226u, 0xFF6080C0u, 6, 0))},
                      {"RowLight.an", one(Panel(270, 22, 0xC0F0B040u, 0xC0C07418u, 0xFFFFF0B0u, 5, 0))},
                      {"BarV.an", one(Panel(18, 334, 0xFF203050u, 0xFF304870u, 0xFF6080C0u, 4, 0))},
                      {"Up.an", one(Panel(18, 16, 0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu, 4, 0))},
                      {"Down.an", one(Panel(18, 16, 0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu, 4, 0))},
                      {"HandleV.an", one(Panel(18, 32, 0xFFF0C060u, 0xFFC08020u, 0xFFFFF0C0u, 4, 0))},
                      {"BtnNormal.an", button(80, 26, 0xFF4C78D0u, 0xFF284C9Cu, 0xFFA0C0FFu)},
                      {"BtnHover.an", button(80, 26, 0xFF6C98F0u, 0xFF3C64B8u, 0xFFD0E0FFu)},
                      {"BtnPushed.an", button(80, 26, 0xFF284C9Cu, 0xFF3C64C0u, 0xFF80A0E0u)},
                      {"BtnGray.an", button(80, 26, 0xFF808080u, 0xFF585858u, 0xFFA0A0A0u)}});
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mksample STAGE_DIR\n");
        return 2;
    }
    const std::filesystem::path datas = std::filesystem::path(argv[1]) / "Datas";
    bool ok = WriteFile(datas / "logo.png", platform::EncodePng(DrawLogo()));
    for (const char* folder : kCommonPictureFolders) {
        for (const char* table : {"pid.dat", "ani.dat", "ann.dat"})
            ok = ok && WriteFile(datas / "UI" / folder / table, {});
    }
    ok = ok && WriteLoginDlgPictures(datas);
    ok = ok && WriteTipPictures(datas);
    ok = ok && WriteControlsDlgPictures(datas);
    ok = ok && WriteSampleAvatar(datas);
    ok = ok && WriteViewerParts(std::filesystem::path(argv[1]));
    ok = ok && WriteSampleMotions(datas);
    ok = ok && WriteSampleDanceScripts(datas);
    ok = ok && WriteGameplayCameras(datas);
    ok = ok && WriteSampleDescriptions(datas);
    ok = ok && WriteSampleControls(datas);
    ok = ok && WriteBubblePictures(datas);
    ok = ok && WriteLoginScreenPictures(datas);
    ok = ok && WriteWebScreenPictures(datas);
    ok = ok && WriteLobbySelPictures(datas);
    ok = ok && WriteBackgroundScenes(datas);
    ok = ok && WriteEmotePictures(datas);
    ok = ok && WriteLabelButtonDlgPictures(datas);
    ok = ok && WriteChartTestPictures(datas);
    ok = ok && WriteLobbyDlgPictures(datas);
    ok = ok && WriteLobbyPictures(datas);
    ok = ok && WriteBannerPictures(datas);
    ok = ok && WriteRoomPictures(datas);
    // After the room's: the invitation's folder is the one the room loads.
    ok = ok && WriteInviteDlgPictures(datas);
    ok = ok && WriteMailPictures(datas);
    ok = ok && WriteShopDlgPictures(datas);
    ok = ok && WriteFamilyDlgPictures(datas);
    ok = ok && WriteStatisticPictures(datas);
    ok = ok && WriteReplayPictures(datas);
    ok = ok && WriteWheelPhotoPictures(datas);
    ok = ok && WriteNewPlayerPictures(datas);
    ok = ok && WriteOptionPictures(datas);
    // After the wardrobe's dress table, which it adds its items to.
    ok = ok && WriteProfilePictures(datas);
    // After the profile's, whose dress table rows it keeps.
    ok = ok && WriteItemDlgPictures(datas);
    // After the item bag's: its rows of "dress.txt" are kept.
    ok = ok && WriteShopPictures(datas);
    ok = ok && WriteCommunityPictures(datas);
    ok = ok && WriteGamingDlgPictures(datas);
    ok = ok && WriteMerryDlgPictures(datas);
    ok = ok && WriteHousePictures(datas);
    ok = ok && WriteHouseDlgPictures(datas);
    // After the song screen's pictures: the tutorial's loading picture is
    // the one number of theirs that the song screen never draws.
    ok = ok && WriteTeachingPictures(datas);
    ok = ok && WriteTwirletPictures(datas);
    ok = ok && WriteTwirletJukeboxPictures(datas);
    ok = ok && WriteTwirletOptionPictures(datas);
    ok = ok && WriteTwirletWardrobePictures(datas);
    return ok ? 0 : 1;
}
