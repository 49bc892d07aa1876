// The edit engine driven the way a player drives it: SDL key, text and
// editing events pushed into the real queue and pumped through the main
// window, which hands them to the current engine first. Typing ASCII and
// Chinese under the case, digit, password and limit rules, the caret over
// double-byte characters and line ends, Shift selection, the clipboard, Tab,
// Enter, the composition drawn and committed, line layout and the hand-over
// of the keys when the current field goes.
#include "2DControl/CtlEdit.h"
#include "2DControl/EditCore.h"
#include "2DControl/QelUIMgr.h"
#include "System/FontMgr.h"
#include "System/Timer.h"
#include "System/WindowWnd.h"
#include "platform/TextInput.h"
#include "tests/2DControl/UITestSupport.h"
#include "tests/System/ScreenTest.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// GBK texts, and the UTF-8 an input method sends for them.
const std::string kNi = "\xC4\xE3", kHao = "\xBA\xC3", kZhong = "\xD6\xD0";
// A character here takes two bytes in GBK and three in UTF-8. Limits, caret positions and line
// lengths in the tests count GBK bytes, so "a" and one Chinese character fill a limit of 3.
const char* const kNiUtf8 = "\xE4\xBD\xA0";
const char* const kNiHaoUtf8 = "\xE4\xBD\xA0\xE5\xA5\xBD";
const char* const kZhongUtf8 = "\xE4\xB8\xAD";

// One scripted event. The text pointer is not owned: it must stay valid until Push has copied it,
// which holds for literals and for temporaries built inside the argument of the same Run call.
struct Ev {
    enum Kind { kKey, kText, kEdit, kRepeat } kind;
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    Uint16 mod = 0;
    const char* text = "";
};
Ev K(SDL_Scancode s, Uint16 mod = 0) { return {Ev::kKey, s, mod, ""}; }
Ev T(const char* utf8) { return {Ev::kText, SDL_SCANCODE_UNKNOWN, 0, utf8}; }
Ev E(const char* utf8) { return {Ev::kEdit, SDL_SCANCODE_UNKNOWN, 0, utf8}; }
// A held key's repeat, as the system sends it while the key stays down.
Ev R(SDL_Scancode s) { return {Ev::kRepeat, s, 0, ""}; }

// Returns void because ASSERT_EQ needs it. A failed assertion leaves only this function, so Run
// would still go on to the next event.
void Push(const Ev& ev)
{
    // The zeroed event is what terminates the text copied below, since strncpy is held to one byte
    // less than the array.
    SDL_Event e{};
    switch (ev.kind) {
    case Ev::kKey:
        // One kKey stands for a full press, so a down and an up are queued.
        for (bool down : {true, false}) {
            e = SDL_Event{};
            e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = ev.scancode;
            e.key.keysym.mod = ev.mod;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
        // Both events are already queued; falling through to the push at the end would send the
        // key up a second time.
        return;
    case Ev::kRepeat:
        // No key up follows: the key counts as still held.
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.scancode = ev.scancode;
        break;
    case Ev::kText:
        e.type = SDL_TEXTINPUT;
        // Text longer than the event's array is cut without a failure, possibly inside a
        // character, so a longer commit has to be split by the caller.
        std::strncpy(e.text.text, ev.text, sizeof e.text.text - 1);
        break;
    case Ev::kEdit:
        // As the system sends them: a composition that does not fit the
        // event's own text comes in the long form, its text allocated.
        if (std::strlen(ev.text) < sizeof e.edit.text) {
            e.type = SDL_TEXTEDITING;
            std::strncpy(e.edit.text, ev.text, sizeof e.edit.text - 1);
            e.edit.start = std::int32_t(std::strlen(ev.text));
        } else {
            e.type = SDL_TEXTEDITING_EXT;
            // The copy belongs to the event from here on, and whoever takes the event out of the
            // queue has to release it with SDL_free.
            e.editExt.text = SDL_strdup(ev.text);
            e.editExt.start = std::int32_t(std::strlen(ev.text));
        }
        break;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// One instance serves every box that Box makes, so the counts add up over all fields of a test and
// are not kept per field.
struct Counter {
    int enters = 0, changes = 0;
    void OnEnter(CCtlBase*, int) { ++enters; }
    void OnChange(CCtlBase*) { ++changes; }
};

class EditCoreTest : public ScreenTest {
protected:
    EditCoreTest() : ScreenTest(320, 240, false) {}
    void SetUp() override
    {
        ScreenTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before anything touches the screen.
        if (IsSkipped())
            return;
        // The time is fixed before the first frame update, and no test in this fixture moves it
        // on.
        clock.Set(1000);
        frame.Update();
        fonts.SetFactory(new CFontFactoryD3DWin);
        fonts.InitDefaultFont();
        ASSERT_NE(fonts.GetFontObject(0), nullptr) << "no CJK font installed";
        // Focus and capture are not held by the fixture, so what an earlier test in the same
        // process left behind is cleared before the UI starts.
        SetFocusInput(nullptr);
        CCtlInput::SetCapture(false);
        ui.Initialize();
        // Done last, so that events raised while the window and the UI came up do not mix with the
        // scripted ones.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override
    {
        // Runs after a skipped or failed SetUp too. The fields go first: deleting the current one
        // hands the keys to the default edit of the UI manager, which must still exist then. Fonts
        // outlast both.
        root.DeleteChildren();
        ui.Shutdown();
        fonts.Shutdown();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        ScreenTest::TearDown();
    }
    // A field under the root, focused as a click would focus it.
    CCtlEdit* Box(std::uint32_t flags, std::int32_t limit, bool single = true, RECT rect = {10, 10, 210, 30})
    {
        // The root deletes what is left in TearDown, but a test may delete a box earlier itself.
        auto* box = new CCtlEdit;
        box->AddEditFlags(flags);
        box->SetLimitText(limit);
        // An EXPECT, because ASSERT_TRUE cannot be used in a function that returns a value.
        EXPECT_TRUE(box->Create(nullptr, &rect, &root, 0));
        box->SetSingleLine(single);
        box->GetEnterList().Add(MakeDelegate(&counter, &Counter::OnEnter));
        box->GetTextChangedList().Add(MakeDelegate(&counter, &Counter::OnChange));
        // Every new box takes the keys from the one before. A test that makes several and wants an
        // earlier one has to call SetFocusEdit again.
        SetFocusEdit(box);
        return box;
    }
    // All events are queued before the first is handled, then the queue is pumped until empty.
    // Nothing is drawn in between, so a sequence such as Tab and then a letter only works if the
    // Tab has moved the keys by the time the letter is handled.
    void Run(const std::vector<Ev>& events)
    {
        for (const Ev& ev : events)
            Push(ev);
        platform::WindowMessage m;
        while (platform::PeekWindowMessage(m))
            window.WndProc(m);
    }
    // While a composition is open its characters are part of this text: "a" typed and "ni" being
    // composed give "ani".
    static std::string Text(CCtlEdit* box) { return box->GetEditCore()->GetText(); }
    static std::string Clipboard()
    {
        // SDL hands over an allocated UTF-8 string, so it is copied before being freed. Results
        // compare with the UTF-8 constants, unlike those of Text, which are GBK.
        char* utf8 = SDL_GetClipboardText();
        std::string out = utf8 ? utf8 : "";
        SDL_free(utf8);
        return out;
    }

    testing_support::FakeClock clock{1000};
    CFrameTimer frame;
    CWindowWnd window;
    CFontMgr fonts;
    CQelUIMgr ui;
    CCtlStatic root;
    Counter counter;
};

// The limit and the expected text are in GBK bytes, while the events carry UTF-8.
struct TypingCase {
    const char* name;
    std::uint32_t flags;
    std::int32_t limit;
    std::vector<Ev> events;
    std::string expected;
};

TEST_F(EditCoreTest, TypingKeepsTheRulesOfTheFieldOnEveryPath)
{
    using C = CCtlEdit;
    // With limit 5, "ab" leaves three bytes: the first Chinese character fits, the second would
    // need a sixth byte and is dropped whole. With limit 3 the one byte left takes no Chinese
    // character at all. A limit of 0 means no room, not unlimited. A digits field refuses a text
    // holding a Chinese character as a whole, so the 3 in front of it is lost too. At a full limit
    // of 3, Shift+Left selects "c" and "d" takes its place.
    const TypingCase cases[] = {
        {"ascii", 0, 20, {T("a"), T("b"), T("c")}, "abc"},
        {"chinese result", 0, 20, {T(kNiHaoUtf8)}, kNi + kHao},
        {"upper case, input method too", C::kUpperCase, 20, {T("a"), T("B"), T("a\xE4\xB8\xAD")}, "ABA" + kZhong},
        {"lower case, input method too", C::kLowerCase, 20, {T("A"), T("Bc\xE4\xB8\xAD")}, "abc" + kZhong},
        {"digits only, no input method", C::kDigits, 20, {T("1"), T("a"), T("2"), T("3\xE4\xB8\xAD"), E("zh")}, "12"},
        {"password takes no input method", C::kPassword, 20, {T("p"), T("w"), T(kZhongUtf8), E("zh")}, "pw"},
        {"no input method", C::kNoIme, 20, {T("x"), T(kZhongUtf8), E("zh")}, "x"},
        {"result cut to whole characters", 0, 5, {T("a"), T("b"), T(kNiHaoUtf8)}, "ab" + kNi},
        {"input method needs two bytes of room", 0, 3, {T("a"), T("b"), T(kZhongUtf8)}, "ab"},
        {"typing stops at the limit", 0, 3, {T("a"), T("b"), T("c"), T("d")}, "abc"},
        {"no limit takes nothing", 0, 0, {T("a"), T(kZhongUtf8)}, ""},
        {"backspace takes a whole character", 0, 20, {T("a"), T(kNiUtf8), K(SDL_SCANCODE_BACKSPACE)}, "a"},
        {"a selection at the limit is replaced", 0, 3,
         {T("a"), T("b"), T("c"), K(SDL_SCANCODE_LEFT, KMOD_LSHIFT), T("d")}, "abd"},
        {"a held backspace repeats", 0, 20,
         {T("a"), T("b"), T("c"), T("d"), K(SDL_SCANCODE_BACKSPACE), R(SDL_SCANCODE_BACKSPACE),
          R(SDL_SCANCODE_BACKSPACE)},
         "a"},
        {"a held arrow repeats", 0, 20,
         {T("a"), T("b"), T("c"), K(SDL_SCANCODE_LEFT), R(SDL_SCANCODE_LEFT), T("x")}, "axbc"},
        {"enter, tab and escape insert nothing", 0, 20,
         {T("a"), K(SDL_SCANCODE_RETURN), K(SDL_SCANCODE_TAB), K(SDL_SCANCODE_ESCAPE)}, "a"},
    };
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlEdit* box = Box(c.flags, c.limit);
        Run(c.events);
        EXPECT_EQ(Text(box), c.expected);
        // Also shows that the fields which refuse an input method did not keep the "zh" sent to
        // them.
        EXPECT_TRUE(box->GetEditCore()->GetBuffer().m_composition.empty());
        // Deleted here so the next case starts with no neighbour holding text or keys.
        delete box;
    }
}

// Caret and anchor are byte offsets into the GBK text. Equal values mean no selection; the caret
// lies below the anchor when the selection was made leftwards.
struct CaretCase {
    const char* name;
    std::string text;
    bool single;
    std::vector<Ev> keys;
    std::int32_t caret, anchor;
    std::string after;
};

TEST_F(EditCoreTest, CaretAndSelectionStepOverWholeCharactersAndLineBreaks)
{
    const auto shift = Uint16(KMOD_LSHIFT);
    // Going down from offset 3 of "abc", the line "d" starts at 5 and has one character, so the
    // caret stops at 6, before its CR. Going up from the end of "abc" under two Chinese
    // characters, offset 3 would split the second one, so the caret falls back to 2. A CR LF pair
    // is one step: right goes from 2 to 4.
    const CaretCase cases[] = {
        {"right over a double-byte character", "a" + kNi + "b", true,
         {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_RIGHT), K(SDL_SCANCODE_RIGHT)}, 3, 3, "a" + kNi + "b"},
        {"left over a double-byte character", "a" + kNi + "b", true,
         {K(SDL_SCANCODE_END), K(SDL_SCANCODE_LEFT), K(SDL_SCANCODE_LEFT)}, 1, 1, "a" + kNi + "b"},
        {"right over CR LF", "ab\r\ncd", false,
         {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_RIGHT), K(SDL_SCANCODE_RIGHT), K(SDL_SCANCODE_RIGHT)}, 4, 4,
         "ab\r\ncd"},
        {"left over CR LF", "ab\r\ncd", false,
         {K(SDL_SCANCODE_END), K(SDL_SCANCODE_LEFT), K(SDL_SCANCODE_LEFT), K(SDL_SCANCODE_LEFT)}, 2, 2, "ab\r\ncd"},
        {"shift right selects a character", kNi + kHao, true, {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_RIGHT, shift)},
         2, 0, kNi + kHao},
        {"shift left grows and shrinks", kNi + kHao, true,
         {K(SDL_SCANCODE_LEFT, shift), K(SDL_SCANCODE_LEFT, shift), K(SDL_SCANCODE_RIGHT, shift)}, 2, 4, kNi + kHao},
        {"delete takes the character after the caret", "a" + kNi + "b", true,
         {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_RIGHT), K(SDL_SCANCODE_DELETE)}, 1, 1, "ab"},
        {"delete takes the selection", kNi + kHao, true, {K(SDL_SCANCODE_HOME, shift), K(SDL_SCANCODE_DELETE)}, 0, 0,
         ""},
        {"down to a shorter line lands before its break", "abc\r\nd\r\nxyz", false,
         {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_RIGHT), K(SDL_SCANCODE_RIGHT), K(SDL_SCANCODE_RIGHT),
          K(SDL_SCANCODE_DOWN)},
         6, 6, "abc\r\nd\r\nxyz"},
        {"up keeps the column", "abc\r\nxyz", false, {K(SDL_SCANCODE_LEFT), K(SDL_SCANCODE_UP)}, 2, 2, "abc\r\nxyz"},
        {"up never splits a double-byte character", kNi + kHao + "\r\nabc", false, {K(SDL_SCANCODE_UP)}, 2, 2,
         kNi + kHao + "\r\nabc"},
        {"up on the first line does nothing", "ab\r\ncd", false, {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_UP)}, 0, 0,
         "ab\r\ncd"},
        {"down on the last line does nothing", "ab\r\ncd", false, {K(SDL_SCANCODE_DOWN)}, 6, 6, "ab\r\ncd"},
        {"shift down selects", "ab\r\ncd", false, {K(SDL_SCANCODE_HOME), K(SDL_SCANCODE_DOWN, shift)}, 4, 0,
         "ab\r\ncd"},
        {"up and down do nothing on one line", "ab\r\ncd", true, {K(SDL_SCANCODE_UP)}, 6, 6, "ab\r\ncd"},
    };
    for (const CaretCase& c : cases) {
        SCOPED_TRACE(c.name);
        CCtlEdit* box = Box(0, 20, c.single, RECT{10, 10, 210, 80});
        // Leaves the caret at the end with nothing selected, which is where cases without a Home
        // or End key begin.
        box->GetEditCore()->SetText(c.text.c_str());
        Run(c.keys);
        EXPECT_EQ(box->GetEditCore()->GetBuffer().m_caret, c.caret);
        EXPECT_EQ(box->GetEditCore()->GetBuffer().m_anchor, c.anchor);
        EXPECT_EQ(Text(box), c.after);
        delete box;
    }
}

TEST_F(EditCoreTest, ClipboardCopiesCutsAndPastesThroughTheSystem)
{
    const auto ctrl = Uint16(KMOD_LCTRL), shift = Uint16(KMOD_LSHIFT);
    CCtlEdit* source = Box(0, 20);
    // Shift+Home selects all five bytes, from the end back to 0.
    Run({T(kNiHaoUtf8), T("a"), K(SDL_SCANCODE_HOME, shift)});
    // Typing has already raised the count, so only the difference matters below: a copy fires the
    // changed list once.
    const int changes = counter.changes;
    Run({K(SDL_SCANCODE_C, ctrl)});
    EXPECT_EQ(Clipboard(), std::string(kNiHaoUtf8) + "a");
    EXPECT_EQ(counter.changes, changes + 1);

    // Pasted text is cut to whole characters at the limit, and the case
    // rule applies to it.
    CCtlEdit* narrow = Box(0, 3);
    // The clipboard holds five GBK bytes. The first character takes two of the three allowed, the
    // second does not fit, and the "a" behind it is not pulled forward into the free byte.
    Run({K(SDL_SCANCODE_V, ctrl)});
    EXPECT_EQ(Text(narrow), kNi);
    CCtlEdit* upper = Box(CCtlEdit::kUpperCase, 20);
    Run({K(SDL_SCANCODE_V, ctrl)});
    EXPECT_EQ(Text(upper), kNi + kHao + "A");

    // The selection made in this field before the others took the keys is still there, so Ctrl+X
    // removes the whole text.
    SetFocusEdit(source);
    Run({K(SDL_SCANCODE_X, ctrl)});
    EXPECT_EQ(Text(source), "");
    EXPECT_EQ(Clipboard(), std::string(kNiHaoUtf8) + "a");

    // A password field copies nothing and takes no paste.
    CCtlEdit* password = Box(CCtlEdit::kPassword, 20);
    // End drops the selection first, so a paste that got through would append to "se" and show up
    // in the text.
    Run({T("s"), T("e"), K(SDL_SCANCODE_HOME, shift), K(SDL_SCANCODE_C, ctrl), K(SDL_SCANCODE_END),
         K(SDL_SCANCODE_V, ctrl)});
    EXPECT_EQ(Clipboard(), std::string(kNiHaoUtf8) + "a");
    EXPECT_EQ(Text(password), "se");

    // Text another program put there arrives as GBK, line breaks and all.
    ASSERT_EQ(SDL_SetClipboardText("\xE4\xB8\xAD\r\nx"), 0);
    // Even a single-line field keeps the CR LF in its text.
    CCtlEdit* single = Box(0, 20);
    Run({K(SDL_SCANCODE_V, ctrl)});
    EXPECT_EQ(Text(single), kZhong + "\r\nx");
}

TEST_F(EditCoreTest, TabWalksTheFieldsThatCanTakeTheKeys)
{
    CCtlEdit* a = Box(0, 20);
    CCtlEdit* disabled = Box(0, 20);
    disabled->SetEnabled(false);
    // Ticked after the change of state, before any key is sent, as
    // EnterFiresItsListOnlyInTheFocusedActiveField does too.
    disabled->Tick();
    CCtlEdit* hidden = Box(0, 20);
    hidden->SetVisible(false);
    CCtlEdit* d = Box(0, 20);
    SetFocusEdit(a);
    // The letter follows in the same run and lands in the new field, passing over the disabled and
    // the hidden one.
    Run({K(SDL_SCANCODE_TAB), T("x")});
    EXPECT_EQ(EditRegistry::GetCurrent(), d->GetEditCore());
    EXPECT_EQ(EditRegistry::GetFocusInput(), static_cast<CCtlInput*>(d));
    EXPECT_EQ(Text(d), "x");
    // Past the last field to the first, skipping the hidden default edit.
    Run({K(SDL_SCANCODE_TAB)});
    EXPECT_EQ(EditRegistry::GetCurrent(), a->GetEditCore());

    // Tab over a field that is current but not focused only focuses it.
    EditRegistry::SetFocusInput(nullptr);
    Run({K(SDL_SCANCODE_TAB)});
    EXPECT_EQ(EditRegistry::GetCurrent(), a->GetEditCore());
    EXPECT_EQ(EditRegistry::GetFocusInput(), static_cast<CCtlInput*>(a));

    // This field keeps the keys on Tab although a and d could take them.
    CCtlEdit* sticky = Box(CCtlEdit::kAlwaysFocus, 20);
    Run({K(SDL_SCANCODE_TAB)});
    EXPECT_EQ(EditRegistry::GetCurrent(), sticky->GetEditCore());

    // With no other field that can take the keys, Tab leaves them where they are.
    delete sticky;
    delete d;
    delete hidden;
    // Deleting the current field moved the keys away, so they are given back first. Of the other
    // boxes only the disabled one is left.
    SetFocusEdit(a);
    Run({K(SDL_SCANCODE_TAB)});
    EXPECT_EQ(EditRegistry::GetCurrent(), a->GetEditCore());
}

TEST_F(EditCoreTest, EnterFiresItsListOnlyInTheFocusedActiveField)
{
    CCtlEdit* box = Box(0, 20);
    Run({T("a"), K(SDL_SCANCODE_RETURN)});
    EXPECT_EQ(counter.enters, 1);
    CCtlEdit* password = Box(CCtlEdit::kPassword, 20);
    // Control held down does not stop Enter from firing. The total is 2 because both boxes report
    // to the same counter.
    Run({K(SDL_SCANCODE_RETURN, KMOD_LCTRL)});
    EXPECT_EQ(counter.enters, 2);

    // A disabled box keeps its text and ignores keys until enabled again.
    SetFocusEdit(box);
    box->SetEnabled(false);
    box->Tick();
    Run({T("b"), K(SDL_SCANCODE_RETURN)});
    EXPECT_EQ(counter.enters, 2);
    EXPECT_EQ(Text(box), "a");
    box->SetEnabled(true);
    box->Tick();
    // The result "ab" also shows that the "b" sent while the box was disabled was dropped and not
    // kept for later.
    Run({T("b"), K(SDL_SCANCODE_RETURN)});
    EXPECT_EQ(counter.enters, 3);
    EXPECT_EQ(Text(box), "ab");
    EXPECT_EQ(Text(password), "");
}

TEST_F(EditCoreTest, CompositionIsDrawnInlineThenCommitted)
{
    Recording2D recorder;
    CCtlEdit* box = Box(0, 20);
    Run({T("a"), E("ni")});
    EXPECT_EQ(box->GetEditCore()->GetBuffer().m_composition, "ni");
    EXPECT_EQ(Text(box), "ani");
    root.Render(nullptr);
    std::vector<std::string> texts;
    bool compositionBox = false;
    for (const RecordedDraw& d : recorder.draws) {
        // A recorded text can be longer than the part drawn, so it is cut to the drawn length.
        if (d.kind == RecordedDraw::kText)
            texts.push_back(d.text.substr(0, std::size_t(d.length)));
        if (d.kind == RecordedDraw::kPrimitive && d.colour == 0xFF9CBADE)
            compositionBox = true;
    }
    EXPECT_TRUE(compositionBox);
    // The order matters: committed text, composition, then the caret behind it.
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "ni", "|"}));

    // The commit arrives before the empty composition that ends it, so the "ni" has to give way to
    // the character and the empty event must not remove anything.
    Run({T(kNiUtf8), E("")});
    EXPECT_EQ(Text(box), "a" + kNi);
    EXPECT_TRUE(box->GetEditCore()->GetBuffer().m_composition.empty());
    // Draws pile up in the recorder, and the old composition box would still be found.
    recorder.draws.clear();
    root.Render(nullptr);
    for (const RecordedDraw& d : recorder.draws)
        EXPECT_NE(d.colour, 0xFF9CBADEu);

    // A password field draws its mask only, and never a composition.
    delete box;
    CCtlEdit* password = Box(CCtlEdit::kPassword, 20);
    // Two mask characters are expected below; a composition let in between "s" and "e" would
    // change their number.
    Run({T("s"), E("ni"), T("e")});
    recorder.draws.clear();
    root.Render(nullptr);
    for (const RecordedDraw& d : recorder.draws) {
        EXPECT_NE(d.colour, 0xFF9CBADEu);
        if (d.kind == RecordedDraw::kText && d.text != "|") {
            EXPECT_EQ(d.text.substr(0, std::size_t(d.length)), "**");
        }
    }
    EXPECT_EQ(Text(password), "se");
}

TEST_F(EditCoreTest, ALongCompositionArrivesWholeAndIsCommittedWhole)
{
    // Twenty characters: 60 bytes of UTF-8, far over an event's own text.
    std::string utf8, gbkText;
    for (int i = 0; i < 20; ++i) {
        utf8 += kZhongUtf8;
        gbkText += kZhong;
    }
    CCtlEdit* box = Box(0, 100);
    Run({E(utf8.c_str())});
    EXPECT_EQ(std::string_view(box->GetEditCore()->GetBuffer().m_composition), gbkText);
    // Thirty bytes are ten whole characters and fit an event's text, so the commit comes in two
    // parts, the second joining the first.
    Run({T(utf8.substr(0, 30).c_str()), T(utf8.substr(30).c_str()), E("")});
    EXPECT_EQ(Text(box), gbkText);
    EXPECT_TRUE(box->GetEditCore()->GetBuffer().m_composition.empty());
}

TEST_F(EditCoreTest, AColourSetAfterCreationIsKeptButNotDrawn)
{
    Recording2D recorder;
    // Not made with Box, which would call Create before the first colour could be set.
    auto* box = new CCtlEdit;
    box->SetTextColor(0xFF0000FF);
    box->SetLimitText(20);
    const RECT at{0, 0, 100, 20};
    ASSERT_TRUE(box->Create(nullptr, &at, &root, 0));
    box->GetEditCore()->SetText("x");
    box->SetTextColor(0xFFFF0000);
    EXPECT_EQ(box->GetTextColor(), 0xFFFF0000u);
    root.Render(nullptr);
    // An assertion, as front() on an empty list is undefined. The alpha byte is masked off below
    // and so not checked.
    ASSERT_FALSE(recorder.draws.empty());
    EXPECT_EQ(recorder.draws.front().text, "x");
    EXPECT_EQ(recorder.draws.front().colour & 0xFFFFFF, 0x0000FFu);
}

TEST_F(EditCoreTest, ALongLineScrollsByWhatItShows)
{
    // Narrow letters behind a wider mask: the mask is what has to fit.
    const struct {
        std::uint32_t flags;
        char shown;
    } cases[] = {{0, 'i'}, {CCtlEdit::kPassword, '*'}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        CCtlEdit* box = Box(c.flags, 80, true, RECT{0, 0, 100, 20});
        // Each letter is pumped on its own, so the scroll position follows the text as it grows.
        for (int i = 0; i < 60; ++i)
            Run({T("i")});
        const CEditCore* core = box->GetEditCore();
        const std::int32_t scroll = core->GetBuffer().m_scroll;
        EXPECT_GT(scroll, 0);
        // What is visible: the characters from the scroll position to the end, as they are shown.
        const std::string tail(std::size_t(60 - scroll), c.shown);
        EXPECT_LE(core->MeasureWidth(tail), 100 - 9);
        // One character more would not fit, so the field scrolled no further than it had to.
        EXPECT_GT(core->MeasureWidth(c.shown + tail), 100 - 9);
        delete box;
    }
}

TEST_F(EditCoreTest, ThePasswordBufferIsWipedWhenCleared)
{
    CCtlEdit* password = Box(CCtlEdit::kPassword, 20);
    Run({T("h"), T("u"), T("n"), T("t"), T("e"), T("r"), T("2")});
    EXPECT_EQ(Text(password), "hunter2");
    // Taken before the clearing. Reading through it afterwards is valid only because the block is
    // shown to be still the buffer's own.
    const char* buffer = password->GetEditCore()->GetBuffer().m_text.data();
    password->GetEditCore()->SetText(nullptr);
    // The block is the one the text was in: cleared, not freed.
    EXPECT_EQ(password->GetEditCore()->GetBuffer().m_text.data(), buffer);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
}

TEST_F(EditCoreTest, SetTextCutsAtACharacterAndSelectsWithTheCaretAtTheEnd)
{
    CCtlEdit* box = Box(0, 3);
    // "a" and the first character fill the three bytes; the second is dropped whole.
    box->GetEditCore()->SetText(("a" + kNi + kHao).c_str());
    EXPECT_EQ(Text(box), "a" + kNi);
    CCtlEdit* none = Box(0, 0);
    none->GetEditCore()->SetText("abc");
    EXPECT_EQ(Text(none), "");

    CCtlEdit* wide = Box(0, 20);
    // Unlike SetText, this leaves the text selected, so the next letter replaces "old".
    wide->GetEditCore()->SetTextCaretEnd("old");
    Run({T("n")});
    EXPECT_EQ(Text(wide), "n");
}

TEST_F(EditCoreTest, LinesAreLaidOutFromTheTextGivenAndAlwaysAdvance)
{
    CCtlEdit* box = Box(0, 50, false, RECT{0, 0, 200, 80});
    CEditCore* core = box->GetEditCore();
    // Wide enough for "aaa bb" but not for the third "b", which forces the wrap.
    const std::int32_t fit = core->MeasureWidth("aaa bb") + 7;
    struct LayoutCase {
        const char* name;
        std::int32_t width;
        std::string text;
        std::vector<std::pair<int, int>> lines;
    };
    // Pairs are start and length in bytes, each line starting where the last one ended. The break
    // belongs to the line it ends: "ab" with CR LF has length 4, and the CR at the end of the text
    // opens an empty line at 9. At a word wrap the blank goes to the next line, so " bbb" has
    // length 4.
    const LayoutCase cases[] = {
        {"breaks end lines", 200, "ab\r\ncd\nx\r", {{0, 4}, {4, 3}, {7, 2}, {9, 0}}},
        {"a word wraps at its blank", fit, "aaa bbb", {{0, 3}, {3, 4}}},
        {"double-byte characters wrap whole", core->MeasureWidth(kNi + kHao) + 7, kNi + kHao + kNi,
         {{0, 4}, {4, 2}}},
        {"narrower than a character still advances", 3, "ab" + kNi, {{0, 1}, {1, 1}, {2, 2}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The field's own text is empty: the text given is the one measured.
        EXPECT_EQ(core->MeasureLines(RECT{0, 0, c.width, 80}, c.text), std::int32_t(c.lines.size()));
        std::vector<std::pair<int, int>> got;
        for (const EditLine& line : core->GetLines())
            got.emplace_back(line.index, line.length);
        EXPECT_EQ(got, c.lines);
    }
    // A single-line field does not wrap, even at a width of 3.
    box->SetSingleLine(true);
    EXPECT_EQ(core->MeasureLines(RECT{0, 0, 3, 80}, "abc"), 1);
}

TEST_F(EditCoreTest, TheKeysGoToTheDefaultEditWhenTheCurrentFieldGoes)
{
    CCtlEdit* box = Box(0, 20);
    Run({T("a")});
    delete box;
    EXPECT_EQ(EditRegistry::GetCurrent(), ui.GetDefaultEdit()->GetEditCore());
    EXPECT_EQ(EditRegistry::GetFocusInput(), nullptr);
    // The default edit takes the keys without keeping any of them, and Enter and Tab have nothing
    // to act on.
    Run({T("b"), K(SDL_SCANCODE_RETURN), K(SDL_SCANCODE_TAB)});
    EXPECT_EQ(std::string(ui.GetDefaultEdit()->GetEditCore()->GetText()), "");
}

TEST_F(EditCoreTest, ClicksMoveTheKeysAndTextInputFollowsThem)
{
    CCtlEdit* a = Box(0, 20, true, RECT{10, 10, 110, 30});
    CCtlEdit* b = Box(0, 20, true, RECT{10, 50, 110, 70});
    SetFocusEdit(a);
    EXPECT_TRUE(platform::IsTextInputActive());
    // A click in the other box moves the keys there.
    root.HandleInputTree(InputEvent{1, 0, Point(20, 60)});
    EXPECT_EQ(EditRegistry::GetCurrent(), b->GetEditCore());
    EXPECT_EQ(EditRegistry::GetFocusInput(), static_cast<CCtlInput*>(b));
    Run({T("z")});
    EXPECT_EQ(Text(b), "z");
    // A click outside every box gives them to the hidden default edit, and
    // text input stops. What was typed just before the click, with no frame
    // drawn in between, stays in the box it was typed into: a button's
    // click reads the fields it sends.
    Run({T("y")});
    root.HandleInputTree(InputEvent{1, 0, Point(300, 200)});
    EXPECT_EQ(EditRegistry::GetCurrent(), ui.GetDefaultEdit()->GetEditCore());
    Run({T("q")});
    EXPECT_FALSE(platform::IsTextInputActive());
    EXPECT_EQ(Text(b), "zy");
    EXPECT_EQ(Text(a), "");
}

} // namespace

// Without a font to measure with, the width of a character counts as one
// pixel: nothing divides by zero and lines still advance.
TEST(EditCoreNoFont, AStaleFontMeasuresNothingAndDividesByNothing)
{
    // Built without the fixture, so no font manager has been set up and the box has no parent.
    CCtlEdit box;
    const RECT rect{0, 0, 100, 40};
    ASSERT_TRUE(box.Create(nullptr, &rect, nullptr, 0));
    CEditCore* core = box.GetEditCore();
    EXPECT_EQ(core->GetCharWidth(), 1);
    core->SetLimit(10);
    EXPECT_EQ(core->GetLimit(), 10);
    box.SetSingleLine(false);
    EXPECT_EQ(core->MeasureLines(rect, "abc def"), 1);
    EXPECT_EQ(core->GetVisibleLines(), 1);
}

TEST(EditText, WipingZeroesEveryByteTheTextHeld)
{
    EditText text;
    // Reserved up front so that the text is not moved to another block after its address is taken.
    text.reserve(32);
    text = "a secret of some length";
    const char* block = text.data();
    // Only two characters remain, but the other 21 bytes still lie in the block. Wiping by the
    // current length would miss them, so all 23 are checked.
    text.erase(2);
    WipeText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), block);
    for (int i = 0; i < 23; ++i)
        EXPECT_EQ(block[i], 0) << i;
}
