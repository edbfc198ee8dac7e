/*
 * Turns SIGTERM and SIGHUP into a callback run by the event loop. The constructor makes a
 * non-blocking socket pair, watches its read end with a notifier and only then installs the
 * handlers, so a signal finds somewhere to write. The handler sends one byte, the notifier wakes
 * readPending, and that drains the socket and calls FOnSignal once. The pair and the earlier
 * signal actions are process-wide, because a signal handler has no object to reach them through.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 2> kHandledSignals = {SIGTERM, SIGHUP};

// [0] is written by the handler, [1] read by the notifier.
int gSignalPipe[2] = {-1, -1};
struct sigaction gPrevious[kHandledSignals.size()];

void onSignal(int aSignal) {
    // Only async-signal-safe calls here; errno belongs to the interrupted code.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(aSignal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TTerminationSignals::TTerminationSignals(std::function<void(int)> aOnSignal, QObject* aParent)
    : QObject(aParent), FOnSignal(std::move(aOnSignal)) {
    // A write end of -1 means no object is alive; the destructor puts it back, so another object
    // can be made afterwards.
    if (gSignalPipe[0] >= 0) throw std::logic_error("termination signals are already handled");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        throw std::runtime_error("cannot create the socket pair for termination signals");
    // A burst of signals must never block the handler; extra bytes are dropped.
    ::fcntl(gSignalPipe[0], F_SETFL, ::fcntl(gSignalPipe[0], F_GETFL) | O_NONBLOCK);
    ::fcntl(gSignalPipe[1], F_SETFL, ::fcntl(gSignalPipe[1], F_GETFL) | O_NONBLOCK);
    FNotifier = new QSocketNotifier(gSignalPipe[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] { readPending(); });
    for (size_t i = 0; i < kHandledSignals.size(); ++i) {
        struct sigaction action = {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(kHandledSignals[i], &action, &gPrevious[i]);
    }
}

TTerminationSignals::~TTerminationSignals() {
    // The old actions return before the sockets close, so onSignal is no longer installed when its
    // descriptor goes away.
    for (size_t i = 0; i < kHandledSignals.size(); ++i) ::sigaction(kHandledSignals[i], &gPrevious[i], nullptr);
    delete FNotifier;
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
}

void TTerminationSignals::readPending() {
    // Several signals may have come at once; the first one decides.
    std::array<unsigned char, 64> bytes{};
    int first = 0;
    for (;;) {
        const ssize_t n = ::read(gSignalPipe[1], bytes.data(), bytes.size());
        // The socket is non-blocking, so a drained one gives -1 here instead of stalling the event
        // loop.
        if (n <= 0) break;
        if (first == 0) first = bytes[0];
    }
    if (first != 0 && FOnSignal) FOnSignal(first);
}
