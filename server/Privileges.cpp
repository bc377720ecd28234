/*
 * Switches the process to a named account. It clears supplementary groups, sets the group before
 * the user because a non-root process cannot change its group, then checks that root cannot be
 * regained and sets no-new-privs.
 */
#include "Privileges.h"

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

std::string DropPrivileges(const std::string& user)
{
    errno = 0;
    const passwd* pw = getpwnam(user.c_str());
    if (!pw)
        return "unknown user '" + user + "'";
    const uid_t uid = pw->pw_uid;
    const gid_t gid = pw->pw_gid;
    if (setgroups(0, nullptr) != 0 && geteuid() == 0)
        return std::string("setgroups: ") + std::strerror(errno);
    if (setgid(gid) != 0)
        return std::string("setgid: ") + std::strerror(errno);
    if (setuid(uid) != 0)
        return std::string("setuid: ") + std::strerror(errno);
    if (uid != 0 && (setuid(0) == 0 || geteuid() == 0))
        return "privileges could be regained after dropping them";
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    return {};
}
