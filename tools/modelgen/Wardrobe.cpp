/*
 * Describes the wardrobes of two figures, a man and a woman, as plain data: an item is a list of
 * body pieces with the materials they use, and a texture is a recipe of pattern, colours and
 * bands. A Maker gathers both for one figure, its Item and Texture methods appending to lists
 * while Build runs. The two makers are built once, when one of the public functions is first
 * called, and are shared from then on. Materials refer to textures by file name alone, so the
 * names used in items have to match those that WardrobeTextures returns.
 */
#include "tools/modelgen/Wardrobe.h"

#include <map>

namespace modelgen::figure {

// WardrobeTextures goes through the tones by number and puts the number into the file names, so
// reordering them gives existing names another colour. Tone 0 gets no number in the coat, trouser
// and face names; those plain names are the ones the items use.
const std::uint32_t kSkinTones[5] = {0xFFF2CDAA, 0xFFE2B08C, 0xFFC48A62, 0xFF94643F, 0xFF62402A};

namespace {

constexpr float kBottom = -100, kTop = 1000;  // the trunk's whole height

// Builds one sex's items and the textures they name.
class Maker {
public:
    // m_s and m_p are references and m_p leads into m_s, so m_s must stay declared before m_p:
    // members are initialised in order of declaration. They refer to the skeleton and not to the
    // Maker, so they still hold after a growing vector has moved the Maker elsewhere.
    explicit Maker(bool man) : m_s(FigureSkeleton(man)), m_p(m_s.size), m_man(man)
    {
        m_sex = man ? "man" : "woman";
        // The skin and face names are not recorded through Texture. WardrobeTextures describes
        // them as the tone 0 textures and spells them out again, so a change here needs the same
        // change there, or the bare pieces name a texture nobody describes.
        m_upper = man ? "M_Basic_Coat.dds" : "W_Basic_Coat2.dds";
        m_lower = man ? "M_Basic_Pants.dds" : "W_Basic_Pants.dds";
        m_face = man ? "900001_man_face.dds" : "900007_woman_face.dds";
    }

    float V(float y) const { return HeightToV(m_s, y); }
    // The seam between the upper and lower skin of the undressed figure. Belts, skirt tops and
    // trouser tops are set as offsets from it.
    float Waist() const { return m_p.spine + 1.0f; }

    // Pieces of bare skin, head and hair.
    Piece Head(std::uint32_t m) const { return {Region::kHead, 0, 0, 0, m, 0, 1}; }
    Piece Neck(std::uint32_t m) const { return {Region::kNeck, 0, 0, 0, m, 0.975f, 0.995f}; }
    // `from` and `to` run along the limb and are not heights: short sleeves end around 0.5, long
    // ones at 2. Skin under a short sleeve starts a little before the sleeve ends, for example at
    // 0.4 under a sleeve to 0.5, so that no gap opens at the edge.
    Piece SkinArms(std::uint32_t m, float from = -0.2f, float to = 2.0f) const
    {
        return {Region::kArms, from, to, 0, m, 0.995f, 0.995f};
    }
    Piece SkinHands(std::uint32_t m) const { return {Region::kHands, -0.15f, 1, 0, m, 0.995f, 0.995f}; }
    Piece SkinLegs(std::uint32_t m, float from = -0.15f, float to = 2.0f) const
    {
        return {Region::kLegs, from, to, 0, m};
    }
    // Here the limits are heights over the floor, as for Trunk and Skirt, unlike those of arms,
    // hands and legs.
    Piece SkinTrunk(std::uint32_t m, float from, float to) const { return {Region::kTrunk, from, to, 0, m}; }
    Piece Hair(std::uint32_t m, int style) const { return {Region::kHair, 0, 0, 0, m, 0, 1, 0, style}; }

    // Cloth.
    Piece Trunk(std::uint32_t m, float from, float to, float inflate, float flare = 0) const
    {
        // `inflate` keeps layers apart: what is worn outside needs the larger value. The man's
        // base coat has 0.3 over the 0.18 of his base trousers, and the two overlap from the
        // coat's hem up to the trouser top.
        return {Region::kTrunk, from, to, inflate, m, 0, 1, flare};
    }
    Piece Sleeves(std::uint32_t m, float from, float to, float inflate, float flare = 0) const
    {
        // The rows come from heights, from the shoulder to 22 below it, so that bands given to
        // Texture as heights land on the sleeves too. A band from shoulderY - 20 to shoulderY -
        // 22.5 thus falls at the end of a long sleeve and makes a cuff, but it also colours
        // whatever trunk cloth uses those rows.
        return {Region::kArms, from, to, inflate, m, V(m_p.shoulderY), V(m_p.shoulderY - 22), flare, 0, 0.62f, 1.0f};
    }
    Piece TrouserLegs(std::uint32_t m, float inflate, float flare = 0, float to = 2.0f) const
    {
        // A `to` of 0.5 ends the cloth half way from hip to knee, which is how the shorts are
        // made; the default of 2 covers the whole leg.
        return {Region::kLegs, -0.15f, to, inflate, m, 0, 1, flare, 0, 0.62f, 1.0f};
    }
    Piece Skirt(std::uint32_t m, float top, float hem, float inflate, float flare) const
    {
        // `top` and `hem` are heights, so hems are written relative to the knee, and a larger
        // `flare` makes a wider skirt.
        return {Region::kSkirt, top, hem, inflate, m, 0, 1, flare};
    }
    Piece Gloves(std::uint32_t m, float from, float inflate) const
    {
        // The further `from` lies below zero, the more of the forearm is covered: -0.35 serves for
        // training gloves and -1.2 for long ones. The rows are fixed at 0.1 to 0.9, so bands on
        // gloves do not follow the height of the hand.
        return {Region::kHands, from, 1, inflate, m, 0.1f, 0.9f};
    }
    // The default exceeds the 0.22 of the base shoes, so shoes that come with a suit enclose them.
    Piece Shoes(std::uint32_t m, float inflate = 0.32f) const { return {Region::kFeet, 0, 0, inflate, m, 0, 1}; }

    SkinMaterial Material(const std::string& texture, std::uint32_t flags = 0) const { return {texture, flags, {1, 1, 1, 1}}; }

    // Adds one item. The material number in each piece is a position in `materials`, so the two
    // lists have to be changed together. The bool goes into `cloth`, a list parallel to the item's
    // materials: skin, face and hair pass false, garments, shoes and glasses true.
    void Item(std::int32_t id, const std::string& stem, std::vector<Piece> pieces,
              std::vector<std::pair<std::string, bool>> materials)
    {
        WardrobeItem item{id, m_man, stem + ".msh", std::move(pieces), {}, {}};
        for (const auto& [texture, cloth] : materials) {
            item.materials.push_back(Material(texture));
            item.cloth.push_back(cloth);
        }
        items.push_back(std::move(item));
    }

    // A texture of its own for an item, `bands` given by heights over the
    // floor (top, bottom) and turned into rows.
    std::string Texture(const std::string& name, Pattern pattern, std::uint32_t base, std::uint32_t accent,
                        std::vector<std::pair<std::pair<float, float>, std::uint32_t>> bands = {}, bool buttons = false,
                        float placket = 0)
    {
        // Records the description and hands back the name, so a call can stand right inside an
        // item's material list. Names must be unique across both figures, because WardrobeTextures
        // keeps only the first description under a name. The bands go through V and so through
        // this figure's own proportions, which means that equal offsets may give different rows
        // for man and woman.
        TextureDesc t;
        t.name = name;
        t.pattern = pattern;
        t.base = base;
        t.accent = accent;
        for (const auto& [span, colour] : bands)
            t.bands.push_back({V(span.first), V(span.second), colour});
        t.buttons = buttons;
        t.placket = placket;
        t.man = m_man;
        textures.push_back(t);
        return name;
    }

    // Gives names such as "sample_man_coat". The sex in the middle keeps the two figures' files
    // apart, and mesh and texture usually share one stem with different endings.
    std::string Stem(const std::string& prefix, const std::string& slot) const { return prefix + "_" + m_sex + "_" + slot; }

    // To be called once for each Maker, since it appends to the lists without clearing them and a
    // second call would double every item.
    void Build();

    const Skeleton& m_s;
    const Proportions& m_p;
    bool m_man;
    std::string m_sex, m_upper, m_lower, m_face;
    std::vector<WardrobeItem> items;
    // Kept out of `items`, so Wardrobe does not list it; UndressedFigure is the way to it.
    WardrobeItem undressed{};
    std::vector<TextureDesc> textures;
};

// Runs through base items, undressed figure, samples, outfits, second choices and tutors, in that
// order. The undressed figure reuses the names of the base hair and shoes, so those have to be
// recorded before it. Nearly all sizes are offsets from the figure's proportions, which lets the
// same recipe fit another skeleton.
void Maker::Build()
{
    const Proportions& p = m_p;
    const bool man = m_man;
    // Six base items follow from here, so the man takes 900001 to 900006 and the woman 900007 to
    // 900012. The second choices further down go on at 900013.
    const std::int32_t base = man ? 900001 : 900007;
    const float waist = Waist();
    const float wrist = 0, knee = p.knee;
    (void)wrist;

    // The base items: what a new character chooses first and what a part
    // of the figure wears while nothing else is put on it. The face and the
    // hands are bare; the rest are the garments of their names.
    Item(base + 0, std::to_string(base + 0) + "_" + m_sex + "_face", {Head(0), Neck(0)}, {{m_face, false}});
    const std::string baseHair = Texture(man ? "M_Basic_Hair.dds" : "W_Basic_Hair.dds", Pattern::kHair,
                                         man ? 0xFFA0381C : 0xFF2A1A14, 0xFF000000);
    Item(base + 1, std::to_string(base + 1) + "_" + m_sex + "_hair", {Hair(0, man ? kHairCrop : kHairLong)},
         {{baseHair, false}});
    // Both stems are used twice, for the mesh and for its texture, so they are worked out once,
    // ahead of the branches.
    const std::string topStem = std::to_string(base + 2) + "_" + m_sex + "_coat";
    const std::string pantStem = std::to_string(base + 3) + "_" + m_sex + "_pant";
    if (man) {
        // A white sports shirt, short-sleeved, blue at the collar, the hem
        // and down the sides.
        Item(base + 2, topStem,
             {Trunk(0, p.hipY + 0.5f, kTop, 0.3f), Sleeves(0, -0.2f, 0.5f, 0.38f, 0.15f), SkinArms(1, 0.4f)},
             {{Texture(topStem + ".dds", Pattern::kSideStripes, 0xFFF4F4F0, 0xFF2C50A8,
                       {{{p.neck + 2, p.shoulderY + 0.6f}, 0xFF2C50A8}, {{p.hipY + 1.5f, p.hipY + 0.5f}, 0xFF2C50A8}}),
               true},
              {m_upper, false}});
        // Camouflage trousers with a dark belt, close enough to the body to
        // stay inside the trousers that a coat carries, which are worn over
        // them.
        Item(base + 3, pantStem, {Trunk(0, kBottom, waist + 1.4f, 0.18f), TrouserLegs(0, 0.16f, 0.05f)},
             {{Texture(pantStem + ".dds", Pattern::kCamo, 0xFF6E7448, 0xFF5A4430,
                       {{{waist + 1.4f, waist + 0.4f}, 0xFF2A2A20}}),
               true}});
    } else {
        // A white top with short sleeves, pink at the collar and the hem.
        Item(base + 2, topStem,
             {Trunk(0, p.hipY + 0.5f, kTop, 0.5f), Sleeves(0, -0.2f, 0.45f, 0.3f, 0.15f), SkinArms(1, 0.35f)},
             {{Texture(topStem + ".dds", Pattern::kPlain, 0xFFF6F4F0, 0xFFE07898,
                       {{{p.neck + 2, p.shoulderY + 0.4f}, 0xFFE07898}, {{p.hipY + 1.5f, p.hipY + 0.5f}, 0xFFE07898}}),
               true},
              {m_upper, false}});
        // White shorts to the middle of the thighs over bare legs, a pale
        // blue turn-up at the hem; inside the jeans a coat may carry.
        const float hem = p.hipY + (knee - p.hipY) * 0.5f;
        // The hem band has to sit where the legs end. `to` is 0.5 and `hem` is the height half way
        // from hip to knee: with hipY 40 and knee 20 it is 30, and the band runs from 31.6 to 29,
        // reaching past the edge so that the edge is coloured throughout. Bare legs start at 0.4,
        // inside the cloth.
        Item(base + 3, pantStem,
             {Trunk(0, kBottom, waist + 1.4f, 0.16f), TrouserLegs(0, 0.16f, 0.04f, 0.5f), SkinLegs(1, 0.4f)},
             {{Texture(pantStem + ".dds", Pattern::kPlain, 0xFFF2F2EE, 0xFF9CB4D8,
                       {{{waist + 1.4f, waist + 0.4f}, 0xFF9CB4D8}, {{hem + 1.6f, hem - 1.0f}, 0xFF9CB4D8}}),
               true},
              {m_lower, false}});
    }
    // Hands, arms and the bare upper trunk share the upper skin texture; bare legs use the lower
    // one. Garments below follow the same split when they show skin.
    Item(base + 4, std::to_string(base + 4) + "_" + m_sex + "_hand", {SkinHands(0)}, {{m_upper, false}});
    // Red sneakers for the man, dark slip-ons for the woman, slim enough
    // for the shoes of a suit to cover them.
    const std::string baseShoes = man ? Texture("M_Basic_Shoes.dds", Pattern::kShoe, 0xFFC02026, 0xFFF0F0F0)
                                      : Texture("W_Basic_Shoes.dds", Pattern::kSlipOn, 0xFF2C2428, 0xFF121012);
    // Thinner than the default of Shoes, which leaves room for another pair outside it.
    Item(base + 5, std::to_string(base + 5) + "_" + m_sex + "_shoes", {Shoes(0, 0.22f)}, {{baseShoes, true}});

    // The figure without clothes: skin from head to foot with the
    // underwear the skin textures paint, the base hair and shoes.
    undressed = {0,
                 m_man,
                 "body.msh",
                 {Head(0), Neck(0), Hair(1, man ? kHairCrop : kHairLong), SkinTrunk(2, waist, kTop), SkinArms(2),
                  SkinTrunk(3, kBottom, waist), SkinLegs(3), SkinHands(2), Shoes(4, 0.22f)},
                 {Material(m_face), Material(baseHair), Material(m_upper), Material(m_lower), Material(baseShoes)},
                 {false, false, false, false, true}};

    // The sample items of every slot kind.
    const std::int32_t s = man ? 0 : 10000;
    // The ids of the samples are the same for both figures but for `s`, so the man's coat is 2001
    // and the woman's 12001. They need to differ because Wardrobe joins both lists.
    const auto sample = [&](const std::string& slot) { return Stem("sample", slot); };
    if (man) {
        Item(1001 + s, sample("hair"), {Hair(0, kHairSpiky)},
             {{Texture(sample("hair") + ".dds", Pattern::kHair, 0xFFB8843C, 0xFF000000), false}});
        // A long coat to the knees with a belt, buttons and cuffs.
        const std::string coat = Texture(sample("coat") + ".dds", Pattern::kKnit, 0xFF28386A, 0xFF6A4424,
                                         {{{waist + 0.9f, waist - 0.7f}, 0xFF6A4424},
                                          {{knee + 2.6f, knee + 1.5f}, 0xFF18223E},
                                          {{p.shoulderY - 20.0f, p.shoulderY - 22.5f}, 0xFF18223E}},
                                         true);
        // The skirt starts at the waist with the trunk's own inflate of 0.62, so the cloth goes on
        // at the same distance from the body and then widens. Its hem at knee + 1.5 is also the
        // lower end of the dark band in the texture; move one and the other has to follow.
        Item(2001 + s, sample("coat"),
             {Trunk(0, kBottom, kTop, 0.62f), Skirt(0, waist, knee + 1.5f, 0.62f, 1.3f), Sleeves(0, -0.2f, 2, 0.44f, 0.3f)},
             {{coat, true}});
        const std::string trousers = Texture(sample("pant") + ".dds", Pattern::kPinstripe, 0xFF3A3C44, 0xFF5A5C66,
                                             {{{waist + 0.9f, waist - 0.3f}, 0xFF141414}});
        Item(3001 + s, sample("pant"), {Trunk(0, kBottom, waist + 0.9f, 0.3f), TrouserLegs(0, 0.3f, 0.2f)},
             {{trousers, true}});
        Item(4001 + s, sample("hand"), {Gloves(0, -0.9f, 0.22f)},
             {{Texture(sample("hand") + ".dds", Pattern::kPlain, 0xFFF4F4F0, 0xFFC0C0C0), true}});
        Item(5001 + s, sample("shoes"), {Shoes(0, 0.34f)},
             {{Texture(sample("shoes") + ".dds", Pattern::kShoe, 0xFF5A3218, 0xFF1E120A), true}});
        Item(7001 + s, sample("glass"), {{Region::kGlasses, 0, 0, 0, 0}},
             {{Texture(sample("glass") + ".dds", Pattern::kLens, 0xFF182028, 0xFF8090A0), true}});
        // A mechanic's suit with short sleeves and reflecting bands.
        const std::string suit = Texture(sample("one") + ".dds", Pattern::kPlain, 0xFFE07024, 0xFFE8E8D0,
                                         {{{p.shoulderY - 7.0f, p.shoulderY - 8.2f}, 0xFFE8E8D0},
                                          {{knee + 1.0f, knee - 0.2f}, 0xFFE8E8D0},
                                          {{waist + 0.6f, waist - 0.6f}, 0xFF3A3A3A}},
                                         true);
        // One item that dresses trunk, arms and legs. Its sleeves reach 1.15 along the arm and the
        // skin begins at 1.05, the same overlap of 0.1 as on the base coat.
        Item(8001 + s, sample("one"),
             {Trunk(0, kBottom, kTop, 0.3f), Sleeves(0, -0.2f, 1.15f, 0.32f, 0.15f), SkinArms(1, 1.05f),
              TrouserLegs(0, 0.3f, 0.2f)},
             {{suit, true}, {m_upper, false}});
    } else {
        Item(1001 + s, sample("hair"), {Hair(0, kHairPonytail)},
             {{Texture(sample("hair") + ".dds", Pattern::kHair, 0xFF8A3A1E, 0xFF000000), false}});
        // A short top with puffed sleeves over a bare midriff.
        const float crop = p.shoulderY - 10.5f;
        const std::string top = Texture(sample("coat") + ".dds", Pattern::kDots, 0xFFE0508A, 0xFFFFF0F6,
                                        {{{crop + 1.2f, crop - 0.5f}, 0xFFFFF0F6},
                                         {{p.shoulderY - 3.2f, p.shoulderY - 4.4f}, 0xFFFFF0F6}});
        // Cloth covers the trunk from `crop` upwards and skin fills in below. The skin runs up to
        // crop + 0.6, under the cloth, and down to half a unit below the waist, where the skirt or
        // trousers take over. With shoulderY 50, crop is 39.5, the skin ends at 40.1 and the hem
        // band runs from 40.7 to 39.
        Item(2001 + s, sample("coat"),
             {Trunk(0, crop, kTop, 0.26f), Sleeves(0, -0.2f, 0.45f, 0.45f, 0.35f), SkinTrunk(1, waist - 0.5f, crop + 0.6f),
              SkinArms(1, 0.35f)},
             {{top, true}, {m_upper, false}});
        // A pleated tartan skirt over bare legs.
        const std::string skirt = Texture(sample("pant") + ".dds", Pattern::kPlaid, 0xFFB02030, 0xFF182050,
                                          {{{waist + 1.6f, waist + 0.6f}, 0xFF182050}});
        // The trunk piece in skirt cloth closes the figure at the hips, and the wider skirt hangs
        // outside it, 0.32 against 0.22. The skirt starts 0.3 below the top of the trunk piece,
        // which leaves that edge as a waistband.
        Item(3001 + s, sample("pant"),
             {Trunk(0, kBottom, waist + 1.6f, 0.22f), Skirt(0, waist + 1.3f, knee + 4.5f, 0.32f, 2.3f), SkinLegs(1)},
             {{skirt, true}, {m_lower, false}});
        Item(4001 + s, sample("hand"), {Gloves(0, -0.6f, 0.2f)},
             {{Texture(sample("hand") + ".dds", Pattern::kDots, 0xFFF8F4F0, 0xFFE0C8D0), true}});
        Item(5001 + s, sample("shoes"), {Shoes(0, 0.3f)},
             {{Texture(sample("shoes") + ".dds", Pattern::kShoe, 0xFFC8202C, 0xFF401010), true}});
        Item(7001 + s, sample("glass"), {{Region::kGlasses, 0, 0, 0, 0}},
             {{Texture(sample("glass") + ".dds", Pattern::kLens, 0xFF301828, 0xFFE070B0), true}});
        // A flowered dress with a flared skirt.
        const std::string dress = Texture(sample("one") + ".dds", Pattern::kFlowers, 0xFF5CA0E0, 0xFFFFFFFF,
                                          {{{waist + 0.6f, waist - 0.4f}, 0xFFFFFFFF},
                                           {{knee - 0.5f, knee - 1.6f}, 0xFF2C5C9C}});
        // Three materials: the dress, the upper skin for the arms and the lower skin for the legs.
        // Since the item covers the legs as well, it carries their skin itself.
        Item(8001 + s, sample("one"),
             {Trunk(0, kBottom, kTop, 0.22f), Skirt(0, waist + 0.6f, knee - 1.5f, 0.28f, 3.2f), SkinArms(1),
              SkinLegs(2)},
             {{dress, true}, {m_upper, false}, {m_lower, false}});
    }
    // Made for both figures, as 8101 and 18101. Its material counts as not cloth, like those of
    // face and hair.
    Item(8101 + s, sample("starface"), {{Region::kStarHead, 0, 0, 0, 0}},
         {{Texture(sample("starface") + ".dds", Pattern::kStar, 0xFFF8D020, 0xFFFFF8C0), false}});

    // The built-in outfits: whole figures from the items they list.
    const auto head = [&](std::int32_t id, int style, std::uint32_t colour) {
        // Face, neck and hair in a single item, for outfits that bring their own head. Material 0
        // is the shared face texture and only the hair gets a texture of its own.
        const std::string stem = Stem("o" + std::to_string(id), "hair");
        Item(id, stem, {Head(0), Neck(0), Hair(1, style)},
             {{m_face, false}, {Texture(stem + ".dds", Pattern::kHair, colour, 0xFF000000), false}});
    };
    const auto hair = [&](std::int32_t id, int style, std::uint32_t colour) {
        // Hair alone, so the face has to come from another item. It builds the same stem as
        // `head`, which is why an id may go through only one of the two.
        const std::string stem = Stem("o" + std::to_string(id), "hair");
        Item(id, stem, {Hair(0, style)}, {{Texture(stem + ".dds", Pattern::kHair, colour, 0xFF000000), false}});
    };
    const auto shoes = [&](std::int32_t id, std::uint32_t colour, std::uint32_t sole) {
        // Takes the default inflate of Shoes; pairs that need another thickness are written out as
        // full items.
        const std::string stem = Stem("o" + std::to_string(id), "shoes");
        Item(id, stem, {Shoes(0)}, {{Texture(stem + ".dds", Pattern::kShoe, colour, sole), true}});
    };
    const auto hands = [&](std::int32_t id) {
        // The bare hands add no texture: they name the upper skin, which exists already.
        Item(id, Stem("o" + std::to_string(id), "hand"), {SkinHands(0)}, {{m_upper, false}});
    };
    const auto gloves = [&](std::int32_t id, std::uint32_t colour, float from) {
        // Both colours are the same, so these gloves come out in a single tone. `from` sets how
        // far they reach up the forearm.
        const std::string stem = Stem("o" + std::to_string(id), "hand");
        Item(id, stem, {Gloves(0, from, 0.22f)}, {{Texture(stem + ".dds", Pattern::kPlain, colour, colour), true}});
    };
    // Returns only the stem, which the callers use for the mesh and again for the texture. An item
    // holding both top and trousers takes its second texture name from `pant` with the same id, so
    // the two names stay apart.
    const auto coat = [&](std::int32_t id) { return Stem("o" + std::to_string(id), "coat"); };
    const auto pant = [&](std::int32_t id) { return Stem("o" + std::to_string(id), "pant"); };
    if (man) {
        // 0: a red tracksuit with white stripes down the sides, sneakers.
        head(959, kHairCrop, 0xFF181410);
        // Jacket and trousers are one item with one texture, so there is no separate trouser item
        // in this outfit.
        Item(960, coat(960),
             {Trunk(0, kBottom, kTop, 0.32f), Sleeves(0, -0.2f, 2, 0.32f, 0.1f), TrouserLegs(0, 0.3f, 0.12f)},
             {{Texture(coat(960) + ".dds", Pattern::kSideStripes, 0xFFC02028, 0xFFF4F4F4,
                       {{{p.neck + 2, p.shoulderY + 0.6f}, 0xFFF4F4F4}}),
               true}});
        hands(961);
        shoes(962, 0xFFF4F4F4, 0xFFB03030);
        // 1: a black suit over a white shirt, black shoes.
        head(971, kHairCrop, 0xFF2A1C12);
        // Hands and shoes are part of the suit. The shoe texture gets "_shoes" added to the coat's
        // stem, as a second texture under the coat's name would be dropped from the list.
        Item(972, coat(972),
             {Trunk(0, kBottom, kTop, 0.38f), Sleeves(0, -0.2f, 2, 0.36f, 0.12f), TrouserLegs(0, 0.3f, 0.1f),
              SkinHands(1), Shoes(2)},
             {{Texture(coat(972) + ".dds", Pattern::kPlain, 0xFF1C1C22, 0xFFF4F4F4,
                       {{{waist + 0.4f, waist - 0.4f}, 0xFF0A0A0A}}, true, 0.08f),
               true},
              {m_upper, false},
              {Texture(coat(972) + "_shoes.dds", Pattern::kShoe, 0xFF141414, 0xFF080808), true}});
        // 2: a green hoodie over jeans, bare hands, boots.
        head(979, kHairSpiky, 0xFF2C6A3A);
        // The jeans reach up to waist + 0.8 inside the hoodie, which starts below the hip. With
        // 0.26 against 0.5 they stay under it.
        Item(980, coat(980),
             {Trunk(0, p.hipY - 1.0f, kTop, 0.5f), Sleeves(0, -0.2f, 2, 0.46f, 0.05f), Trunk(1, kBottom, waist + 0.8f, 0.26f),
              TrouserLegs(1, 0.26f, 0.12f), SkinHands(2)},
             {{Texture(coat(980) + ".dds", Pattern::kKnit, 0xFF5A8A5A, 0xFF3A5A3A,
                       {{{p.spine + 1.0f, p.hipY - 0.6f}, 0xFF4A7A4A}, {{p.hipY + 0.4f, p.hipY - 1.0f}, 0xFF3A5A3A}}),
               true},
              {Texture(pant(980) + ".dds", Pattern::kDenim, 0xFF3A5A90, 0xFF8AA0C8), true},
              {m_upper, false}});
        shoes(981, 0xFF6A4A2A, 0xFF2A1A10);
        // 3: a striped T-shirt, khaki trousers, blue sneakers.
        hair(1449, kHairCrop, 0xFF4A2E1A);
        Item(1450, coat(1450), {Trunk(0, p.hipY + 1.0f, kTop, 0.3f), Sleeves(0, -0.2f, 0.5f, 0.38f, 0.15f), SkinArms(1, 0.4f)},
             {{Texture(coat(1450) + ".dds", Pattern::kStripes, 0xFFF4F4F0, 0xFF203C80,
                       {{{p.neck + 2, p.shoulderY + 0.6f}, 0xFF203C80}}),
               true},
              {m_upper, false}});
        // The belt band starts exactly at the top of the trunk piece, waist + 1.4, and goes down
        // one unit. Most trousers here repeat that pairing, so the two numbers should move
        // together.
        Item(1451, pant(1451), {Trunk(0, kBottom, waist + 1.4f, 0.22f), TrouserLegs(0, 0.22f, 0.22f)},
             {{Texture(pant(1451) + ".dds", Pattern::kPlain, 0xFF8A7A50, 0xFF5A4A30,
                       {{{waist + 1.4f, waist + 0.4f}, 0xFF3A2A18}, {{knee + 5, knee + 2}, 0xFF7A6A44}}),
               true}});
        shoes(1452, 0xFF2050C0, 0xFFF0F0F0);
        // 4: a belted trench coat over dark trousers, black gloves and boots.
        hair(1459, kHairSpiky, 0xFFA03A14);
        // The coat parts at 0.62 and 0.44 enclose trousers at 0.26. The trousers are part of the
        // item because the legs show below the hem, which lies 2.5 under the knee.
        Item(1460, coat(1460),
             {Trunk(0, kBottom, kTop, 0.62f), Skirt(0, waist - 0.5f, knee - 2.5f, 0.62f, 1.7f), Sleeves(0, -0.2f, 2, 0.44f, 0.2f),
              Trunk(1, kBottom, waist + 0.5f, 0.26f), TrouserLegs(1, 0.26f, 0.1f)},
             {{Texture(coat(1460) + ".dds", Pattern::kPlain, 0xFFC4A470, 0xFF6A4A2A,
                       {{{waist + 0.6f, waist - 0.8f}, 0xFF6A4A2A}, {{knee - 1.5f, knee - 2.5f}, 0xFFA48450}}, true),
               true},
              {Texture(pant(1460) + ".dds", Pattern::kPinstripe, 0xFF2A2A30, 0xFF3A3A44), true}});
        gloves(1462, 0xFF181818, -0.8f);
        shoes(1461, 0xFF141414, 0xFF2A2A2A);
    } else {
        // 0: a sailor blouse over a pleated navy skirt, loafers.
        head(963, kHairBob, 0xFF141018);
        // The blouse reaches one unit below the waist while the skirt's trunk piece goes up to
        // waist + 1.4 beneath it, 0.2 against 0.3. Bare legs come with the item, in the lower
        // skin.
        Item(964, coat(964),
             {Trunk(0, waist - 1.0f, kTop, 0.3f), Sleeves(0, -0.2f, 2, 0.3f, 0.12f), Trunk(1, kBottom, waist + 1.4f, 0.2f),
              Skirt(1, waist + 1.2f, knee + 5.0f, 0.3f, 2.0f), SkinLegs(2)},
             {{Texture(coat(964) + ".dds", Pattern::kPlain, 0xFFF8F8F8, 0xFF1C2C6A,
                       {{{p.neck + 2, p.shoulderY - 1.0f}, 0xFF1C2C6A}, {{p.shoulderY - 1.6f, p.shoulderY - 2.2f}, 0xFFC02030}}),
               true},
              {Texture(pant(964) + ".dds", Pattern::kPleats, 0xFF1C2C6A, 0xFF101A44), true},
              {m_lower, false}});
        hands(965);
        shoes(966, 0xFF201A18, 0xFF0A0808);
        // 1: a long wine-red gown to the floor.
        head(967, kHairLong, 0xFFD8B060);
        // The hem is a plain height here, 0.4 over the floor, and not an offset from the knee. The
        // gown hides the legs, so the item has arms and hands but no leg piece.
        Item(968, coat(968),
             {Trunk(0, kBottom, kTop, 0.22f), Skirt(0, waist + 0.8f, 0.4f, 0.3f, 4.6f), SkinArms(1), SkinHands(1)},
             {{Texture(coat(968) + ".dds", Pattern::kDots, 0xFF801838, 0xFFE8B0C0,
                       {{{waist + 0.6f, waist - 0.3f}, 0xFFE8C060}}),
               true},
              {m_upper, false}});
        // 2: a red leather jacket over skinny jeans, sneakers.
        head(982, kHairPonytail, 0xFF3A2218);
        // Five pieces over three materials: jacket, jeans and the skin of the hands. The jacket's
        // 0.42 leaves room for the jeans' 0.22 where they overlap at the hip.
        Item(983, coat(983),
             {Trunk(0, p.hipY - 0.5f, kTop, 0.42f), Sleeves(0, -0.2f, 2, 0.4f, 0.05f), Trunk(1, kBottom, waist + 0.8f, 0.22f),
              TrouserLegs(1, 0.22f), SkinHands(2)},
             {{Texture(coat(983) + ".dds", Pattern::kPlain, 0xFFA02024, 0xFF401010,
                       {{{p.hipY + 0.5f, p.hipY - 0.5f}, 0xFF401010}}, true),
               true},
              {Texture(pant(983) + ".dds", Pattern::kDenim, 0xFF324E86, 0xFF7A90C0), true},
              {m_upper, false}});
        shoes(984, 0xFFF8F0F4, 0xFFE070A0);
        // 3: a striped blouse and wide black trousers, beige shoes.
        hair(1454, kHairBun, 0xFF5A3420);
        Item(1455, coat(1455), {Trunk(0, p.hipY, kTop, 0.26f), Sleeves(0, -0.2f, 2, 0.26f, 0.2f)},
             {{Texture(coat(1455) + ".dds", Pattern::kStripes, 0xFFF4FAF8, 0xFF1A8A8A), true}});
        Item(1456, pant(1456), {Trunk(0, kBottom, waist + 1.6f, 0.2f), TrouserLegs(0, 0.22f, 1.3f)},
             {{Texture(pant(1456) + ".dds", Pattern::kPlain, 0xFF202028, 0xFF3A3A48,
                       {{{waist + 1.6f, waist + 0.6f}, 0xFF0A0A10}}),
               true}});
        shoes(1457, 0xFFD8C0A0, 0xFF6A5040);
        // 4: a yellow knitted dress with cap sleeves, long white gloves.
        hair(1463, kHairLong, 0xFF1A1012);
        // Cap sleeves end at 0.35 and the skin of the arms begins at 0.3. The hem band runs from
        // knee + 2 down to knee + 1, which is where the skirt ends.
        Item(1464, coat(1464),
             {Trunk(0, kBottom, kTop, 0.22f), Skirt(0, waist + 0.8f, knee + 1.0f, 0.28f, 2.6f), Sleeves(0, -0.2f, 0.35f, 0.3f, 0.1f),
              SkinArms(1, 0.3f), SkinLegs(2)},
             {{Texture(coat(1464) + ".dds", Pattern::kKnit, 0xFFF0C030, 0xFFC08A10,
                       {{{knee + 2.0f, knee + 1.0f}, 0xFFC08A10}}),
               true},
              {m_upper, false},
              {m_lower, false}});
        gloves(1466, 0xFFF8F8F8, -1.2f);
        shoes(1465, 0xFFC0182A, 0xFF300808);
    }

    // The new player's second choice of hair, top, trousers and shoes,
    // each unlike the base item it takes turns with.
    const auto own = [&](std::int32_t id, const char* slot) { return std::to_string(id) + "_" + m_sex + "_" + slot; };
    if (man) {
        // These stems start with the id, like those of the base items, in place of the "o" that
        // outfit stems carry.
        Item(900013, own(900013, "hair"), {Hair(0, kHairSpiky)},
             {{Texture(own(900013, "hair") + ".dds", Pattern::kHair, 0xFF2C58C0, 0xFF000000), false}});
        // A red sports shirt, short-sleeved, white at the collar and down
        // the sides.
        Item(900014, own(900014, "coat"),
             {Trunk(0, p.hipY + 0.5f, kTop, 0.3f), Sleeves(0, -0.2f, 0.5f, 0.38f, 0.15f), SkinArms(1, 0.4f)},
             {{Texture(own(900014, "coat") + ".dds", Pattern::kSideStripes, 0xFFC8242C, 0xFFF4F4F4,
                       {{{p.neck + 2, p.shoulderY + 0.6f}, 0xFFF4F4F4}, {{p.hipY + 1.5f, p.hipY + 0.5f}, 0xFFF4F4F4}}),
               true},
              {m_upper, false}});
        Item(900015, own(900015, "pant"), {Trunk(0, kBottom, waist + 1.4f, 0.22f), TrouserLegs(0, 0.22f, 0.18f)},
             {{Texture(own(900015, "pant") + ".dds", Pattern::kPlain, 0xFF26262A, 0xFF3A3A40,
                       {{{waist + 1.4f, waist + 0.4f}, 0xFF0E0E0E}}),
               true}});
        Item(900016, own(900016, "shoes"), {Shoes(0, 0.3f)},
             {{Texture(own(900016, "shoes") + ".dds", Pattern::kShoe, 0xFF2C5CC8, 0xFFF0F0F0), true}});
    } else {
        Item(900017, own(900017, "hair"), {Hair(0, kHairBob)},
             {{Texture(own(900017, "hair") + ".dds", Pattern::kHair, 0xFF6A3820, 0xFF000000), false}});
        // A blue top with short sleeves and a white collar.
        Item(900018, own(900018, "coat"),
             {Trunk(0, p.hipY + 0.5f, kTop, 0.5f), Sleeves(0, -0.2f, 0.45f, 0.3f, 0.15f), SkinArms(1, 0.35f)},
             {{Texture(own(900018, "coat") + ".dds", Pattern::kPlain, 0xFF3C7CD4, 0xFFF8F8F8,
                       {{{p.neck + 2, p.shoulderY + 0.4f}, 0xFFF8F8F8}}),
               true},
              {m_upper, false}});
        // Red shorts to the middle of the thighs over bare legs.
        Item(900019, own(900019, "pant"),
             {Trunk(0, kBottom, waist + 1.4f, 0.2f), TrouserLegs(0, 0.2f, 0.3f, 0.5f), SkinLegs(1, 0.4f)},
             {{Texture(own(900019, "pant") + ".dds", Pattern::kPlain, 0xFFC82838, 0xFF801018,
                       {{{waist + 1.4f, waist + 0.4f}, 0xFFF8F8F8}}),
               true},
              {m_lower, false}});
        Item(900020, own(900020, "shoes"), {Shoes(0, 0.3f)},
             {{Texture(own(900020, "shoes") + ".dds", Pattern::kSlipOn, 0xFFF4BCCC, 0xFFFFFFFF), true}});
    }

    // The tutors' clothes: a dance teacher in a track suit and a street
    // dancer for the men's lessons, an aerobics teacher and a dancer in a
    // pleated skirt for the women's. Their faces and (for the men) hands
    // are the base items.
    if (man) {
        // Uses `hair` and not `head`, since these figures wear the base face.
        hair(1434, kHairSpiky, 0xFF1A1410);
        // A white track jacket with a blue chest band, zip, hem and cuffs.
        Item(1133, coat(1133), {Trunk(0, p.hipY - 0.5f, kTop, 0.36f), Sleeves(0, -0.2f, 2, 0.36f, 0.1f)},
             {{Texture(coat(1133) + ".dds", Pattern::kPlain, 0xFFF4F4F4, 0xFF2050B0,
                       {{{p.shoulderY - 3.0f, p.shoulderY - 6.0f}, 0xFF2050B0},
                        {{p.hipY + 0.5f, p.hipY - 0.5f}, 0xFF2050B0},
                        {{p.shoulderY - 20.5f, p.shoulderY - 22.5f}, 0xFF2050B0}},
                       false, 0.03f),
               true}});
        Item(1311, pant(1311), {Trunk(0, kBottom, waist + 1.4f, 0.24f), TrouserLegs(0, 0.26f, 0.1f)},
             {{Texture(pant(1311) + ".dds", Pattern::kSideStripes, 0xFF1C2850, 0xFFF4F4F4,
                       {{{waist + 1.4f, waist + 0.4f}, 0xFF141C3A}}),
               true}});
        shoes(1438, 0xFFF8F8F8, 0xFF2050B0);

        hair(1125, kHairCrop, 0xFFD8B050);
        // A yellow basketball vest, black at the neck and hem, over bare
        // arms.
        Item(1242, coat(1242), {Trunk(0, p.hipY - 1.0f, kTop, 0.34f), SkinArms(1)},
             {{Texture(coat(1242) + ".dds", Pattern::kPlain, 0xFFF0C020, 0xFF141414,
                       {{{p.neck + 2, p.shoulderY + 0.2f}, 0xFF141414},
                        {{p.shoulderY - 5.0f, p.shoulderY - 6.5f}, 0xFF141414},
                        {{p.hipY, p.hipY - 1.0f}, 0xFF141414}}),
               true},
              {m_upper, false}});
        // Baggy olive cargo trousers with pockets on the thighs.
        Item(1258, pant(1258), {Trunk(0, kBottom, waist + 1.0f, 0.3f), TrouserLegs(0, 0.42f, 0.35f)},
             {{Texture(pant(1258) + ".dds", Pattern::kPlain, 0xFF5A6A3A, 0xFF3A4424,
                       {{{waist + 1.0f, waist}, 0xFF2A2A20}, {{knee + 6.0f, knee + 5.0f}, 0xFF3A4424},
                        {{knee + 5.0f, knee + 2.0f}, 0xFF4E5C32}}),
               true}});
        Item(1437, Stem("o1437", "shoes"), {Shoes(0, 0.4f)},
             {{Texture(Stem("o1437", "shoes") + ".dds", Pattern::kShoe, 0xFFC81C28, 0xFFF4F4F4), true}});
    } else {
        hair(1178, kHairPonytail, 0xFFB87A3A);
        // A pink crop top with short sleeves over a bare midriff.
        const float crop = p.shoulderY - 10.5f;
        // The same cut as the sample crop top: skin goes 0.6 up under the cloth, so the midriff
        // stays closed. Here the band ends exactly at the hem.
        Item(1285, coat(1285),
             {Trunk(0, crop, kTop, 0.3f), Sleeves(0, -0.2f, 0.4f, 0.3f, 0.1f), SkinTrunk(1, waist - 0.5f, crop + 0.6f),
              SkinArms(1, 0.3f)},
             {{Texture(coat(1285) + ".dds", Pattern::kPlain, 0xFFE84C8C, 0xFFF8F8F8,
                       {{{crop + 1.0f, crop}, 0xFFF8F8F8}, {{p.neck + 2, p.shoulderY + 0.4f}, 0xFFF8F8F8}}),
               true},
              {m_upper, false}});
        // Black leggings with pink stripes.
        Item(1292, pant(1292), {Trunk(0, kBottom, waist + 1.2f, 0.14f), TrouserLegs(0, 0.1f)},
             {{Texture(pant(1292) + ".dds", Pattern::kSideStripes, 0xFF1A1A20, 0xFFE84C8C,
                       {{{waist + 1.2f, waist + 0.2f}, 0xFFE84C8C}}),
               true}});
        // White training gloves with pink cuffs.
        const float h = p.height;
        // Texture takes bands as heights only, while gloves use fixed rows, so the cuff is given
        // as a share of the whole height and not as an offset from a part of the body. With h =
        // 100 it runs from 90 down to 78.
        Item(828, Stem("o828", "hand"), {Gloves(0, -0.35f, 0.18f)},
             {{Texture(Stem("o828", "hand") + ".dds", Pattern::kPlain, 0xFFF8F8F8, 0xFFE84C8C,
                       {{{0.9f * h, 0.78f * h}, 0xFFE84C8C}}),
               true}});
        Item(358, Stem("o358", "shoes"), {Shoes(0, 0.3f)},
             {{Texture(Stem("o358", "shoes") + ".dds", Pattern::kShoe, 0xFFF8F8F8, 0xFFE84C8C), true}});

        hair(1408, kHairBun, 0xFF181014);
        // A purple knitted top with long sleeves and a gold band at the hip.
        Item(1277, coat(1277), {Trunk(0, p.hipY, kTop, 0.22f), Sleeves(0, -0.2f, 2, 0.24f, 0.25f)},
             {{Texture(coat(1277) + ".dds", Pattern::kKnit, 0xFF6A3A9A, 0xFF4A2A70,
                       {{{p.hipY + 1.0f, p.hipY}, 0xFFE0B040}}),
               true}});
        // A lilac pleated skirt over bare legs.
        Item(1278, pant(1278),
             {Trunk(0, kBottom, waist + 1.6f, 0.2f), Skirt(0, waist + 1.3f, knee + 3.0f, 0.3f, 2.6f), SkinLegs(1)},
             {{Texture(pant(1278) + ".dds", Pattern::kPleats, 0xFFC8B8E8, 0xFF8870B8,
                       {{{waist + 1.6f, waist + 0.6f}, 0xFF6A3A9A}}),
               true},
              {m_lower, false}});
        Item(949, Stem("o949", "hand"), {Gloves(0, -0.3f, 0.2f)},
             {{Texture(Stem("o949", "hand") + ".dds", Pattern::kDots, 0xFFF0E8F8, 0xFFC8B8E8), true}});
        Item(1411, Stem("o1411", "shoes"), {Shoes(0, 0.24f)},
             {{Texture(Stem("o1411", "shoes") + ".dds", Pattern::kShoe, 0xFF5A2A7A, 0xFF2A1038), true}});
    }
}

// The man has to come first, because UndressedFigure picks a Maker by position. Build runs once
// both are in the vector, so growing it moves only empty lists.
std::vector<Maker> MakeBoth()
{
    std::vector<Maker> makers;
    makers.emplace_back(true);
    makers.emplace_back(false);
    for (Maker& m : makers)
        m.Build();
    return makers;
}

// A local static is set up on the first call, and by one thread only, so later calls just return
// the finished list. References into it stay valid until the program ends.
const std::vector<Maker>& Makers()
{
    static const std::vector<Maker> makers = MakeBoth();
    return makers;
}

}  // namespace

// Copies both makers' items into one list, the man's first, and does so once. Callers share that
// list and must not expect to change it.
const std::vector<WardrobeItem>& Wardrobe()
{
    static const std::vector<WardrobeItem> items = [] {
        std::vector<WardrobeItem> all;
        for (const Maker& m : Makers())
            all.insert(all.end(), m.items.begin(), m.items.end());
        return all;
    }();
    return items;
}

const WardrobeItem& UndressedFigure(bool man) { return Makers()[man ? 0 : 1].undressed; }

// Builds a new list on each call: first the textures the items recorded, then the skin and face
// ones. `seen` guards only the first group, so no item may record a texture under a skin or face
// name. A tone adds five textures for the man and six for the woman, so five tones add 55.
std::vector<TextureDesc> WardrobeTextures()
{
    std::vector<TextureDesc> out;
    std::map<std::string, bool> seen;
    for (const Maker& m : Makers())
        for (const TextureDesc& t : m.textures)
            if (!seen[t.name]) {
                seen[t.name] = true;
                out.push_back(t);
            }
    // The skin and face textures of every skin colour, and the blink faces.
    for (int skin = 0; skin < 5; ++skin) {
        const std::string n = std::to_string(skin);
        for (const bool man : {true, false}) {
            const std::uint32_t hair = man ? 0xFF3A2414 : 0xFF2A1A14;
            TextureDesc skinTex;
            skinTex.pattern = Pattern::kSkin;
            skinTex.base = kSkinTones[skin];
            skinTex.man = man;
            const Skeleton& s = FigureSkeleton(man);
            const Proportions& p = s.size;
            // Both start as copies of the plain skin, so tone, pattern and sex are set in one
            // place and only the underwear differs. The man's upper texture gets no band at all.
            TextureDesc upper = skinTex, lower = skinTex;
            // Underwear: shorts for both, a top for the woman.
            lower.bands = {{HeightToV(s, p.spine + 0.6f), HeightToV(s, p.hipY - 4.5f), man ? 0xFF4A5A8Au : 0xFFF0E8F0u}};
            if (!man)
                upper.bands = {{HeightToV(s, p.shoulderY - 2.6f), HeightToV(s, p.shoulderY - 8.4f), 0xFFF0E8F0u}};
            const std::string upperNames = man ? "M_Basic_Coat" : "W_Basic_Coat2";
            // The woman's lower skin is written under two names with the same contents. `lower` is
            // renamed and pushed again, which works because the list stores copies.
            std::vector<std::string> lowers = man ? std::vector<std::string>{"M_Basic_Pants"}
                                                  : std::vector<std::string>{"W_Basic_Pants", "W_Basic_Pants2"};
            // Tone 0 gives "M_Basic_Coat.dds", the name Maker uses, and tone 3 gives
            // "M_Basic_Coat_3.dds".
            upper.name = skin ? upperNames + "_" + n + ".dds" : upperNames + ".dds";
            out.push_back(upper);
            for (const std::string& l : lowers) {
                lower.name = skin ? l + "_" + n + ".dds" : l + ".dds";
                out.push_back(lower);
            }
            TextureDesc face;
            face.pattern = Pattern::kFace;
            face.base = kSkinTones[skin];
            face.man = man;
            face.hairColour = hair;
            const std::string letter = man ? "M" : "W";
            face.name = skin ? letter + "_Basic_face_" + n + ".dds" : (man ? "900001_man_face.dds" : "900007_woman_face.dds");
            out.push_back(face);
            // The same description is pushed twice more with other eyes and another name. Unlike
            // the face itself, the blink names carry the tone number for tone 0 too, as in
            // "M_Blink_0_0.dds". Their last digit counts the frames and is not the value of
            // `eyes`: frame 0 has 1 and frame 1 has 0.
            face.eyes = 1;
            face.name = letter + "_Blink_" + n + "_0.dds";
            out.push_back(face);
            face.eyes = 0;
            face.name = letter + "_Blink_" + n + "_1.dds";
            out.push_back(face);
        }
    }
    return out;
}

}  // namespace modelgen::figure
