#include "lib/module_names.h"

#include <algorithm>
#include <array>

namespace quillmere::python {

namespace {

// Python 3.11's sys.stdlib_module_names, as that interpreter lists it (every
// platform's modules, private ones included), in byte order.
constexpr std::array<std::string_view, 305> kStandardLibrary = {
    "__future__", "_abc", "_aix_support", "_ast", "_asyncio", "_bisect", "_blake2",
    "_bootsubprocess", "_bz2", "_codecs", "_codecs_cn", "_codecs_hk", "_codecs_iso2022",
    "_codecs_jp", "_codecs_kr", "_codecs_tw", "_collections", "_collections_abc",
    "_compat_pickle", "_compression", "_contextvars", "_crypt", "_csv", "_ctypes", "_curses",
    "_curses_panel", "_datetime", "_dbm", "_decimal", "_elementtree", "_frozen_importlib",
    "_frozen_importlib_external", "_functools", "_gdbm", "_hashlib", "_heapq", "_imp", "_io",
    "_json", "_locale", "_lsprof", "_lzma", "_markupbase", "_md5", "_msi", "_multibytecodec",
    "_multiprocessing", "_opcode", "_operator", "_osx_support", "_overlapped", "_pickle",
    "_posixshmem", "_posixsubprocess", "_py_abc", "_pydecimal", "_pyio", "_queue", "_random",
    "_scproxy", "_sha1", "_sha256", "_sha3", "_sha512", "_signal", "_sitebuiltins", "_socket",
    "_sqlite3", "_sre", "_ssl", "_stat", "_statistics", "_string", "_strptime", "_struct",
    "_symtable", "_thread", "_threading_local", "_tkinter", "_tokenize", "_tracemalloc",
    "_typing", "_uuid", "_warnings", "_weakref", "_weakrefset", "_winapi", "_zoneinfo", "abc",
    "aifc", "antigravity", "argparse", "array", "ast", "asynchat", "asyncio", "asyncore",
    "atexit", "audioop", "base64", "bdb", "binascii", "bisect", "builtins", "bz2", "cProfile",
    "calendar", "cgi", "cgitb", "chunk", "cmath", "cmd", "code", "codecs", "codeop",
    "collections", "colorsys", "compileall", "concurrent", "configparser", "contextlib",
    "contextvars", "copy", "copyreg", "crypt", "csv", "ctypes", "curses", "dataclasses",
    "datetime", "dbm", "decimal", "difflib", "dis", "distutils", "doctest", "email", "encodings",
    "ensurepip", "enum", "errno", "faulthandler", "fcntl", "filecmp", "fileinput", "fnmatch",
    "fractions", "ftplib", "functools", "gc", "genericpath", "getopt", "getpass", "gettext",
    "glob", "graphlib", "grp", "gzip", "hashlib", "heapq", "hmac", "html", "http", "idlelib",
    "imaplib", "imghdr", "imp", "importlib", "inspect", "io", "ipaddress", "itertools", "json",
    "keyword", "lib2to3", "linecache", "locale", "logging", "lzma", "mailbox", "mailcap",
    "marshal", "math", "mimetypes", "mmap", "modulefinder", "msilib", "msvcrt", "multiprocessing",
    "netrc", "nis", "nntplib", "nt", "ntpath", "nturl2path", "numbers", "opcode", "operator",
    "optparse", "os", "ossaudiodev", "pathlib", "pdb", "pickle", "pickletools", "pipes",
    "pkgutil", "platform", "plistlib", "poplib", "posix", "posixpath", "pprint", "profile",
    "pstats", "pty", "pwd", "py_compile", "pyclbr", "pydoc", "pydoc_data", "pyexpat", "queue",
    "quopri", "random", "re", "readline", "reprlib", "resource", "rlcompleter", "runpy", "sched",
    "secrets", "select", "selectors", "shelve", "shlex", "shutil", "signal", "site", "smtpd",
    "smtplib", "sndhdr", "socket", "socketserver", "spwd", "sqlite3", "sre_compile",
    "sre_constants", "sre_parse", "ssl", "stat", "statistics", "string", "stringprep", "struct",
    "subprocess", "sunau", "symtable", "sys", "sysconfig", "syslog", "tabnanny", "tarfile",
    "telnetlib", "tempfile", "termios", "textwrap", "this", "threading", "time", "timeit",
    "tkinter", "token", "tokenize", "tomllib", "trace", "traceback", "tracemalloc", "tty",
    "turtle", "turtledemo", "types", "typing", "unicodedata", "unittest", "urllib", "uu", "uuid",
    "venv", "warnings", "wave", "weakref", "webbrowser", "winreg", "winsound", "wsgiref",
    "xdrlib", "xml", "xmlrpc", "zipapp", "zipfile", "zipimport", "zlib", "zoneinfo",
};

// The top-level modules of the runtime dependencies, as pinned for the
// generated packages (httpx 0.28.1, pydantic 2.11.9): the modules their
// distributions and those they require install, and the optional ones they
// try while a client is imported and sends a request (compression,
// HTTP/2, SOCKS, trio and sniffio, httpx's command line).  A package of such
// a name is found in its place, and the dependency then fails on import or
// on a request.  In byte order.
constexpr std::array<std::string_view, 19> kRuntimeDependencies = {
    "annotated_types", "anyio", "brotli", "brotlicffi", "certifi", "click", "h11", "h2",
    "httpcore", "httpx", "idna", "pydantic", "pydantic_core", "sniffio", "socksio", "trio",
    "typing_extensions", "typing_inspection", "zstandard",
};

// What the interpreter finds before any directory of the path, or imports
// on its own, beyond its standard library's list (Python 3.11.7, as pinned):
// its built-in modules (sys.builtin_module_names) and frozen ones, the test
// modules its library directories hold (test, _testcapi, xxlimited, ...),
// __main__, the site hooks it tries at startup, and setuptools' distutils
// shim, which the .pth file setuptools puts into every virtual environment
// imports at startup.  In byte order.
constexpr std::array<std::string_view, 22> kInterpreter = {
    "__hello__", "__hello_alias__", "__hello_only__", "__main__", "__phello__",
    "__phello_alias__", "_ctypes_test", "_distutils_hack", "_testbuffer", "_testcapi",
    "_testclinic", "_testimportmultiple", "_testinternalcapi", "_testmultiphase",
    "_xxsubinterpreters", "_xxtestfuzz", "sitecustomize", "test", "usercustomize", "xxlimited",
    "xxlimited_35", "xxsubtype",
};

// What the self-tests' runner brings: the modules of pytest 8.4.2's
// distribution and of those it requires on any platform (colorama on
// Windows, exceptiongroup and tomli before 3.11), and conftest, the name
// pytest imports a conftest.py by.  In byte order.
constexpr std::array<std::string_view, 11> kTestRunner = {
    "_pytest", "colorama", "conftest", "exceptiongroup", "iniconfig", "packaging",
    "pluggy", "py", "pygments", "pytest", "tomli",
};

static_assert(std::is_sorted(kStandardLibrary.begin(), kStandardLibrary.end()));
static_assert(std::is_sorted(kRuntimeDependencies.begin(), kRuntimeDependencies.end()));
static_assert(std::is_sorted(kInterpreter.begin(), kInterpreter.end()));
static_assert(std::is_sorted(kTestRunner.begin(), kTestRunner.end()));

template <std::size_t N>
bool holds(const std::array<std::string_view, N>& table, std::string_view name) {
  return std::binary_search(table.begin(), table.end(), name);
}

}  // namespace

std::span<const std::string_view> python_standard_modules() { return kStandardLibrary; }

std::span<const std::string_view> runtime_dependency_modules() { return kRuntimeDependencies; }

std::span<const std::string_view> interpreter_modules() { return kInterpreter; }

std::span<const std::string_view> test_runner_modules() { return kTestRunner; }

bool is_taken_module_name(std::string_view name) {
  return holds(kStandardLibrary, name) || holds(kRuntimeDependencies, name) ||
         holds(kInterpreter, name) || holds(kTestRunner, name);
}

}  // namespace quillmere::python
