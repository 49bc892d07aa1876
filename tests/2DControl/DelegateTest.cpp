// Delegate lists: order, arities, matching removal and ownership.
#include "2DControl/Callback.h"
#include "2DControl/CallbackList.h"
#include "2DControl/Delegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks CCallbackList through delegates whose effects can be seen from outside. Recorder's
// members and FreeHandler append their name and arguments to a log that the test owns, so one
// comparison covers who was called, with what and in which order. Counted replaces such a delegate
// where ownership matters, adding to a counter that outlives the list. Each test builds its own
// list, adds, removes and fires, then compares the log or the counter.
struct Recorder {
    std::vector<std::string>* log;
    std::string name;
    void OnOne(int a) { log->push_back(name + ".one " + std::to_string(a)); }
    void OnOther(int a) { log->push_back(name + ".other " + std::to_string(a)); }
    void OnThree(int a, const char* b, Recorder* c)
    {
        log->push_back(name + ".three " + std::to_string(a) + " " + b + " " + c->name);
    }
};

// The function's class is the second base, so calling it needs the adjusted
// object.
struct Padding {
    // The virtual function and the array give this base a size, so Listener starts at a non-zero
    // offset inside Screen. A call on the unadjusted address would write into Padding's part and
    // leave seen at 0.
    virtual ~Padding() = default;
    long pad[4] = {};
};
struct Listener {
    int seen = 0;
    void OnValue(int v) { seen = v; }
};
struct Screen : Padding, Listener {};

void FreeHandler(Recorder* r, int a) { r->log->push_back(r->name + ".free " + std::to_string(a)); }

// Counts its deletions so ownership faults show as a wrong count (and under
// the sanitizers as a double free).
struct Counted final : CDelegateBase<int> {
    explicit Counted(int* deleted, const void* object = nullptr) : m_deleted(deleted), m_object(object) {}
    // The counter lies outside the object and can be read after the deletion, so it must outlive
    // every Counted that points to it.
    ~Counted() override { ++*m_deleted; }
    void Invoke(int) override {}
    const void* GetObject() const override { return m_object; }
    // Any two Counted pass as the same function, which leaves the object pointer alone to decide
    // whether a removal matches.
    bool HasFunctionOf(const CDelegateBase<int>& other) const override
    {
        return dynamic_cast<const Counted*>(&other) != nullptr;
    }
    int* m_deleted;
    const void* m_object;
};

} // namespace

TEST(CallbackList, FiresInOrderAddedWithEveryArity)
{
    std::vector<std::string> log;
    Recorder a{&log, "a"}, b{&log, "b"};

    CCallbackList<int> empty;
    empty.Fire1(1);
    EXPECT_TRUE(log.empty());

    CCallbackList<int> one;
    // b is added before a, so the expected order cannot come from sorting by name or from grouping
    // by object.
    one.Add(MakeDelegate(&b, &Recorder::OnOne));
    one.Add(MakeCallback(&a, &FreeHandler));
    one.Add(MakeDelegate(&a, &Recorder::OnOther));
    one.Fire1(7);
    EXPECT_EQ(log, (std::vector<std::string>{"b.one 7", "a.free 7", "a.other 7"}));

    log.clear();
    CCallbackList<int, const char*, Recorder*> three;
    three.Add(MakeDelegate(&a, &Recorder::OnThree));
    three.Fire3(32, "drag", &b);
    EXPECT_EQ(log, (std::vector<std::string>{"a.three 32 drag b"}));
}

TEST(CallbackList, MemberOfASecondBaseIsCalledOnTheAdjustedObject)
{
    Screen screen;
    CCallbackList<int> list;
    // The type of &Screen::OnValue is a pointer to a member of Listener, because the function is
    // inherited, while the object passed is a Screen. The factory has to accept the two different
    // classes.
    list.Add(MakeDelegate(&screen, &Screen::OnValue));
    list.Fire1(42);
    EXPECT_EQ(screen.seen, 42);
    EXPECT_EQ(static_cast<Listener&>(screen).seen, 42);
}

TEST(CallbackList, RemoveDeletesTheFirstMatchOnly)
{
    std::vector<std::string> log;
    Recorder a{&log, "a"}, b{&log, "b"};
    CCallbackList<int> list;
    list.Add(MakeDelegate(&a, &Recorder::OnOne));
    list.Add(MakeDelegate(&b, &Recorder::OnOne));
    list.Add(MakeDelegate(&a, &Recorder::OnOne));
    list.Add(MakeCallback(&a, &FreeHandler));

    // Same object with another function, another object, a callback of the
    // same object with another function: none matches.
    list.Remove(*MakeDelegate(&a, &Recorder::OnOther));
    // The probe is a temporary that dies at the end of this statement, so Remove may compare with
    // it but must not keep it.
    list.Remove(*MakeDelegate(&b, &Recorder::OnOther));
    // The plus turns the lambda into a plain function pointer, the form in which FreeHandler is
    // passed too.
    list.Remove(*MakeCallback(&a, +[](Recorder*, int) {}));
    EXPECT_EQ(list.Size(), 4u);

    // The list holds a, b, a, free. Dropping the first a leaves b, a, free, which is the order the
    // log shows.
    list.Remove(*MakeDelegate(&a, &Recorder::OnOne));
    list.Fire1(1);
    EXPECT_EQ(log, (std::vector<std::string>{"b.one 1", "a.one 1", "a.free 1"}));

    log.clear();
    list.Remove(*MakeCallback(&a, &FreeHandler));
    list.Fire1(2);
    EXPECT_EQ(log, (std::vector<std::string>{"b.one 2", "a.one 2"}));
}

TEST(CallbackList, OwnsItsDelegatesAndIgnoresNull)
{
    int deleted = 0;
    int object = 0;
    {
        CCallbackList<int> list;
        list.Add(nullptr); // a failed factory
        EXPECT_TRUE(list.Empty());
        list.Fire1(0);
        list.Add(std::make_unique<Counted>(&deleted, &object));
        list.Add(std::make_unique<Counted>(&deleted));
        // The probe stays the caller's and the listed match is deleted once.
        const Counted probe(&deleted, &object);
        list.Remove(probe);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(list.Size(), 1u);

        // A handed-over probe is deleted whether it matches or not.
        int other = 0;
        // No entry has &other as its object, so just the probe goes: the count rises from 1 to 2
        // and the list keeps its entry.
        list.Remove(std::make_unique<Counted>(&deleted, &other));
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(list.Size(), 1u);
        // Both the probe and the remaining entry have a null object, so they match and both are
        // deleted: 2 becomes 4.
        list.Remove(std::make_unique<Counted>(&deleted));
        EXPECT_EQ(deleted, 4);
        EXPECT_TRUE(list.Empty());
    }
    EXPECT_EQ(deleted, 5); // and the caller's probe
}

TEST(CallbackList, DelegateAddedWhileFiringRunsInThatRound)
{
    std::vector<std::string> log;
    Recorder a{&log, "a"};
    CCallbackList<int> list;
    struct Adder {
        CCallbackList<int>* list;
        Recorder* target;
        bool added = false;
        void OnFire(int)
        {
            // The flag limits this to one addition; without it every later round would add another
            // delegate.
            if (!added) {
                added = true;
                list->Add(MakeDelegate(target, &Recorder::OnOne));
            }
        }
    } adder{&list, &a};
    list.Add(MakeDelegate(&adder, &Adder::OnFire));
    // The list grows from one entry to two during this call, so the loop inside must cope with an
    // append and look at the end afresh.
    list.Fire1(5);
    EXPECT_EQ(log, (std::vector<std::string>{"a.one 5"}));
}
