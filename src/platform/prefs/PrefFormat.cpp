/*
 * Turns a list of preferences into JSON text and back. Encoding appends to one string by hand;
 * decoding parses the whole text into a tree, then checks the format number, the value count and
 * finally each key and value, giving up at the first fault. The encoder checks neither keys nor
 * floats: it relies on its input having passed IsValidPrefKey and a finiteness check, as the
 * store's setters and the decoder both ensure. No state is kept between calls.
 */
#include "platform/prefs/PrefFormat.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/NumberText.h"

namespace pd {

namespace {

// Strict RFC 3629, the same rules the JSON reader applies: no overlong forms, no surrogates,
// nothing past U+10FFFF.
bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            // The lead byte narrows the second byte's range, which is enough to refuse the bad
            // forms: E0 80 80 would be an overlong NUL, ED A0 80 the surrogate U+D800, and below
            // F4 90 80 80 would be U+110000.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // Must come before the reads at i + 1 and beyond: a sequence cut off by the end of the
        // string is refused here.
        if (n - i < len) return false;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < lo || second > hi) return false;
        for (std::size_t k = 2; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

void AppendQuoted(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

// The JSON reader turns the text into a double and we narrow it; the shortest float text
// nearly always survives that, and where it would not the exact double of the float is
// written instead.
void AppendFloat(std::string& out, float f) {
    char buf[64];
    auto [end, ec] = ToChars(buf, buf + sizeof buf, f);
    double back = 0;
    FromChars(buf, end, back);
    // Compares bits rather than values, because 0.0 == -0.0 would hide a lost sign. Going through
    // a double rounds twice, which can land on a neighbouring float; widening a float to a double
    // is exact, so the fallback narrows back to f.
    if (std::bit_cast<uint32_t>(static_cast<float>(back)) != std::bit_cast<uint32_t>(f)) {
        end = ToChars(buf, buf + sizeof buf, static_cast<double>(f)).ptr;
    }
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    out += text;
    // "3" would read back as an integer and lose the sign of -0; "3.0" says float to a reader.
    if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

using Json = nlohmann::json;

// Writes to out only on success. The tag decides the type, not the look of the number: {"f": 3} is
// the float 3.0, while {"i": 3.0} is refused.
bool DecodeValue(const Json& v, PrefValue& out) {
    if (!v.is_object() || v.size() != 1) return false;
    const auto member = v.begin();
    const std::string& tag = member.key();
    const Json& number = member.value();
    if (tag == "i") {
        // The parser stores non-negative integers as unsigned and negative ones as signed, and
        // is_number_integer is true for both, so unsigned goes first. 2147483648 is refused here;
        // -2147483648 passes the signed branch below.
        if (number.is_number_unsigned()) {
            const auto u = number.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
            out = PrefValue::Int(static_cast<int32_t>(u));
            return true;
        }
        if (number.is_number_integer()) {
            const auto s = number.get<int64_t>();
            if (s < std::numeric_limits<int32_t>::min() ||
                s > std::numeric_limits<int32_t>::max()) {
                return false;
            }
            out = PrefValue::Int(static_cast<int32_t>(s));
            return true;
        }
        return false;
    }
    if (tag == "f") {
        if (!number.is_number()) return false;
        // IEEE narrowing is defined for any double: too large becomes infinity, caught here.
        const float f = static_cast<float>(number.get<double>());
        if (!std::isfinite(f)) return false;
        out = PrefValue::Float(f);
        return true;
    }
    return false;
}

// The reader's own tree builder, keeping the message of a parse error instead of throwing it:
// one pass, and a damaged save costs no exception.
class TreeOrError : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    // False turns off the base class's exceptions. The parse_error below hides the base's rather
    // than overriding it, which works because sax_parse is a template and calls it on this exact
    // type.
    explicit TreeOrError(Json& root) : json_sax_dom_parser(root, false) {}
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        what = e.what();
        // Stops the parse and makes sax_parse return false.
        return false;
    }
    std::string what;
};

PrefDecodeResult Bad(std::string reason) {
    PrefDecodeResult r;
    r.status = PrefDecodeResult::Status::Bad;
    r.reason = std::move(reason);
    return r;
}

}  // namespace

// The length is counted in bytes, not characters, and is tested before the UTF-8 scan so an
// oversized key costs nothing.
bool IsValidPrefKey(std::string_view key) {
    return !key.empty() && key.size() <= kMaxPrefKeyBytes && IsValidUtf8(key);
}

// Also used for keys that were just refused, so it must cope with empty, very long and malformed
// ones.
std::string KeyForLog(std::string_view key) {
    constexpr std::size_t kShown = 40;
    std::string out = "'";
    if (key.size() <= kShown) {
        out += EscapeForLog(key);
        out += '\'';
        return out;
    }
    // Steps back from byte 40 to the start of a character so the cut does not split one: if a
    // two-byte character sits at bytes 39 and 40, 39 bytes are shown. The test against 0 ends the
    // walk when every byte is a continuation byte.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    out += EscapeForLog(key.substr(0, cut));
    out += "...' (";
    out += std::to_string(key.size());
    out += " bytes)";
    return out;
}

std::string EncodePrefs(const PrefEntries& entries) {
    std::string out;
    // Just a guess to save reallocations; longer keys still fit because the string grows.
    out.reserve(64 + entries.size() * 40);
    out += "{\n  \"format\": ";
    out += std::to_string(kPrefFormatVersion);
    out += ",\n  \"values\": {";
    // Places the commas, and after the loop still being true means there were no entries, so the
    // object closes on the same line as "values": {}.
    bool first = true;
    for (const auto& [key, value] : entries) {
        out += first ? "\n    " : ",\n    ";
        first = false;
        AppendQuoted(out, key);
        if (value.IsInt()) {
            out += ": {\"i\": ";
            out += std::to_string(value.i);
        } else {
            out += ": {\"f\": ";
            AppendFloat(out, value.f);
        }
        out += '}';
    }
    out += first ? "}\n}\n" : "\n  }\n}\n";
    return out;
}

// The choice between Bad and Newer matters to the store: a Bad file is renamed aside and saving
// goes on, while a Newer one stays in place and blocks saving for the session.
PrefDecodeResult DecodePrefs(std::string_view text) {
    if (text.empty()) return Bad("the file is empty");
    if (text.size() > kMaxPrefFileBytes) {
        return Bad("the file is larger than " + std::to_string(kMaxPrefFileBytes) + " bytes");
    }
    Json doc;
    TreeOrError tree(doc);
    if (!Json::sax_parse(text, &tree)) {
        std::string what = std::move(tree.what);
        // A parse message can quote text from the file, so it is shortened and then escaped before
        // it reaches a log line.
        if (what.size() > 160) what = what.substr(0, 160) + "...";
        return Bad("not valid JSON: " + EscapeForLog(what));
    }
    if (!doc.is_object()) return Bad("the top level is not an object");
    const auto format = doc.find("format");
    if (format == doc.end()) return Bad("no \"format\" field");
    if (!format->is_number_integer()) return Bad("\"format\" is not an integer");
    // Unsigned first: a huge version must not wrap to a small or negative one.
    if (format->is_number_unsigned() &&
        format->get<uint64_t>() > static_cast<uint64_t>(kPrefFormatVersion)) {
        PrefDecodeResult r;
        r.status = PrefDecodeResult::Status::Newer;
        r.reason = "format " + std::to_string(format->get<uint64_t>()) +
                   ", newer than this build's " + std::to_string(kPrefFormatVersion);
        return r;
    }
    // Any unsigned value left is at most kPrefFormatVersion, so it fits int64_t. Zero and negative
    // versions end up here as Bad, whereas 18446744073709551615 was already reported as Newer
    // instead of wrapping to -1.
    if (format->get<int64_t>() != kPrefFormatVersion) {
        return Bad("unknown format " + std::to_string(format->get<int64_t>()));
    }
    const auto values = doc.find("values");
    if (values == doc.end() || !values->is_object()) return Bad("no \"values\" object");

    // Counts distinct keys: the tree has already merged duplicates, with the last one winning,
    // which also gives PrefEntries the unique keys it requires.
    if (!PrefCountFits(values->size())) {
        return Bad("it holds " + std::to_string(values->size()) + " values, more than the " +
                   std::to_string(kMaxPrefKeys) + " a save can hold");
    }
    PrefDecodeResult r;
    r.entries.reserve(values->size());
    for (const auto& [key, v] : values->items()) {
        // The parser has already refused invalid UTF-8, so only the length can fail here, as the
        // message says.
        if (!IsValidPrefKey(key)) {
            return Bad("key " + KeyForLog(key) + " is empty or longer than " +
                       std::to_string(kMaxPrefKeyBytes) + " bytes");
        }
        PrefValue value;
        if (!DecodeValue(v, value)) {
            return Bad("the value of " + KeyForLog(key) +
                       " is not {\"i\": <32-bit integer>} or {\"f\": <finite float>}");
        }
        r.entries.emplace_back(key, value);
    }
    // The reader's object is already ordered by key, but not by a rule this file should lean on.
    std::sort(r.entries.begin(), r.entries.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // Set last, after every entry has passed. The failures above return a fresh result from Bad,
    // so entries gathered before a fault are dropped.
    r.status = PrefDecodeResult::Status::Ok;
    return r;
}

}  // namespace pd
