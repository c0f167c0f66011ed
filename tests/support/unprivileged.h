#pragma once
// Root passes every permission check, so a case about a file or folder that
// its mode closes runs as a plain user: in this process when it already is
// one, else in a forked child that drops to the nobody user and group
// (65534). The child's failed expectations print as usual and fail the
// case through its exit status; nothing is skipped.
#include <sys/types.h>

#include <functional>
#include <string>

// The user and group the body runs as.
uid_t unprivileged_uid();
gid_t unprivileged_gid();
// Gives path (and, when it is a folder, all below it) to that user, and
// opens every folder above it up to and including top for that user to
// pass through (mode 0711); top must contain path.
void hand_to_unprivileged(const std::string &top, const std::string &path);
// Runs body as that user; a child that cannot drop its privileges, dies or
// whose body failed adds a failure to the case.
void run_unprivileged(const std::function<void()> &body);
