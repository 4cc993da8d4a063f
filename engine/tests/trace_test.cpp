// The trace's JSON strings: escapes, and text from outside that is not well-formed UTF-8, which
// must still give a valid JSON line (each ill-formed part as U+FFFD).
#include <gtest/gtest.h>

#include <string>

#include "engine/base/Trace.h"

namespace {

struct JsonCase {
    std::string in, out;
};

TEST(TraceJson, StringsAreEscapedAndAlwaysWellFormedUtf8) {
    const std::string fffd = "\xEF\xBF\xBD";
    const JsonCase cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c\nd\te\x01", "\"a\\\"b\\\\c\\nd\\te\\u0001\""},
        {"\xED\x83\x80\xEB\xAF\xB8\xEB\xA1\x9C",
         "\"\xED\x83\x80\xEB\xAF\xB8\xEB\xA1\x9C\""},                   // Korean passes as it is
        {"\xF0\x9F\x99\x82", "\"\xF0\x9F\x99\x82\""},                   // outside the BMP
        {"a\x80z", "\"a" + fffd + "z\""},                               // stray continuation
        {"\xC0\x80", "\"" + fffd + fffd + "\""},                        // overlong NUL
        {"\xED\xA0\x80", "\"" + fffd + fffd + fffd + "\""},             // a surrogate
        {"\xF7\xBF\xBF\xBF", "\"" + fffd + fffd + fffd + fffd + "\""},  // past U+10FFFF
        {"ok\xE2\x82", "\"ok" + fffd + "\""},                           // cut short at the end
        {"\xE2\x82z", "\"" + fffd + "z\""},                             // cut short mid-text
    };
    for (const JsonCase& c : cases) {
        std::string out;
        engine::trace::appendJsonString(out, c.in);
        EXPECT_EQ(out, c.out) << c.in;
    }
}

}  // namespace
