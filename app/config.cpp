#include "app/config.h"

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/key_codes.h"
#include "console/console.h"
#include "resources/read_file.h"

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

struct KeyName {
    const char* name;
    InputCode code;
};

// In the order they are compared. The letters O and W are named NUM_O and
// NUM_W: there is no KEY_O or KEY_W.
constexpr KeyName kKeyNames[] = {
    {"KEY_A", KEY_A}, {"KEY_B", KEY_B}, {"KEY_C", KEY_C}, {"KEY_D", KEY_D}, {"KEY_E", KEY_E},
    {"KEY_F", KEY_F}, {"KEY_G", KEY_G}, {"KEY_H", KEY_H}, {"KEY_I", KEY_I}, {"KEY_J", KEY_J},
    {"KEY_K", KEY_K}, {"KEY_L", KEY_L}, {"KEY_M", KEY_M}, {"KEY_N", KEY_N}, {"NUM_O", KEY_O},
    {"KEY_P", KEY_P}, {"KEY_Q", KEY_Q}, {"KEY_R", KEY_R}, {"KEY_S", KEY_S}, {"KEY_T", KEY_T},
    {"KEY_U", KEY_U}, {"KEY_V", KEY_V}, {"NUM_W", KEY_W}, {"KEY_X", KEY_X}, {"KEY_Y", KEY_Y},
    {"KEY_Z", KEY_Z},
    {"KEY_^", KEY_CIRCUMFLEX}, {"KEY_~", KEY_TILDE},
    {"KEY_0", KEY_0}, {"KEY_1", KEY_1}, {"KEY_2", KEY_2}, {"KEY_3", KEY_3}, {"KEY_4", KEY_4},
    {"KEY_5", KEY_5}, {"KEY_6", KEY_6}, {"KEY_7", KEY_7}, {"KEY_8", KEY_8}, {"KEY_9", KEY_9},
    {"KEY_.", KEY_PERIOD}, {"KEY_,", KEY_COMMA}, {"KEY_-", KEY_MINUS},
    {"NUM_0", KEY_KP_0}, {"NUM_1", KEY_KP_1}, {"NUM_2", KEY_KP_2},
    {"NUM_3", KEY_KP_3}, {"NUM_4", KEY_KP_4}, {"NUM_5", KEY_KP_5},
    {"NUM_6", KEY_KP_6}, {"NUM_7", KEY_KP_7}, {"NUM_8", KEY_KP_8},
    {"NUM_9", KEY_KP_9},
    {"NUM_/", KEY_KP_DIVIDE}, {"NUM_*", KEY_KP_MULTIPLY}, {"NUM_-", KEY_KP_SUBTRACT},
    {"NUM_+", KEY_KP_ADD}, {"NUM_.", KEY_KP_DECIMAL}, {"NUM_=", KEY_KP_EQUAL},
    {"NUM_ENTER", KEY_KP_ENTER},
    {"LEFT_SHIFT", KEY_LEFT_SHIFT}, {"RIGHT_SHIFT", KEY_RIGHT_SHIFT},
    {"LEFT_CTRL", KEY_LEFT_CONTROL}, {"RIGHT_CTRL", KEY_RIGHT_CONTROL},
    {"LEFT_ALT", KEY_LEFT_ALT}, {"RIGHT_ALT", KEY_RIGHT_ALT},
    {"ENTER", KEY_ENTER},
    {"CURSOR_UP", KEY_UP}, {"CURSOR_DOWN", KEY_DOWN}, {"CURSOR_LEFT", KEY_LEFT}, {"CURSOR_RIGHT", KEY_RIGHT},
    {"BACKSPACE", KEY_BACKSPACE}, {"DELETE", KEY_DELETE}, {"INSERT", KEY_INSERT}, {"HOME", KEY_HOME},
    {"PAGEUP", KEY_PAGE_UP}, {"PAGEDOWN", KEY_PAGE_DOWN},
    {"ESCAPE", KEY_ESCAPE}, {"SPACE", KEY_SPACE},
    {"MOUSE_LEFT", MOUSE_BUTTON_LEFT}, {"MOUSE_RIGHT", MOUSE_BUTTON_RIGHT}, {"MOUSE_MIDDLE", MOUSE_BUTTON_MIDDLE},
    {"MOUSE_X", MOUSE_AXIS_X}, {"MOUSE_Y", MOUSE_AXIS_Y}, {"MOUSE_Z", MOUSE_AXIS_WHEEL}};

}  // namespace

int KeyCodeFromName(const std::string& name) {
    for (const KeyName& entry : kKeyNames)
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
