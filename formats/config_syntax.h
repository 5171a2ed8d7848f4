// The syntax of config.cfg, read exactly as the viewer reads it: a stream of
// white-space separated tokens (line structure has no meaning, there are no
// comments). "[VIDEO]" and "[TERRAIN]" open sections of "Key value" pairs,
// "[MAPPING]" a section of "Action KEYNAME" pairs; any other token outside
// those sections is skipped. ConfigParser hands out what it meets one event
// at a time, with the line each token starts on, so the viewer's reader and
// the tool's checker walk the same grammar. Header-only, no OpenGL.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "formats/config_file.h"

struct ConfigEvent {
    enum Kind {
        Section,     // name: a known header
        Skipped,     // name: a token outside the known sections (an unknown header included)
        Value,       // name = value; text is the number as written
        NotNumber,   // name has text, which is no number, for value; not stored
        OutOfRange,  // name has text, beyond 32 bits, for value; not stored
        NoValue,     // name ends the file
        Binding,     // action name bound to key name text
        NoKey,       // action name ends the file
    };
    Kind kind = Section;
    std::string name;
    std::string text;
    int value = 0;
    int line = 0;        // where name starts
    bool glued = false;  // Value: the number runs straight into the next token
};

class ConfigParser {
public:
    explicit ConfigParser(std::string_view text) : text_(text) {}

    // The next event; false at the end of the file.
    bool Next(ConfigEvent& event) {
        event = ConfigEvent{};
        if (!pending_.empty()) {
            event.name.swap(pending_);
            event.line = pendingLine_;
            Examine(event);
            return true;
        }
        if (!NextToken(event.name, event.line)) return false;
        switch (state_) {
            case State::Outside: Examine(event); break;
            case State::Values:
                if (IsHeader(event.name))
                    Examine(event);
                else
                    ReadValue(event);
                break;
            case State::Mapping:
                if (IsHeader(event.name))
                    Examine(event);
                else
                    ReadKeyName(event);
                break;
        }
        return true;
    }

private:
    enum class State { Outside, Values, Mapping };

    static bool IsHeader(const std::string& token) { return !token.empty() && token[0] == '['; }
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    // A token that may open a section: a known header switches the state,
    // anything else leaves every section.
    void Examine(ConfigEvent& event) {
        if (event.name == kVideoSection || event.name == kTerrainSection) {
            state_ = State::Values;
            event.kind = ConfigEvent::Section;
        } else if (event.name == kMappingSection) {
            state_ = State::Mapping;
            event.kind = ConfigEvent::Section;
        } else {
            state_ = State::Outside;
            event.kind = ConfigEvent::Skipped;
        }
    }

    void ReadValue(ConfigEvent& event) {
        SkipSpace();
        const size_t start = pos_;
        switch (NextInt(event.value)) {
            case NumberRead::Number:
                event.kind = ConfigEvent::Value;
                event.text.assign(text_.substr(start, pos_ - start));
                event.glued = pos_ < text_.size() && !IsSpace(text_[pos_]);
                break;
            case NumberRead::OutOfRange:
                event.kind = ConfigEvent::OutOfRange;
                event.text.assign(text_.substr(start, pos_ - start));
                break;
            case NumberRead::End:
                event.kind = ConfigEvent::NoValue;
                state_ = State::Outside;
                break;
            case NumberRead::NotNumber: {
                // The rejected token is consumed; a header there ends the
                // section ("Key [SECTION]": the key lacks its value).
                event.kind = ConfigEvent::NotNumber;
                int line = 0;
                NextToken(event.text, line);
                if (IsHeader(event.text)) {
                    pending_ = event.text;
                    pendingLine_ = line;
                }
                break;
            }
        }
    }

    void ReadKeyName(ConfigEvent& event) {
        int line = 0;
        if (NextToken(event.text, line)) {
            event.kind = ConfigEvent::Binding;
        } else {
            event.kind = ConfigEvent::NoKey;
            state_ = State::Outside;
        }
    }

    bool NextToken(std::string& token, int& line) {
        SkipSpace();
        if (pos_ == text_.size()) return false;
        line = line_;
        const size_t start = pos_;
        while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
        token.assign(text_.substr(start, pos_ - start));
        return true;
    }

    enum class NumberRead { Number, NotNumber, OutOfRange, End };

    // Optional sign and decimal digits, read as a C++ stream reads an int: it
    // stops before the first character that cannot continue the number, which
    // then starts the next token. On NotNumber only white space is consumed.
    NumberRead NextInt(int& value) {
        SkipSpace();
        if (pos_ == text_.size()) return NumberRead::End;
        const size_t start = pos_;
        const bool negative = text_[pos_] == '-';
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

    void SkipSpace() {
        for (; pos_ < text_.size() && IsSpace(text_[pos_]); ++pos_)
            if (text_[pos_] == '\n') ++line_;
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    State state_ = State::Outside;
    std::string pending_;  // a header met where a value was due, examined next
    int pendingLine_ = 0;
};
