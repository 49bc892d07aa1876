// The mailbox in a deep blue glass with gold marks, its mails on letter
// papers of light tones whose motifs stay in the corners, clear of the text.
#include "tools/sampleinstall/MailPictures.h"

#include "tools/sampleinstall/Paint.h"
#include "tools/sampleinstall/PictureParts.h"
#include "tools/sampleinstall/SamplePictures.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace paint;
using parts::Face;
using parts::Glass;
using parts::Hue;
using parts::One;

constexpr float kPi = 3.14159265f;

void Add(std::vector<SamplePicture>& to, std::vector<SamplePicture> set)
{
    for (SamplePicture& picture : set)
        to.push_back(std::move(picture));
}

// The motifs a paper carries in its corners.
enum class Motif { kNone, kHearts, kBalloons, kStars, kFlowers, kDots };

struct Paper {
    std::uint32_t top, bottom, edge, ink;
    Motif motif;
};

// Kind 0 plain, 1 the wedding invitation, 2 the birthday card, then the
// thirteen stationeries (kinds 3 to 15).
const Paper kPapers[16] = {
    {0xFFF8F0, 0xEFE4D0, 0xC8A878, 0x8C7050, Motif::kNone},
    {0xFFF0F4, 0xF8D8E4, 0xE07098, 0xD04878, Motif::kHearts},
    {0xFFF8E0, 0xF8E8B0, 0xE0A030, 0xE05030, Motif::kBalloons},
    {0xF0F6FF, 0xD8E6F8, 0x7098D0, 0xE0B030, Motif::kStars},
    {0xF4FFF0, 0xDCF0D0, 0x70B060, 0xE06890, Motif::kFlowers},
    {0xFFF2F6, 0xF6DCE6, 0xD07898, 0xE04870, Motif::kHearts},
    {0xF6F2FF, 0xE2D8F6, 0x9078C8, 0x9060D0, Motif::kDots},
    {0xFFFAF0, 0xF6E8CC, 0xD0A050, 0xF0B020, Motif::kStars},
    {0xF0FCFC, 0xD2EEEE, 0x50A8A8, 0xF08060, Motif::kFlowers},
    {0xFFF4EC, 0xF8E0D0, 0xD88860, 0xE06040, Motif::kBalloons},
    {0xF2F8FF, 0xDCE8FA, 0x6888C8, 0x5078D0, Motif::kDots},
    {0xFCF4FF, 0xEEDCF8, 0xB078D0, 0xD050A0, Motif::kHearts},
    {0xF8FFF4, 0xE4F4D8, 0x88B060, 0xF0C030, Motif::kStars},
    {0xFFF6F0, 0xF4E0D4, 0xC08870, 0xE07888, Motif::kFlowers},
    {0xF4F4F8, 0xE0E0E8, 0x8888A0, 0x6070B0, Motif::kDots},
    {0xFFFCEC, 0xF6EEC8, 0xC8B060, 0xD08020, Motif::kBalloons},
};

Sdf Heart(Vec at, float size)
{
    const Sdf unit = Union(Union(Circle({-0.46f, -0.22f}, 0.5f), Circle({0.46f, -0.22f}, 0.5f)),
                           Polygon({{-0.93f, -0.06f}, {0.93f, -0.06f}, {0, 0.92f}}));
    return Placed(unit, at, size, 0);
}

Sdf Balloon(Vec at, float size)
{
    return Union(Box(at, {size * 0.8f, size}, size * 0.8f),
                 Polygon({{at.x, at.y + size * 0.9f}, {at.x + size * 0.25f, at.y + size * 1.25f},
                          {at.x - size * 0.25f, at.y + size * 1.25f}}));
}

Sdf Flower(Vec at, float size)
{
    Sdf petals = Circle({at.x, at.y - size * 0.55f}, size * 0.45f);
    for (int i = 1; i < 5; ++i) {
        const float a = float(i) * 2 * kPi / 5;
        petals = Union(petals, Circle({at.x + std::sin(a) * size * 0.55f, at.y - std::cos(a) * size * 0.55f},
                                      size * 0.45f));
    }
    return petals;
}

// One motif of `size` at `at`, in the paper's ink.
void DrawMotif(Canvas& c, Motif motif, Vec at, float size, const Colour& ink)
{
    switch (motif) {
    case Motif::kNone: break;
    case Motif::kHearts:
        c.Fill(Heart(at, size), ink);
        c.Fill(Heart({at.x - size * 0.3f, at.y - size * 0.2f}, size * 0.25f), Rgb(0xFFFFFF, 0.5f * ink.a));
        break;
    case Motif::kBalloons:
        c.Fill(Box({at.x, at.y + size * 1.9f}, {0.6f, size * 0.7f}, 0.3f), WithAlpha(ink, ink.a * 0.7f));
        c.Fill(Balloon(at, size), ink);
        c.Fill(Circle({at.x - size * 0.3f, at.y - size * 0.4f}, size * 0.22f), Rgb(0xFFFFFF, 0.55f * ink.a));
        break;
    case Motif::kStars: c.Fill(Star(at, 5, size, size * 0.45f, 0), ink); break;
    case Motif::kFlowers:
        c.Fill(Flower(at, size), ink);
        c.Fill(Circle(at, size * 0.32f), Rgb(0xF8D040, ink.a));
        break;
    case Motif::kDots: c.Fill(Circle(at, size * 0.6f), ink); break;
    }
}

// A letter paper of w x h: the paper's gradient, a fine frame, faint ruled
// lines for the text, a cluster of motifs in the top right and bottom left
// corners, and one large faint motif as a watermark.
platform::Image LetterPaper(const Paper& paper, int w, int h)
{
    Canvas c(w, h);
    const float fw = float(w), fh = float(h);
    const Sdf body = parts::WholeBox(fw, fh, 8);
    const Colour top = Rgb(paper.top), bottom = Rgb(paper.bottom);
    c.Fill(body, [&](Vec p, float) { return Lerp(top, bottom, p.y / fh); });
    c.Fill(Minus(body, Grown(body, -1.5f)), Rgb(paper.edge, 0.9f));
    const Sdf frame = parts::WholeBox(fw, fh, 5, 6);
    c.Fill(Minus(frame, Grown(frame, -1)), Rgb(paper.edge, 0.45f));
    for (float y = 62; y < fh - 14; y += 22)
        c.Fill(Box({fw / 2, y}, {fw / 2 - 16, 0.5f}, 0), Rgb(paper.ink, 0.14f));

    const Colour ink = Rgb(paper.ink, 0.8f);
    if (paper.motif != Motif::kNone) {
        DrawMotif(c, paper.motif, {fw * 0.5f + 30, fh * 0.5f}, 46, Rgb(paper.ink, 0.07f));
        const struct {
            float dx, dy, size;
        } cluster[] = {{-20, 20, 9}, {-40, 12, 5.5f}, {-14, 42, 5}};
        for (const auto& m : cluster) {
            DrawMotif(c, paper.motif, {fw + m.dx, m.dy}, m.size, ink);
            DrawMotif(c, paper.motif, {-m.dx, fh - m.dy}, m.size, ink);
        }
    } else {
        // The plain paper's only ornament: a stamp in its corner.
        c.Fill(Box({fw - 24, 24}, {11, 13}, 1.5f), Rgb(paper.edge, 0.5f));
        c.Fill(Box({fw - 24, 24}, {8, 10}, 1), Rgb(0xD06040, 0.7f));
        c.Fill(Heart({fw - 24, 24}, 4), Rgb(0xFFFFFF, 0.8f));
    }
    return c.ToImage();
}

// The mailbox's list icons, 26 x 20: a closed envelope with a red mark
// for an unread mail, an open one with its letter showing for a read mail.
platform::Image Envelope(bool read)
{
    Canvas c(26, 20);
    const Colour paper = Rgb(read ? 0xD8DCE8 : 0xFFF4D8), line = Rgb(read ? 0x707890 : 0xA07838);
    const Sdf body = Box({13, 12.5f}, {10.5f, 6.5f}, 1.5f);
    if (read) {
        c.Fill(Polygon({{2.5f, 7}, {13, 1}, {23.5f, 7}}), Rgb(0xB8C0D4));
        c.Fill(Box({13, 8}, {7, 5}, 0.5f), Rgb(0xFFFFFF));
        c.Fill(Box({13, 6.5f}, {4.5f, 0.45f}, 0), Rgb(0x8890A8));
        c.Fill(Box({13, 8.5f}, {4.5f, 0.45f}, 0), Rgb(0x8890A8));
    }
    c.Fill(body, paper);
    c.Fill(Minus(Grown(body, 0.6f), body), line);
    if (!read) {
        const Sdf vee = Minus(Polygon({{2.5f, 6}, {23.5f, 6}, {13, 14}}), Polygon({{4.5f, 6}, {21.5f, 6}, {13, 12.4f}}));
        c.Fill(vee, line);
        c.Glow(Circle({22, 4.5f}, 3.2f), Rgb(0xFF6040, 0.6f), 2);
        c.Fill(Circle({22, 4.5f}, 3.2f), Rgb(0xF03020));
    } else {
        c.Fill(Minus(Polygon({{2.5f, 19}, {13, 11}, {23.5f, 19}}), Polygon({{4.5f, 19}, {13, 12.6f}, {21.5f, 19}})),
               line);
    }
    return c.ToImage();
}

// The selection mark beside a row: a gold arrow pointing at it.
platform::Image Mark()
{
    Canvas c(16, 40);
    const Sdf arrow = Polygon({{3, 12}, {14, 20}, {3, 28}});
    c.Glow(arrow, Rgb(0xFFE080, 0.6f), 3);
    c.Fill(arrow, [](Vec p, float) { return Lerp(Rgb(0xFFF0A0), Rgb(0xE09020), (p.y - 12) / 16); });
    return c.ToImage();
}

// The picture shown for a set attachment: a gift box with its ribbon.
platform::Image GiftBox()
{
    Canvas c(96, 96);
    const Sdf box = Box({48, 60}, {26, 22}, 3), lid = Box({48, 36}, {30, 7}, 3);
    c.Fill(box, [](Vec p, float) { return Lerp(Rgb(0xF05878), Rgb(0xB02848), (p.y - 38) / 44); });
    c.Fill(lid, [](Vec p, float) { return Lerp(Rgb(0xFF7898), Rgb(0xD03858), (p.y - 29) / 14); });
    const Colour ribbon = Rgb(0xFFD860);
    c.Fill(Box({48, 58}, {5, 24}, 1), ribbon);
    c.Fill(Box({48, 36}, {30, 3}, 1), ribbon);
    c.Fill(Placed(Circle({0, 0}, 1), {38, 24}, 8, 0), ribbon);
    c.Fill(Placed(Circle({0, 0}, 1), {58, 24}, 8, 0), ribbon);
    c.Fill(Circle({38, 24}, 4), Rgb(0xF05878));
    c.Fill(Circle({58, 24}, 4), Rgb(0xF05878));
    c.Fill(Circle({48, 29}, 5), Rgb(0xFFE890));
    return c.ToImage();
}

} // namespace

bool WriteMailPictures(const std::filesystem::path& datas)
{
    const Hue blue{0xFF4C80D8u, 0xFF234C9Cu, 0xFFB0D0FFu};
    std::vector<SamplePicture> mail = {
        {"Panel.an", One(Glass(600, 440, 0x1C3460u, 0x0A1430u, 0xFFE0C070u, 0.97f))},
        {"ListHead.an", One(Glass(270, 22, 0x2C4C88u, 0x18305Cu, 0xFF80A8E8u, 0.95f, 5))},
        {"ListBack.an", One(Glass(270, 240, 0x081028u, 0x0C1838u, 0xFF4C6CA8u, 0.85f, 6))},
        {"Clear.an", One(parts::Clear(270, 240))},
        {"RowLight.an", One(Face(252, 40, 0xFFF8C850u, 0xFFC07818u, 0xFFFFF0C0u, 6, 0.4f))},
        {"MailMap.an", One(Mark())},
        {"MailDlg26.an", One(Envelope(true))},
        {"MailDlg27.an", One(Envelope(false))},
        {"ReadPane.an", One(Glass(286, 396, 0x142850u, 0x0A1630u, 0xFF6C8CC8u, 0.9f, 8))},
        {"Shelf.an", One(Glass(270, 116, 0x10204Au, 0x081430u, 0xFF8CA8E0u, 0.72f, 8))},
        {"Well.an", One(Glass(96, 104, 0x0C1838u, 0x284C80u, 0xFFE0C070u, 0.8f, 10))},
        {"SetRcv.an", One(GiftBox())},
        {"SendPane.an", One(Glass(286, 396, 0x3A2C58u, 0x1C1234u, 0xFFE0C070u, 0.97f, 8))},
        {"Field.an", One(Panel(150, 22, 0xFFFFFFFFu, 0xFFE8ECF6u, 0xFF7088C0u, 5, 0))},
        {"TitleField.an", One(Panel(208, 22, 0xFFFFFFFFu, 0xFFE8ECF6u, 0xFF7088C0u, 5, 0))},
        {"PickerBack.an", One(Panel(150, 154, 0xFFF4F8FFu, 0xFFDCE6F8u, 0xFF5070B0u, 6, 0))},
        {"PickerLight.an", One(Face(124, 22, 0xFFB8D0FFu, 0xFF88A8E8u, 0xFFE0ECFFu, 4, 0.7f))},
    };
    for (int kind = 0; kind < 16; ++kind)
        mail.push_back({"MailBG" + std::to_string(kind) + ".an", One(LetterPaper(kPapers[kind], 270, 336))});
    // Under them all, the sheet the server's own mails (bills, proposals,
    // divorces and ring changes) are read on, which have no background of
    // their own, and the one a family mail is written on before any paper
    // was chosen: the labels' dark ink needs a light page.
    const Paper sheet{0xF8FAFE, 0xE4EAF4, 0x98A8C8, 0x606C88, Motif::kNone};
    mail.push_back({"ReadPaper.an", One(LetterPaper(sheet, 270, 336))});
    mail.push_back({"SendPaper.an", One(LetterPaper(sheet, 270, 322))});
    // A stationery's index is its mail kind less 2; index 0 is plain paper.
    for (int index = 0; index < 14; ++index)
        mail.push_back(
            {"NewMailBG" + std::to_string(index) + ".an", One(LetterPaper(kPapers[index == 0 ? 0 : index + 2], 270, 322))});
    Add(mail, parts::ButtonSet("Btn", 104, 28, 9, blue));
    Add(mail, parts::ButtonSet("SmallBtn", 84, 28, 9, blue));
    Add(mail, parts::ToggleSet("Toggle", 52, 24, 7));
    Add(mail, parts::ScrollParts({{"ScrollBack.an", 240}, {"PickerScroll.an", 146}}));
    Add(mail, parts::CloseSet());
    return WritePictureFolder(datas, "maildlg", mail);
}
