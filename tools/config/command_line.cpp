/*
 * Runs the command-line forms of quadscape-config. ParseOptions turns the arguments into Options
 * and collects --set, --bind and --unbind as edits in the order given. RunOptions then picks one
 * path: the usage text, Check, Change, or a plain Show. Each path builds a Session, whose Load
 * reads and checks the file once and keeps its text, whether it exists and the checked model.
 * Change edits a copy of that model, or of the shipped defaults, and writes the file only when
 * every edit succeeds.
 */
#include "tools/config/command_line.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "tools/config/config_check.h"
#include "tools/config/config_io.h"
#include "tools/config/config_model.h"
#include "tools/config/shipped_config.h"

const char* const kUsage =
    "Usage: quadscape-config [FILE]                      the settings window (FILE: config.cfg)\n"
    "       quadscape-config --show [FILE]               every setting and action with its value and key\n"
    "       quadscape-config --check [FILE]              report what the viewer would ignore or misread\n"
    "       quadscape-config [--defaults] [--set KEY VALUE] [--bind ACTION KEYNAME] [--unbind ACTION]\n"
    "                        [--force] [--show] [FILE]   change and write FILE\n"
    "--bind makes KEYNAME the action's key; more --bind of one action add keys. KEYNAME is written as in\n"
    "the file (NUM_W, LEFT_CTRL, MOUSE_X) or as shown (W, \"Left Ctrl\", \"Mouse X\"). The old file is kept\n"
    "as FILE.bak; a file with problems the tool cannot keep is replaced only with --force.\n";

namespace {

// The state of one run. The options and both streams are set when it is built; Load fills in the
// rest.
struct Session {
    const Options& options;
    FILE* out;
    FILE* err;
    std::string text;  // the file as read
    // True only when the file was read. A missing file leaves it false, and the checked model then
    // holds the shipped defaults.
    bool exists = false;
    CheckResult checked;
};

// Returns 1 so that callers can return it directly as the exit code.
int Fail(Session& s, const std::string& message) {
    fprintf(s.err, "quadscape-config: %s\n", message.c_str());
    return 1;
}

void PrintProblem(FILE* out, const std::string& path, const Problem& problem) {
    if (problem.line > 0)
        fprintf(out, "%s:%d: %s\n", path.c_str(), problem.line, problem.message.c_str());
    else
        fprintf(out, "%s: %s\n", path.c_str(), problem.message.c_str());
}

bool Load(Session& s, std::string& error) {
    LoadedConfig loaded = LoadConfigFile(s.options.path);
    // Only FileRead::Failed is an error: the comma expression sets error and returns false. A
    // missing file loads as defaults.
    if (loaded.read == FileRead::Failed) return error = loaded.error, false;
    s.exists = loaded.read == FileRead::Read;
    s.text = std::move(loaded.text);
    s.checked = std::move(loaded.checked);
    return true;
}

int Check(Session& s) {
    std::string error;
    if (!Load(s, error)) return Fail(s, error);
    // Unlike the other forms, --check refuses a missing file instead of checking the shipped
    // defaults.
    if (!s.exists) return Fail(s, "cannot read " + s.options.path + ": no such file");
    const std::string& path = s.options.path;
    for (const Problem& problem : s.checked.problems) PrintProblem(s.out, path, problem);
    // The total includes problems past the reporting cap. For example, 50 printed problems plus 3
    // unreported ones print "53 problems", and the exit code is 1.
    const size_t count = s.checked.problems.size() + s.checked.unreported;
    if (s.checked.unreported > 0)
        fprintf(s.out, "%s: %zu more problems not shown\n", path.c_str(), s.checked.unreported);
    if (count == 0) {
        fprintf(s.out, "%s: no problems\n", path.c_str());
        return 0;
    }
    fprintf(s.out, "%s: %zu problem%s\n", path.c_str(), count, count == 1 ? "" : "s");
    return 1;
}

// Each key shows as its readable name followed by its file name in brackets, joined by ", ". An
// action with no key shows "(no key)".
std::string KeyList(const ConfigModel& model, const char* action) {
    std::string list;
    for (const std::string& key : KeysOf(model, action))
        list += (list.empty() ? "" : ", ") + ReadableKeyName(key) + " [" + key + "]";
    return list.empty() ? "(no key)" : list;
}

void Show(Session& s, const ConfigModel& model) {
    fprintf(s.out, "Settings of %s%s\n", s.options.path.c_str(), s.exists ? "" : " (the shipped defaults)");
    for (const SettingSpec& spec : kSettings) {
        auto found = model.settings.find(spec.name);
        const std::string value = found == model.settings.end() ? "(unset: 0)" : std::to_string(found->second.value);
        fprintf(s.out, "  %-10s %-17s %-11s %s\n", spec.section, spec.name, value.c_str(), spec.meaning);
    }
    fprintf(s.out, "Actions\n");
    std::string unbound;
    for (const ActionSpec& action : kActions) {
        fprintf(s.out, "  %-16s %-40s %s\n", action.name, KeyList(model, action.name).c_str(), action.meaning);
        if (KeysOf(model, action.name).empty()) unbound += std::string(unbound.empty() ? "" : ", ") + action.name;
    }
    fprintf(s.out, "Unbound actions: %s\n", unbound.empty() ? "none" : unbound.c_str());
}

// strtol in base 10 must consume the whole text, so "12x" and "" are rejected. strtol itself
// accepts leading white space and a sign. errno is cleared first because strtol only sets ERANGE
// and never clears it.
bool ParseValue(const std::string& text, int& value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long parsed = strtol(text.c_str(), &end, 10);
    // The int bounds matter where long is wider than int: "3000000000" fits a 64-bit long but is
    // rejected here.
    if (*end != '\0' || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = int(parsed);
    return true;
}

// Applies the edits in order and returns the first failure's message, or "" when all succeed.
// Edits after a failure are not tried.
std::string Apply(const std::vector<Edit>& edits, ConfigModel& model) {
    std::vector<std::string> rebound;  // actions whose keys this run already replaced
    for (const Edit& edit : edits) {
        std::string why;
        if (edit.kind == Edit::Set) {
            int value = 0;
            why = ParseValue(edit.value, value)
                      ? SetSetting(model, edit.name, value)
                      : "--set " + edit.name + ": " + QuoteToken(edit.value) + " is not a whole number";
        } else if (edit.kind == Edit::Bind) {
            // first is true only for an action's first successful --bind in this run. The usage
            // text gives that first bind the action's key and has later ones add keys.
            bool first = true;
            for (const std::string& action : rebound) first = first && action != edit.name;
            why = BindAction(model, edit.name, edit.value, first);
            if (why.empty()) rebound.push_back(edit.name);
        } else {
            why = UnbindAction(model, edit.name);
        }
        if (!why.empty()) return why;
    }
    return "";
}

int Change(Session& s) {
    std::string error;
    if (!Load(s, error)) return Fail(s, error);
    const std::string& path = s.options.path;
    // A file whose problems block writing would lose what it says if written back from the model,
    // so it is replaced only with --force.
    if (s.checked.blocked && !s.options.force)
        return Fail(s, path + " has problems this tool cannot keep (see quadscape-config --check " + path +
                           "); it is replaced only with --force");
    // With --defaults the file's settings and bindings are dropped, and the edits apply on top of
    // the shipped ones.
    ConfigModel model = s.options.defaults ? ShippedDefaults() : s.checked.model;
    const std::string why = Apply(s.options.edits, model);
    if (!why.empty()) return Fail(s, why + "; " + path + " is unchanged");
    // The old text is passed only when the file existed, so a backup is made only then.
    if (!WriteConfigFile(path, WriteConfigText(model), s.exists ? &s.text : nullptr, error)) return Fail(s, error);
    if (s.exists)
        fprintf(s.out, "Wrote %s (the previous file is kept as %s)\n", path.c_str(), BackupPath(path).c_str());
    else
        fprintf(s.out, "Wrote %s\n", path.c_str());
    // The new model is checked again. Its problems are only warnings on err, and the exit code
    // stays 0 because the file is already written.
    for (const Problem& problem : CheckModel(model)) fprintf(s.err, "warning: %s\n", problem.message.c_str());
    if (s.options.show) Show(s, model);
    return 0;
}

// Moves i onto the last of count values when they all exist. With 3 arguments and i at 0, two
// values fit (0 + 2 < 3) and i becomes 2; with i at 1 they do not.
bool TakeValues(const std::vector<std::string>& args, size_t& i, size_t count) {
    if (i + count >= args.size()) return false;
    i += count;
    return true;
}

}  // namespace

std::string ParseOptions(const std::vector<std::string>& args, Options& options) {
    bool pathGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // at keeps the option's index because TakeValues moves i onto the option's last value, and
        // the loop's ++i then steps past it.
        const size_t at = i;
        if (arg == "--show")
            options.show = true;
        else if (arg == "--check")
            options.check = true;
        else if (arg == "--defaults")
            options.defaults = true;
        else if (arg == "--force")
            options.force = true;
        else if (arg == "--help" || arg == "-h")
            options.help = true;
        else if (arg == "--set" || arg == "--bind") {
            if (!TakeValues(args, i, 2)) return arg + " needs two values";
            options.edits.push_back({arg == "--set" ? Edit::Set : Edit::Bind, args[at + 1], args[at + 2]});
        } else if (arg == "--unbind") {
            if (!TakeValues(args, i, 1)) return arg + " needs an action";
            options.edits.push_back({Edit::Unbind, args[at + 1], ""});
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option " + arg;
        } else if (pathGiven) {
            return "more than one file: " + options.path + " and " + arg;
        } else {
            options.path = arg;
            pathGiven = true;
        }
    }
    // --check reads only; --force and --help are still accepted beside it.
    if (options.check && (options.show || options.defaults || !options.edits.empty()))
        return "--check only reads; give it alone";
    return "";
}

// --force alone, or only a file path, still opens the window.
bool WantsWindow(const Options& o) { return !o.show && !o.check && !o.defaults && !o.help && o.edits.empty(); }

int RunOptions(const Options& options, FILE* out, FILE* err) {
    Session s{options, out, err, "", false, {}};
    // --help wins over every other option, even conflicting ones.
    if (options.help) {
        fputs(kUsage, out);
        return 0;
    }
    if (options.check) return Check(s);
    if (options.defaults || !options.edits.empty()) return Change(s);
    std::string error;
    if (!Load(s, error)) return Fail(s, error);
    // Without edits or --check, the loaded model is shown. File problems only add a hint on err,
    // and the exit code stays 0.
    Show(s, s.checked.model);
    if (!s.checked.problems.empty())
        fprintf(err, "%s has problems: see quadscape-config --check %s\n", options.path.c_str(), options.path.c_str());
    return 0;
}
