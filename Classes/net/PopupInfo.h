#pragma once
// One cross-promotion popup as the server's init reply describes it.

#include <cstdint>
#include <string>

struct PopupInfo {
    int32_t viewOrder = 0;
    std::string package;
    std::string appleId;
    std::string imgText;
    std::string imgUrl;
    std::string img;
    float fixDate = 0;
};
