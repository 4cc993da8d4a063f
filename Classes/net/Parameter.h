#pragma once
// The named values of one request to the server, turned into the request
// body. Pairs come out sorted byte-wise by key, followed by the fixed "os" and
// "language" pairs. Nothing is escaped: the server reads the body byte for
// byte, so keys and values go out exactly as they were put.

#include <cstdint>
#include <map>
#include <string>

class Parameter {
public:
    /// Adds key with a value, held as text from now on: int as "%d", float as "%f" (six decimals), long
    /// as "%ld", double as "%lf", text unchanged. A key already present keeps its first value.
    void putData(std::string key, int32_t value);
    void putData(std::string key, const std::string& value);
    void putData(std::string key, float value);
    void putData(std::string key, long value);
    void putData(std::string key, double value);

    /// The body: "key=value&" for every pair in key order, then "os=android&language=korean|english".
    std::string makeParameters() const;

private:
    void insert(std::string key, std::string value);

    std::map<std::string, std::string> pairs;
};
