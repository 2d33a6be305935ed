// Keys into the whole program: app_main from its start-up pages on, through
// the scripted front end, each input byte one key (the table below). Two
// byte values are events instead of keys: 0xF0 a stop signal at that key
// wait (the rescue), 0xF1 help.dat taken away (the next help page ends the
// program, rescuing first). The program works in a folder of the harness's
// own, made afresh for every input: help.dat, and SCREEN.ANS with a second
// name OTHER.ANS, so that a save under the default name is written in place.
// Names are typed from keys that hold no '/' or '~', so nothing outside the
// folder is ever touched.
//
// Every way the program ends (Exit, a stop signal, help.dat gone, the keys
// running out) comes back here as an exception from the front end, and the
// program's state is put back to what a fresh process has.
//
// Besides the sanitizers, the harness checks after each input that no hidden
// file of a save or rescue is left behind, that the two names of SCREEN.ANS
// are still one file, and, when the run ends, that some inputs reached a
// save in place and a rescue.
#include <dirent.h>
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/block.h"
#include "editor/drawing.h"
#include "editor/history.h"
#include "disk/file_out.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/popup.h"
#include "screen/prompt.h"
#include "shell/app.h"
#include "shell/rescue.h"
#include "term/scripted.h"

namespace {

#define HARNESS_ONLY __attribute__((no_sanitize("coverage")))

constexpr std::uint8_t stop_signal_byte = 0xF0;
constexpr std::uint8_t help_gone_byte = 0xF1;
const std::string old_content = "\x1b[1;31mthe old drawing\r\n";

struct ProgramEnded {};

std::string folder;
int folder_fd = -1, started_in = -1;
int real_stderr = -1;
long in_place_saves = 0, rescues = 0, inputs = 0;

[[noreturn]] void broken(const char* rule, const std::string& what = "") {
    std::fprintf(stderr, "broken rule: %s %s\n", rule, what.c_str());
    std::abort();
}

// Printable ASCII types itself (a '/' or '~' types a '.'), control bytes
// are Ctrl keys (Enter, Esc, Backspace and Tab among them), 0x80 to 0x9F
// are the extended keys, 0xA0 to 0xA6 undo, redo, block, paste, pick-up,
// iCE colours and signing, and the rest type the code page 437 character.
// Alt-G is left out: each picture costs libgd and zlib some 25 ms, which
// would crowd out everything else (its own tests cover it).
KeyCode key_of(std::uint8_t b) {
    static const KeyCode extended[32] = {
        key::up,      key::down,    key::left,     key::right,    key::home,     key::end,      key::ins,
        key::del,     key::f(1),    key::f(2),     key::f(3),     key::f(4),     key::f(5),     key::f(6),
        key::f(7),    key::f(8),    key::f(9),     key::f(10),    key::alt('i'), key::alt('d'), key::alt('c'),
        key::alt('f'), key::alt('b'), key::alt('s'), key::alt('l'), key::alt('h'), key::pgup,    key::pgdn,
        key::shift_tab, key::f(11), key::f(12),    key::alt('x')};
    static const KeyCode editing[7] = {key::alt('z'), key::alt('y'), key::alt('m'), key::alt('v'),
                                       key::alt('p'), key::alt('e'), key::alt('t')};
    if (b == '\r') return key::enter;
    if (b == 0x1B) return key::esc;
    if (b == 0x08) return key::backspace;
    if (b == '\t') return key::tab;
    if (b == '/' || b == '~') return '.';
    if (b >= 0x80 && b < 0xA0) return extended[b - 0x80];
    if (b >= 0xA0 && b < 0xA7) return editing[b - 0xA0];
    if (b < 0x80) return make_key(ascii_scan[b], b);
    return b;
}

HARNESS_ONLY std::string path(const char* name) { return folder + "/" + name; }

HARNESS_ONLY std::string read_all(const std::string& p) {
    std::string out;
    const int fd = open(p.c_str(), O_RDONLY);
    if (fd < 0) return "<none>";
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return out;
}

// The folder as every input finds it.
HARNESS_ONLY void fresh_folder() {
    if (DIR* d = opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
                std::strcmp(e->d_name, "help.dat") != 0 && std::strcmp(e->d_name, "help.away") != 0)
                names.push_back(e->d_name);
        closedir(d);
        for (const std::string& n : names) unlink(path(n.c_str()).c_str());
    }
    rename(path("help.away").c_str(), path("help.dat").c_str());
    const int fd = open(path("SCREEN.ANS").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, old_content.data(), old_content.size()) != static_cast<ssize_t>(old_content.size()))
        broken("the harness can write its folder", folder);
    close(fd);
    link(path("SCREEN.ANS").c_str(), path("OTHER.ANS").c_str());
}

Drawing drawing;

// The program's state as a fresh process has it.
HARNESS_ONLY void fresh_program() {
    console_reset();
    while (popups_open() > 0) popup(1, 1, 1, 1, "", 7, 0, 0);
    console_reset();
    notice_read();
    drawing = Drawing{};
    forget_history();
    forget_clipboard();
    install_rescue(drawing);
}

HARNESS_ONLY void check_folder() {
    DIR* d = opendir(folder.c_str());
    if (!d) broken("the folder is still there", folder);
    bool rescued = false;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.starts_with(".") && (name.ends_with(".tmp") || name.ends_with(".bak")))
            broken("no hidden file of a save or rescue is left behind:", name);
        rescued |= name.starts_with("glyphmere.save");
    }
    closedir(d);
    struct stat a {}, b {};
    if (stat(path("SCREEN.ANS").c_str(), &a) != 0 || stat(path("OTHER.ANS").c_str(), &b) != 0 || a.st_ino != b.st_ino)
        broken("SCREEN.ANS and OTHER.ANS stay one file");
    if (read_all(path("OTHER.ANS")) != old_content) ++in_place_saves;
    if (rescued) ++rescues;
}

HARNESS_ONLY void report() {
    std::fprintf(stderr, "program fuzz: %ld inputs, %ld saves in place, %ld rescues\n", inputs, in_place_saves,
                 rescues);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    if (error) std::fprintf(stderr, "program fuzz: could not remove %s\n", folder.c_str());
    // Its starting inputs alone reach both; a run that never did tested neither.
    if (inputs > 0 && (in_place_saves == 0 || rescues == 0)) {
        std::fprintf(stderr, "program fuzz: never reached a save in place and a rescue\n");
        std::_Exit(1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* shm = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string templ = std::string(shm && *shm ? shm : "/tmp") + "/glyphmere-program-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) broken("a folder of its own");
    folder = templ;
    // The program works in it; libFuzzer's own paths stay where they were given.
    folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    started_in = open(".", O_RDONLY | O_DIRECTORY);
    if (folder_fd < 0 || started_in < 0) broken("a folder to work in");
    setenv("HOME", folder.c_str(), 1);
    setenv("TMPDIR", folder.c_str(), 1);
    // A page of each of the three, so that the screens differ.
    std::string help;
    for (int page = 0; page < 3; ++page)
        for (int i = 0; i < screen_cols * screen_rows; ++i) help += {static_cast<char>('A' + page), 0x1E};
    const int fd = open(path("help.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, help.data(), help.size()) != static_cast<ssize_t>(help.size())) broken("help.dat");
    close(fd);
    // The program's messages (where a rescue went) would flood the log; the
    // sanitizers' reports still reach it.
    real_stderr = dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(real_stderr)));
    // Made once: a process id's number of digits must not count as a path.
    process_id_text();
    std::atexit(report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ++inputs;
    if (fchdir(folder_fd) != 0) broken("the folder to work in");
    fresh_folder();
    fresh_program();
    std::vector<KeyCode> keys;
    std::vector<std::uint8_t> events(size, 0);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == stop_signal_byte || data[i] == help_gone_byte) {
            events[keys.size()] = data[i];
            continue;
        }
        keys.push_back(key_of(data[i]));
    }
    ScriptedFrontend fe(keys);
    // At the key wait an event stands before: act on it, then the key.
    fe.on_wait = [&fe, &events] {
        const std::size_t n = static_cast<std::size_t>(fe.waits - 1);
        if (n >= events.size()) return;
        if (events[n] == help_gone_byte) rename(path("help.dat").c_str(), path("help.away").c_str());
        if (events[n] == stop_signal_byte) handle_stop_signal(SIGHUP);
    };
    fe.on_exhausted = [] { throw ProgramEnded{}; };
    fe.on_shutdown = [] { throw ProgramEnded{}; };
    set_frontend(&fe);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
    try {
        app_main(drawing);
    } catch (const ProgramEnded&) {
    }
    std::fflush(stderr);
    dup2(real_stderr, 2);
    set_frontend(nullptr);
    check_folder();
    if (fchdir(started_in) != 0) broken("back where it started");
    return 0;
}
