#include "Names.h"

#include <cstdint>
#include <vector>

namespace scores {
namespace {

// Decodes UTF-8 strictly: overlong forms, surrogates and values past U+10FFFF are refused.
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>& out) {
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xe0) == 0xc0) {
            extra = 1;
            cp = b & 0x1f;
        } else if ((b & 0xf0) == 0xe0) {
            extra = 2;
            cp = b & 0x0f;
        } else if ((b & 0xf8) == 0xf0) {
            extra = 3;
            cp = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size() && extra > 0) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xc0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3f);
        }
        static const uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return false;
        out.push_back(cp);
        i += extra + 1;
    }
    return true;
}

// Letters and digits: ASCII ones, and the letter blocks of Latin, Greek, Cyrillic, Armenian,
// Hebrew, Arabic, the Indic scripts, Thai, Hangul, kana and the CJK ideographs. Symbols,
// combining marks alone, invisible and direction-changing characters are left out.
bool IsLetterOrDigit(uint32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
    struct Range {
        uint32_t from, to;
    };
    static const Range kLetters[] = {
        {0x00c0, 0x00d6}, {0x00d8, 0x00f6}, {0x00f8, 0x024f},  // Latin-1 letters, Latin Extended
        {0x0370, 0x03ff}, {0x0400, 0x04ff},                    // Greek, Cyrillic
        {0x0531, 0x0587}, {0x05d0, 0x05ea},                    // Armenian, Hebrew
        {0x0620, 0x064a}, {0x0660, 0x0669},                    // Arabic letters and digits
        {0x0900, 0x0dff}, {0x0e01, 0x0e5b},                    // Indic scripts, Thai
        {0x1e00, 0x1eff},                                      // Latin Extended Additional
        {0x3041, 0x3096}, {0x30a1, 0x30fa},                    // Hiragana, Katakana
        {0x4e00, 0x9fff}, {0xac00, 0xd7a3},                    // CJK ideographs, Hangul
    };
    for (const auto& r : kLetters) {
        if (c >= r.from && c <= r.to) return true;
    }
    return false;
}

bool IsJoiner(uint32_t c) {
    return c == '-' || c == '_' || c == '.' || c == '\'';
}

}  // namespace

std::optional<std::string> CheckDisplayName(std::string_view name) {
    std::vector<uint32_t> chars;
    if (!DecodeUtf8(name, chars)) return "the name is not valid UTF-8 text";
    if (chars.size() < kNameMinChars || chars.size() > kNameMaxChars) {
        return "a name is " + std::to_string(kNameMinChars) + " to " +
               std::to_string(kNameMaxChars) + " characters long (this one has " +
               std::to_string(chars.size()) + ")";
    }
    bool anyLetter = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        const uint32_t c = chars[i];
        if (c == ' ') {
            if (i == 0 || i + 1 == chars.size()) return "a name may not begin or end with a space";
            if (chars[i - 1] == ' ') return "a name may not hold two spaces in a row";
        } else if (IsLetterOrDigit(c)) {
            anyLetter = true;
        } else if (!IsJoiner(c)) {
            return "a name may hold only letters, digits, spaces and the marks - _ . '";
        }
    }
    if (!anyLetter) return "a name needs at least one letter or digit";
    return std::nullopt;
}

}  // namespace scores
