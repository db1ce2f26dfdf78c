// Value: notification order across Values sharing a source, listeners that remove themselves
// or others, destroy the last Value or call referTo while being told, equal values, duplicate
// listeners, and a Var of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/MemoryBlock.h"
#include "framework/widgets/values/Value.h"

using namespace morvel;

namespace {

// Writes its tag into a shared log and runs an action when told.
struct Recorder : Value::Listener {
    // The log is held by reference and shared between recorders, so it must outlive them; its
    // order is the order of the calls.
    Recorder(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
    void valueChanged(Value& v) override {
        // The value is read from v at the time of the call, so a listener told after v moved to
        // another source logs the new value. Logging comes before the action, which puts this
        // entry ahead of those from nested notifications.
        log.push_back(tag + "=" + v.getValue().toString().toStdString());
        // Nothing uses v after the action, because the action may destroy it.
        if (action)
            action(v);
    }
    std::vector<std::string>& log;
    std::string tag;
    std::function<void(Value&)> action;
};

}  // namespace

TEST(Value, ValuesSharingASourceAreToldInTheOrderTheyListened) {
    std::vector<std::string> log;
    Value a(Var(0));
    Value b(a), c(a);
    Recorder ra(log, "a"), rb(log, "b"), rc(log, "c"), rb2(log, "b2");
    b.addListener(&rb);
    a.addListener(&ra);
    c.addListener(&rc);
    b.addListener(&rb2);
    c.setValue(1);
    // The Values come in the order in which they first got a listener, b, a, c, and each tells its
    // own listeners together. So b2, added last of all, is heard before a.
    EXPECT_EQ(log, (std::vector<std::string>{"b=1", "b2=1", "a=1", "c=1"}));
    log.clear();
    a.setValue(1);  // equal: nobody
    EXPECT_TRUE(log.empty());
}

TEST(Value, ListenersChangingTheListsWhileTold) {
    struct Case {
        const char* name;
        std::function<void(Value& a, Value& b, Recorder& first, Recorder& second, Recorder& third)> during;
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"removes itself and the next",
         [](Value& a, Value&, Recorder& first, Recorder& second, Recorder&) {
             // Removed before its turn, second isn't told in this pass, while third listens
             // through b and still is.
             a.removeListener(&first);
             a.removeListener(&second);
         },
         {"1=1", "3=1"}},
        {"removes the other Value's listener",
         [](Value&, Value& b, Recorder&, Recorder&, Recorder& third) { b.removeListener(&third); },
         {"1=1", "2=1"}},
        {"adds one: heard next time",
         [](Value& a, Value&, Recorder&, Recorder&, Recorder& third) { a.addListener(&third); },
         {"1=1", "2=1", "3=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        Value a(Var(0));
        Value b(a);
        Recorder first(log, "1"), second(log, "2"), third(log, "3");
        a.addListener(&first);
        a.addListener(&second);
        b.addListener(&third);
        bool once = true;
        // The flag is cleared before the change is made, so the action runs once even if first is
        // told again.
        first.action = [&](Value&) {
            if (std::exchange(once, false))
                c.during(a, b, first, second, third);
        };
        a.setValue(1);
        // In the last case third is on both Values by now, but "3=1" appears once: it comes
        // through b, and the new place on a waits for the next change.
        EXPECT_EQ(log, c.told);
    }
}

TEST(Value, AListenerThatDestroysTheLastValue) {
    std::vector<std::string> log;
    auto a = std::make_unique<Value>(Var(0));
    auto b = std::make_unique<Value>(*a);
    Recorder first(log, "1"), second(log, "2"), third(log, "3");
    a->addListener(&first);
    a->addListener(&second);
    b->addListener(&third);
    // A weak pointer, so that the test can watch the source without keeping it alive.
    std::weak_ptr<Value::ValueSource> source = a->getValueSource().weak_from_this();
    // Both Values go while a is still telling its listeners, so neither second nor third may be
    // told afterwards.
    first.action = [&](Value&) {
        b.reset();
        a.reset();
    };
    // The change is made on the source, not through a Value that is destroyed on the way. The
    // pointer from lock() keeps the source alive until the end of this statement.
    source.lock()->setValue(1);  // ASan: no Value is read after it has gone
    EXPECT_EQ(log, std::vector<std::string>{"1=1"});
    EXPECT_TRUE(source.expired());  // destroyed once the notification ended
}

TEST(Value, ReferToWhileTold) {
    std::vector<std::string> log;
    Value a(Var(0)), other(Var(7));
    Value b(a);
    Recorder first(log, "1"), second(log, "2"), third(log, "3");
    a.addListener(&first);
    a.addListener(&second);
    b.addListener(&third);
    bool once = true;
    // referTo tells first again from inside its own action; with the flag already cleared, that
    // nested call just logs "1=7".
    first.action = [&](Value& v) {
        if (std::exchange(once, false))
            v.referTo(other);  // a's listeners hear of 7 at once
    };
    b.setValue(1);
    // Then the pass goes on: a's second listener (a now reads 7), and b's.
    EXPECT_EQ(log, (std::vector<std::string>{"1=1", "1=7", "2=7", "2=7", "3=1"}));
    EXPECT_TRUE(a.refersToSameSourceAs(other));
    log.clear();
    // Of the three listeners just third is left on this source, through b.
    b.setValue(2);  // a left b's source
    EXPECT_EQ(log, std::vector<std::string>{"3=2"});
    log.clear();
    // Both listeners moved along with a, and each is told once.
    other.setValue(8);
    EXPECT_EQ(log, (std::vector<std::string>{"1=8", "2=8"}));
}

TEST(Value, ReferToTellsOnlyOfADifferentValue) {
    std::vector<std::string> log;
    Value a(Var(3)), same(Var(3)), different(Var("x"));
    Recorder r(log, "a");
    a.addListener(&r);
    // The two sources are different but both hold 3, so there is nothing to tell.
    a.referTo(same);
    EXPECT_TRUE(log.empty());
    a.referTo(different);
    EXPECT_EQ(log, std::vector<std::string>{"a=x"});
    // a already refers to this source, so the log keeps its single entry.
    a.referTo(different);
    EXPECT_EQ(log.size(), 1u);
}

TEST(Value, DuplicateAndNullListeners) {
    std::vector<std::string> log;
    Value a(Var(0));
    Value b(a);
    Recorder r(log, "r");
    a.addListener(nullptr);
    a.addListener(&r);
    a.addListener(&r);
    // Neither the null nor the second add of r counts.
    EXPECT_EQ(a.getNumListeners(), 1);
    // One removal is enough after two adds, and removing r again below does nothing.
    a.removeListener(&r);
    EXPECT_EQ(a.getNumListeners(), 0);
    a.removeListener(&r);
    b.setValue(5);
    EXPECT_TRUE(log.empty());
    // Without listeners a still shares the source, so it reads the value set through b.
    EXPECT_EQ(a.getValue(), Var(5));
}

TEST(Value, EveryKindOfVarNotifiesOnce) {
    MemoryBlock bytes;
    bytes.append("\x01\x02", 2);
    const Var kinds[] = {Var(),
                         Var(true),
                         Var(std::int64_t(1) << 40),
                         Var(2.5),
                         Var(std::nan("")),
                         Var(""),
                         Var("text"),
                         Var::array({Var(1), Var("a")}),
                         Var::object({{"k", Var(1)}}),
                         Var(bytes)};
    for (const Var& kind : kinds) {
        SCOPED_TRACE(kind.toString().toStdString());
        // A fresh count for each kind, which the counter raises through its reference.
        int told = 0;
        struct Counter : Value::Listener {
            int& n;
            explicit Counter(int& n) : n(n) {}
            void valueChanged(Value&) override { ++n; }
        } counter(told);
        // The starting value differs from all the kinds above, so each setValue is a real change;
        // an equal one would tell nobody. NaN is set once and must notify once like the others.
        Value v(Var(-12345));
        v.addListener(&counter);
        EXPECT_NO_THROW(v.setValue(kind));
        EXPECT_EQ(told, 1);
    }
}
