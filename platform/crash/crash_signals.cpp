#include "platform/crash/crash_signals.h"

#include <execinfo.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

extern char** environ;

namespace kordal::crash {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
// Room for the handler with backtrace() and the report buffers, well above MINSIGSTKSZ.
constexpr size_t kAlternateStackSize = 256 * 1024;
constexpr int kMaxFrames = 64;
constexpr size_t kStackDumpBytes = 512;

// Everything the handler reads, copied here when it is installed: the handler may not
// allocate or touch the program's objects.
struct HandlerState {
  int level = 0;
  char folder[4096] = {};
  uint32_t version[4] = {0, 0, 0, 0};
  char program[4096] = {};
  char caption[256] = {};
  char text[2048] = {};
  char* argv[4] = {nullptr, nullptr, nullptr, nullptr};
  time_t (*clock)() = nullptr;
};

HandlerState state;
std::atomic<int> installed_level{0};
struct sigaction previous_actions[kSignalCount];
std::terminate_handler previous_terminate = nullptr;

// A thread's own alternate stack: given when the thread is prepared, taken back and freed as
// the thread ends, so that no signal can run on freed memory.
class ThreadAlternateStack {
 public:
  ~ThreadAlternateStack() {
    if (!memory_) return;
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory_) {
      stack_t off{};
      off.ss_flags = SS_DISABLE;
      sigaltstack(&off, nullptr);
    }
    std::free(memory_);
  }
  bool Give() {
    if (!memory_) memory_ = static_cast<char*>(std::malloc(kAlternateStackSize));
    if (!memory_) return false;
    stack_t stack{};
    stack.ss_sp = memory_;
    stack.ss_size = kAlternateStackSize;
    stack.ss_flags = 0;
    return sigaltstack(&stack, nullptr) == 0;
  }

 private:
  char* memory_ = nullptr;
};
thread_local ThreadAlternateStack thread_alternate_stack;

// One large enough for the handler; a smaller one (a sanitizer's) is replaced.
bool HasAlternateStack() {
  stack_t current{};
  return sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 && current.ss_sp != nullptr &&
         current.ss_size >= kAlternateStackSize;
}

// Set by the terminate handler, read by the signal handler of the abort that follows.
std::atomic<bool> terminate_called{false};
char terminate_type[256] = {};

// The thread that is writing a report; another crash waits for the process to end with it.
std::atomic<pid_t> reporting_thread{0};

void CopyText(char* to, size_t size, const std::string& from) {
  const size_t n = from.size() < size - 1 ? from.size() : size - 1;
  std::memcpy(to, from.data(), n);
  to[n] = '\0';
}

// ---- Async-signal-safe text -----------------------------------------------------------------

// Appends to a fixed buffer and stops at its limit.
struct Text {
  char* out;
  size_t limit;
  size_t length = 0;
  void Put(const char* s) {
    while (*s && length < limit) out[length++] = *s++;
  }
  void Char(char c) {
    if (length < limit) out[length++] = c;
  }
  void Unsigned(uint64_t value, int width = 1) {
    char digits[24];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value && n < 24);
    for (int i = n; i < width; ++i) Char('0');
    while (n) Char(digits[--n]);
  }
  void Hex(uint64_t value, int width = 16) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) Char(kDigits[(value >> shift) & 15]);
  }
};

// A buffered writer onto a file descriptor.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {}
  ~Writer() { Flush(); }
  Text& text() { return text_; }
  void Line(const char* s) {
    Room(std::strlen(s) + 1);
    text_.Put(s);
    text_.Char('\n');
  }
  // Leaves at least `bytes` free (or an empty buffer).
  void Room(size_t bytes) {
    if (text_.length + bytes > sizeof(buffer_)) Flush();
  }
  void Flush() {
    size_t done = 0;
    while (done < text_.length) {
      const ssize_t n = ::write(fd_, buffer_ + done, text_.length - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    text_.length = 0;
  }

 private:
  int fd_;
  char buffer_[4096];
  Text text_{buffer_, sizeof(buffer_)};
};

// Days since 1970-01-01 to a civil date (proleptic Gregorian), without the C library's
// time functions, which may take locks.
void CivilFromDays(int64_t days, int* year, int* month, int* day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

struct Civil {
  int year, month, day, hour, minute, second;
};

Civil CivilFromTime(time_t when) {
  Civil c{};
  int64_t seconds = static_cast<int64_t>(when);
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  CivilFromDays(days, &c.year, &c.month, &c.day);
  c.hour = static_cast<int>(rest / 3600);
  c.minute = static_cast<int>(rest / 60 % 60);
  c.second = static_cast<int>(rest % 60);
  return c;
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

time_t Now() {
  if (state.clock) return state.clock();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// ---- The report ----------------------------------------------------------------------------

uintptr_t StackPointer(const ucontext_t* context) {
  if (!context) return 0;
#if defined(__x86_64__)
  return static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(context->uc_mcontext.sp);
#else
  return 0;
#endif
}

void WriteRegisters(Writer& w, const ucontext_t* context) {
  w.Line("Registers:");
  if (!context) return;
#if defined(__x86_64__)
  static const struct {
    const char* name;
    int index;
  } kRegisters[] = {{"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
                    {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
                    {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
                    {"r14", REG_R14}, {"r15", REG_R15}, {"efl", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO}};
  for (const auto& r : kRegisters) {
    w.Room(64);
    w.text().Put("  ");
    w.text().Put(r.name);
    w.text().Put(" 0x");
    w.text().Hex(static_cast<uint64_t>(context->uc_mcontext.gregs[r.index]));
    w.text().Char('\n');
  }
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i) {
    w.Room(64);
    w.text().Put("  x");
    w.text().Unsigned(static_cast<uint64_t>(i));
    w.text().Put(" 0x");
    w.text().Hex(context->uc_mcontext.regs[i]);
    w.text().Char('\n');
  }
  w.Room(128);
  w.text().Put("  sp 0x");
  w.text().Hex(context->uc_mcontext.sp);
  w.text().Put("\n  pc 0x");
  w.text().Hex(context->uc_mcontext.pc);
  w.text().Put("\n  pstate 0x");
  w.text().Hex(context->uc_mcontext.pstate);
  w.text().Char('\n');
#endif
}

// Stack memory from the stack pointer upwards; read through the kernel so that an unmapped
// page gives a short read instead of a second fault.
void WriteStackMemory(Writer& w, uintptr_t sp) {
  w.Line("Stack memory:");
  if (!sp) return;
  unsigned char bytes[kStackDumpBytes];
  iovec local{bytes, sizeof(bytes)};
  iovec remote{reinterpret_cast<void*>(sp), sizeof(bytes)};
  const ssize_t got = syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL);
  if (got <= 0) return;
  for (ssize_t line = 0; line < got; line += 16) {
    w.Room(128);
    w.text().Put("  ");
    w.text().Hex(sp + static_cast<uintptr_t>(line));
    w.text().Put(":");
    for (ssize_t i = line; i < line + 16 && i < got; ++i) {
      w.text().Char(' ');
      w.text().Hex(bytes[i], 2);
    }
    w.text().Char('\n');
  }
}

void CopyFile(Writer& w, const char* path) {
  w.Flush();
  const int in = ::open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof(buffer));
    if (n <= 0) break;
    Text& t = w.text();
    w.Room(static_cast<size_t>(n));
    for (ssize_t i = 0; i < n; ++i) t.Char(buffer[i]);
    w.Flush();
  }
  ::close(in);
}

void WriteReport(int fd, int sig, const siginfo_t* info, const ucontext_t* context, time_t when) {
  Writer w(fd);
  w.Line("KordalRT crash report");
  Text& t = w.text();
  w.Room(512);
  t.Put("Version: ");
  for (int i = 0; i < 4; ++i) {
    if (i) t.Char('.');
    t.Unsigned(state.version[i]);
  }
  const Civil c = CivilFromTime(when);
  t.Put("\nTime: ");
  t.Unsigned(static_cast<uint64_t>(c.year), 4);
  t.Char('-');
  t.Unsigned(static_cast<uint64_t>(c.month), 2);
  t.Char('-');
  t.Unsigned(static_cast<uint64_t>(c.day), 2);
  t.Char(' ');
  t.Unsigned(static_cast<uint64_t>(c.hour), 2);
  t.Char(':');
  t.Unsigned(static_cast<uint64_t>(c.minute), 2);
  t.Char(':');
  t.Unsigned(static_cast<uint64_t>(c.second), 2);
  t.Put(" UTC\nProcess: ");
  t.Unsigned(static_cast<uint64_t>(getpid()));
  t.Put(" thread ");
  t.Unsigned(static_cast<uint64_t>(syscall(SYS_gettid)));
  t.Put("\nSignal: ");
  t.Unsigned(static_cast<uint64_t>(sig));
  t.Put(" (");
  t.Put(SignalName(sig));
  t.Put(")");
  if (info) {
    t.Put(" code ");
    t.Unsigned(static_cast<uint64_t>(static_cast<uint32_t>(info->si_code)));
    t.Put(" address 0x");
    t.Hex(reinterpret_cast<uintptr_t>(info->si_addr));
  }
  t.Char('\n');
  if (terminate_called.load()) {
    t.Put("Reason: std::terminate");
    if (terminate_type[0]) {
      t.Put(", uncaught exception of type ");
      t.Put(terminate_type);
    }
    t.Char('\n');
  }
  WriteRegisters(w, context);
  w.Line("Call stack:");
  w.Flush();
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  if (count > 0) backtrace_symbols_fd(frames, count, fd);
  WriteStackMemory(w, StackPointer(context));
  w.Line("Memory map:");
  CopyFile(w, "/proc/self/maps");
}

void StartNotice() {
  if (!state.program[0]) return;
  const pid_t child = _Fork();
  if (child != 0) return;  // the parent does not wait: the process ends while the notice shows
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execve(state.program, state.argv, environ);
  _exit(127);
}

// The signal's default action: the process ends (with a core where the limit allows it).
[[noreturn]] void EndWithDefaultAction(int sig) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(sig, &action, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, sig);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void OnSignal(int sig, siginfo_t* info, void* raw_context) {
  const pid_t me = static_cast<pid_t>(syscall(SYS_gettid));
  pid_t expected = 0;
  if (!reporting_thread.compare_exchange_strong(expected, me)) {
    // A fault inside this handler ends the process at once; a crash on another thread waits
    // for the report under way, which ends the process.
    if (expected == me) EndWithDefaultAction(sig);
    for (;;) pause();
  }
  // A debugger takes the signal itself.
  if (IsDebuggerPresent()) EndWithDefaultAction(sig);

  const int level = state.level;
  if (level == 1 || level == 2) {
    char name[kMaxReportName + 1];
    const time_t when = Now();
    FormatReportName(name, state.folder, level, when, state.version);
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      // An earlier report of the same name may have been readable by others.
      fchmod(fd, 0600);
      WriteReport(fd, sig, info, static_cast<const ucontext_t*>(raw_context), when);
      ::close(fd);
    }
    if (level == 2) {
      rlimit core{};
      if (getrlimit(RLIMIT_CORE, &core) == 0) {
        core.rlim_cur = core.rlim_max;
        setrlimit(RLIMIT_CORE, &core);
      }
    }
  }
  StartNotice();
  EndWithDefaultAction(sig);
}

void OnTerminate() {
  // Not a signal handler: the type's name may be read with the library's help here.
  if (std::type_info* type = abi::__cxa_current_exception_type()) {
    const char* name = type->name();
    int status = -1;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    CopyText(terminate_type, sizeof(terminate_type), status == 0 && readable ? readable : name);
    std::free(readable);
  }
  terminate_called.store(true);
  std::abort();
}

}  // namespace

size_t FormatReportName(char* out, const char* folder, int level, time_t when, const uint32_t version[4]) {
  Text t{out, kMaxReportName};
  const Civil c = CivilFromTime(when);
  t.Put(folder ? folder : "");
  t.Put(level == 2 ? "/KordalRT64_FullDump_" : "/KordalRT64_MiniDump_");
  t.Unsigned(static_cast<uint64_t>(c.year), 4);
  t.Unsigned(static_cast<uint64_t>(c.month), 2);
  t.Unsigned(static_cast<uint64_t>(c.day), 2);
  t.Char('_');
  t.Unsigned(static_cast<uint64_t>(c.hour), 2);
  t.Unsigned(static_cast<uint64_t>(c.minute), 2);
  t.Unsigned(static_cast<uint64_t>(c.second), 2);
  t.Char('_');
  for (int i = 0; i < 4; ++i) {
    if (i) t.Char('-');
    t.Unsigned(version[i]);
  }
  t.Put(".dmp");
  out[t.length] = '\0';
  return t.length;
}

bool IsDebuggerPresent() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  size_t length = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer + length, sizeof(buffer) - 1 - length);
    if (n <= 0) break;
    length += static_cast<size_t>(n);
    if (length == sizeof(buffer) - 1) break;
  }
  ::close(fd);
  buffer[length] = '\0';
  static const char kKey[] = "TracerPid:";
  for (size_t i = 0; i + sizeof(kKey) - 1 <= length; ++i) {
    if ((i == 0 || buffer[i - 1] == '\n') && std::strncmp(buffer + i, kKey, sizeof(kKey) - 1) == 0) {
      for (size_t j = i + sizeof(kKey) - 1; j < length && buffer[j] != '\n'; ++j)
        if (buffer[j] >= '1' && buffer[j] <= '9') return true;
      return false;
    }
  }
  return false;
}

bool Install(const CrashSettings& settings) {
  if (settings.level != 1 && settings.level != 2) return false;
  CopyText(state.folder, sizeof(state.folder), settings.folder);
  for (int i = 0; i < 4; ++i) state.version[i] = settings.version[i];
  // A program path that does not fit would start the wrong file: none is started then.
  CopyText(state.program, sizeof(state.program),
           settings.notice_program.size() < sizeof(state.program) ? settings.notice_program : std::string());
  CopyText(state.caption, sizeof(state.caption), settings.notice_caption);
  CopyText(state.text, sizeof(state.text), settings.notice_text);
  state.argv[0] = state.program;
  state.argv[1] = state.caption;
  state.argv[2] = state.text;
  state.argv[3] = nullptr;
  state.clock = settings.clock;
  state.level = settings.level;

  // backtrace() loads its unwinder on first use, which allocates: do that here, not in the
  // handler.
  void* frames[4];
  backtrace(frames, 4);

  PrepareThread();

  struct sigaction action {};
  action.sa_sigaction = OnSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // While one crash is reported, the other crash signals wait on this thread.
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  const bool first = installed_level.load() == 0;
  for (int i = 0; i < kSignalCount; ++i) {
    if (sigaction(kSignals[i], &action, first ? &previous_actions[i] : nullptr) != 0) {
      for (int j = 0; first && j < i; ++j) sigaction(kSignals[j], &previous_actions[j], nullptr);
      if (first) state.level = 0;
      return false;
    }
  }
  if (first) previous_terminate = std::set_terminate(OnTerminate);
  installed_level.store(settings.level);
  return true;
}

void Remove() {
  if (installed_level.load() == 0) return;
  for (int i = 0; i < kSignalCount; ++i) sigaction(kSignals[i], &previous_actions[i], nullptr);
  std::set_terminate(previous_terminate);
  previous_terminate = nullptr;
  state.level = 0;
  installed_level.store(0);
}

int InstalledLevel() { return installed_level.load(); }

bool PrepareThread() { return HasAlternateStack() || thread_alternate_stack.Give(); }

}  // namespace kordal::crash
