#include "base/crashsignalhandler.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

namespace crashwriter {

constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL};
constexpr size_t kAltStackSize = 256 * 1024;

// Filled by install() before any handler is set; read-only afterwards, so the handler can
// use it without locks.
char g_reportDir[4096];
char g_annotations[8192];
size_t g_annotationsLength = 0;
std::atomic<bool> g_busy{false};

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGFPE:
        return "SIGFPE";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    }
    return "?";
}

// A small buffer that fills and flushes with write(2) only.
class Writer
{
public:
    explicit Writer(int fd) : m_fd(fd) {}
    ~Writer() { flush(); }

    Writer& text(const char* s, size_t length)
    {
        while (length > 0) {
            if (m_used == sizeof(m_buffer))
                flush();
            const size_t n = length < sizeof(m_buffer) - m_used ? length : sizeof(m_buffer) - m_used;
            memcpy(m_buffer + m_used, s, n);
            m_used += n;
            s += n;
            length -= n;
        }
        return *this;
    }
    Writer& text(const char* s) { return text(s, strlen(s)); }
    Writer& dec(long long value)
    {
        char digits[24];
        int i = sizeof(digits);
        const bool negative = value < 0;
        unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            digits[--i] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        if (negative)
            digits[--i] = '-';
        return text(digits + i, sizeof(digits) - i);
    }
    Writer& hex(unsigned long long value)
    {
        char digits[18];
        for (int i = 17; i >= 2; --i) {
            digits[i] = "0123456789abcdef"[value & 0xf];
            value >>= 4;
        }
        digits[0] = '0';
        digits[1] = 'x';
        return text(digits, sizeof(digits));
    }
    void flush()
    {
        size_t done = 0;
        while (done < m_used) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_used - done);
            if (n <= 0)
                break; // a full disk loses the rest; the process ends either way
            done += static_cast<size_t>(n);
        }
        m_used = 0;
    }

private:
    int m_fd;
    char m_buffer[1024];
    size_t m_used = 0;
};

void copyFile(Writer& out, const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char chunk[1024];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n <= 0)
            break;
        out.text(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
}

void writeReport(int sig, const siginfo_t* info, const void* context)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const pid_t pid = getpid();

    // <dir>/<seconds>-<pid>.report, written under ".tmp" first so a half-written report is
    // never taken for a finished one.
    char finalPath[sizeof(g_reportDir) + 64];
    char tempPath[sizeof(finalPath) + 8];
    {
        size_t used = 0;
        const auto put = [&](const char* s) {
            const size_t n = strlen(s);
            if (used + n < sizeof(finalPath)) {
                memcpy(finalPath + used, s, n);
                used += n;
            }
            finalPath[used] = '\0';
        };
        const auto putNumber = [&](long long v) {
            char digits[24];
            int i = sizeof(digits) - 1;
            digits[i] = '\0';
            do {
                digits[--i] = static_cast<char>('0' + v % 10);
                v /= 10;
            } while (v > 0 && i > 0);
            put(digits + i);
        };
        put(g_reportDir);
        put("/");
        putNumber(static_cast<long long>(now.tv_sec));
        put("-");
        putNumber(static_cast<long long>(pid));
        put(CrashSignalHandler::kReportSuffix);
        memcpy(tempPath, finalPath, used);
        memcpy(tempPath + used, ".tmp", 5);
    }

    const int fd = ::open(tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    {
        Writer out(fd);
        out.text("signal: ").dec(sig).text("\n");
        out.text("signal_name: ").text(signalName(sig)).text("\n");
        if (info) {
            out.text("code: ").dec(info->si_code).text("\n");
            // Only a fault raised by the kernel has an address; a sent signal names its sender.
            if (info->si_code > 0)
                out.text("fault_address: ").hex(reinterpret_cast<unsigned long long>(info->si_addr)).text("\n");
            else
                out.text("sender_pid: ").dec(info->si_pid).text("\n");
        }
        if (context) {
            const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
            out.text("instruction_pointer: ").hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP])).text("\n");
            out.text("stack_pointer: ").hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RSP])).text("\n");
#elif defined(__aarch64__)
            out.text("instruction_pointer: ").hex(uc->uc_mcontext.pc).text("\n");
            out.text("stack_pointer: ").hex(uc->uc_mcontext.sp).text("\n");
#else
            (void)uc;
#endif
        }
        out.text("pid: ").dec(pid).text("\n");
        out.text("thread: ").dec(static_cast<long long>(syscall(SYS_gettid))).text("\n");
        out.text("time: ").dec(static_cast<long long>(now.tv_sec)).text("\n");
        out.text(g_annotations, g_annotationsLength);
        // The address map lets the addresses above be resolved to the loaded binaries later.
        out.text("\nmemory map:\n");
        copyFile(out, "/proc/self/maps");
    }
    ::fsync(fd);
    ::close(fd);
    ::rename(tempPath, finalPath);
}

void restoreDefaults()
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals)
        sigaction(sig, &action, nullptr);
}

void onCrash(int sig, siginfo_t* info, void* context)
{
    if (g_busy.exchange(true)) {
        // Another thread is writing the report; give it time, then end as this signal would.
        timespec wait{2, 0};
        nanosleep(&wait, nullptr);
        restoreDefaults();
        raise(sig);
        return;
    }
    // From here a fault in the writer itself ends the process at once.
    restoreDefaults();
    writeReport(sig, info, context);
    // The signal stays blocked while the handler runs: it is delivered, with the default
    // action, as soon as the handler returns (a fault would also recur on return).
    raise(sig);
}

} // namespace crashwriter

bool CrashSignalHandler::install(const QByteArray& reportDir, const QByteArray& annotations)
{
    using namespace crashwriter;
    if (reportDir.isEmpty() || size_t(reportDir.size()) >= sizeof(g_reportDir) ||
        size_t(annotations.size()) >= sizeof(g_annotations))
        return false;
    memcpy(g_reportDir, reportDir.constData(), size_t(reportDir.size()));
    g_reportDir[reportDir.size()] = '\0';
    memcpy(g_annotations, annotations.constData(), size_t(annotations.size()));
    g_annotationsLength = size_t(annotations.size());

    // Kept for the life of the process: the handler may run at any moment, even during exit.
    static void* altStack = nullptr;
    if (!altStack) {
        void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        altStack = memory;
    }
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) != 0)
        return false;

    struct sigaction action{};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int sig : kSignals) {
        if (sigaction(sig, &action, nullptr) != 0) {
            restoreDefaults();
            return false;
        }
    }
    return true;
}
