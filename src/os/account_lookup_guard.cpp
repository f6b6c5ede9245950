// Stand-ins for the account and host database lookups, linked in their place (ld --wrap) into
// the static installer. The toolkit asks the account database for a home directory or a user
// name when HOME or USER is unset, and the host database for the full host name; in a static
// program glibc would then try to load lookup modules of a C library that may not be there or
// not be its own. The stand-ins answer "no such entry" instead, which every caller handles.
#include <netdb.h>
#include <pwd.h>

#include <cerrno>

extern "C" {
passwd* __wrap_getpwnam(const char*) {
    errno = 0;
    return nullptr;
}

passwd* __wrap_getpwuid(uid_t) {
    errno = 0;
    return nullptr;
}

int __wrap_getpwnam_r(const char*, passwd*, char*, size_t, passwd** result) {
    *result = nullptr;
    return 0;
}

int __wrap_getpwuid_r(uid_t, passwd*, char*, size_t, passwd** result) {
    *result = nullptr;
    return 0;
}

hostent* __wrap_gethostbyname(const char*) {
    h_errno = HOST_NOT_FOUND;
    return nullptr;
}
}
