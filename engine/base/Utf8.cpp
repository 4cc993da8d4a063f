#include "engine/base/Utf8.h"

namespace engine::utf8 {

char32_t decode(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char lead = byte(i++);
    if (lead < 0x80) return lead;
    int more;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xbf;  // allowed range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        more = 1, cp = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        more = 2, cp = lead & 0x0f;
        if (lead == 0xe0) lo = 0xa0;  // below: overlong
        if (lead == 0xed) hi = 0x9f;  // above: surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        more = 3, cp = lead & 0x07;
        if (lead == 0xf0) lo = 0x90;  // below: overlong
        if (lead == 0xf4) hi = 0x8f;  // above: past U+10FFFF
    } else {
        return kReplacement;  // continuation byte, C0, C1 or F5..FF
    }
    for (int k = 0; k < more; ++k) {
        const bool fits = i < s.size() && byte(i) >= (k == 0 ? lo : 0x80) && byte(i) <= (k == 0 ? hi : 0xbf);
        if (!fits) return kReplacement;  // the offending byte is not consumed: it starts the next character
        cp = (cp << 6) | (byte(i++) & 0x3f);
    }
    return cp;
}

void append(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xc0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3f));
    } else if (cp < 0x10000) {
        out += char(0xe0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    } else {
        out += char(0xf0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3f));
        out += char(0x80 | ((cp >> 6) & 0x3f));
        out += char(0x80 | (cp & 0x3f));
    }
}

}  // namespace engine::utf8
