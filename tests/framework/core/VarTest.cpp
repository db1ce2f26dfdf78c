// Var: kinds, lenient conversions, sharing and deep copies, lookups and changes, equality;
// Result's failure text.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/JSON.h"
#include "framework/core/NodeBlocks.h"
#include "framework/core/Result.h"
#include "framework/core/Var.h"

namespace {

using morvel::MemoryBlock;
using morvel::Result;
using morvel::String;
using morvel::Var;

Var binary(std::string_view bytes) {
    return Var(MemoryBlock(bytes.data(), bytes.size()));
}

TEST(Var, KindsFromConstruction) {
    EXPECT_EQ(Var().getKind(), Var::Kind::null);
    EXPECT_EQ(Var(true).getKind(), Var::Kind::boolean);
    EXPECT_EQ(Var(int8_t(-3)).getKind(), Var::Kind::integer);
    EXPECT_EQ(Var(uint32_t(7)).toInt64(), 7);
    EXPECT_EQ(Var(int64_t(1) << 40).toInt64(), int64_t(1) << 40);
    EXPECT_EQ(Var(2.5f).getKind(), Var::Kind::floating);
    EXPECT_EQ(Var("text").getKind(), Var::Kind::string);
    EXPECT_EQ(Var(std::string("t")).getKind(), Var::Kind::string);
    EXPECT_EQ(Var(std::string_view("t")).getKind(), Var::Kind::string);
    EXPECT_EQ(Var(String("t")).getKind(), Var::Kind::string);
    EXPECT_EQ(Var::array().getKind(), Var::Kind::array);
    EXPECT_EQ(Var::object().getKind(), Var::Kind::object);
    EXPECT_EQ(binary("").getKind(), Var::Kind::binary);
    EXPECT_EQ(int(Var::Kind::binary), 7);
    EXPECT_TRUE(Var(1).isNumber() && Var(1.5).isNumber() && !Var("1").isNumber());
    EXPECT_EQ(Var::null().getKind(), Var::Kind::null);
}

TEST(Var, Conversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Var value;
        bool asBool;
        int64_t asInt;
        double asDouble;
        const char* asText;
    };
    const Case cases[] = {
        {Var(), false, 0, 0.0, ""},
        {Var(true), true, 1, 1.0, "true"},
        {Var(false), false, 0, 0.0, "false"},
        {Var(-42), true, -42, -42.0, "-42"},
        {Var(0), false, 0, 0.0, "0"},
        {Var(3.0), true, 3, 3.0, "3"},
        {Var(0.1), true, 0, 0.1, "0.1"},
        {Var(-2.7), true, -2, -2.7, "-2.7"},
        {Var(1e300), true, std::numeric_limits<int64_t>::max(), 1e300, "1e+300"},
        {Var(-1e300), true, std::numeric_limits<int64_t>::min(), -1e300, "-1e+300"},
        {Var(9223372036854775808.0), true, std::numeric_limits<int64_t>::max(), 9223372036854775808.0,
         "9223372036854776000"},
        {Var(0.0), false, 0, 0.0, "0"},
        {Var("YES"), true, 0, 0.0, "YES"},
        {Var("True"), true, 0, 0.0, "True"},
        {Var("0.0"), false, 0, 0.0, "0.0"},
        {Var("2.9"), true, 2, 2.9, "2.9"},
        {Var(" -17 "), true, -17, -17.0, " -17 "},
        {Var("9223372036854775807"), true, std::numeric_limits<int64_t>::max(), 9223372036854775807.0,
         "9223372036854775807"},
        {Var("1e400"), true, std::numeric_limits<int64_t>::max(), HUGE_VAL, "1e400"},
        {Var("abc"), false, 0, 0.0, "abc"},
        {Var::array(), false, 0, 0.0, ""},
        {Var::array({1}), true, 0, 0.0, ""},
        {Var::object(), true, 0, 0.0, ""},
        {binary(""), false, 0, 0.0, ""},
        {binary("ab"), true, 0, 0.0, "YWI="},
    };
    for (const auto& c : cases) {
        const std::string label = c.value.toString().toStdString();
        EXPECT_EQ(c.value.toBool(), c.asBool) << label;
        EXPECT_EQ(c.value.toInt64(), c.asInt) << label;
        EXPECT_EQ(c.value.toDouble(), c.asDouble) << label;
        EXPECT_EQ(c.value.toString(), c.asText) << label;
    }
    EXPECT_TRUE(Var(nan).toBool());
    EXPECT_EQ(Var(nan).toInt64(), 0);
    EXPECT_EQ(Var(nan).toString(), "nan");
    EXPECT_EQ(Var().size(), 0u);
    EXPECT_EQ(Var("abc").size(), 0u);
    EXPECT_EQ(binary("abc").size(), 0u);
}

TEST(Var, CopiesShareAndClonesDoNot) {
    Var a = Var::object({{"list", Var::array({1, 2})}, {"blob", binary("x")}});
    Var shared = a;
    Var deep = a.clone();
    a.setProperty("new", 1);
    Var list = a["list"];
    list.append(3);
    a.getProperty("blob").getBinary()->append("y", 1);

    EXPECT_TRUE(shared.hasProperty("new"));
    EXPECT_EQ(shared["list"].size(), 3u);
    EXPECT_EQ(shared["blob"].toString(), "eHk=");
    EXPECT_FALSE(deep.hasProperty("new"));
    EXPECT_EQ(deep["list"].size(), 2u);
    EXPECT_EQ(deep["blob"].toString(), "eA==");

    // Strings are values.
    Var s = "abc";
    Var t = s;
    t = "changed";
    EXPECT_EQ(s.toString(), "abc");

    // Assigning a value from inside itself.
    Var nested = Var::array({Var::array({7})});
    nested = nested[0];
    EXPECT_EQ(nested[0].toInt64(), 7);
}

TEST(Var, ArrayChanges) {
    Var v;
    v.append(1);  // null becomes an array
    v.insert(0, 0);
    v.insert(100, 2);  // past the end appends
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].toInt64(), 0);
    EXPECT_EQ(v[2].toInt64(), 2);
    v.removeAt(1);
    v.removeAt(10);
    EXPECT_EQ(v.size(), 2u);
    EXPECT_TRUE(v[10].isNull());
    EXPECT_TRUE(v["key"].isNull());

    Var grown = Var::array();
    grown[5] = "x";
    ASSERT_EQ(grown.size(), 6u);
    EXPECT_TRUE(grown[4].isNull());
    Var fromNull;
    fromNull[1] = 1;
    EXPECT_EQ(fromNull.size(), 2u);

    // Wrong kinds change nothing, and the scratch value is fresh at every call.
    Var text = "abc";
    text[5] = 1;
    EXPECT_TRUE(text[0].isNull());
    EXPECT_EQ(text.toString(), "abc");
    text.append(1);
    text.setProperty("k", 1);
    EXPECT_EQ(text.toString(), "abc");
    Var object = Var::object();
    object.append(1);
    object.insert(0, 1);
    EXPECT_EQ(object.size(), 0u);
    Var array = Var::array();
    array.setProperty("a", 1);
    EXPECT_FALSE(array.removeProperty("a"));
    EXPECT_EQ(array.size(), 0u);
}

TEST(Var, ObjectChanges) {
    Var o = Var::object({{"a", 1}, {"b", 2}, {"a", 3}});
    ASSERT_EQ(o.size(), 2u);
    EXPECT_EQ(o.getObject()->begin()->key, "a");
    EXPECT_EQ(o["a"].toInt64(), 3);

    Var v;
    v.setProperty("x", 1).setProperty("y", 2).setProperty("x", 9);  // null becomes an object
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ((*v.getObject())[0].key, "x");
    EXPECT_EQ(v["x"].toInt64(), 9);
    EXPECT_TRUE(v.hasProperty("y"));
    EXPECT_FALSE(v.hasProperty("Y"));  // exact keys
    EXPECT_TRUE(v.removeProperty("x"));
    EXPECT_FALSE(v.removeProperty("x"));
    EXPECT_EQ((*v.getObject())[0].key, "y");
    EXPECT_EQ(v.getProperty("missing", "dflt").toString(), "dflt");
    EXPECT_EQ(Var(5).getProperty("x", 1).toInt64(), 1);
    v.setProperty("n", Var());
    EXPECT_TRUE(v.hasProperty("n"));
    EXPECT_TRUE(v.getProperty("n", 1).isNull());

    // Keys with embedded zero bytes and equal prefixes stay distinct.
    v.setProperty(std::string_view("k\0a", 3), 1);
    v.setProperty(std::string_view("k\0b", 3), 2);
    v.setProperty("k", 3);
    EXPECT_EQ(v[std::string_view("k\0b", 3)].toInt64(), 2);
    EXPECT_EQ(v["k"].toInt64(), 3);
}

// Past the index threshold lookups, replacement and removal keep the scan's meaning.
TEST(Var, LargeObjects) {
    Var v = Var::object();
    for (int i = 0; i < 500; ++i)
        v.setProperty("key" + std::to_string(i), i);
    for (int i = 0; i < 500; i += 2)
        v.setProperty("key" + std::to_string(i), -i);  // replaced in place
    ASSERT_EQ(v.size(), 500u);
    EXPECT_EQ(v["key498"].toInt64(), -498);
    EXPECT_EQ(v["key499"].toInt64(), 499);
    EXPECT_TRUE(v["key500"].isNull());
    for (int i = 0; i < 480; ++i)
        ASSERT_TRUE(v.removeProperty("key" + std::to_string(i)));
    ASSERT_EQ(v.size(), 20u);
    EXPECT_EQ((*v.getObject())[0].key, "key480");
    EXPECT_EQ(v["key481"].toInt64(), 481);
    EXPECT_FALSE(v.hasProperty("key1"));
    Var copy = v.clone();
    for (int i = 0; i < 100; ++i)
        copy.setProperty("more" + std::to_string(i), i);
    EXPECT_EQ(copy["key499"].toInt64(), 499);
    EXPECT_EQ(copy["more99"].toInt64(), 99);
    EXPECT_EQ(v.size(), 20u);
    EXPECT_EQ(copy.clone(), copy);
}

// Builders of a known shape append without the key scan: below and past the index threshold
// the pairs must read back as setProperty would have left them.
TEST(Var, AppendedPairsReadAsSetOnes) {
    for (const size_t capacity : {size_t(0), size_t(3), size_t(100)}) {
        Var appended = Var::objectWithCapacity(capacity);
        Var set = Var::object();
        for (int i = 0; i < 100; ++i) {
            appended.appendProperty("key" + std::to_string(i), i);
            set.setProperty("key" + std::to_string(i), i);
        }
        ASSERT_EQ(appended.size(), 100u);
        for (size_t i = 0; i < 100; ++i)
            EXPECT_EQ((*appended.getObject())[i].key, (*set.getObject())[i].key);
        EXPECT_EQ(appended, set);
        EXPECT_EQ(appended["key77"].toInt64(), 77);
        appended.setProperty("key5", -5);  // found, so replaced in place
        EXPECT_EQ(appended.size(), 100u);
        EXPECT_EQ(appended["key5"].toInt64(), -5);
        EXPECT_TRUE(appended.removeProperty("key99"));
        EXPECT_TRUE(appended["key99"].isNull());
    }
    Var fromNull;
    fromNull.appendProperty("a", 1).appendProperty("b", 2);
    ASSERT_TRUE(fromNull.isObject());
    EXPECT_EQ((*fromNull.getObject())[1].key, "b");
    Var number(5);
    number.appendProperty("a", 1);
    EXPECT_EQ(number, Var(5));
    EXPECT_TRUE(Var::objectWithCapacity(8).isObject());
    EXPECT_EQ(Var::objectWithCapacity(8).size(), 0u);
}

TEST(VarDeathTest, AppendingAKeyTheObjectHoldsIsCaughtInDebugBuilds) {
    Var v = Var::object({{"a", 1}});
    EXPECT_DEBUG_DEATH(v.appendProperty("a", 2), "appendProperty");
}

// Objects read from text keep their pairs in their own allocation; copying, moving and
// growing them must behave as for any other object.
TEST(Var, ObjectValuesAndStorage) {
    Var parsed = Var::object({{"a", 1}, {"b", "two"}});
    Var::Object copy = *parsed.getObject();
    copy.set("c", 3);
    EXPECT_EQ(parsed.size(), 2u);
    EXPECT_EQ(copy.size(), 3u);

    Var::Object moved = std::move(*parsed.getObject());
    EXPECT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved.find("b")->toString(), "two");
    EXPECT_EQ(parsed.size(), 0u);
    parsed.setProperty("again", true);  // the emptied object is still usable
    EXPECT_TRUE(parsed["again"].toBool());

    *parsed.getObject() = copy;  // copy into an object that owns its storage inline
    EXPECT_EQ(parsed.size(), 3u);
    EXPECT_EQ(parsed["c"].toInt64(), 3);
    for (int i = 0; i < 100; ++i)  // grows out of its first storage, then past the index threshold
        parsed.setProperty("k" + std::to_string(i), i);
    EXPECT_EQ(parsed.size(), 103u);
    EXPECT_EQ(parsed["k99"].toInt64(), 99);
    EXPECT_EQ((*parsed.getObject())[0].key, "a");
    *parsed.getObject() = std::move(moved);
    EXPECT_EQ(parsed.size(), 2u);
    EXPECT_TRUE(parsed["k99"].isNull());
    EXPECT_EQ(parsed["a"].toInt64(), 1);

    const Var fromPairs(Var::Object({{"x", 1}, {"y", 2}, {"x", 3}}));
    ASSERT_EQ(fromPairs.size(), 2u);
    EXPECT_EQ((*fromPairs.getObject())[0].key, "x");
    EXPECT_EQ(fromPairs["x"].toInt64(), 3);
    std::vector<Var::Object::Pair> many;
    for (int i = 0; i < 100; ++i)
        many.push_back({String("k" + std::to_string(i % 60)), i});
    const Var big(Var::Object(std::move(many)));
    ASSERT_EQ(big.size(), 60u);
    EXPECT_EQ((*big.getObject())[5].key, "k5");
    EXPECT_EQ(big["k5"].toInt64(), 65);
    EXPECT_EQ(big["k59"].toInt64(), 59);
}

TEST(Var, Equality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Var a, b;
        bool equal;
    };
    const Case cases[] = {
        {Var(), Var(), true},
        {Var(1), Var(1.0), true},
        {Var(int64_t(1) << 62), Var(int64_t(1) << 62), true},
        {Var((int64_t(1) << 62) + 1), Var(int64_t(1) << 62), false},  // integers compare exactly
        {Var(true), Var(1), false},
        {Var("1"), Var(1), false},
        {Var(nan), Var(nan), false},
        {Var("abc"), Var("abc"), true},
        {Var("abc"), Var("ABC"), false},
        {Var::object({{"a", 1}, {"b", 2}}), Var::object({{"b", 2}, {"a", 1.0}}), true},
        {Var::object({{"a", 1}}), Var::object({{"a", 1}, {"b", 2}}), false},
        {Var::object({{"a", 1}}), Var::object({{"b", 1}}), false},
        {Var::array({1, 2}), Var::array({2, 1}), false},
        {Var::array({1, Var::array({"x"})}), Var::array({1, Var::array({"x"})}), true},
        {Var::array(), Var::object(), false},
        {binary("ab"), binary("ab"), true},
        {binary("ab"), binary("abc"), false},
        {binary("ab"), Var("YWI="), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.a.toString().toStdString() << " / " << c.b.toString().toStdString();
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

// An object of short keys and plain values is taken apart without reading its pairs; every way
// a pair can come to own storage (a long key or text, a container, a change through a lookup,
// a copy, a move, a clone) must still have it freed, which LeakSanitizer checks at exit.
TEST(Var, ObjectsTakenApartFreeWhatTheirPairsOwn) {
    const std::string longText(40, 'x');
    const std::string longKey = "a_key_longer_than_fifteen";
    auto plain = [] {
        Var v = Var::objectWithCapacity(3);
        v.appendProperty("a", 1).appendProperty("b", 2.5).appendProperty("c", "short");
        return v;
    };
    struct Case {
        const char* name;
        std::function<Var()> make;
        std::function<bool(const Var&)> check;
    };
    const Case cases[] = {
        {"long key appended", [&] { return plain().appendProperty(longKey, 1); },
         [&](const Var& v) { return v[longKey].toInt64() == 1; }},
        {"long text appended", [&] { return plain().appendProperty("d", longText); },
         [&](const Var& v) { return v["d"].toString() == longText; }},
        {"value replaced by an array", [&] { return plain().setProperty("a", Var::array({longText})); },
         [&](const Var& v) { return v["a"][0].toString() == longText; }},
        {"value changed through a lookup",
         [&] {
             Var v = plain();
             *v.getObject()->find("b") = Var(longText);
             return v;
         },
         [&](const Var& v) { return v["b"].toString() == longText; }},
        {"copy of an owning object",
         [&] {
             Var v = plain();
             const Var source = plain().appendProperty("d", Var::object({{"e", longText}}));
             *v.getObject() = *source.getObject();
             return v;
         },
         [&](const Var& v) { return v["d"]["e"].toString() == longText; }},
        {"owning object moved into a plain one",
         [&] {
             Var v = plain();
             Var source = plain().appendProperty(longKey, longText);
             *v.getObject() = std::move(*source.getObject());
             return v;
         },
         [&](const Var& v) { return v[longKey].toString() == longText; }},
        {"clone", [&] { return plain().appendProperty("d", longText).clone(); },
         [&](const Var& v) { return v["d"].toString() == longText; }},
        {"read from text",
         [&] { return morvel::JSON::fromString("{\"a\":1,\"" + longKey + "\":\"" + longText + "\"}"); },
         [&](const Var& v) { return v[longKey].toString() == longText; }},
        {"repeated keys kept once",
         [&] {
             return Var::object({{"a", 1}, {longKey, longText}, {"a", longText}});
         },
         [&](const Var& v) { return v["a"].toString() == longText && v.size() == 2; }},
    };
    for (const bool carved : {false, true}) {
        std::optional<morvel::NodeBlocks> nodes;
        if (carved)
            nodes.emplace();
        for (const auto& c : cases) {
            Var v = c.make();
            EXPECT_TRUE(c.check(v)) << c.name;
            EXPECT_TRUE(c.check(v.clone())) << c.name;
        }
    }
}

// A tree of a few thousand boxes: several blocks' worth, with one object too large to carve.
Var carvedTree(int tag) {
    Var items = Var::array();
    for (int i = 0; i < 3000; ++i) {
        Var item = Var::objectWithCapacity(3);
        item.appendProperty("id", i).appendProperty("tag", tag).appendProperty("list", Var::array({i, "x"}));
        items.append(std::move(item));
    }
    Var wide = Var::objectWithCapacity(1000);
    for (int i = 0; i < 1000; ++i)
        wide.appendProperty("k" + std::to_string(i), i);
    items.append(std::move(wide));
    return items;
}

void expectCarvedTree(const Var& items, int tag) {
    ASSERT_EQ(items.size(), 3001u);
    EXPECT_EQ(items[2999]["id"].toInt64(), 2999);
    EXPECT_EQ(items[17]["tag"].toInt64(), tag);
    EXPECT_EQ(items[17]["list"][1].toString(), "x");
    EXPECT_EQ(items[3000]["k999"].toInt64(), 999);
}

// Boxes and arrays' storage carved from a scope's blocks outlive it, are shared, changed and
// released on any thread, in any order; the sanitizers see a node used after its block is given
// back.
TEST(Var, BoxesOfNodeBlocksOutliveTheirScope) {
    Var kept;
    Var part;
    {
        const morvel::NodeBlocks nodes;
        kept = carvedTree(1);
        {
            const morvel::NodeBlocks inner;
            part = carvedTree(2)[5];  // the rest of the inner tree dies at once
        }
        EXPECT_EQ(morvel::NodeBlocks::current(), &nodes);
    }
    EXPECT_EQ(morvel::NodeBlocks::current(), nullptr);
    expectCarvedTree(kept, 1);
    EXPECT_EQ(part["id"].toInt64(), 5);
    part.setProperty("more", Var::array({1, 2, 3}));  // grown outside the scope
    kept.append(part);
    // An array's storage carved in the scope moves to the heap when it grows past its room.
    Var list = kept[7]["list"];
    for (int i = 0; i < 5000; ++i)
        list.append(i);
    EXPECT_EQ(kept[7]["list"][5001].toInt64(), 4999);

    // Each thread carves a tree of its own and takes apart one made by another; all of them
    // drop their copies of the shared one together.
    std::vector<Var> made(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&made, t] {
            const morvel::NodeBlocks nodes;
            made[size_t(t)] = carvedTree(t);
        });
    for (auto& thread : threads)
        thread.join();
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([tree = std::move(made[size_t(t)]), shared = kept, t]() mutable {
            expectCarvedTree(tree, t);
            EXPECT_EQ(shared[3001]["more"][2].toInt64(), 3);
            // A lookup that hands out a pair of the shared object, on all threads at once.
            EXPECT_EQ(shared[3001].getObject()->find("id")->toInt64(), 5);
            tree = Var();
            shared = Var();
        });
    kept = Var();
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(part["more"][2].toInt64(), 3);
}

// Trees of tens of megabytes made and dropped again and again, on one thread and across two:
// the emptied largest blocks a thread keeps (up to a bound, the rest freed) are carved afresh
// for its next tree, wherever their nodes were made, and freed when the thread ends; the
// sanitizers see a kept block's memory used while it waits, and a kept block left behind.
TEST(Var, LargeTreesReuseTheBlocksEmptiedOnTheirThread) {
    const auto bigTree = [](int tag) {
        const morvel::NodeBlocks nodes;
        Var items = Var::array();
        for (int i = 0; i < 30; ++i)
            items.append(carvedTree(tag + i));  // more nodes than a thread keeps blocks for
        return items;
    };
    const auto expectBigTree = [](const Var& items, int tag) {
        ASSERT_EQ(items.size(), 30u);
        for (int i = 0; i < 30; i += 7)
            expectCarvedTree(items[size_t(i)], tag + i);
    };
    Var tree = bigTree(1);
    expectBigTree(tree, 1);
    tree = Var();
    tree = bigTree(2);  // from the blocks kept by the teardown above
    expectBigTree(tree, 2);

    // Dropped on another thread, which keeps the blocks and carves its next tree from them.
    std::thread([&] {
        tree = Var();
        Var own = bigTree(3);
        expectBigTree(own, 3);
        tree = std::move(own);
    }).join();
    expectBigTree(tree, 3);
    // A thread that only takes a tree apart, and ends: the blocks it kept die with it.
    std::thread([&tree] { tree = Var(); }).join();
}

TEST(Result, ValueOrError) {
    auto ok = Result<int>::ok(5);
    EXPECT_TRUE(ok.succeeded());
    EXPECT_EQ(ok.getValue(), 5);
    EXPECT_TRUE(ok.getError().isEmpty());
    EXPECT_EQ(Result<int>::fail("").getError(), "error");
    auto bad = Result<int>::fail("bad number (line 1, column 1)");
    EXPECT_FALSE(bad);
    EXPECT_EQ(bad.getError(), "bad number (line 1, column 1)");

    auto owned = Result<std::unique_ptr<int>>::ok(std::make_unique<int>(3));
    auto taken = owned.takeValue();
    EXPECT_EQ(*taken, 3);
    EXPECT_FALSE(owned.succeeded());
}

}  // namespace
