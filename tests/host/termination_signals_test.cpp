// The signals that end a run: every display's pump turns the first into the
// machine's request to quit and the run's status is 128 + its number; a
// SIGHUP ignored at start stays ignored, and a mask inherited from the
// parent does not keep them away.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "host/cli/options.h"
#include "host/headless/headless.h"
#include "host/io/output_file.h"
#include "host/io/termination_signals.h"
#include "machine/machine.h"

namespace {

TEST(TerminationSignals, EachEndsAHeadlessRunAtTheNextPump) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        host::TerminationSignals signals;
        host::Options options;
        options.keys = "@100:a";  // a key still to come: only the signal ends the wait
        host::HeadlessFrontEnd frontEnd(options);
        machine::Machine m;
        frontEnd.pump(m);
        EXPECT_FALSE(m.quitRequested());
        EXPECT_TRUE(frontEnd.waitForInput(m, 0));
        ::raise(signal);
        EXPECT_EQ(host::terminationSignal(), signal);
        EXPECT_FALSE(frontEnd.waitForInput(m, 0)) << signal;
        EXPECT_TRUE(m.quitRequested()) << signal;
        host::cancelSignalGrace();
    }
}

TEST(TerminationSignals, TheFirstCountsAndAHangUpFoundOtherwiseIsOne) {
    host::TerminationSignals signals;
    host::noteTermination(SIGHUP);
    host::noteTermination(SIGTERM);
    EXPECT_EQ(host::terminationSignal(), SIGHUP);
}

TEST(TerminationSignals, AHangUpIgnoredAtStartStaysIgnored) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    sigaction(SIGHUP, &ignore, &before);
    {
        host::TerminationSignals signals;
        ::raise(SIGHUP);
        EXPECT_EQ(host::terminationSignal(), 0);
    }
    struct sigaction after {};
    sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "given back as it was";
}

TEST(TerminationSignals, AnInheritedMaskDoesNotKeepThemAway) {
    sigset_t blocked, saved;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &saved);
    {
        host::TerminationSignals signals;
        ::raise(SIGTERM);
        EXPECT_EQ(host::terminationSignal(), SIGTERM);
        host::cancelSignalGrace();
    }
    sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// A program that does not end when asked: the second signal ends the
// process from the handler, and the files not yet complete go with it, the
// older file at the target untouched.
TEST(TerminationSignals, ASecondSignalEndsAtOnceAndLeavesNoTemporaryFile) {
    char folder[] = "/tmp/crawlers-signal-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string target = std::string(folder) + "/t.csv";
    { std::ofstream(target) << "old\n"; }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::TerminationSignals signals;
        host::OutputFile file;
        std::string error;
        if (!file.open(target, error)) ::_exit(1);
        std::fputs("half a trace", file.stream());
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        ::_exit(2);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"t.csv"});
    std::string kept;
    std::getline(std::ifstream(target), kept);
    EXPECT_EQ(kept, "old");
    std::filesystem::remove_all(folder);
}

}  // namespace
