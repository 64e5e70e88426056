// Output files replaced whole, for every program. A run writes each of its
// output files under a temporary name beside the file it replaces, and puts
// them all in place together at its end, once it has succeeded: a failed or
// interrupted run leaves the older files whole, and a run replaces all its
// outputs or none.
//
// The new file keeps the old one's permissions and, where allowed, its
// owner; a file that did not exist gets the usual permissions (0666 less the
// umask). A symbolic link is followed: the file it names is replaced and the
// link stays. A FIFO, a device or anything else that is not a regular file
// is written directly. A file whose directory takes no new file is not
// replaced: its replacement is refused (the older file stays whole).
//
// Two runs that replace the same file at once never interleave their
// commits: a run puts its files in place while it holds a lock on each
// (flock on "<output>.zyra-lock" beside it, removed as the lock is let go),
// so that the files of one commit are all one run's. A run that finds a
// file locked waits up to 10 s for the other run's commit, then fails.
// A lock that a killed run held dies with it and never blocks.
//
// Every end of the run, a signal that ends it included, removes the
// temporary files of the replacements not committed. A temporary file is
// named after the output, the program and its process; one that a run left
// when it was killed outright is removed by the next run of the same
// program that replaces a file in that directory (its process is gone).
#pragma once

#include <fstream>
#include <string>

// Starts the replacement of a file and returns the name to write the new
// text to: the temporary file, or the target itself where it is written
// directly; an empty name, with errno set, where no temporary file can be
// made. A pending replacement of the same file is abandoned first.
std::string Output_replacement_begin(const std::string& target);

// Puts every pending replacement in place, in the order they were begun,
// under the locks of all of them. True when all of them are; otherwise the
// ones after the failure are abandoned, `failed` (when given) names the
// target that could not take its file and errno says why: EWOULDBLOCK when
// another run held its lock for longer than the wait. Where the lock file
// itself could not be had (its name taken by a directory, no room for a new
// file) `failed` names the lock file, the cause the user has to remove.
bool Output_replacements_commit(std::string* failed = nullptr);
// The longest wait for another run's commit of the same files (10 s at
// start; tests shorten it).
void Output_commit_wait(int milliseconds);

// Removes the temporary file of the target's pending replacement; of every
// pending replacement.
void Output_replacement_abandon(const std::string& target);
void Output_replacements_abandon();

// A replacement held apart from the ones above: begun the same way (the
// name to write to, or empty with errno set), but neither put in place nor
// abandoned with them, and so kept out of a run's all-or-nothing set. Its
// owner puts it in place, at whatever end of the run it chooses, or drops
// it; a close signal removes its temporary file as any other. Each takes
// the name that the begin returned: a file written directly is left alone,
// and commit is then true. Commit is false, with errno set and the
// temporary file removed, where the file cannot take its new text.
std::string Output_replacement_begin_apart(const std::string& target);
// Starts the new file of a replacement (`name`, as begun) with the text of
// the file it replaces, for a file that goes on from the older one's text;
// true when that is copied whole or there is no older file.
bool Output_replacement_copy_older(const std::string& target, const std::string& name);
bool Output_replacement_commit_apart(const std::string& name);
void Output_replacement_abandon_apart(const std::string& name);

// The number of replacements begun and not yet committed or abandoned.
int Output_replacements_pending();

// True when the two names stand for one file: the same file where both
// exist (symbolic and hard links included), else the same name once the
// links are followed and the directory is made absolute.
bool Output_same_file(const std::string& a, const std::string& b);

// For the writers of vhsyn, whose failed writes are fatal (report.h):
// opens the stream on a new replacement of the target; a file that cannot
// be made ends the run with the write error of the target.
void Output_stream_open(std::ofstream& out, const std::string& target,
                        std::ios::openmode mode = std::ios::out | std::ios::trunc);
// Flushes the stream; a write that failed ends the run with the write error
// of the target (its replacement is then abandoned, the older file whole).
void Output_stream_check(std::ofstream& out, const std::string& target);
// Puts every pending replacement in place; a file that cannot take its new
// text ends the run with its write error.
void Output_replacements_commit_or_fail();
