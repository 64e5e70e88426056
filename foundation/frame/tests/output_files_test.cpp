// Output files replaced whole: the old file kept until the run commits, its
// mode and owner, links followed, FIFOs and locked directories written
// directly, several files committed together, and every temporary file gone
// after a close signal or an end of the run that committed nothing.
#include "foundation/frame/output_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/frame/entry.h"
#include "platform/close_signals.h"
#include "tests/support/test_support.h"

namespace {

// Writes a text through a replacement of the target as the programs do;
// with commit unset the run fails before the replacement is committed.
std::string Replace(const std::string& target, const std::string& text, bool commit = true) {
    std::string name = Output_replacement_begin(target);
    EXPECT_TRUE(Write_file(name, text)) << name;
    if (commit)
        EXPECT_TRUE(Output_replacements_commit());
    else
        Output_replacements_abandon();
    return name;
}

struct stat Stat(const std::string& path) {
    struct stat st = {};
    lstat(path.c_str(), &st);
    return st;
}

// The names in the directory other than the given ones (what a replacement left behind).
std::vector<std::string> Others(const std::string& dir, std::vector<std::string> known) {
    std::vector<std::string> others;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (std::find(known.begin(), known.end(), n) == known.end()) others.push_back(n);
    }
    return others;
}

const std::vector<std::string> None;

TEST(OutputFiles, TheOldFileStaysUntilCommitAndKeepsItsMode) {
    Temp_dir d;
    std::string target = d.write("out.pla", "old\n");
    chmod(target.c_str(), 0600);
    EXPECT_NE(Replace(target, "failed\n", false), target);
    EXPECT_EQ("old\n", Read_file(target));
    Replace(target, "new\n");
    EXPECT_EQ("new\n", Read_file(target));
    EXPECT_EQ(0600u, Stat(target).st_mode & 07777);
    // A new file gets the usual permissions.
    mode_t mask = umask(022);
    Replace(d.file("fresh.pla"), "x\n");
    umask(mask);
    EXPECT_EQ(0644u, Stat(d.file("fresh.pla")).st_mode & 07777);
    EXPECT_EQ(Others(d.path(), {"out.pla", "fresh.pla"}), None);
    EXPECT_EQ(0, Output_replacements_pending());
}

TEST(OutputFiles, SymbolicLinksAreFollowedAndStay) {
    Temp_dir d;
    std::string real = d.write("real.pla", "old\n");
    ASSERT_EQ(0, mkdir(d.file("sub").c_str(), 0755));
    ASSERT_EQ(0, symlink("../real.pla", d.file("sub/link.pla").c_str()));
    ASSERT_EQ(0, symlink("sub/link.pla", d.file("chain.pla").c_str()));
    Replace(d.file("chain.pla"), "new\n");
    EXPECT_TRUE(S_ISLNK(Stat(d.file("chain.pla")).st_mode));
    EXPECT_TRUE(S_ISLNK(Stat(d.file("sub/link.pla")).st_mode));
    EXPECT_EQ("new\n", Read_file(real));
    // A link to a file that does not exist yet: the file it names is made.
    ASSERT_EQ(0, symlink("made.pla", d.file("dangling.pla").c_str()));
    Replace(d.file("dangling.pla"), "made\n");
    EXPECT_TRUE(S_ISLNK(Stat(d.file("dangling.pla")).st_mode));
    EXPECT_EQ("made\n", Read_file(d.file("made.pla")));
}

TEST(OutputFiles, AFifoIsWrittenDirectly) {
    Temp_dir d;
    std::string fifo = d.file("pipe");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    std::string got;
    std::thread reader([&] { got = Read_file(fifo); });
    EXPECT_EQ(fifo, Replace(fifo, "through the pipe\n"));
    reader.join();
    EXPECT_EQ("through the pipe\n", got);
    EXPECT_TRUE(S_ISFIFO(Stat(fifo).st_mode));
}

TEST(OutputFiles, TheOwnerIsKeptWhereAllowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    Temp_dir d;
    std::string target = d.write("owned.pla", "old\n");
    ASSERT_EQ(0, chown(target.c_str(), 4242, 4343));
    Replace(target, "new\n");
    EXPECT_EQ("new\n", Read_file(target));
    EXPECT_EQ(4242u, Stat(target).st_uid);
    EXPECT_EQ(4343u, Stat(target).st_gid);
}

// A writable file in a directory that takes no new file is not written in
// place (a signal or a full disk would leave it cut): the replacement is
// refused with the cause in errno, and the older file stays whole. Root may
// write in any directory: the case runs as the user nobody then.
TEST(OutputFiles, AFileInAReadOnlyDirectoryIsNotWrittenInPlace) {
    Temp_dir d;
    std::string locked = d.file("locked");
    ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
    std::string target = d.write("locked/out.pla", "old\n");
    ASSERT_EQ(0, chmod(target.c_str(), 0666));
    ASSERT_EQ(0, chmod(locked.c_str(), 0555));
    ASSERT_EQ(0, chmod(d.path().c_str(), 0755));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        errno = 0;
        std::string name = Output_replacement_begin(target);
        _exit(name.empty() && errno == EACCES && Output_replacements_pending() == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    chmod(locked.c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("old\n", Read_file(target));
    EXPECT_EQ(Others(locked, {"out.pla"}), None);
}

// The files of one run take their places together, and a failure to put one
// in place leaves the ones after it as they were.
TEST(OutputFiles, SeveralFilesAreCommittedTogether) {
    Temp_dir d;
    std::string a = d.write("a.jed", "old a\n"), b = d.write("b.plc", "old b\n"), c = d.write("c.rpt", "old c\n");
    ASSERT_TRUE(Write_file(Output_replacement_begin(a), "new a\n"));
    ASSERT_TRUE(Write_file(Output_replacement_begin(b), "new b\n"));
    EXPECT_EQ(2, Output_replacements_pending());
    EXPECT_EQ("old a\n", Read_file(a));
    EXPECT_EQ("old b\n", Read_file(b));
    EXPECT_TRUE(Output_replacements_commit());
    EXPECT_EQ("new a\n", Read_file(a));
    EXPECT_EQ("new b\n", Read_file(b));

    // Beginning a file again starts it afresh; abandoning one keeps the others.
    ASSERT_TRUE(Write_file(Output_replacement_begin(a), "first try\n"));
    ASSERT_TRUE(Write_file(Output_replacement_begin(a), "newer a\n"));
    ASSERT_TRUE(Write_file(Output_replacement_begin(b), "dropped\n"));
    ASSERT_TRUE(Write_file(Output_replacement_begin(c), "new c\n"));
    Output_replacement_abandon(b);
    EXPECT_EQ(2, Output_replacements_pending());
    EXPECT_TRUE(Output_replacements_commit());
    EXPECT_EQ("newer a\n", Read_file(a));
    EXPECT_EQ("new b\n", Read_file(b));
    EXPECT_EQ("new c\n", Read_file(c));

    // b becomes a directory that holds a file: it cannot take its file.
    ASSERT_TRUE(Write_file(Output_replacement_begin(a), "a again\n"));
    ASSERT_TRUE(Write_file(Output_replacement_begin(b), "b again\n"));
    ASSERT_TRUE(Write_file(Output_replacement_begin(c), "c again\n"));
    ASSERT_EQ(0, std::remove(b.c_str()));
    ASSERT_EQ(0, mkdir(b.c_str(), 0755));
    ASSERT_TRUE(Write_file(b + "/inside", "x"));
    std::string failed;
    EXPECT_FALSE(Output_replacements_commit(&failed));
    EXPECT_EQ(b, failed);
    EXPECT_EQ("a again\n", Read_file(a));
    EXPECT_EQ("new c\n", Read_file(c));
    EXPECT_EQ(0, Output_replacements_pending());
    EXPECT_EQ(Others(d.path(), {"a.jed", "b.plc", "c.rpt"}), None);
}

// A close signal or an end of the run removes every temporary file that was
// not committed; the older files stay.
TEST(OutputFiles, EveryEndOfTheRunRemovesTheTemporaryFiles) {
    for (bool by_signal : {true, false}) {
        Temp_dir d;
        std::vector<std::string> targets = {d.write("x.pla", "old x\n"), d.file("y.vh2"), d.write("z.bl1", "old z\n")};
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Install_close_signals();
            for (const std::string& t : targets)
                if (!Write_file(Output_replacement_begin(t), "half of it")) _exit(3);
            if (by_signal) raise(SIGTERM);
            Exit_program(4);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(by_signal ? 255 : 4, WEXITSTATUS(status));
        EXPECT_EQ("old x\n", Read_file(targets[0]));
        EXPECT_EQ("old z\n", Read_file(targets[2]));
        EXPECT_EQ(Others(d.path(), {"x.pla", "z.bl1"}), None) << (by_signal ? "signal" : "exit");
    }
}

// Another run's commit of the same files holds their lock files: a commit
// waits for it and fails after the wait with EWOULDBLOCK, replacing none of
// its files; a lock file that nobody holds (a killed run's) never blocks;
// and every lock file this run takes is gone after its commit.
TEST(OutputFiles, ACommitExcludesAnotherRunsCommitOfTheSameFiles) {
    // The other run, holding the lock of one output as a commit does.
    struct Holder {
        std::string path;
        int fd;
        explicit Holder(const std::string& target) : path(target + ".zyra-lock") {
            fd = open(path.c_str(), O_RDWR | O_CREAT, 0666);
            EXPECT_EQ(0, flock(fd, LOCK_EX));
        }
        void release() {
            if (fd < 0) return;
            unlink(path.c_str());
            close(fd);
            fd = -1;
        }
        ~Holder() { release(); }
    };
    for (int held : {0, 1}) {
        Temp_dir d;
        std::vector<std::string> targets = {d.write("a.jed", "old a\n"), d.write("b.plc", "old b\n")};
        Output_commit_wait(100);
        {
            Holder other(targets[static_cast<size_t>(held)]);
            for (const std::string& t : targets) ASSERT_TRUE(Write_file(Output_replacement_begin(t), "new\n"));
            std::string failed;
            errno = 0;
            EXPECT_FALSE(Output_replacements_commit(&failed)) << held;
            EXPECT_EQ(EWOULDBLOCK, errno);
            EXPECT_EQ(targets[static_cast<size_t>(held)], failed);
            EXPECT_EQ("old a\n", Read_file(targets[0]));
            EXPECT_EQ("old b\n", Read_file(targets[1]));
            // The other run's lock file is not this run's to remove.
            EXPECT_EQ(Others(d.path(), {"a.jed", "b.plc"}),
                      std::vector<std::string>{std::filesystem::path(other.path).filename().string()});

            // The other run lets go while this one waits: this one commits then.
            Output_commit_wait(10000);
            for (const std::string& t : targets) ASSERT_TRUE(Write_file(Output_replacement_begin(t), "newer\n"));
            std::thread letting_go([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                other.release();
            });
            EXPECT_TRUE(Output_replacements_commit());
            letting_go.join();
            EXPECT_EQ("newer\n", Read_file(targets[0]));
            EXPECT_EQ("newer\n", Read_file(targets[1]));
        }
        // A run killed while it held the lock leaves its lock file, which
        // locks nothing (no wait at all here), and goes.
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        pid_t killed = fork();
        if (killed == 0) {
            int fd = open((targets[0] + ".zyra-lock").c_str(), O_RDWR | O_CREAT, 0666);
            char taken = flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            if (write(ready[1], &taken, 1) != 1) _exit(1);
            pause();
            _exit(0);
        }
        char taken = 'n';
        ASSERT_EQ(1, read(ready[0], &taken, 1));
        close(ready[0]);
        close(ready[1]);
        ASSERT_EQ('y', taken);
        kill(killed, SIGKILL);
        waitpid(killed, nullptr, 0);
        ASSERT_TRUE(std::filesystem::exists(targets[0] + ".zyra-lock"));
        for (const std::string& t : targets) ASSERT_TRUE(Write_file(Output_replacement_begin(t), "last\n"));
        Output_commit_wait(0);
        EXPECT_TRUE(Output_replacements_commit());
        Output_commit_wait(10000);
        EXPECT_EQ("last\n", Read_file(targets[1]));
        EXPECT_EQ(Others(d.path(), {"a.jed", "b.plc"}), None);
    }
}

// A lock file that cannot be made or opened (its name held by a directory)
// is named as the cause: the output itself would take its file.
TEST(OutputFiles, ALockFileThatCannotBeHadIsNamed) {
    Temp_dir d;
    const std::string target = d.write("a.pla", "old\n");
    ASSERT_EQ(0, mkdir((target + ".zyra-lock").c_str(), 0755));
    ASSERT_TRUE(Write_file(Output_replacement_begin(target), "new\n"));
    std::string failed;
    EXPECT_FALSE(Output_replacements_commit(&failed));
    EXPECT_EQ(target + ".zyra-lock", failed);
    EXPECT_NE(EWOULDBLOCK, errno);
    EXPECT_EQ("old\n", Read_file(target));
    EXPECT_EQ(Others(d.path(), {"a.pla", "a.pla.zyra-lock"}), None);
}

}  // namespace
