// Source rules the compiler does not check, run as the `layers` test. Includes are resolved as the
// compiler resolves them, whatever their spelling: a quoted name against the including file's folder
// and then src/, an angled one against src/ and then Qt's include folder (a module's umbrella header,
// <QtSql> or <QtCore/QtCore>, counts as every header of the modules it pulls in).
//  1. Folders include only folders below them. The order is strict between ranks; the folders
//     that share one rank (each page, and each page's controllers) include nothing of each other,
//     so no cycle can form between folders.
//  2. The core and the headless controllers include no widget headers.
//  3. No co_await operand builds a lambda or a braced temporary: g++ 12 destroys such temporaries
//     twice (a use after free under AddressSanitizer). Name the task or its arguments first.
//  4. Views (pages/<page>/widgets/, pages/<page>/dialogs/ and the shared widgets of widget/)
//     include nothing from data/local/, and neither Qt SQL, Qt Network nor QFile/QSaveFile, nor
//     name their classes (which may reach them through another header): they ask a controller
//     or a service, which read and write the database, the network and files for them (files
//     off the UI thread).
//  5. A page includes nothing of another page: what two pages share lives below them, and a page
//     reaches another's dialogs through the presenter it is handed. Inside a page, dialogs/
//     includes nothing from widgets/, and of the page's views only its presenters (named
//     *_presenter) include its dialogs (a *_dialog.h, or any header of dialogs/ that shows
//     something on an OverlayHost, but the presenters' own headers): the views open them through
//     the presenter they are handed.
//  6. Nothing in src/ looks for a window's overlay through a global (OverlayHost::current): a
//     dialog shows on the host it is handed, which the page's presenter or its caller holds.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Lowest first. A file's unit is the longest matching prefix of its path below src/.
const std::vector<std::string> order = {
    "base/",
    "config/",
    "event/",
    "entity/",
    "settings/",
    "appearance/",
    "platform/",
    "data/local/",
    "data/socket/",
    "data/http/",
    "account/",
    "services/cities/",
    "services/names/",
    "services/upload/",
    "services/images/",
    "services/book_io/",
    "services/notices/",
    "services/trash/",
    "services/backup/",
    "services/sync/",
    "services/sounds/",
    "services/hotkeys/",
    "logic/",
    "widget/text_editor_controller/",
    "pages/*/logics/",
    "widget/overlay/",
    "widget/",
    "pages/",
    "app/",
    "main.cpp",
};

bool matches(const std::string& path, const std::string& prefix) {
    const auto star = prefix.find('*');
    if (star == std::string::npos)
        return path.rfind(prefix, 0) == 0;
    // "pages/*/logics/": any page's controllers.
    if (path.rfind(prefix.substr(0, star), 0) != 0)
        return false;
    const auto slash = path.find('/', star);
    const std::string rest = prefix.substr(star + 1);
    return slash != std::string::npos && path.compare(slash, rest.size(), rest) == 0;
}

int rankOf(const std::string& path) {
    int best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (matches(path, order[i]) && order[i].size() >= bestLength) {
            best = int(i);
            bestLength = order[i].size();
        }
    }
    return best;
}

bool headless(int rank) {
    return rank >= 0 && rank <= rankOf("pages/x/logics/x.h");
}

// A page's widgets or dialogs ("pages/<page>/widgets/...", "pages/<page>/dialogs/...") or a shared
// widget ("widget/...", but for the headless rich text model).
bool isView(const std::string& path) {
    if (matches(path, "widget/"))
        return !matches(path, "widget/text_editor_controller/");
    return matches(path, "pages/*/widgets/") || matches(path, "pages/*/dialogs/");
}

// "book" for "pages/book/...", else "".
std::string pageOf(const std::string& path) {
    if (path.rfind("pages/", 0) != 0)
        return {};
    const auto slash = path.find('/', 6);
    return slash == std::string::npos ? std::string() : path.substr(6, slash - 6);
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool isWord(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string stripped(const std::string& s, bool keepStrings);

// Where the code first names `word` as a whole word, or npos.
size_t nameAt(const std::string& code, const std::string& word) {
    for (size_t at = code.find(word); at != std::string::npos; at = code.find(word, at + 1))
        if ((at == 0 || !isWord(code[at - 1])) &&
            (at + word.size() >= code.size() || !isWord(code[at + word.size()])))
            return at;
    return std::string::npos;
}

// Whether a header of a page's dialogs/ (below src/) is a dialog: named so, or showing something
// on an overlay host. The presenters' headers, which the views are handed, are not.
bool isDialog(const fs::path& src, const std::string& target) {
    if (endsWith(target, "_presenter.h"))
        return false;
    return endsWith(target, "_dialog.h") ||
           nameAt(stripped(readFile(src / target), false), "OverlayHost") != std::string::npos;
}

// Why including `target` from `path` crosses a page's bounds, or "".
std::string pageBoundsBroken(const fs::path& src, const std::string& path, const std::string& target) {
    const std::string from = pageOf(path);
    const std::string to = pageOf(target);
    if (from.empty() || to.empty())
        return {};
    if (from != to)
        return "the page " + from + " includes the page " + to + "'s " + target +
               "; move what both use below the pages, or reach it through the presenter handed in";
    if (matches(path, "pages/*/dialogs/") && matches(target, "pages/*/widgets/"))
        return "a dialog includes its page's view " + target + "; move what both use into dialogs/";
    const std::string stem = fs::path(path).stem().string();
    if (matches(path, "pages/*/widgets/") && matches(target, "pages/*/dialogs/") &&
        !endsWith(stem, "_presenter") && isDialog(src, target))
        return "a view includes its page's dialog " + target + "; open it through the page's presenter";
    return {};
}

// Comments and the contents of string and character literals become spaces (line breaks kept), so
// that neither an include in a comment nor "co_await" in a string counts.
std::string stripped(const std::string& s, bool keepStrings) {
    std::string out = s;
    size_t i = 0;
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < out.size(); ++k)
            if (out[k] != '\n')
                out[k] = ' ';
    };
    while (i < s.size()) {
        if (s.compare(i, 2, "//") == 0) {
            const size_t end = s.find('\n', i);
            blank(i, end == std::string::npos ? s.size() : end);
            i = end == std::string::npos ? s.size() : end;
        } else if (s.compare(i, 2, "/*") == 0) {
            const size_t end = s.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? s.size() : end + 2;
            blank(i, stop);
            i = stop;
        } else if (keepStrings && (s[i] == '"' || s[i] == '\'')) {
            const char quote = s[i];
            size_t k = i + 1;
            while (k < s.size() && s[k] != quote && s[k] != '\n')
                k += s[k] == '\\' ? 2 : 1;
            i = k + 1;
        } else if (s[i] == 'R' && i + 1 < s.size() && s[i + 1] == '"') {
            const size_t open = s.find('(', i);
            const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
            const size_t end = s.find(close, open);
            const size_t stop = end == std::string::npos ? s.size() : end + close.size();
            blank(i + 2, stop - 1);
            i = stop;
        } else if (s[i] == '"' ||
                   (s[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))))) {
            const char quote = s[i];
            size_t k = i + 1;
            while (k < s.size() && s[k] != quote && s[k] != '\n')
                k += s[k] == '\\' ? 2 : 1;
            blank(i + 1, k);
            i = k + 1;
        } else {
            ++i;
        }
    }
    return out;
}

// The first lambda or braced temporary in the operand that starts at `from`, or npos. The operand
// ends at a ';' or at the bracket that closes the enclosing expression.
size_t badOperand(const std::string& s, size_t from) {
    int depth = 0;
    auto previous = [&](size_t at) {
        size_t k = at;
        while (k > from && std::isspace(static_cast<unsigned char>(s[k - 1])))
            --k;
        return k > from ? s[k - 1] : '\0';
    };
    for (size_t i = from; i < s.size(); ++i) {
        const char c = s[i];
        if (c == ';' && depth == 0)
            return std::string::npos;
        if (c == '(' || c == '[' || c == '{') {
            const char before = previous(i);
            if (c == '{' && (before == '(' || before == ',' || before == '>' || isWord(before)))
                return i;
            if (c == '[' && (before == '(' || before == ',' || before == '=' || before == '\0')) {
                size_t close = s.find(']', i);
                if (close != std::string::npos) {
                    size_t k = close + 1;
                    while (k < s.size() && std::isspace(static_cast<unsigned char>(s[k])))
                        ++k;
                    if (k < s.size() && (s[k] == '(' || s[k] == '{' || s.compare(k, 7, "mutable") == 0))
                        return i;
                }
            }
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth < 0)
                return std::string::npos;
        }
    }
    return std::string::npos;
}

// What an #include names, found as the compiler finds it.
struct Included {
    std::string project;            // the file below src/, or "" when it is not the project's
    std::string module;             // else the Qt module it comes from ("QtCore"), or ""
    std::string header;             // its header in lower case ("qfile.h"); "*" for an umbrella
    std::vector<std::string> every; // for an umbrella, every module it pulls in
};

// Qt's include folder: which module each header name belongs to.
class QtHeaders {
public:
    explicit QtHeaders(const fs::path& root)
        : root_(root) {
        if (root.empty() || !fs::is_directory(root))
            return;
        std::vector<fs::path> modules;
        for (const auto& entry : fs::directory_iterator(root))
            if (entry.is_directory())
                modules.push_back(entry.path());
        std::sort(modules.begin(), modules.end());
        for (const auto& module : modules)
            for (const auto& entry : fs::directory_iterator(module))
                if (entry.is_regular_file())
                    owner_.emplace(entry.path().filename().string(), module.filename().string());
    }

    bool known() const { return !owner_.empty(); }

    // The module of a header spelt without one ("QFile", "qfile.h"), or "".
    std::string moduleOf(const std::string& name) const {
        const auto it = owner_.find(name);
        return it == owner_.end() ? std::string() : it->second;
    }

    // The modules an umbrella header pulls in: its own and those its Depends header includes.
    std::vector<std::string> umbrella(const std::string& module) const {
        std::vector<std::string> found = {module};
        for (size_t i = 0; i < found.size(); ++i) {
            const std::string text = readFile(root_ / found[i] / (found[i] + "Depends"));
            static const std::regex include(R"(#\s*include\s*<(Qt\w+)/(Qt\w+)>)");
            for (auto it = std::sregex_iterator(text.begin(), text.end(), include);
                 it != std::sregex_iterator(); ++it)
                if ((*it)[1] == (*it)[2] && std::find(found.begin(), found.end(), (*it)[1]) == found.end())
                    found.push_back((*it)[1]);
        }
        return found;
    }

    // The class names of a module's headers ("QSqlQuery", ...).
    std::vector<std::string> classesOf(const std::string& module) const {
        std::vector<std::string> found;
        for (const auto& [name, owner] : owner_)
            if (owner == module && name.size() > 1 && name[0] == 'Q' &&
                std::isupper(static_cast<unsigned char>(name[1])) && name.find('.') == std::string::npos &&
                name != module + "Depends" && name != module + "Version")
                found.push_back(name);
        return found;
    }

private:
    fs::path root_;
    std::map<std::string, std::string> owner_;
};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

Included resolve(const fs::path& src, const fs::path& file, const std::string& spelt, bool quoted,
                 const QtHeaders& qt) {
    Included found;
    // A quoted name is looked for beside the including file first, then in every include folder;
    // an angled one only in the include folders. src/ comes first of those.
    std::vector<fs::path> candidates;
    if (quoted)
        candidates.push_back(file.parent_path() / spelt);
    candidates.push_back(src / spelt);
    for (const auto& candidate : candidates) {
        std::error_code error;
        if (!fs::is_regular_file(candidate, error))
            continue;
        const fs::path below = fs::weakly_canonical(candidate).lexically_relative(fs::weakly_canonical(src));
        if (!below.empty() && *below.begin() != "..")
            found.project = below.generic_string();
        return found;
    }
    std::string name = spelt;
    const auto slash = spelt.find('/');
    if (slash != std::string::npos && spelt.rfind("Qt", 0) == 0) {
        found.module = spelt.substr(0, slash);
        name = spelt.substr(slash + 1);
    } else if (slash == std::string::npos) {
        found.module = qt.moduleOf(spelt);
    }
    if (found.module.empty())
        return found;
    if (name == found.module) {
        found.header = "*";
        found.every = qt.umbrella(found.module);
    } else {
        found.header = lower(name);
        if (!endsWith(found.header, ".h"))
            found.header += ".h";
    }
    return found;
}

// Whether the include reaches any header of one of `modules` (its own, or all through an umbrella).
bool reachesModule(const Included& included, const std::vector<std::string>& modules) {
    for (const auto& module : modules)
        if (included.module == module ||
            std::find(included.every.begin(), included.every.end(), module) != included.every.end())
            return true;
    return false;
}

// Whether the include reaches QtCore's file classes.
bool reachesFileClasses(const Included& included) {
    if (included.module == "QtCore" && (included.header == "qfile.h" || included.header == "qsavefile.h"))
        return true;
    return std::find(included.every.begin(), included.every.end(), "QtCore") != included.every.end();
}

int lineOf(const std::string& s, size_t at) {
    return 1 + int(std::count(s.begin(), s.begin() + std::ptrdiff_t(at), '\n'));
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: check_sources <repo root> <Qt include folder>\n";
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path src = root / "src";
    const QtHeaders qt(argv[2]);
    if (!qt.known()) {
        std::cerr << "no Qt headers in " << argv[2] << "\n";
        return 2;
    }
    const std::regex include(R"(#[ \t]*include[ \t]*([<"])([^>"]+)[>"])");
    const std::vector<std::string> widgetModules = {"QtWidgets",       "QtSvgWidgets",
                                                    "QtCharts",        "QtWebEngineWidgets",
                                                    "QtOpenGLWidgets", "QtMultimediaWidgets"};
    const std::vector<std::string> ioModules = {"QtSql", "QtNetwork"};
    // What a view may not name, whichever header brought it in.
    std::vector<std::string> ioClasses = {"QFile", "QSaveFile"};
    for (const auto& module : ioModules)
        for (const auto& name : qt.classesOf(module))
            ioClasses.push_back(name);
    std::vector<std::string> failures;

    for (const char* top : {"src", "tests", "bench", "fuzz"}) {
        if (!fs::exists(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
                continue;
            // This checker's own fixtures break the rules on purpose.
            const std::string shown = fs::relative(entry.path(), root).generic_string();
            if (entry.path().filename() == "check_sources.cpp" ||
                shown.find("tools/fixtures/") != std::string::npos)
                continue;
            const std::string raw = readFile(entry.path());
            const std::string code = stripped(raw, true);
            const std::string text = stripped(raw, false);

            if (std::string(top) == "src") {
                for (size_t at = text.find("OverlayHost::current"); at != std::string::npos;
                     at = text.find("OverlayHost::current", at + 1))
                    if (at + 20 >= text.size() || !isWord(text[at + 20]))
                        failures.push_back(
                            shown + ":" + std::to_string(lineOf(text, at)) +
                            ": the overlay through a global; show on the host the presenter or "
                            "the caller hands in");
                const std::string path = fs::relative(entry.path(), src).generic_string();
                const int rank = rankOf(path);
                if (rank < 0 && path.rfind("pch/", 0) != 0)
                    failures.push_back(shown + ": in no known folder");
                for (auto it = std::sregex_iterator(code.begin(), code.end(), include);
                     rank >= 0 && it != std::sregex_iterator(); ++it) {
                    const std::string spelt = (*it)[2];
                    const std::string written = (*it)[1] == "\"" ? "\"" + spelt + "\"" : "<" + spelt + ">";
                    const std::string at =
                        shown + ":" + std::to_string(lineOf(text, size_t(it->position()))) + ": ";
                    const Included target = resolve(src, entry.path(), spelt, (*it)[1] == "\"", qt);
                    if (!target.project.empty()) {
                        if (rankOf(target.project) > rank)
                            failures.push_back(at + "includes the higher folder of " + target.project);
                        if (const std::string why = pageBoundsBroken(src, path, target.project); !why.empty())
                            failures.push_back(at + why);
                        if (isView(path) && target.project.rfind("data/local/", 0) == 0)
                            failures.push_back(at + "a view includes " + target.project +
                                               "; move the database work into a controller under logics/");
                        continue;
                    }
                    if (headless(rank) && reachesModule(target, widgetModules))
                        failures.push_back(at + "a headless layer includes " + written);
                    if (isView(path) && (reachesModule(target, ioModules) || reachesFileClasses(target)))
                        failures.push_back(
                            at + "a view includes " + written +
                            "; move the file, database or network work into logics/ or a service");
                }
                if (isView(path)) {
                    // Names outside the preprocessor's lines: an include is judged above.
                    std::string body = text;
                    for (size_t line = 0; line < body.size();) {
                        const size_t end = std::min(body.find('\n', line), body.size());
                        const size_t first = body.find_first_not_of(" \t", line);
                        if (first < end && body[first] == '#')
                            std::fill(body.begin() + std::ptrdiff_t(line), body.begin() + std::ptrdiff_t(end),
                                      ' ');
                        line = end + 1;
                    }
                    for (const auto& name : ioClasses)
                        if (const size_t use = nameAt(body, name); use != std::string::npos)
                            failures.push_back(
                                shown + ":" + std::to_string(lineOf(text, use)) + ": a view uses " + name +
                                "; move the file, database or network work into logics/ or a service");
                }
            }

            for (size_t at = text.find("co_await"); at != std::string::npos;
                 at = text.find("co_await", at + 8)) {
                if ((at > 0 && isWord(text[at - 1])) || isWord(text[at + 8]))
                    continue;
                const size_t bad = badOperand(text, at + 8);
                if (bad != std::string::npos)
                    failures.push_back(shown + ":" + std::to_string(lineOf(text, bad)) +
                                       ": a co_await operand builds a lambda or a braced temporary");
            }
        }
    }
    for (const auto& f : failures)
        std::cerr << f << "\n";
    if (!failures.empty()) {
        std::cerr << failures.size() << " source rule violations\n";
        return 1;
    }
    std::cout << "source rules ok\n";
    return 0;
}
