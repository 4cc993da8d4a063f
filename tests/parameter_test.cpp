// Request bodies: key order, first value wins, the number formats, the fixed
// tail and its language word, and bytes sent exactly as they were put.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "Classes/net/Parameter.h"
#include "engine/store/UserDefault.h"
#include "tests/support/app_fixture.h"

namespace {

class ParameterTest : public AppTest {};

// Each row sets up the store, fills a fresh Parameter and compares the whole body, so a new row
// must list its pairs in byte order of their keys and end with os and language.
TEST_F(ParameterTest, BodiesAsTheServerReadsThem) {
    struct Case {
        const char* what;
        // Absent and 0 are separate rows because a missing key must give english just as a stored
        // 0 does. Among the stored values tried, only 1 gives korean.
        std::optional<int> isKorean;  // nullopt: key absent
        std::function<void(Parameter&)> fill;
        const char* body;
    };
    const Case cases[] = {
        {"empty, key absent", std::nullopt, [](Parameter&) {}, "os=android&language=english"},
        {"one pair, korean", 1, [](Parameter& p) { p.putData("package_name", "x.y.z"); },
         "package_name=x.y.z&os=android&language=korean"},
        {"0 is english", 0, [](Parameter&) {}, "os=android&language=english"},
        {"-1 is english", -1, [](Parameter&) {}, "os=android&language=english"},
        {"2 is english", 2, [](Parameter&) {}, "os=android&language=english"},
        {"sorted by key, not by arrival", 1,
         [](Parameter& p) {
             p.putData("popup", 1);
             p.putData("banner", 0);
             p.putData("country", "korean");
         },
         "banner=0&country=korean&popup=1&os=android&language=korean"},
        {"byte-wise: a prefix first, capitals before small letters", 0,
         [](Parameter& p) {
             // 'Z' is 0x5A and 'b' is 0x62, so Z leads; "list" ends where "list2" goes on, so it
             // comes first although it was put second.
             p.putData("list2", 2);
             p.putData("list", 1);
             p.putData("b", 3);
             p.putData("Z", 4);
         },
         "Z=4&b=3&list=1&list2=2&os=android&language=english"},
        {"the first value wins", 0,
         [](Parameter& p) {
             p.putData("k", "first");
             p.putData("k", "second");
             // The third put goes through the int overload, so the first value has to hold across
             // value types as well.
             p.putData("k", 7);
         },
         "k=first&os=android&language=english"},
        {"the five number formats", 0,
         [](Parameter& p) {
             p.putData("a_int", -42);
             p.putData("b_float", 1.5f);
             p.putData("c_long", -3L);
             p.putData("d_double", 0.1);
             // This value needs more than 32 bits, so the row fails if a long is narrowed to int
             // on the way. It relies on a platform whose long has 64 bits.
             p.putData("e_long", 1766448000000L);
         },
         "a_int=-42&b_float=1.500000&c_long=-3&d_double=0.100000&e_long=1766448000000&os=android&language="
         "english"},
        {"nothing escaped", 0,
         [](Parameter& p) {
             p.putData("q", "a&b=c d");
             p.putData("name", "타미로");
         },
         "name=타미로&q=a&b=c d&os=android&language=english"},
        {"keys named like the tail still come before it", 1,
         [](Parameter& p) {
             // A caller's os is an ordinary pair and doesn't replace the fixed one: the body
             // carries os=ios and later os=android. The empty value of zz still leaves "zz=".
             p.putData("os", "ios");
             p.putData("zz", "");
         },
         "os=ios&zz=&os=android&language=korean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::UserDefault* store = engine::UserDefault::getInstance();
        // Setting or deleting the key in every row keeps a row from reading the language the one
        // before it left in the store.
        if (c.isKorean)
            store->setIntegerForKey("is_korean", *c.isKorean);
        else
            store->deleteValueForKey("is_korean");
        Parameter p;
        c.fill(p);
        EXPECT_EQ(p.makeParameters(), c.body);
        EXPECT_EQ(p.makeParameters(), c.body);  // making the body changes nothing
    }
}

TEST_F(ParameterTest, MakingTheBodyLogsIt) {
    Parameter p;
    p.putData("package_name", "x.y.z");
    p.makeParameters();
    const auto logs = traced("log");
    // back() on an empty vector is undefined, so the test has to stop here if nothing was logged.
    ASSERT_FALSE(logs.empty());
    EXPECT_NE(logs.back().find("____ makeParameters, Make Parametar :: package_name=x.y.z&os=android"),
              std::string::npos)
        << logs.back();
}

}  // namespace
