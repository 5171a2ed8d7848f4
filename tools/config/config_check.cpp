/*
 * Checks config.cfg text and builds the model the viewer would use from it. CheckConfigText
 * refuses oversized or binary text outright. Otherwise it feeds the parser's events one by one to
 * a TextChecker, which fills the model and reports problems through a ProblemList. The ProblemList
 * caps how many problems are kept and records whether writing is blocked. CheckModel then judges
 * the finished model's values, bindings and essential keys. The combined list is sorted by line,
 * with whole-file problems last.
 */
#include "tools/config/config_check.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "base/quoted_text.h"
#include "formats/config_syntax.h"

namespace {

// " (line N)" for a place in the file; nothing for bindings the tool made.
std::string OnLine(const char* prefix, int line) {
    return line > 0 ? " (" + std::string(prefix) + std::to_string(line) + ")" : "";
}

std::string DidYouMean(const char* name) { return std::string(" (did you mean \"") + name + "\"?)"; }

// A token that equals a known header apart from case gets a hint with the header's exact spelling;
// any other token gets nothing.
std::string SectionHint(std::string_view token) {
    for (const char* header : {kVideoSection, kTerrainSection, kMappingSection})
        if (SameIgnoringCase(token, header)) return DidYouMean(header);
    return "";
}

std::string SettingHint(std::string_view token) {
    for (const SettingSpec& spec : kSettings)
        if (SameIgnoringCase(token, spec.name)) return DidYouMean(spec.name);
    return "";
}

std::string ActionHint(std::string_view token) {
    for (const ActionSpec& spec : kActions)
        if (SameIgnoringCase(token, spec.name)) return DidYouMean(spec.name);
    return "";
}

// The letters O and W have no KEY_ name; readable names and other spellings
// point to the name the file needs.
std::string KeyNameHint(std::string_view token) {
    if (token == "KEY_O") return DidYouMean("NUM_O");
    if (token == "KEY_W") return DidYouMean("NUM_W");
    // Otherwise a token matching a file name or a readable name, apart from case, gets a hint that
    // gives the file name.
    for (const KeyName& entry : kKeyNames)
        if (SameIgnoringCase(token, entry.name) || SameIgnoringCase(token, entry.readable))
            return DidYouMean(entry.name);
    return "";
}

// Collects problems up to the reported number and counts the rest.
class ProblemList {
public:
    explicit ProblemList(CheckResult& result) : result_(result) {}
    void Add(int line, bool blocksWrite, std::string message) {
        // blocked is set even for problems past the cap, so a dropped problem still stops a write.
        result_.blocked = result_.blocked || blocksWrite;
        if (result_.problems.size() < kMaxReportedProblems)
            result_.problems.push_back({line, blocksWrite, std::move(message)});
        else
            ++result_.unreported;
    }

private:
    CheckResult& result_;
};

// Binary content is reported once, at its first byte, and nothing else is read.
bool RefuseBinary(std::string_view text, ProblemList& problems) {
    int line = 1;
    // The line count advances before the byte is tested, so a control byte is reported on the line
    // that holds it.
    for (unsigned char c : text) {
        if (c == '\n') ++line;
        // Bytes below 0x20 that are not white space (tab, newline, vertical tab, form feed,
        // carriage return), and DEL, count as binary. Bytes from 0x80 up pass.
        const bool control = (c < 0x20 && !std::isspace(c)) || c == 0x7f;
        if (!control) continue;
        char message[120];
        snprintf(message, sizeof message, "holds binary data (byte 0x%02x): this is not a configuration file", c);
        problems.Add(line, true, message);
        // Only the first such byte is reported, and the caller then skips parsing entirely.
        return true;
    }
    return false;
}

// A number that runs into the next token: the viewer takes the number and
// reads the rest of the token as the next setting's name. When that name
// finds no number after it, the token it swallows was meant as a name, and
// from there every name is read as a value until a section header puts the
// reading back in step.
struct GluedValue {
    ConfigEvent value;       // the setting whose number was glued
    ConfigEvent rest;        // the rest of its token, read as a setting
    bool outOfStep = false;  // rest took a name for its value
};

// Walks the file's events; skipped text is reported once per run.
class TextChecker {
public:
    TextChecker(CheckResult& result, ProblemList& problems) : result_(result), problems_(problems) {}

    void Take(const ConfigEvent& e) {
        // While a glued value is pending, FollowGlued sees each event first. When it returns true,
        // the event is part of that report and nothing else is said about it.
        if (glued_ && FollowGlued(e)) return;
        const std::string name = QuoteToken(e.name);
        switch (e.kind) {
            // A section header ends a run of skipped text, so the next stray text is reported
            // again.
            case ConfigEvent::Section: skipping_ = false; break;
            case ConfigEvent::Skipped: Skipped(e, name); break;
            case ConfigEvent::Value: Value(e, name); break;
            case ConfigEvent::NotNumber:
                Block(e, "the value of " + name + " is not a number: " + QuoteToken(e.text));
                break;
            case ConfigEvent::OutOfRange:
                Block(e, "the value of " + name +
                             " is beyond the 32-bit range, so the viewer ignores it: " + QuoteToken(e.text));
                break;
            case ConfigEvent::NoValue: Block(e, name + " has no value at the end of the file"); break;
            case ConfigEvent::Binding: Bind(e, name); break;
            case ConfigEvent::NoKey: Block(e, name + " has no key name at the end of the file"); break;
        }
    }

    // What the file's end leaves said.
    void Finish() {
        // A glued value still pending at the end is reported either as out of step up to the end
        // or as a plain warning.
        if (!glued_) return;
        if (glued_->outOfStep)
            ReportOutOfStep("to the end of the file");
        else
            WarnGlued();
    }

private:
    void Block(const ConfigEvent& e, std::string message) { problems_.Add(e.line, true, std::move(message)); }

    // True when the event belongs to the glued value's story and is told there.
    bool FollowGlued(const ConfigEvent& e) {
        // The next event decides. A NotNumber means the rest of the token took the following name
        // as its value, so the reading is out of step. Any other event only earns the glued number
        // a warning, and the event is then handled as usual.
        if (!glued_->outOfStep) {
            if (e.kind != ConfigEvent::NotNumber) {
                WarnGlued();
                return false;
            }
            glued_->rest = e;
            glued_->outOfStep = true;
            return true;
        }
        // Once the reading is out of step, value errors follow from the shift and are swallowed.
        // The first other event ends the run, and the report names where the run ends.
        if (e.kind == ConfigEvent::NotNumber || e.kind == ConfigEvent::OutOfRange || e.kind == ConfigEvent::NoValue)
            return true;
        ReportOutOfStep(e.kind == ConfigEvent::Section ? "until " + e.name + " on line " + std::to_string(e.line)
                                                       : "until line " + std::to_string(e.line));
        return false;
    }

    void WarnGlued() {
        const ConfigEvent& v = glued_->value;
        problems_.Add(v.line, false,
                      "the value " + v.text + " of " + v.name + " runs into the next token without white space");
        glued_.reset();
    }

    void ReportOutOfStep(const std::string& until) {
        const ConfigEvent& v = glued_->value;
        const ConfigEvent& rest = glued_->rest;
        // For a token such as "640abc", the viewer takes 640 and reads "abc" as a setting with the
        // next token as its value. This blocks writing, while the in-step case is only a warning.
        problems_.Add(v.line, true,
                      "the value " + QuoteToken(v.text + rest.name) + " of " + v.name + ": the viewer takes " + v.text +
                          ", then reads " + QuoteToken(rest.name) + " as a setting with the value " +
                          QuoteToken(rest.text) + "; from there names are read as values and nothing is set " + until);
        glued_.reset();
    }

    void Skipped(const ConfigEvent& e, const std::string& name) {
        // A skipped token starting with '[' is an unknown header and is always reported. Other
        // skipped text is reported only at the start of a run, which any skip begins.
        if (!e.name.empty() && e.name[0] == '[') {
            Block(e, "unknown section " + name + SectionHint(e.name) +
                         ": the viewer ignores everything up to the next [VIDEO], [TERRAIN] or [MAPPING]");
        } else if (!skipping_) {
            Block(e, name + " stands outside any section and is ignored");
        }
        skipping_ = true;
    }

    void Value(const ConfigEvent& e, const std::string& name) {
        // The glued mark is taken before the name lookup, so a glued number on an unknown setting
        // is still followed.
        if (e.glued) glued_ = GluedValue{e, {}, false};
        const SettingSpec* spec = FindSetting(e.name);
        if (!spec) {
            Block(e, "unknown setting " + name + SettingHint(e.name));
            return;
        }
        // Entries are keyed by the spec's own name, so a repeat finds the first one. The repeat is
        // a warning, and its value and line replace the first, as the last value counts.
        auto [entry, added] = result_.model.settings.try_emplace(spec->name, SettingValue{e.value, e.line});
        if (!added) {
            problems_.Add(e.line, false,
                          std::string(spec->name) + " is set again" + OnLine("first on line ", entry->second.line) +
                              "; the last value counts");
            entry->second = SettingValue{e.value, e.line};
        }
    }

    void Bind(const ConfigEvent& e, const std::string& name) {
        const ActionSpec* action = FindAction(e.name);
        const KeyName* key = FindKeyName(e.text);
        // One line can report both an unknown action and an unknown key. The binding is kept only
        // when both are known, under their file names.
        if (!action) Block(e, "unknown action " + name + ActionHint(e.name));
        if (!key) Block(e, "unknown key name " + QuoteToken(e.text) + KeyNameHint(e.text));
        if (action && key) result_.model.bindings.push_back({action->name, key->name, e.line});
    }

    CheckResult& result_;
    ProblemList& problems_;
    bool skipping_ = false;
    std::optional<GluedValue> glued_;
};

void CheckSettings(const ConfigModel& model, std::vector<Problem>& out) {
    for (const auto& [name, setting] : model.settings) {
        const SettingSpec* spec = FindSetting(name);
        // Only settings with a known spec are range-checked, and a bad value is a warning rather
        // than a block.
        if (spec && !SettingValueValid(*spec, setting.value))
            out.push_back({setting.line, false, SettingRangeProblem(*spec, setting.value)});
    }
}

void CheckBindings(const ConfigModel& model, std::vector<Problem>& out) {
    // seen catches exact repeats of an action-key pair. firstUse holds the first action each key
    // was bound to. reported stops one key shared with one action from being reported twice.
    std::map<std::pair<std::string, std::string>, int> seen;  // (action, key) -> first line
    std::map<std::string, const Binding*> firstUse;           // key -> first binding
    std::set<std::pair<std::string, std::string>> reported;   // (key, action) pairs shared
    for (const Binding& b : model.bindings) {
        const ActionSpec* action = FindAction(b.action);
        const KeyName* key = FindKeyName(b.keyName);
        if (!action || !key) continue;
        const std::string mismatch = ControlMismatch(*action, *key);
        if (!mismatch.empty()) out.push_back({b.line, false, mismatch});
        auto [pair, added] = seen.try_emplace({b.action, b.keyName}, b.line);
        if (!added) {
            out.push_back({b.line, false,
                           b.action + " is bound to " + b.keyName + " again" + OnLine("first on line ", pair->second)});
            continue;
        }
        auto [first, isFirst] = firstUse.try_emplace(b.keyName, &b);
        if (!isFirst && first->second->action != b.action && reported.insert({b.keyName, b.action}).second)
            out.push_back({b.line, false,
                           b.keyName + " is bound to both " + first->second->action +
                               OnLine("line ", first->second->line) + " and " + b.action});
    }
}

void CheckEssentialKeys(const ConfigModel& model, std::vector<Problem>& out) {
    for (Action essential : kEssentialActions) {
        const char* action = SpecOf(essential).name;
        bool hasKey = false;
        for (const Binding& b : model.bindings)
            hasKey = hasKey || (b.action == action && FiresOnPress(KeyCodeFromName(b.keyName)));
        if (hasKey) continue;
        const bool quit = essential == Action::Quit;
        out.push_back(
            {0, false,
             std::string("no key for ") + action +
                 (quit ? ": only closing the window quits" : ": the console, open at start, cannot be closed")});
    }
}

}  // namespace

std::string QuoteToken(std::string_view token) { return QuotedText(token, '"'); }

std::string SizeProblem(size_t bytes) {
    return "is " + std::to_string(bytes) + " bytes; a configuration file has at most " +
           std::to_string(kMaxConfigBytes);
}

std::string SettingRangeProblem(const SettingSpec& spec, int value) {
    const std::string head = std::string(spec.name) + " " + std::to_string(value);
    switch (spec.kind) {
        // The messages follow the kind: a switch takes 0 or 1, and a chunk side takes 0 or a power
        // of two within the range. A plain number breaks out to the general min-to-max message.
        case SettingKind::Switch: return head + " is neither 0 nor 1";
        case SettingKind::ChunkSide:
            return head + " is not 0 or a power of two from " + std::to_string(spec.min) + " to " +
                   std::to_string(spec.max) + " (the viewer then uses " + std::to_string(kDefaultChunkSide) + ")";
        case SettingKind::Number: break;
    }
    return head + " is out of range (" + std::to_string(spec.min) + " to " + std::to_string(spec.max) + ")";
}

std::vector<Problem> CheckModel(const ConfigModel& model) {
    std::vector<Problem> problems;
    CheckSettings(model, problems);
    CheckBindings(model, problems);
    CheckEssentialKeys(model, problems);
    return problems;
}

CheckResult CheckConfigText(std::string_view text) {
    CheckResult result;
    ProblemList problems(result);
    // Oversized text is refused before any other check, as a single blocking whole-file problem.
    if (text.size() > kMaxConfigBytes) {
        problems.Add(0, true, SizeProblem(text.size()));
        return result;
    }
    if (RefuseBinary(text, problems)) return result;

    TextChecker checker(result, problems);
    ConfigParser parser(text);
    ConfigEvent event;
    while (parser.Next(event)) checker.Take(event);
    checker.Finish();
    // Model problems also go through the ProblemList, so they share the cap and the blocked flag
    // with the text problems.
    for (Problem& problem : CheckModel(result.model))
        problems.Add(problem.line, problem.blocksWrite, std::move(problem.message));
    // Whole-file problems last, the others by line.
    std::stable_sort(result.problems.begin(), result.problems.end(), [](const Problem& a, const Problem& b) {
        return (a.line == 0 ? INT_MAX : a.line) < (b.line == 0 ? INT_MAX : b.line);
    });
    return result;
}
