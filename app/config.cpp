#include "app/config.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "console/console.h"

std::vector<ActionBinding> ActionMap;

namespace ConfigTable {
std::map<std::string, int>& Entries() {
    static std::map<std::string, int> entries;
    return entries;
}

int& Get(const std::string& key) { return Entries()[key]; }
}  // namespace ConfigTable

namespace {

enum class NumberRead { Number, NotNumber, OutOfRange, End };

// Tokens of the file, read the way a C++ stream reads strings and ints.
class TokenReader {
public:
    explicit TokenReader(std::string_view text) : text_(text) {}

    bool Next(std::string& token) {
        SkipSpace();
        if (pos_ == text_.size()) return false;
        size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
        token.assign(text_.substr(start, pos_ - start));
        return true;
    }

    // Optional sign and decimal digits; stops before the first character that
    // cannot continue the number, which then starts the next token. On
    // NotNumber nothing but white space has been consumed.
    NumberRead NextInt(int& value) {
        SkipSpace();
        if (pos_ == text_.size()) return NumberRead::End;
        size_t start = pos_;
        bool negative = text_[pos_] == '-';
        if (negative || text_[pos_] == '+') ++pos_;
        if (pos_ == text_.size() || !IsDigit(text_[pos_])) {
            pos_ = start;
            return NumberRead::NotNumber;
        }
        const uint64_t limit = negative ? 2147483648u : 2147483647u;
        uint64_t magnitude = 0;
        bool overflow = false;
        for (; pos_ < text_.size() && IsDigit(text_[pos_]); ++pos_) {
            magnitude = magnitude * 10 + uint64_t(text_[pos_] - '0');
            if (magnitude > limit) {
                overflow = true;
                magnitude = limit;  // keeps the product from wrapping
            }
        }
        if (overflow) return NumberRead::OutOfRange;
        value = negative ? int(-int64_t(magnitude)) : int(magnitude);
        return NumberRead::Number;
    }

private:
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    void SkipSpace() {
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    }

    std::string_view text_;
    size_t pos_ = 0;
};

constexpr size_t kValueErrorSize = 150;  // a key and the file's path

bool IsHeader(const std::string& token) { return !token.empty() && token[0] == '['; }

// Reads "Key value" pairs into the ConfigTable. Returns true with the header
// that ended the section in token, false at the end of the file.
bool ReadValueSection(TokenReader& reader, std::string& token, const char* path) {
    std::string key;
    while (reader.Next(key)) {
        if (IsHeader(key)) {
            token = key;
            return true;
        }
        int value = 0;
        switch (reader.NextInt(value)) {
            case NumberRead::Number:
                ConfigTable::Get(key) = value;
                break;
            case NumberRead::End:
                Console::Printf(kValueErrorSize, "ERROR: %s has no value in %s\n", key.c_str(), path);
                return false;
            case NumberRead::OutOfRange:
                Console::Printf(kValueErrorSize, "ERROR: Value of %s in %s is out of range\n", key.c_str(), path);
                break;
            case NumberRead::NotNumber: {
                Console::Printf(kValueErrorSize, "ERROR: Value of %s in %s is not a number\n", key.c_str(), path);
                std::string rejected;
                reader.Next(rejected);
                if (IsHeader(rejected)) {  // "Key [SECTION]": the key lacks its value
                    token = rejected;
                    return true;
                }
                break;
            }
        }
    }
    return false;
}

// Reads "Action KEYNAME" pairs into the ActionMap; returns as ReadValueSection.
bool ReadMappingSection(TokenReader& reader, std::string& token, const char* path) {
    std::string action, keyName;
    while (reader.Next(action)) {
        if (IsHeader(action)) {
            token = action;
            return true;
        }
        if (!reader.Next(keyName)) {
            Console::Printf(kValueErrorSize, "ERROR: Action %s has no key in %s\n", action.c_str(), path);
            return false;
        }
        ActionMap.push_back({action, KeyCodeFromName(keyName)});
    }
    return false;
}

bool ReadWholeFile(const char* path, std::string& text) {
    FILE* file = fopen(path, "rb");
    if (!file) return false;
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    bool failed = ferror(file) != 0;
    fclose(file);
    return !failed;
}

struct KeyName {
    const char* name;
    int code;
};

// Names in the order they are compared.
std::vector<KeyName> BuildKeyNames() {
    static const char* const kLetters[26] = {
        "KEY_A", "KEY_B", "KEY_C", "KEY_D", "KEY_E", "KEY_F", "KEY_G", "KEY_H", "KEY_I",
        "KEY_J", "KEY_K", "KEY_L", "KEY_M", "KEY_N", "NUM_O", "KEY_P", "KEY_Q", "KEY_R",
        "KEY_S", "KEY_T", "KEY_U", "KEY_V", "NUM_W", "KEY_X", "KEY_Y", "KEY_Z"};
    static const char* const kDigits[10] = {"KEY_0", "KEY_1", "KEY_2", "KEY_3", "KEY_4",
                                            "KEY_5", "KEY_6", "KEY_7", "KEY_8", "KEY_9"};
    static const char* const kKeypad[10] = {"NUM_0", "NUM_1", "NUM_2", "NUM_3", "NUM_4",
                                            "NUM_5", "NUM_6", "NUM_7", "NUM_8", "NUM_9"};
    static const KeyName kRest[] = {
        {"NUM_/", 312},        {"NUM_*", 313},       {"NUM_-", 314},        {"NUM_+", 315},
        {"NUM_.", 316},        {"NUM_=", 317},       {"NUM_ENTER", 318},    {"LEFT_SHIFT", 287},
        {"RIGHT_SHIFT", 288},  {"LEFT_CTRL", 289},   {"RIGHT_CTRL", 290},   {"LEFT_ALT", 291},
        {"RIGHT_ALT", 292},    {"ENTER", 294},       {"CURSOR_UP", 283},    {"CURSOR_DOWN", 284},
        {"CURSOR_LEFT", 285},  {"CURSOR_RIGHT", 286}, {"BACKSPACE", 295},   {"DELETE", 297},
        {"INSERT", 296},       {"HOME", 300},        {"PAGEUP", 298},       {"PAGEDOWN", 299},
        {"ESCAPE", 257},       {"SPACE", 32},        {"MOUSE_LEFT", 350},   {"MOUSE_RIGHT", 351},
        {"MOUSE_MIDDLE", 352}, {"MOUSE_X", kMouseAxisX}, {"MOUSE_Y", kMouseAxisY},
        {"MOUSE_Z", kMouseAxisWheel}};

    std::vector<KeyName> names;
    for (int i = 0; i < 26; ++i) names.push_back({kLetters[i], 'A' + i});
    names.push_back({"KEY_^", '^'});
    names.push_back({"KEY_~", '~'});
    for (int i = 0; i < 10; ++i) names.push_back({kDigits[i], '0' + i});
    names.push_back({"KEY_.", '.'});
    names.push_back({"KEY_,", ','});
    names.push_back({"KEY_-", '-'});
    for (int i = 0; i < 10; ++i) names.push_back({kKeypad[i], 302 + i});
    for (const KeyName& row : kRest) names.push_back(row);
    return names;
}

}  // namespace

int KeyCodeFromName(const std::string& name) {
    static const std::vector<KeyName> names = BuildKeyNames();
    for (const KeyName& entry : names)
        if (name == entry.name) return entry.code;
    return 0;
}

int ReadConfig(const char* path) {
    ConfigTable::Entries().clear();
    std::string text;
    if (!ReadWholeFile(path, text)) return -1;

    TokenReader reader(text);
    std::string token;
    bool more = reader.Next(token);
    while (more) {
        if (token == "[VIDEO]" || token == "[TERRAIN]")
            more = ReadValueSection(reader, token, path);
        else if (token == "[MAPPING]")
            more = ReadMappingSection(reader, token, path);
        else
            more = reader.Next(token);
    }
    return 0;
}

int ReadConfig() { return ReadConfig("config.cfg"); }
